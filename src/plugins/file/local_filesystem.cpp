/*
 * Maps the file service's URLs to native paths below a root directory and carries out the file
 * operations there. A URL gives a full path, which is appended to the root; locate then turns that
 * native path into a confined folder and a path relative to it, or into a refusal. System access
 * goes through the folder, which answers EXDEV when a link leads out, and this becomes a Security
 * error. The root and the folder list are set up by the constructor, and the operations here only
 * read them. Operations that change files must also rule out read-only folders.
 */
#include "plugins/file/local_filesystem.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "foundation/atomic_file.h"
#include "foundation/file_facts.h"
#include "foundation/log.h"
#include "foundation/mime_types.h"
#include "foundation/text_rules.h"
#include "foundation/utf8.h"
#include "plugins/file/entry_copy.h"
#include "plugins/file/entry_record.h"

namespace marlet {
namespace {

constexpr std::string_view kScheme = "mltfile";
constexpr std::string_view kBackupKey = "com.apple.MobileBackup";
// Reported by readFileAtURL when the extension gives no type. mimeTypeForFileAtPath has a
// different fallback, MimeTypes::kFallback.
constexpr std::string_view kAnyType = "*/*";

std::string withoutTrailingSlash(std::string path) {
    // Stopping at one character keeps the root "/" from becoming empty. "/a//" gives "/a".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The last component, trailing slashes ignored; "/" for the root, "" for the empty path.
std::string lastPathComponent(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    const std::string trimmed = withoutTrailingSlash(std::string(path));
    if (trimmed == "/") {
        return trimmed;
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken as the
    // name.
    return trimmed.substr(trimmed.rfind('/') + 1);
}

// Missing options, a missing key and a value of another kind, such as the string "true", all count
// as not set. Numbers are set when they are not 0.
bool optionSet(const std::optional<Dictionary>& options, std::string_view key) {
    if (!options || !MLTLocalFilesystem::valueForKeyIsNumber(*options, key)) {
        return false;
    }
    const Value& value = *options->find(key);
    if (value.isBool()) {
        return value.asBool();
    }
    return value.number().value_or(0) != 0;
}

// For finding entries: every cause but the two named here, a denied permission included, is
// reported as NotFound. Changes use fileErrorForErrno instead, which keeps more of the difference.
FileError lookupError(int error) {
    switch (error) {
        case EXDEV:
            return FileError::Security;
        case EILSEQ:
            return FileError::Encoding;
        default:
            return FileError::NotFound;
    }
}

// A failed write: status error with the code, as the write answers.
MLTPluginResult writeFailure(FileError error) {
    return MLTPluginResult::resultWithStatusMessageAsInt(CommandStatus::Error,
                                                         static_cast<std::int32_t>(error));
}

// EXDEV has to be picked out first because the shared table has no entry for it and would give the
// fallback, InvalidModification.
MLTPluginResult writeFailureForErrno(int error) {
    return writeFailure(error == EXDEV ? FileError::Security
                                       : fileErrorForErrno(error, FileError::InvalidModification));
}

MLTPluginResult okWithLength(std::uint64_t length) {
    return MLTPluginResult::resultWithStatusMessageAsNSUInteger(CommandStatus::Ok, length);
}

// The path the kernel gives an open descriptor.
std::optional<std::string> pathOfDescriptor(int fd) {
    // The error_code form reports failure without throwing, so a descriptor whose path cannot be
    // read becomes none.
    std::error_code ec;
    auto path = std::filesystem::read_symlink(fmt::format("/proc/self/fd/{}", fd), ec);
    return ec ? std::nullopt : std::optional(path.string());
}

// Where, below the folder, the link at `relative` leads; none when it leads nowhere (yet).
std::optional<std::string> linkedPath(const ConfinedFolder& folder, std::string_view relative) {
    // O_PATH gives a descriptor to locate an entry by, without opening its content. Opening the
    // link through the folder lands on its target. Both paths then come from the kernel, so they
    // compare correctly even when the folder's own path runs through links.
    FileDescriptor entry;
    FileDescriptor top;
    if (folder.open(relative, O_PATH, entry) != 0 || folder.open("", O_PATH, top) != 0) {
        return std::nullopt;
    }
    const auto target = pathOfDescriptor(entry.get());
    auto base = pathOfDescriptor(top.get());
    if (!target || !base) {
        return std::nullopt;
    }
    // With the slash added, /data/Docs does not match /data/Docs2, and the result has no leading
    // slash. A link that leads to /data/Docs/sub/b gives "sub/b".
    if (!base->ends_with('/')) {
        base->push_back('/');
    }
    if (!target->starts_with(*base)) {
        return std::nullopt;
    }
    return target->substr(base->size());
}

}  // namespace

MLTLocalFilesystem::MLTLocalFilesystem(std::string name, std::string root)
    : MLTLocalFilesystem(name, root, {Reach{root, false}}) {}

// The order of reach matters, as locate takes the first folder that holds a path. A folder nested
// in another with a different readOnly must come before the outer one, or its own setting is never
// seen.
MLTLocalFilesystem::MLTLocalFilesystem(std::string name, std::string root, std::vector<Reach> reach)
    : fsRoot_(withoutTrailingSlash(std::move(root))) {
    setName(std::move(name));
    for (auto& [folder, readOnly] : reach) {
        // locate compares these paths as text with a normalized path, so they must be in the same
        // form: no "..", no doubled slashes and no slash at the end.
        folders_.emplace_back(withoutTrailingSlash(normalizePath(folder)), readOnly);
    }
}

// Path rules.

std::string MLTLocalFilesystem::stripQueryParametersFromPath(std::string_view path) {
    return std::string(path.substr(0, path.find('?')));
}

// Encodes the pieces between question marks one by one and puts the marks back bare, so the first
// still begins the query when the text is read as a URL. "/a?b?c" is encoded as "/a", "b" and "c".
std::string MLTLocalFilesystem::escapePath(std::string_view path) {
    std::string escaped;
    std::size_t start = 0;
    for (std::size_t mark = path.find('?'); mark != std::string_view::npos;
         mark = path.find('?', start)) {
        escaped += Url::percentEncodePath(path.substr(start, mark - start));
        escaped += '?';
        start = mark + 1;
    }
    escaped += Url::percentEncodePath(path.substr(start));
    return escaped;
}

// Works on text alone and does not look at the disk. A ".." removes the component before it and is
// dropped when there is none, so "/a/../../b" gives "/b". Empty components vanish, but "." is
// kept; locate removes it beforehand.
std::string MLTLocalFilesystem::normalizePath(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> kept;
    std::size_t start = absolute ? 1 : 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!component.empty()) {
            kept.push_back(component);
        }
        start = end + 1;
    }
    std::string joined = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        joined += (i == 0 ? "" : "/");
        joined += kept[i];
    }
    return joined;
}

