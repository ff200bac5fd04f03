// Copy and move: MLTLocalFilesystem as the destination.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/atomic_file.h"
#include "plugins/file/entry_copy.h"
#include "plugins/file/local_filesystem.h"

namespace marlet {
namespace {

// A new name must stay one entry of the destination directory.
bool isPlainName(std::string_view name) {
    // The length 2 is given so that the NUL after the slash belongs to the set; without it the
    // literal would end there and only "/" would be refused. A name such as "a..b" passes.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

MLTPluginResult failure(int error) {
    return fileErrorResult(fileErrorForErrno(error, FileError::InvalidModification));
}

}  // namespace

// The target is checked before the source, so a bad name or a read-only target is reported even
// when the source is missing too. Between local file systems the callback runs before this method
// returns; otherwise it runs when the source's read answers.
void MLTLocalFilesystem::copyFileToURL(const MLTFilesystemURL& destURL, const std::string& newName,
                                       const std::shared_ptr<MLTFileSystem>& fromFileSystem,
                                       const MLTFilesystemURL& srcURL, bool copy,
                                       ResultCallback callback) {
    // This must precede the join below: "a/b" would otherwise place the entry one directory deeper
    // than the destination.
    if (!isPlainName(newName)) {
        callback(fileErrorResult(FileError::Encoding));
        return;
    }
    struct stat facts {};
    if (FileError error = lookup(locateURL(destURL), facts); error != FileError::NoError) {
        callback(fileErrorResult(error));
        return;
    }
    const std::string newNative = *filesystemPathForURL(destURL) + "/" + newName;
    const std::string newFullPath = fullPathForFileSystemPath(newNative).value_or("");
    // The new path is located by itself rather than taken from the destination's location, because
    // the folder that governs it decides whether it may be written.
    const Located target = locate(newNative);
    if (const auto* refused = std::get_if<FileError>(&target)) {
        callback(fileErrorResult(*refused));
        return;
    }
    const Location& location = std::get<Location>(target);
    if (location.folder->readOnly()) {
        callback(fileErrorResult(FileError::NoModificationAllowed));
        return;
    }
    // The cast of a null pointer gives null, so a missing source file system passes by here and is
    // answered by the next test.
    if (auto* local = dynamic_cast<MLTLocalFilesystem*>(fromFileSystem.get())) {
        callback(copyLocal(*local, srcURL, location, newNative, newFullPath, copy));
        return;
    }
    if (!fromFileSystem) {
        callback(fileErrorResult(FileError::NotFound));
        return;
    }
    // Another kind of file system: its bytes are read, then written here whole. The read may
    // answer later, on another thread; this file system stays alive for it.
    fromFileSystem->readFileAtURL(
        srcURL, 0, -1,
        [self = shared_from_this(), this, newFullPath, callback = std::move(callback)](
            std::optional<Bytes> data, std::optional<std::string>, FileError error) {
            if (!data) {
                callback(fileErrorResult(error));
                return;
            }
            // The target is located again from the full path, since the location found earlier
            // belongs to a call that may have returned by now.
            const Located located = locate(filesystemPathForFullPath(newFullPath));
            const auto* place = std::get_if<Location>(&located);
            FileDescriptor parent;
            std::string entryName;
            const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
            // The order matters: the parent step fills the descriptor and the name that the
            // replacement then uses, and neither runs when the path could not be located. A
            // nonzero result from either counts as failure.
            if (place == nullptr ||
                place->folder->parent(place->relative, true, parent, entryName) ||
                replaceFileAt(parent.get(), entryName, 0666,
                              [bytes](int fd) { return writeAll(fd, bytes); })) {
                callback(fileErrorResult(FileError::Abort));
                return;
            }
            callback(MLTPluginResult::resultWithStatusMessageAsDictionary(
                CommandStatus::Ok, makeEntryForPath(newFullPath, false)));
        });
}

// Refusals come first, then the descriptors are opened, and only then does the disk change. A copy
// needs a free target; a move may replace a file with a file, or an empty directory with a
// directory.
MLTPluginResult MLTLocalFilesystem::copyLocal(MLTLocalFilesystem& source,
                                              const MLTFilesystemURL& srcURL,
                                              const Location& target, const std::string& newNative,
                                              const std::string& newFullPath, bool copy) {
    const Located located = source.locateURL(srcURL);
    struct stat srcFacts {};
    if (FileError error = source.lookup(located, srcFacts); error != FileError::NoError) {
        return fileErrorResult(error);
    }
    // The lookup passes on a refusal of locate as its error, so after NoError this variant surely
    // holds a Location.
    const Location& from = std::get<Location>(located);
    const std::string srcNative = *source.filesystemPathForURL(srcURL);
    const bool srcIsDirectory = S_ISDIR(srcFacts.st_mode);
    struct stat newFacts {};
    const bool newExists = exists(Located(target), &newFacts);
    const bool newIsDirectory = newExists && S_ISDIR(newFacts.st_mode);
    // Neither a copy nor a move may name its own source as target, and a directory may not take
    // the place of a file.
    if (newNative == srcNative || (srcIsDirectory && newExists && !newIsDirectory)) {
        return fileErrorResult(FileError::InvalidModification);
    }
    // A move takes the source away: not from a read-only folder, never a file system's root.
    if (!copy && (from.folder->readOnly() || from.relative.empty())) {
        return fileErrorResult(FileError::NoModificationAllowed);
    }

    FileDescriptor sourceEntry;
    // O_NONBLOCK keeps the open from waiting for a writer when the source is a named pipe. The
    // descriptor serves both the test for nesting and the copying itself.
    if (int error = from.folder->open(from.relative, O_RDONLY | O_NONBLOCK, sourceEntry)) {
        return failure(error);
    }
    FileDescriptor parent;
    std::string entryName;
    if (int error = target.folder->parent(target.relative, true, parent, entryName)) {
        return failure(error);
    }
    // The path test catches /r/a going to /r/a/b. The test on the open directories covers what the
    // text cannot show, such as a parent reached through a link back into the source. For a plain
    // file neither test runs.
    const bool intoItself = srcIsDirectory && (!canCopyMoveSrc(srcNative, newNative) ||
                                               isSameOrInside(parent.get(), sourceEntry.get()));
    auto done = [&] {
        return MLTPluginResult::resultWithStatusMessageAsDictionary(
            CommandStatus::Ok, makeEntryForPath(newFullPath, srcIsDirectory));
    };

    if (copy) {
        if (intoItself) {
            return fileErrorResult(FileError::InvalidModification);
        }
        // Unlike a move, a copy does not replace what is there. The last argument below can
        // therefore be false, whereas the move between volumes passes true.
        if (newExists) {
            return fileErrorResult(FileError::PathExists);
        }
        if (int error = copyEntryInto(sourceEntry.get(), parent.get(), entryName, false)) {
            return failure(error);
        }
        return done();
    }

    if ((newIsDirectory && !srcIsDirectory) || intoItself) {
        return fileErrorResult(FileError::InvalidModification);
    }
    // Here both sides are directories. One that cannot be opened or listed is treated like one
    // that has entries, so the move is refused unless it is known to be empty.
    if (newIsDirectory) {
        std::vector<std::string> names;
        FileDescriptor directory;
        if (target.folder->open(target.relative, O_RDONLY | O_DIRECTORY, directory) != 0 ||
            readDirectoryNames(directory.get(), names) != 0 || !names.empty()) {
            return fileErrorResult(FileError::InvalidModification);
        }
    }
    // A rename works on a name within a directory, so the source's own descriptor is not enough.
    // The relative path is not empty here, because moving a root was refused above.
    FileDescriptor sourceParent;
    std::string sourceName;
    if (int error = from.folder->parent(from.relative, true, sourceParent, sourceName)) {
        return failure(error);
    }
    // One rename: an existing file or empty directory at the target is replaced in the same
    // step, so it is never lost before the move has succeeded.
    if (::renameat(sourceParent.get(), sourceName.c_str(), parent.get(), entryName.c_str()) == 0) {
        return done();
    }
    // errno has to be read before any other call can change it. EXDEV alone leads on to the copy;
    // other errors end the move with the source still in place.
    if (errno != EXDEV) {
        return failure(errno);
    }
    // Another volume: a whole copy first, which then takes the target's place; the source goes
    // last.
    if (int error = copyEntryInto(sourceEntry.get(), parent.get(), entryName, true)) {
        return failure(error);
    }
    // By now the target holds the whole copy, so an error here does not mean that the target is
    // unchanged.
    if (int error = removeTreeAt(sourceParent.get(), sourceName)) {
        return failure(error);
    }
    return done();
}

}  // namespace marlet
