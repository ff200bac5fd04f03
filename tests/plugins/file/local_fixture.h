#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/plugin_result.h"
#include "plugins/file/local_filesystem.h"
#include "support/temp_dir.h"

namespace marlet::testing {

// "status:message JSON", e.g. "6:1" for a failure with code 1, "1:3" for OK with 3.
inline std::string describe(const MLTPluginResult& result) {
    return std::to_string(static_cast<int>(result.status())) + ":" +
           result.argumentsAsJSON().value_or("(no JSON)");
}

// The string under a key of the result's dictionary message, or "(none)".
inline std::string field(const MLTPluginResult& result, std::string_view key) {
    const Dictionary* dictionary = result.message() ? result.message()->dictionary() : nullptr;
    const Value* value = dictionary != nullptr ? dictionary->find(key) : nullptr;
    if (value == nullptr) {
        return "(none)";
    }
    if (const std::string* text = value->string()) {
        return *text;
    }
    if (value->isBool()) {
        return value->asBool() ? "true" : "false";
    }
    return "(not text)";
}

// The disk "fills" part-way: writes past a file-size limit fail as they would on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    sighandler_t previous_;
};

// A "persistent" file system over a fresh folder, with the folder's neighbours reachable for
// checks that nothing leaked out.
class LocalFilesystemTest : public ::testing::Test {
  protected:
    LocalFilesystemTest() {
        std::filesystem::create_directories(dir / "root");
        fs = std::make_shared<MLTLocalFilesystem>("persistent", root());
    }

    std::string root() const { return (dir / "root").string(); }
    // mltfile://localhost/persistent + path, as given (escape it yourself).
    static MLTFilesystemURL url(std::string_view path) {
        return MLTFilesystemURL(std::string("mltfile://localhost/persistent") + std::string(path));
    }
    std::filesystem::path write(std::string_view relative, std::string_view content) const {
        return dir.write(std::string("root/") + std::string(relative), content);
    }
    std::string contents(std::string_view relative) const {
        return fileContents(dir / "root" / relative);
    }
    bool present(std::string_view relative) const {
        return std::filesystem::exists(std::filesystem::symlink_status(dir / "root" / relative));
    }

    // The read's bytes as text, or "error N".
    std::string read(const MLTFilesystemURL& at, std::int64_t start = 0, std::int64_t end = -1) {
        std::string got = "(no answer)";
        fs->readFileAtURL(
            at, start, end,
            [&](std::optional<Bytes> data, std::optional<std::string> type, FileError error) {
                lastType = type;
                got = data ? std::string(data->begin(), data->end())
                           : "error " + std::to_string(static_cast<int>(error));
            });
        return got;
    }

    TempDir dir;
    std::shared_ptr<MLTLocalFilesystem> fs;
    std::optional<std::string> lastType;
};

}  // namespace marlet::testing