// The full path is joined to the root as it stands, so it should begin with a slash. With the root
// /data/Docs, "/a/b/?x" loses its query and then its last slash, giving "/data/Docs/a/b".
std::string MLTLocalFilesystem::filesystemPathForFullPath(std::string_view fullPath) const {
    std::string path = fsRoot_ + stripQueryParametersFromPath(fullPath);
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> MLTLocalFilesystem::fullPathForFileSystemPath(
    std::string_view path) const {
    // Only whole components: a root of /data/Documents does not hold /data/Documents2.
    if (!path.starts_with(fsRoot_)) {
        return std::nullopt;
    }
    // The root itself leaves an empty rest, which is its full path. Below a root of "/" the rest
    // of "/a" is "a", without a slash; that is why the next test makes an exception for this root,
    // and URLforFullPath puts the slash back.
    const std::string_view rest = path.substr(fsRoot_.size());
    if (fsRoot_ != "/" && !rest.empty() && !rest.starts_with('/')) {
        return std::nullopt;
    }
    return std::string(rest);
}

std::optional<MLTFilesystemURL> MLTLocalFilesystem::URLforFullPath(
    const std::optional<std::string>& fullPath) const {
    if (!fullPath) {
        return std::nullopt;
    }
    const std::string separator = fullPath->starts_with('/') ? "" : "/";
    return MLTFilesystemURL::fileSystemURLWithString(
        fmt::format("{}://localhost/{}{}{}", kScheme, name(), separator, escapePath(*fullPath)));
}

// Accepts booleans as well as numbers. Callers rely on a true answer to dereference find for the
// same key.
bool MLTLocalFilesystem::valueForKeyIsNumber(const Dictionary& dict, std::string_view key) {
    const Value* value = dict.find(key);
    return value != nullptr && (value->isNumber() || value->isBool());
}

// Also refuses a destination equal to the source. The length is compared first, so the index is
// read only when the destination is longer. The last test covers a source written with a trailing
// slash, as in "/D/a/" to "/D/a/b", where the character after the prefix is no slash.
bool MLTLocalFilesystem::canCopyMoveSrc(std::string_view src, std::string_view toDestination) {
    // By whole components: /D/a may go to /D/a-b or /D/ab, not to /D/a/b.
    return !(toDestination.starts_with(src) &&
             (toDestination.size() == src.size() || toDestination[src.size()] == '/' ||
              src.ends_with('/')));
}

// Judges by the name alone; the file need not exist. The system's table is asked first, and the
// extensions below are used only when it has no answer.
std::optional<std::string> MLTLocalFilesystem::getMimeTypeFromPath(
    const std::optional<std::string>& path) {
    if (!path) {
        return std::nullopt;
    }
    const std::string name = lastPathComponent(*path);
    const std::size_t dot = name.rfind('.');
    // A name without a dot, or with nothing after its last dot, has no extension to look up.
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return std::nullopt;
    }
    const std::string extension = lowercaseString(name.substr(dot + 1));
    if (auto type = MimeTypes::system().find(extension)) {
        return std::string(*type);
    }
    if (extension == "m4a") {
        return "audio/mp4";
    }
    // Matches anywhere in the extension, so "xwav" counts as well as "wav". The css test below
    // works the same way.
    if (extension.find("wav") != std::string::npos) {
        return "audio/wav";
    }
    if (extension.find("css") != std::string::npos) {
        return "text/css";
    }
    return std::nullopt;
}

