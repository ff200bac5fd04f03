/*
 * Copies a file or a directory tree between open descriptors and publishes the result with a
 * single rename. copyEntryInto creates an empty target under a temporary name, fill() gives it its
 * content, and the rename puts it in place; a failure after creation removes the temporary tree
 * instead. For directories, fill() and fillDirectory() call each other level by level, with
 * create() making each file or directory before its content is copied. isSameOrInside is separate
 * and compares folders by device and inode.
 */
#include "plugins/file/entry_copy.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "foundation/atomic_file.h"
#include "foundation/file_descriptor.h"
#include "plugins/file/confined_folder.h"

namespace marlet {
namespace {

constexpr int kNameAttempts = 100;
// 1 MiB (1048576 bytes): the most asked of the kernel in one call, and the size of the buffer when
// copying by hand.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// The kernel copies without passing the bytes through here (and may share blocks); plain reads
// and writes where it cannot.
int copyBytes(int from, int to) {
    for (;;) {
        // The null offsets make the call use and advance the descriptors' own positions. If it
        // stops being possible after 3 MiB, the read loop below therefore carries on at 3 MiB
        // rather than at the start.
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kChunk, 0);
        if (copied > 0 || (copied < 0 && errno == EINTR)) {
            continue;
        }
        if (copied == 0) {
            return 0;
        }
        // These errors say the kernel cannot copy between this pair of files this way. Others,
        // such as a full disk, would stop plain writes too and are returned.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return errno;
        }
        break;
    }
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        if (int error = writeAll(to, chunk)) {
            return error;
        }
    }
}

// Makes the empty file or directory that will receive the source's content.
int create(const struct stat& facts, int folder, const std::string& name, FileDescriptor& made) {
    // Only the permission bits are carried over, not set-user-ID, set-group-ID or sticky; the
    // process umask still applies.
    const auto mode = static_cast<mode_t>(facts.st_mode & 0777);
    if (S_ISDIR(facts.st_mode)) {
        if (::mkdirat(folder, name.c_str(), mode) != 0) {
            return errno;
        }
        made = FileDescriptor(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    } else if (S_ISREG(facts.st_mode)) {
        made = FileDescriptor(::openat(folder, name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    } else {
        return ENOTSUP;
    }
    return made ? 0 : errno;
}

int fill(int source, const struct stat& facts, int target);

int copyLink(int folder, const std::string& from, int targetFolder) {
    std::vector<char> text(PATH_MAX + 1);
    // readlinkat() adds no terminator, so one byte is held back for it. The text is copied
    // unchanged: a relative link is then resolved from its new folder.
    const ssize_t length = ::readlinkat(folder, from.c_str(), text.data(), text.size() - 1);
    if (length < 0) {
        return errno;
    }
    text[static_cast<std::size_t>(length)] = '\0';
    return ::symlinkat(text.data(), targetFolder, from.c_str()) == 0 ? 0 : errno;
}

int fillDirectory(int source, int target) {
    std::vector<std::string> names;
    if (int error = readDirectoryNames(source, names)) {
        return error;
    }
    for (const std::string& child : names) {
        struct stat facts {};
        if (::fstatat(source, child.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno;
        }
        if (S_ISLNK(facts.st_mode)) {
            if (int error = copyLink(source, child, target)) {
                return error;
            }
            continue;
        }
        // O_NONBLOCK keeps the open from waiting for a writer when the child is a FIFO, which
        // create() then refuses. O_NOFOLLOW makes it fail if a link has taken the child's place
        // since fstatat().
        FileDescriptor from(
            ::openat(source, child.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!from) {
            return errno;
        }
        FileDescriptor made;
        if (int error = create(facts, target, child, made)) {
            return error;
        }
        if (int error = fill(from.get(), facts, made.get())) {
            return error;
        }
    }
    return 0;
}

int fill(int source, const struct stat& facts, int target) {
    if (S_ISDIR(facts.st_mode)) {
        return fillDirectory(source, target);
    }
    if (int error = copyBytes(source, target)) {
        return error;
    }
    // Data is flushed before copyEntryInto renames the copy, so that the final name does not
    // appear ahead of the file's content.
    return ::fsync(target) == 0 ? 0 : errno;
}

}  // namespace

int copyEntryInto(int source, int folder, const std::string& name, bool replace) {
    struct stat facts {};
    if (::fstat(source, &facts) != 0) {
        return errno;
    }
    std::string temporary;
    FileDescriptor made;
    // Starting at EEXIST lets the loop run the first time. Only a name collision leads to another
    // try; success or any other error ends it.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        temporary = temporaryNameFor(name);
        error = create(facts, folder, temporary, made);
    }
    if (error != 0) {
        return error;
    }
    error = fill(source, facts, made.get());
    made.reset();
    if (error == 0) {
        // RENAME_NOREPLACE leaves the check for an existing entry to the kernel, in the same step
        // as the rename, so nothing can slip in between the two.
        const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
        if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), flags) != 0) {
            error = errno;
        }
    }
    // The outcome of the clean-up is ignored, so the caller gets the error that stopped the copy.
    if (error != 0) {
        removeTreeAt(folder, temporary);
    }
    return error;
}

bool isSameOrInside(int folder, int directory) {
    struct stat target {};
    if (::fstat(directory, &target) != 0) {
        return false;
    }
    FileDescriptor current(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (current) {
        struct stat facts {};
        if (::fstat(current.get(), &facts) != 0) {
            return false;
        }
        if (facts.st_dev == target.st_dev && facts.st_ino == target.st_ino) {
            return true;
        }
        // The parent of "/" is "/" itself, so equal identities of a folder and its parent mean the
        // top was reached without a match. A failed call on the way also answers false.
        FileDescriptor up(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up || ::fstat(up.get(), &above) != 0 ||
            (above.st_dev == facts.st_dev && above.st_ino == facts.st_ino)) {
            return false;
        }
        current = std::move(up);
    }
    return false;
}

}  // namespace marlet
