// MLTFile: the page's actions on entries.
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "plugins/file/file.h"

namespace marlet {
namespace {

// Carries out the page's actions on single entries: looking up, creating, removing, copying,
// moving, listing and testing them. Most follow one path: the first argument is turned into a URL
// and its file system, which does the work and whose result goes back under the command's callback
// id. Where that lookup fails, the error has already been sent and the action just returns. Copy
// and move check their arguments at once and then work in the background, so their result comes
// later through a callback. The two existence tests take native paths instead of URLs and answer 1
// or 0.
std::optional<Dictionary> dictionaryArgument(const MLTInvokedUrlCommand& command,
                                             std::size_t index) {
    auto argument = command.argumentAtIndex(index, std::nullopt, Value::Kind::Dictionary);
    return argument ? std::optional<Dictionary>(argument->asDictionary()) : std::nullopt;
}

// The last component of a URL's decoded path.
std::string lastPathComponent(const std::optional<Url>& url) {
    if (!url) {
        return {};
    }
    const std::string& path = url->path();
    // "/docs/a.txt" gives "a.txt", "/docs/" gives an empty name, and the root stays "/". Without a
    // slash rfind returns npos, and adding 1 wraps to 0, so the whole path is kept.
    return path == "/" ? path : path.substr(path.rfind('/') + 1);
}

}  // namespace

void MLTFile::getFile(const MLTInvokedUrlCommand& command) {
    auto target = targetOf(command, command.argumentAtIndex(0));
    if (!target) {
        return;
    }
    // The second argument must be a string, the path to look up from the entry. The options after
    // it may be missing and are then passed on as none. getDirectory ends here too.
    auto requested = command.argumentAtIndex(1, std::nullopt, Value::Kind::String);
    if (!requested) {
        sendPluginResult(fileErrorResult(FileError::Encoding), command.callbackId());
        return;
    }
    sendPluginResult(target->fileSystem->getFileForURL(target->url, requested->asString(),
                                                       dictionaryArgument(command, 2)),
                     command.callbackId());
}

// Runs as getFile with "getDir" added to the options: {"create": true} becomes {"create": true,
// "getDir": 1}. The page's other options are kept, and an options argument that is no dictionary
// is replaced.
void MLTFile::getDirectory(const MLTInvokedUrlCommand& command) {
    // A copy, because the command is const and the changed list goes into a new one.
    List arguments = command.arguments();
    Dictionary options;
    if (arguments.size() > 2) {
        if (const Dictionary* given = arguments[2].dictionary()) {
            options = *given;
        }
    }
    options.set("getDir", Value(1));
    if (arguments.size() < 3) {
        // Appending puts the options at index 2 when two arguments were given. With one, they land
        // at index 1, where getFile wants a string and answers Encoding.
        arguments.emplace_back(std::move(options));
    } else {
        arguments[2] = Value(std::move(options));
    }
    // The new command keeps the callback id, so the answer reaches the callback the page
    // registered for getDirectory.
    getFile(MLTInvokedUrlCommand(std::move(arguments), command.callbackId(), command.className(),
                                 command.methodName()));
}

void MLTFile::getParent(const MLTInvokedUrlCommand& command) {
    if (auto target = targetOf(command, command.argumentAtIndex(0))) {
        sendPluginResult(target->fileSystem->getParentForURL(target->url), command.callbackId());
    }
}

void MLTFile::setMetadata(const MLTInvokedUrlCommand& command) {
    if (auto target = targetOf(command, command.argumentAtIndex(0))) {
        sendPluginResult(
            target->fileSystem->setMetadataForURL(target->url, dictionaryArgument(command, 1)),
            command.callbackId());
    }
}

void MLTFile::remove(const MLTInvokedUrlCommand& command) {
    auto target = targetOf(command, command.argumentAtIndex(0));
    if (!target) {
        return;
    }
    // A URL without a full path and one with an empty path are treated alike: both are refused
    // before the file system is asked to delete anything.
    if (target->url.fullPath().value_or("").empty()) {
        sendPluginResult(fileErrorResult(FileError::NoModificationAllowed), command.callbackId());
        return;
    }
    sendPluginResult(target->fileSystem->removeFileAtURL(target->url), command.callbackId());
}

void MLTFile::removeRecursively(const MLTInvokedUrlCommand& command) {
    auto target = targetOf(command, command.argumentAtIndex(0));
    if (!target) {
        return;
    }
    // The same refusal as in remove, made before a whole tree could be deleted.
    if (target->url.fullPath().value_or("").empty()) {
        sendPluginResult(fileErrorResult(FileError::NoModificationAllowed), command.callbackId());
        return;
    }
    sendPluginResult(target->fileSystem->recursiveRemoveFileAtURL(target->url),
                     command.callbackId());
}

void MLTFile::copyTo(const MLTInvokedUrlCommand& command) {
    doCopyMove(command, true);
}

void MLTFile::moveTo(const MLTInvokedUrlCommand& command) {
    doCopyMove(command, false);
}

// Shared by copyTo and moveTo. Arguments are checked and both file systems found on the calling
// thread, so these errors are answered at once; the transfer itself is left to the background.
void MLTFile::doCopyMove(const MLTInvokedUrlCommand& command, bool isCopy) {
    const auto sourceArg = command.argumentAtIndex(0);
    const auto destinationArg = command.argumentAtIndex(1);
    if (!sourceArg || !destinationArg) {
        sendPluginResult(fileErrorResult(FileError::NotFound), command.callbackId());
        return;
    }
    MLTFilesystemURL source = fileSystemURLforArg(sourceArg);
    MLTFilesystemURL destination = fileSystemURLforArg(destinationArg);
    std::string newName;
    if (command.argumentCount() < 3) {
        // Without a third argument the entry keeps its name: "/docs/a.txt" arrives as "a.txt". A
        // third argument that is present but no string is an error, not a request for this
        // default.
        newName = lastPathComponent(source.url());
    } else {
        const std::optional<Value> argument = command.argumentAtIndex(2);
        const std::string* given = argument ? argument->string() : nullptr;
        // A name containing ":" is refused in the same way as one that is not a string.
        if (given == nullptr || given->find(':') != std::string::npos) {
            sendPluginResult(fileErrorResult(FileError::Encoding), command.callbackId());
            return;
        }
        newName = *given;
    }
    auto sourceFileSystem = filesystemForURL(source);
    auto destinationFileSystem = filesystemForURL(destination);
    // Both lookups are checked together, so the page gets one NotFound even when source and
    // destination are both unknown.
    if (!sourceFileSystem || !destinationFileSystem) {
        sendPluginResult(fileErrorResult(FileError::NotFound), command.callbackId());
        return;
    }
    // The task owns what it needs and uses neither the command nor this object. The shared
    // pointers keep both file systems alive until it has run, and the answer is dropped if the
    // plugin is gone by then.
    runInBackground([answer = answerTo(command), source = std::move(source),
                     destination = std::move(destination), newName = std::move(newName),
                     sourceFileSystem = std::move(sourceFileSystem),
                     destinationFileSystem = std::move(destinationFileSystem), isCopy] {
        // The destination's file system does the transfer and is handed the source's, so the two
        // may differ. With isCopy false it is a move.
        destinationFileSystem->copyFileToURL(destination, newName, sourceFileSystem, source, isCopy,
                                             answer);
    });
}

void MLTFile::getFileMetadata(const MLTInvokedUrlCommand& command) {
    if (auto target = targetOf(command, command.argumentAtIndex(0))) {
        // The result comes through a callback instead of a return value, so the file system may
        // answer after this method has returned.
        target->fileSystem->getFileMetadataForURL(target->url, answerTo(command));
    }
}

void MLTFile::readEntries(const MLTInvokedUrlCommand& command) {
    if (auto target = targetOf(command, command.argumentAtIndex(0))) {
        sendPluginResult(target->fileSystem->readEntriesAtURL(target->url), command.callbackId());
    }
}

void MLTFile::getFreeDiskSpace(const MLTInvokedUrlCommand& command) {
    const auto free = checkFreeDiskSpace(rootDocsPath());
    // Sent as text, which keeps every digit; a JavaScript number is exact only up to 2^53. If the
    // free space cannot be determined the page gets "0".
    sendPluginResult(MLTPluginResult::resultWithStatusMessageAsString(
                         CommandStatus::Ok, std::to_string(free.value_or(0))),
                     command.callbackId());
}

void MLTFile::testFileExists(const MLTInvokedUrlCommand& command) {
    // An entry of either kind counts, so a directory answers 1 as well. A refused argument and a
    // path outside the file systems both give 0 with an Ok status, not an error.
    const bool exists = entryAtNativePath(command).has_value();
    sendPluginResult(MLTPluginResult::resultWithStatusMessageAsInt(CommandStatus::Ok, exists),
                     command.callbackId());
}

void MLTFile::testDirectoryExists(const MLTInvokedUrlCommand& command) {
    const auto entry = entryAtNativePath(command);
    // The pointer leads into entry, which therefore has to outlive it. No entry, no such key or a
    // value that is not a boolean each end as 0.
    const Value* isDirectory = entry ? entry->find("isDirectory") : nullptr;
    const bool directory = isDirectory != nullptr && isDirectory->boolean().value_or(false);
    sendPluginResult(MLTPluginResult::resultWithStatusMessageAsInt(CommandStatus::Ok, directory),
                     command.callbackId());
}

}  // namespace marlet