// None means that the path is refused or nothing is found there. A file that is found gets a type
// in every case, the fallback when its extension is missing or unknown.
std::optional<std::string> MLTLocalFilesystem::mimeTypeForFileAtPath(
    const std::string& path) const {
    if (!exists(locate(path))) {
        return std::nullopt;
    }
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    std::optional<std::string_view> type;
    if (dot != std::string::npos) {
        type = MimeTypes::system().find(name.substr(dot + 1));
    }
    return std::string(type.value_or(MimeTypes::kFallback));
}

// Confinement.

MLTLocalFilesystem::Located MLTLocalFilesystem::locate(std::string_view nativePath) const {
    // The system's path calls end at a zero byte, so a name containing one would reach a
    // different, shorter path.
    if (nativePath.find('\0') != std::string_view::npos) {
        return FileError::Encoding;
    }
    // "." and ".." are resolved here, by text, so that ".." can never climb out of a folder
    // below; links are the kernel's to resolve, beneath the folder.
    std::string withoutDots;
    // Drops "." components, which normalizePath would keep. "/a/./b" becomes "/a//b/" here, and
    // normalizing then folds the extra slashes to "/a/b".
    for (std::size_t start = 0; start < nativePath.size();) {
        std::size_t end = std::min(nativePath.find('/', start), nativePath.size());
        if (nativePath.substr(start, end - start) != ".") {
            withoutDots.append(nativePath.substr(start, end - start));
        }
        withoutDots += '/';
        start = end + 1;
    }
    const std::string path = normalizePath(withoutDots);
    for (const ConfinedFolder& folder : folders_) {
        const std::string& root = folder.path().native();
        if (root == "/") {
            // The location points into folders_, so it must not outlive this object or a change to
            // that list.
            return Location{&folder, path.substr(1)};
        }
        if (path == root) {
            return Location{&folder, ""};
        }
        // The prefix matches and the two are not equal, so the path is longer and the index is
        // within it. The slash test keeps /data/Docs from claiming /data/Docs2/a.
        if (path.starts_with(root) && path[root.size()] == '/') {
            return Location{&folder, path.substr(root.size() + 1)};
        }
    }
    return FileError::Security;
}

MLTLocalFilesystem::Located MLTLocalFilesystem::locateURL(const MLTFilesystemURL& url) const {
    auto fullPath = url.fullPath();
    if (!fullPath) {
        return FileError::NotFound;
    }
    return locate(filesystemPathForFullPath(*fullPath));
}

// Used by the truncating and writing operations so that a read-only folder is refused before any
// file is opened. Other refusals from locateURL pass through unchanged.
MLTLocalFilesystem::Located MLTLocalFilesystem::locateWritableURL(
    const MLTFilesystemURL& url) const {
    Located located = locateURL(url);
    if (const auto* location = std::get_if<Location>(&located);
        location && location->folder->readOnly()) {
        return FileError::NoModificationAllowed;
    }
    return located;
}

// Fills facts only when it answers NoError, and that answer also proves that located holds a
// Location, which callers then take out without testing again.
FileError MLTLocalFilesystem::lookup(const Located& located, struct stat& facts) const {
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return *refused;
    }
    const auto& [folder, relative] = std::get<Location>(located);
    if (int error = folder->stat(relative, facts)) {
        return lookupError(error);
    }
    return FileError::NoError;
}

bool MLTLocalFilesystem::exists(const Located& located, struct stat* facts) const {
    struct stat ignored {};
    return lookup(located, facts != nullptr ? *facts : ignored) == FileError::NoError;
}

// Entries.

Dictionary MLTLocalFilesystem::makeEntryForPath(const std::string& fullPath, bool isDirectory) {
    MLTEntryRecord entry;
    entry.isDirectory = isDirectory;
    entry.name = lastPathComponent(stripQueryParametersFromPath(fullPath));
    entry.fullPath = isDirectory && !fullPath.ends_with('/') ? fullPath + "/" : fullPath;
    entry.filesystemName = name();
    const std::string native = filesystemPathForFullPath(entry.fullPath);
    std::string nativeURL = Url::fileUrl(native).absoluteString();
    struct stat facts {};
    // filesystemPathForFullPath has dropped the trailing slash, so it is added again when the disk
    // shows a directory.
    if (exists(locate(native), &facts) && S_ISDIR(facts.st_mode) && !nativeURL.ends_with('/')) {
        nativeURL += '/';
    }
    // A file URL of escaped text always parses.
    entry.nativeURL = transformed(*Url::parse(nativeURL)).absoluteString();
    return entry.dictionary();
}

