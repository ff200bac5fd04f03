#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace marlet::testing {

// Folders where writing fails, for fault injection. Each says why it could not be made (the
// test then skips with that message).

// A tmpfs of a few hundred KiB mounted on a fresh folder, unmounted on destruction: copies into
// it run out of space part of the way. Mounting needs the right to (root in a container that
// allows it).
class SmallFilesystem {
  public:
    explicit SmallFilesystem(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            skipReason_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
        }
    }
    ~SmallFilesystem() {
        if (mounted_) {
            ::umount2(dir_.path().c_str(), MNT_DETACH);
        }
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skipReason_; }
    const std::filesystem::path& path() const { return dir_.path(); }

    // What is in it stays readable; nothing can be written any more.
    bool makeReadOnly() {
        return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    TempDir dir_;
    bool mounted_ = false;
    std::string skipReason_;
};

// A folder whose entries can be read but not added, removed or replaced: its permissions where
// they hold, otherwise (for root, whom they do not stop) a read-only mount. Fill it with
// prepare() before it is closed.
class UnwritableFolder {
  public:
    template <typename Prepare>
    explicit UnwritableFolder(Prepare prepare) {
        prepare(plain_.path());
        ::chmod(plain_.path().c_str(), 0555);
        if (!writable(plain_.path())) {
            path_ = plain_.path();
            return;
        }
        ::chmod(plain_.path().c_str(), 0755);
        mounted_ = std::make_unique<SmallFilesystem>(1 << 20);
        if (!mounted_->mounted()) {
            skipReason_ = "permissions do not stop this user, and " + mounted_->skipReason();
            return;
        }
        prepare(mounted_->path());
        if (!mounted_->makeReadOnly()) {
            skipReason_ = std::string("cannot make a mount read-only: ") + std::strerror(errno);
            return;
        }
        path_ = mounted_->path();
    }
    ~UnwritableFolder() { ::chmod(plain_.path().c_str(), 0755); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool ready() const { return !path_.empty(); }
    const std::string& skipReason() const { return skipReason_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    static bool writable(const std::filesystem::path& folder) {
        const std::filesystem::path probe = folder / ".probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    TempDir plain_;
    std::unique_ptr<SmallFilesystem> mounted_;
    std::filesystem::path path_;
    std::string skipReason_;
};

}  // namespace marlet::testing
