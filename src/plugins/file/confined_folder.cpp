/*
 * Carries out file operations below one root folder through descriptors rather than full path
 * strings. Each operation opens the root anew and lets openBeneath resolve the rest of the path.
 * Calls that create or remove an entry go through parent() first, which opens the holding folder
 * and leaves one plain name for the *at system calls. Recursive removal then goes down from
 * descriptor to descriptor, listing each level with readDirectoryNames.
 */
#include "plugins/file/confined_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "foundation/file_facts.h"

namespace marlet {
namespace {

constexpr int kChangingFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

}  // namespace

int readDirectoryNames(int fd, std::vector<std::string>& names) {
    // closedir() also closes the descriptor under the stream, so the stream gets a duplicate and
    // the caller keeps fd. The duplicate shares its offset with fd, hence the rewind: a second
    // listing would otherwise start at the end.
    const int own = ::dup(fd);
    if (own < 0) {
        return errno;
    }
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        const int error = errno;
        ::close(own);
        return error;
    }
    ::rewinddir(dir);
    // readdir() returns null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

int ConfinedFolder::openFolder(FileDescriptor& folder) const {
    folder = FileDescriptor(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder ? 0 : errno;
}

int ConfinedFolder::open(std::string_view relative, int flags, FileDescriptor& opened,
                         unsigned mode) const {
    // Refused before anything is opened. O_CREAT or O_TRUNC counts even with O_RDONLY, which is 0
    // and so adds no bit to the mask.
    if (readOnly_ && (flags & kChangingFlags) != 0) {
        return EROFS;
    }
    FileDescriptor folder;
    if (int error = openFolder(folder)) {
        return error;
    }
    opened = FileDescriptor(openBeneath(folder.get(), relative, flags, mode));
    return opened ? 0 : errno;
}

int ConfinedFolder::stat(std::string_view relative, struct stat& facts) const {
    FileDescriptor entry;
    if (int error = open(relative, O_PATH, entry)) {
        return error;
    }
    return ::fstat(entry.get(), &facts) == 0 ? 0 : errno;
}

int ConfinedFolder::parent(std::string_view relative, bool forWriting, FileDescriptor& folder,
                           std::string& name) const {
    if (relative.empty()) {
        return EBUSY;
    }
    if (forWriting && readOnly_) {
        return EROFS;
    }
    // "a/b/c" gives the name "c" in the folder "a/b"; "c" alone gives the folder "", the root.
    // "a/" leaves an empty name and ends in EINVAL.
    const std::size_t slash = relative.rfind('/');
    name = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    const std::string_view above =
        slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    // The name goes straight to mkdirat, openat or unlinkat, past openBeneath, so it must not be
    // one that leads up by itself.
    if (name.empty() || name == "." || name == "..") {
        return EINVAL;
    }
    return open(above, O_PATH | O_DIRECTORY, folder);
}

int ConfinedFolder::makeDirectory(std::string_view relative) const {
    FileDescriptor folder;
    std::string name;
    if (int error = parent(relative, true, folder, name)) {
        return error;
    }
    return ::mkdirat(folder.get(), name.c_str(), 0777) == 0 ? 0 : errno;
}

int ConfinedFolder::makeFile(std::string_view relative) const {
    FileDescriptor folder;
    std::string name;
    if (int error = parent(relative, true, folder, name)) {
        return error;
    }
    // With O_EXCL a link at the name fails with EEXIST even when it points nowhere, so no file is
    // created through it.
    FileDescriptor file(::openat(folder.get(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    return file ? 0 : errno;
}

int ConfinedFolder::remove(std::string_view relative) const {
    FileDescriptor folder;
    std::string name;
    if (int error = parent(relative, true, folder, name)) {
        return error;
    }
    struct stat facts {};
    if (::fstatat(folder.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    // unlinkat() wants AT_REMOVEDIR for directories and for nothing else. A link to a directory
    // counts as a link here, since the facts were taken without following it.
    const int flags = S_ISDIR(facts.st_mode) ? AT_REMOVEDIR : 0;
    return ::unlinkat(folder.get(), name.c_str(), flags) == 0 ? 0 : errno;
}

int ConfinedFolder::removeRecursively(std::string_view relative) const {
    FileDescriptor folder;
    std::string name;
    if (int error = parent(relative, true, folder, name)) {
        return error;
    }
    return removeTreeAt(folder.get(), name);
}

int removeTreeAt(int folder, const std::string& name) {
    struct stat facts {};
    if (::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISDIR(facts.st_mode)) {
        FileDescriptor inside(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inside) {
            return errno;
        }
        std::vector<std::string> names;
        if (int error = readDirectoryNames(inside.get(), names)) {
            return error;
        }
        // All names were collected before the first removal, so deleting cannot disturb the
        // listing. A child that is already gone (ENOENT) is no failure; any other error stops here
        // and leaves the remaining entries in place.
        for (const std::string& child : names) {
            if (int error = removeTreeAt(inside.get(), child); error != 0 && error != ENOENT) {
                return error;
            }
        }
        return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace marlet