std::optional<Dictionary> MLTLocalFilesystem::makeEntryForLocalURL(const MLTFilesystemURL& url) {
    struct stat facts {};
    if (!exists(locateURL(url), &facts)) {
        return std::nullopt;
    }
    return makeEntryForPath(url.fullPath().value_or(""), S_ISDIR(facts.st_mode));
}

// Differs from makeEntryForLocalURL in telling the page why an entry cannot be had, where that one
// just gives none.
MLTPluginResult MLTLocalFilesystem::entryForLocalURI(const MLTFilesystemURL& url) {
    struct stat facts {};
    if (FileError error = lookup(locateURL(url), facts); error != FileError::NoError) {
        return fileErrorResult(error);
    }
    return MLTPluginResult::resultWithStatusMessageAsDictionary(
        CommandStatus::Ok, makeEntryForPath(url.fullPath().value_or(""), S_ISDIR(facts.st_mode)));
}

// Without "create" the entry must exist and be of the kind asked for. With it, a missing entry is
// made, and an existing one is an error only when "exclusive" is set as well. A base of "/docs"
// with the request "../../a" resolves to "/a", still below the root.
MLTPluginResult MLTLocalFilesystem::getFileForURL(const MLTFilesystemURL& baseURI,
                                                  const std::string& requestedPath,
                                                  const std::optional<Dictionary>& options) {
    const bool create = optionSet(options, "create");
    const bool exclusive = optionSet(options, "exclusive");
    const bool getDir = optionSet(options, "getDir");
    if (requestedPath.find(':') != std::string::npos ||
        requestedPath.find('\0') != std::string::npos) {
        return fileErrorResult(FileError::Encoding);
    }
    // Joined as path components, then ".." resolved: no requested path climbs above the root.
    const std::string fullPath =
        normalizePath(baseURI.fullPath().value_or("") + "/" + requestedPath);
    const auto url = URLforFullPath(fullPath);
    const Located located = url ? locateURL(*url) : Located(FileError::Encoding);
    struct stat facts {};
    const FileError found = lookup(located, facts);
    // NotFound must go on, as it is the normal state before a creation. Other failures, such as a
    // path that leads out, end the call before anything is made.
    if (found != FileError::NoError && found != FileError::NotFound) {
        return fileErrorResult(found);
    }
    const bool exists = found == FileError::NoError;
    if (exists && !create && S_ISDIR(facts.st_mode) != getDir) {
        return fileErrorResult(FileError::TypeMismatch);
    }
    if (!exists && !create) {
        return fileErrorResult(FileError::NotFound);
    }
    if (exists && create && exclusive) {
        return fileErrorResult(FileError::PathExists);
    }
    if (!exists) {
        const auto& [folder, relative] = std::get<Location>(located);
        if (int error = getDir ? folder->makeDirectory(relative) : folder->makeFile(relative)) {
            if (getDir) {
                Log::line("error creating directory: {}", std::strerror(error));
            }
            // No intermediate directories are made: a missing parent is this creation's failure.
            const bool missingParent = error == ENOENT || error == ENOTDIR;
            // The shared table would turn ENOENT and ENOTDIR into NotFound. Abort is answered
            // instead, so that a failed creation differs from a lookup that found nothing.
            return fileErrorResult(missingParent ? FileError::Abort
                                                 : fileErrorForErrno(error, FileError::Abort));
        }
    }
    return MLTPluginResult::resultWithStatusMessageAsDictionary(
        CommandStatus::Ok, makeEntryForPath(url->fullPath().value_or(""), getDir));
}

MLTPluginResult MLTLocalFilesystem::getParentForURL(const MLTFilesystemURL& localURI) {
    std::optional<MLTFilesystemURL> parent;
    const auto url = localURI.url();
    // The root has an empty full path and is its own parent.
    if (localURI.fullPath().value_or("").empty() || !url) {
        parent = localURI;
    } else {
        // The last path segment goes; a directory URL's own trailing slash does not count.
        const std::string& text = url->absoluteString();
        const std::string_view beforeQuery =
            std::string_view(text).substr(0, text.find_first_of("?#"));
        // Resolving "." drops what follows the last slash, so /n/a/b gives /n/a/. For /n/a/b/ that
        // would give the same directory back, so ".." is used and gives /n/a/ too. The query was
        // cut off above, so that a slash in it does not count.
        if (auto up = url->resolve(beforeQuery.ends_with('/') ? ".." : ".")) {
            parent = MLTFilesystemURL::fileSystemURLWithURL(*up);
        }
    }
    struct stat facts {};
    if (!parent || !exists(locateURL(*parent), &facts)) {
        return fileErrorResult(FileError::NotFound);
    }
    return MLTPluginResult::resultWithStatusMessageAsDictionary(
        CommandStatus::Ok,
        makeEntryForPath(parent->fullPath().value_or(""), S_ISDIR(facts.st_mode)));
}

MLTPluginResult MLTLocalFilesystem::setMetadataForURL(const MLTFilesystemURL& localURI,
                                                      const std::optional<Dictionary>& withObject) {
    if (!withObject || !valueForKeyIsNumber(*withObject, kBackupKey)) {
        return MLTPluginResult::resultWithStatus(CommandStatus::Error);
    }
    const Value& value = *withObject->find(kBackupKey);
    const bool excluded = value.isBool() ? value.asBool() : value.number().value_or(0) != 0;
    const Located located = locateURL(localURI);
    const auto* location = std::get_if<Location>(&located);
    FileDescriptor item;
    // The order of the tests matters: the location is known to exist before it is used, and the
    // descriptor is open before the flag is set. O_NONBLOCK keeps the open from waiting on a named
    // pipe that has no writer.
    if (location == nullptr || location->folder->readOnly() ||
        location->folder->open(location->relative, O_RDONLY | O_NONBLOCK, item) != 0 ||
        setExcludedFromBackup(item.get(), excluded)) {
        return MLTPluginResult::resultWithStatus(CommandStatus::Error);
    }
    return MLTPluginResult::resultWithStatus(CommandStatus::Ok);
}

// Removal.

MLTPluginResult MLTLocalFilesystem::doRemove(const Location& location,
                                             std::string_view nativePath) const {
    // Both callers have already refused read-only folders and the folder's own root, and this
    // method does not test for them again. The native path serves only the log line.
    const auto& [folder, relative] = location;
    if (int error = folder->removeRecursively(relative)) {
        Log::line("error removing filesystem entry at {}: {}", nativePath, std::strerror(error));
        if (error == EXDEV) {
            return fileErrorResult(FileError::Security);
        }
        const FileError code = fileErrorForErrno(error, FileError::Abort);
        // Only NotFound and NoModificationAllowed reach the page as they are. Another code from
        // the table, such as NotReadable for EIO, is answered as Abort.
        const bool kept = code == FileError::NotFound || code == FileError::NoModificationAllowed;
        return fileErrorResult(kept ? code : FileError::Abort);
    }
    return MLTPluginResult::resultWithStatus(CommandStatus::Ok);
}

// The order of the tests decides which error the page sees. A missing entry comes first, then the
// root, then a directory that still holds something, and only then a read-only folder.
MLTPluginResult MLTLocalFilesystem::removeFileAtURL(const MLTFilesystemURL& localURI) {
    const Located located = locateURL(localURI);
    struct stat facts {};
    if (FileError error = lookup(located, facts); error != FileError::NoError) {
        return fileErrorResult(error);
    }
    const Location& location = std::get<Location>(located);
    // An empty relative path is the confined folder itself, whatever URL led to it.
    if (location.relative.empty()) {
        return fileErrorResult(FileError::NoModificationAllowed);
    }
    if (S_ISDIR(facts.st_mode)) {
        FileDescriptor directory;
        std::vector<std::string> names;
        if (location.folder->open(location.relative, O_RDONLY | O_DIRECTORY, directory) == 0 &&
            readDirectoryNames(directory.get(), names) == 0 && !names.empty()) {
            return fileErrorResult(FileError::InvalidModification);
        }
    }
    if (location.folder->readOnly()) {
        return fileErrorResult(FileError::NoModificationAllowed);
    }
    // The lookup succeeded, so the URL has a full path and this optional holds a value.
    return doRemove(location, *filesystemPathForURL(localURI));
}

// Makes no lookup first. A failure is left to the removal to discover, and doRemove maps its
// error.
MLTPluginResult MLTLocalFilesystem::recursiveRemoveFileAtURL(const MLTFilesystemURL& localURI) {
    const Located located = locateURL(localURI);
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return fileErrorResult(*refused);
    }
    const Location& location = std::get<Location>(located);
    // The root of a file system is never removed, however it is named.
    if (location.relative.empty() || location.folder->readOnly()) {
        return fileErrorResult(FileError::NoModificationAllowed);
    }
    return doRemove(location, *filesystemPathForURL(localURI));
}

// Listing.

MLTPluginResult MLTLocalFilesystem::readEntriesAtURL(const MLTFilesystemURL& localURI) {
    const Located located = locateURL(localURI);
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return fileErrorResult(*refused);
    }
    const auto& [folder, relative] = std::get<Location>(located);
    FileDescriptor directory;
    std::vector<std::string> names;
    // O_DIRECTORY makes the open fail on anything that is not a directory, which is answered as
    // NotFound. When the open succeeds but reading the names fails, error is 0, so that is
    // NotFound as well.
    if (int error = folder->open(relative, O_RDONLY | O_DIRECTORY, directory);
        error != 0 || readDirectoryNames(directory.get(), names) != 0) {
        return fileErrorResult(error == EXDEV ? FileError::Security : FileError::NotFound);
    }
    // Entry records carry names as text: a name that is not UTF-8 has none, and the page could
    // not name the file back. The listing fails rather than hide the file or answer a name that
    // is not the file's.
    if (!std::all_of(names.begin(), names.end(),
                     [](const std::string& child) { return isValidUtf8(child); })) {
        return fileErrorResult(FileError::Encoding);
    }
    const std::string native = *filesystemPathForURL(localURI);
    List entries;
    entries.reserve(names.size());
    for (const std::string& child : names) {
        struct stat facts {};
        // Paths below the folder have no leading slash, so a child of the folder itself is just
        // its name.
        const std::string childRelative = relative.empty() ? child : relative + "/" + child;
        // A child whose facts cannot be read, for example a link to nothing, is still listed, as
        // an entry that is not a directory.
        const bool isDirectory = folder->stat(childRelative, facts) == 0 && S_ISDIR(facts.st_mode);
        const std::string childNative = native + "/" + child;
        // The child's full path is worked out from its native path. With the root /data/Docs,
        // /data/Docs/a/b gives "/a/b".
        entries.emplace_back(
            makeEntryForPath(fullPathForFileSystemPath(childNative).value_or(""), isDirectory));
    }
    return MLTPluginResult::resultWithStatusMessageAsArray(CommandStatus::Ok, std::move(entries));
}

// Writing.

MLTPluginResult MLTLocalFilesystem::truncateFileAtURL(const MLTFilesystemURL& localURI,
                                                      std::uint64_t atPosition) {
    const Located located = locateWritableURL(localURI);
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return fileErrorResult(*refused);
    }
    const auto& [folder, relative] = std::get<Location>(located);
    FileDescriptor file;
    // Opened without O_CREAT, so truncating a missing file does not make one and answers a length
    // of 0.
    if (int error = folder->open(relative, O_WRONLY | O_NONBLOCK, file)) {
        // Nothing to cut is no failure; a path that leads out is.
        return error == EXDEV ? fileErrorResult(FileError::Security) : okWithLength(0);
    }
    // Compared before the cast, because a larger value would turn negative as off_t. This also
    // stops a negative length from the page, which arrives here as a huge unsigned number.
    if (atPosition > static_cast<std::uint64_t>(INT64_MAX) ||
        ::ftruncate(file.get(), static_cast<off_t>(atPosition)) != 0) {
        return MLTPluginResult::resultWithStatusMessageAsInt(
            CommandStatus::Error, static_cast<std::int32_t>(FileError::InvalidModification));
    }
    ::fsync(file.get());
    return okWithLength(atPosition);
}

MLTPluginResult MLTLocalFilesystem::writeToFileAtURL(const MLTFilesystemURL& localURL,
                                                     std::span<const std::uint8_t> withData,
                                                     bool append) {
    if (!filesystemPathForURL(localURL)) {
        return writeFailure(FileError::NotFound);
    }
    const Located located = locateWritableURL(localURL);
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return writeFailure(*refused);
    }
    const auto& [folder, relative] = std::get<Location>(located);
    // Empty data is answered before the file is opened, so nothing is created or changed.
    if (withData.empty()) {
        return okWithLength(0);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(withData.data()), withData.size());
    if (append) {
        FileDescriptor file;
        if (int error = folder->open(relative, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, file)) {
            return writeFailureForErrno(error);
        }
        if (int error = writeAll(file.get(), bytes)) {
            return writeFailureForErrno(error);
        }
        return okWithLength(withData.size());
    }
    // Replacing works on a name within a directory rather than on an open file, so it needs the
    // parent's descriptor and the last component.
    FileDescriptor parent;
    std::string entryName;
    if (int error = folder->parent(relative, true, parent, entryName)) {
        return writeFailureForErrno(error);
    }
    if (auto error = replaceFileAt(parent.get(), entryName, 0666,
                                   [bytes](int fd) { return writeAll(fd, bytes); })) {
        return writeFailureForErrno(*error);
    }
    return okWithLength(withData.size());
}

// Chooses the way to write from what is at the path and from the position. A missing file is
// created and a regular one is replaced whole at position 0 or written in place further on. A link
// is followed to its target first, so the target is what gets replaced.
MLTPluginResult MLTLocalFilesystem::writeToFileAtURLAtPosition(
    const MLTFilesystemURL& localURL, std::span<const std::uint8_t> withData,
    std::uint64_t atPosition) {
    const Located located = locateWritableURL(localURL);
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return writeFailure(*refused);
    }
    const auto& [folder, relative] = std::get<Location>(located);
    FileDescriptor parent;
    std::string entryName;
    if (int error = folder->parent(relative, true, parent, entryName)) {
        return writeFailureForErrno(error);
    }
    struct stat facts {};
    // AT_SYMLINK_NOFOLLOW shows a link as a link. Following it here would hide the case handled
    // below, and the replacement would then put a file in place of the link.
    if (::fstatat(parent.get(), entryName.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing file is made with the data alone, wherever the position points.
        return writeToFileAtURL(localURL, withData, false);
    }
    if (S_ISLNK(facts.st_mode)) {
        // The file the link leads to is replaced, not the link, which stays.
        const auto linked = linkedPath(*folder, relative);
        if (!linked) {
            // A link to nothing yet: the file is made through it.
            return MLTFileSystem::writeToFileAtURLAtPosition(localURL, withData, atPosition);
        }
        // Points parent and entryName at the link's target, so the replacement further down acts
        // on that file. The facts are read again for the same reason: the tests below must judge
        // the target.
        if (int error = folder->parent(*linked, true, parent, entryName)) {
            return writeFailureForErrno(error);
        }
        if (::fstatat(parent.get(), entryName.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            return writeFailureForErrno(errno);
        }
    }
    // Directories, pipes and devices are refused, since replacing one would put a regular file in
    // its place.
    if (!S_ISREG(facts.st_mode)) {
        return writeFailure(FileError::InvalidModification);
    }
    // The bytes before the position have to stay, so the file is changed in place and not
    // replaced. Writing "XY" at 3 into "abcdef" leaves "abcXY".
    if (atPosition > 0) {
        return writeInPlace(*folder, relative, withData, atPosition);
    }
    // An empty file given no data is already as asked. Empty data for a file with content goes on
    // and replaces it with an empty one.
    if (withData.empty() && facts.st_size == 0) {
        return okWithLength(0);
    }
    if (auto error = replaceFileAt(parent.get(), entryName, 0666, [withData](int fd) {
            return writeAll(fd, std::string_view(reinterpret_cast<const char*>(withData.data()),
                                                 withData.size()));
        })) {
        return writeFailureForErrno(*error);
    }
    return okWithLength(withData.size());
}

MLTPluginResult MLTLocalFilesystem::writeInPlace(const ConfinedFolder& folder,
                                                 const std::string& relative,
                                                 std::span<const std::uint8_t> withData,
                                                 std::uint64_t atPosition) {
    // Subtracting on the right avoids the overflow that adding the size to the position could
    // cause. A page's -1 arrives as 18446744073709551615 and is refused here, before the cast to
    // off_t.
    if (atPosition > static_cast<std::uint64_t>(INT64_MAX) - withData.size()) {
        return writeFailure(FileError::InvalidModification);
    }
    FileDescriptor file;
    if (int error = folder.open(relative, O_WRONLY | O_NONBLOCK, file)) {
        return writeFailureForErrno(error);
    }
    struct stat facts {};
    // Tested again on the open descriptor, because the name may lead to something else by now than
    // when the caller looked.
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return writeFailure(FileError::InvalidModification);
    }
    const auto position = static_cast<off_t>(atPosition);
    // ftruncate both cuts and extends. For position 4, a file of 10 bytes is cut to 4, and one of
    // 2 gets two zero bytes. The offset of a newly opened file is 0, so lseek must move it, or the
    // data would overwrite the start.
    if (::ftruncate(file.get(), position) != 0 || ::lseek(file.get(), position, SEEK_SET) < 0) {
        return writeFailureForErrno(errno);
    }
    if (int error = writeAll(
            file.get(),
            std::string_view(reinterpret_cast<const char*>(withData.data()), withData.size()))) {
        return writeFailureForErrno(error);
    }
    // The one sync: the data and the length that reaches it, not the times.
    if (::fdatasync(file.get()) != 0) {
        return writeFailureForErrno(errno);
    }
    return okWithLength(withData.size());
}

// Reading.

std::variant<OpenFileRange, FileError> MLTLocalFilesystem::openFileRangeAtURL(
    const MLTFilesystemURL& localURL, std::int64_t start, std::int64_t end) {
    const Located located = locateURL(localURL);
    if (const auto* refused = std::get_if<FileError>(&located)) {
        return *refused;
    }
    const auto& [folder, relative] = std::get<Location>(located);
    FileDescriptor file;
    struct stat facts {};
    // O_NONBLOCK keeps the open from waiting on a named pipe. The type is then tested on the
    // descriptor, so the facts belong to the very file that will be read.
    if (int error = folder->open(relative, O_RDONLY | O_NONBLOCK, file)) {
        return error == EXDEV ? FileError::Security : FileError::NotFound;
    }
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return FileError::NotFound;
    }
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    const std::uint64_t offset = start > 0 ? static_cast<std::uint64_t>(start) : 0;
    // A start at or past the end gives 0. Without the comparison the unsigned subtraction would
    // wrap to a huge length.
    const std::uint64_t available = size > offset ? size - offset : 0;
    // An end below the start asks for nothing.
    std::uint64_t length = available;
    // A negative end keeps everything available. For 100 bytes and a start of 20, an end of 50
    // gives 30, an end of 200 is limited to the 80 available, and an end of 10 gives 0.
    if (end >= 0) {
        const auto asked = static_cast<std::uint64_t>(end);
        length = std::min(available, asked > offset ? asked - offset : 0);
    }
    // The range takes over the descriptor. Length and identity come from the same fstat, so they
    // describe the same state of the file.
    return OpenFileRange{.file = std::move(file),
                         .offset = offset,
                         .length = length,
                         .identity = FileIdentity::of(facts)};
}

void MLTLocalFilesystem::readFileAtURL(const MLTFilesystemURL& localURL, std::int64_t start,
                                       std::int64_t end, ReadCallback callback) {
    // Opens through the same method as the link route, so both agree on ranges and errors. The
    // callback runs once, before this method returns.
    auto opened = openFileRangeAtURL(localURL, start, end);
    if (const auto* refused = std::get_if<FileError>(&opened)) {
        callback(std::nullopt, std::nullopt, *refused);
        return;
    }
    auto data = std::get<OpenFileRange>(opened).read();
    if (!data) {
        callback(std::nullopt, std::nullopt, FileError::NotFound);
        return;
    }
    callback(std::move(*data),
             getMimeTypeFromPath(filesystemPathForURL(localURL)).value_or(std::string(kAnyType)),
             FileError::NoError);
}

void MLTLocalFilesystem::getFileMetadataForURL(const MLTFilesystemURL& localURL,
                                               ResultCallback callback) {
    const Located located = locateURL(localURL);
    struct stat facts {};
    int error = 0;
    if (const auto* refused = std::get_if<FileError>(&located)) {
        // Refusals are turned into error numbers so that they share the logging and mapping below
        // with failures of stat. Security becomes EXDEV and any other refusal EILSEQ, which
        // lookupError maps to Security and Encoding.
        error = *refused == FileError::Security ? EXDEV : EILSEQ;
    } else {
        const auto& [folder, relative] = std::get<Location>(located);
        error = folder->stat(relative, facts);
    }
    if (error != 0) {
        Log::line("error getting metadata: {}", std::strerror(error));
        const FileError code = lookupError(error);
        // lookupError gives NotFound for many causes. Here it stands only for ENOENT and ENOTDIR;
        // the rest, such as a denied permission, become Abort.
        callback(MLTPluginResult::resultWithStatusMessageAsInt(
            CommandStatus::Error,
            static_cast<std::int32_t>(code == FileError::NotFound && error != ENOENT &&
                                              error != ENOTDIR
                                          ? FileError::Abort
                                          : code)));
        return;
    }
    const std::string native = *filesystemPathForURL(localURL);
    std::string name = lastPathComponent(native);
    // The name goes to the page as text, so bytes that are not UTF-8 are refused, as
    // readEntriesAtURL does for its listing.
    if (!isValidUtf8(name)) {
        callback(fileErrorResult(FileError::Encoding));
        return;
    }
    // Only a regular file has its size reported; other kinds get 0. The date is in milliseconds
    // with a fraction: 12 seconds and 500000000 nanoseconds give 12500.
    Dictionary metadata{
        {"fullPath", Value(localURL.fullPath().value_or(""))},
        {"type", Value(mimeTypeForFileAtPath(native).value_or(std::string(MimeTypes::kFallback)))},
        {"name", Value(std::move(name))},
        {"size", Value(S_ISREG(facts.st_mode) ? static_cast<std::uint64_t>(facts.st_size) : 0)},
        {"lastModifiedDate", Value(static_cast<double>(facts.st_mtim.tv_sec) * 1000.0 +
                                   static_cast<double>(facts.st_mtim.tv_nsec) / 1e6)},
    };
    callback(MLTPluginResult::resultWithStatusMessageAsDictionary(CommandStatus::Ok,
                                                                  std::move(metadata)));
}

// Native paths.

std::optional<std::string> MLTLocalFilesystem::filesystemPathForURL(const MLTFilesystemURL& url) {
    // Builds the path from text alone, with no check that it exists or stays inside a folder.
    // confinedPathForURL is the one that checks.
    auto fullPath = url.fullPath();
    if (!fullPath) {
        return std::nullopt;
    }
    return filesystemPathForFullPath(*fullPath);
}

// Gives the path in its normalized form below the folder that holds it, without resolving links in
// the text.
std::optional<std::string> MLTLocalFilesystem::confinedPathForURL(
    const MLTFilesystemURL& url) const {
    const Located located = locateURL(url);
    const auto* location = std::get_if<Location>(&located);
    if (location == nullptr) {
        return std::nullopt;
    }
    // An entry that is not there yet is fine; one that a link takes out of the folder is not.
    FileDescriptor entry;
    if (location->folder->open(location->relative, O_PATH, entry) == EXDEV) {
        return std::nullopt;
    }
    const std::string& folder = location->folder->path().native();
    if (location->relative.empty()) {
        return folder;
    }
    // A folder of "/" is left out before the slash is added, so the result is "/a" and not "//a".
    return (folder == "/" ? "" : folder) + "/" + location->relative;
}

std::optional<MLTFilesystemURL> MLTLocalFilesystem::URLforFilesystemPath(const std::string& path) {
    // Paths this file system cannot reach are not claimed.
    if (std::holds_alternative<FileError>(locate(path))) {
        return std::nullopt;
    }
    // A path may lie in a reachable folder and yet outside the root. It then has no full path, and
    // the answer is none as well.
    return URLforFullPath(fullPathForFileSystemPath(path));
}

}  // namespace marlet
