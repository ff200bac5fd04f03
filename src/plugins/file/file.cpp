// MLTFile: set-up, the registry of file systems and the page's requests for them.
#include "plugins/file/file.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/atomic_file.h"
#include "foundation/file_facts.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text_rules.h"
#include "foundation/utf8.h"
#include "platform/url_protocol_registry.h"
#include "plugins/file/asset_library_filesystem.h"
#include "plugins/file/entry_record.h"
#include "plugins/file/filesystem_url_protocol.h"
#include "plugins/file/local_filesystem.h"
#include "shell/configuration_error.h"

namespace marlet {
namespace {

// Sets the file service up and answers the page's questions about which file systems exist and how
// URLs map to them. Set-up resolves the sandbox folders, then fills one registry in a fixed order;
// requests later look a file system up there by index, by name or by the native path it holds. An
// argument from the page becomes a file-system URL first, its name selects a registered file
// system, and that object makes the entry or result sent back. The registry is a vector behind a
// mutex, read as a copy or searched under the lock. The plugin set up last is also kept in a weak
// pointer, behind a mutex of its own.
constexpr char kPersistentLocationKey[] = "iosPersistentFileLocation";
constexpr char kExtraFileSystemsKey[] = "iosExtraFileSystems";
constexpr char kDefaultPersistentLocation[] = "compatibility";
constexpr char kDefaultExtraFileSystems[] =
    "library,library-nosync,documents,documents-nosync,cache,bundle,root";
constexpr char kPersistentLocationError[] =
    "File plugin configuration error: Please set iosPersistentFileLocation in config.xml to one "
    "of \"library\" (for new applications) or \"compatibility\" (for compatibility with previous "
    "versions)";

// Guards the pointer below, which is weak so that this global never keeps a plugin alive after its
// owner has let it go.
std::mutex sharedMutex;
std::weak_ptr<MLTFile> shared;

// Where the path leads, with every link that exists resolved.
std::string resolvedPath(const std::string& path) {
    // weakly_canonical accepts a path whose tail does not exist yet: with /a/link leading to /b,
    // "/a/link/new.txt" becomes "/b/new.txt". On an error the path comes back as it was given, so
    // callers get a usable string in either case.
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

// The file URL of a folder, with the "/" of an existing directory.
std::string directoryURL(const std::filesystem::path& folder) {
    std::string text = Url::fileUrl(folder.string()).absoluteString();
    // The error code keeps a missing or unreadable folder from throwing; such a folder counts as
    // no directory and gets no "/" added.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec) && !text.ends_with('/')) {
        text += '/';
    }
    return text;
}

// Empty parts are kept and nothing is trimmed: "a,,b" gives "a", "" and "b", an empty text gives
// one empty part, and "a, b" gives " b" with its space.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// Whether the page's size, a number of any kind, asks for more than is free. A negative size
// never fits (as the unsigned number it would be); a fraction or a size past 64 bits is
// compared as the number it is. Anything but a number asks for nothing.
bool exceedsFreeSpace(const Value& size, std::uint64_t free) {
    // Whole numbers are compared as integers, since a double would round large ones. A size equal
    // to the free space still fits.
    if (const auto exact = size.uint64()) {
        return *exact > free;
    }
    // An integer that fits int64 but was not taken as unsigned above must be negative, hence too
    // large by the rule of this function.
    if (size.int64()) {
        return true;
    }
    // What remains is a fraction, a number beyond 64 bits or no number. With 1 byte free, 1.5
    // exceeds it; a string yields no number and so asks for nothing.
    const auto number = size.number();
    return number && (*number < 0 || *number > static_cast<double>(free));
}

}  // namespace

MARLET_REGISTER_PLUGIN(MLTFile);
MARLET_REGISTER_SETTINGS_CHECK(MLTFile);

std::string MLTFile::persistentLocation(const Preferences& settings) {
    // Lower-cased before the comparison, so "Library" is accepted. A missing setting means
    // "compatibility"; a setting that is present but unknown, the empty text included, throws.
    std::string location = lowercaseString(
        marletSettingForKey(settings, kPersistentLocationKey).value_or(kDefaultPersistentLocation));
    if (location != "library" && location != "compatibility") {
        throw ConfigurationError(kPersistentLocationError);
    }
    return location;
}

void MLTFile::checkSettings(const Preferences& settings) {
    // The returned location is dropped; the call is made for the exception it throws on a bad
    // setting.
    persistentLocation(settings);
}

const MLTActionTable& MLTFile::actionTable() const {
    // Built once, on the first call, and shared by every instance. The strings are the names the
    // page calls, so renaming a method here must leave its string as it is.
    static const auto table = MLTActionTable::of<MLTFile>({
        {"requestFileSystem", &MLTFile::requestFileSystem},
        {"requestAllFileSystems", &MLTFile::requestAllFileSystems},
        {"requestAllPaths", &MLTFile::requestAllPaths},
        {"resolveLocalFileSystemURI", &MLTFile::resolveLocalFileSystemURI},
        {"_getLocalFilesystemPath", &MLTFile::_getLocalFilesystemPath},
        {"getFile", &MLTFile::getFile},
        {"getDirectory", &MLTFile::getDirectory},
        {"getParent", &MLTFile::getParent},
        {"setMetadata", &MLTFile::setMetadata},
        {"remove", &MLTFile::remove},
        {"removeRecursively", &MLTFile::removeRecursively},
        {"copyTo", &MLTFile::copyTo},
        {"moveTo", &MLTFile::moveTo},
        {"getFileMetadata", &MLTFile::getFileMetadata},
        {"readEntries", &MLTFile::readEntries},
        {"getFreeDiskSpace", &MLTFile::getFreeDiskSpace},
        {"testFileExists", &MLTFile::testFileExists},
        {"testDirectoryExists", &MLTFile::testDirectoryExists},
        {"readAsText", &MLTFile::readAsText},
        {"readAsDataURL", &MLTFile::readAsDataURL},
        {"readAsArrayBuffer", &MLTFile::readAsArrayBuffer},
        {"readAsBinaryString", &MLTFile::readAsBinaryString},
        {"write", &MLTFile::write},
        {"truncate", &MLTFile::truncate},
    });
    return table;
}

// Set-up.

void MLTFile::pluginInitialize() {
    {
        std::lock_guard lock(sharedMutex);
        // shared_from_this needs the plugin to be owned by a shared_ptr already, so this belongs
        // in set-up and could not be done in the constructor.
        shared = std::static_pointer_cast<MLTFile>(shared_from_this());
    }
    platform().urlProtocols.registerClass(MLTFilesystemURLProtocol::protocolClass());
    {
        std::lock_guard lock(fileSystemsMutex_);
        // Set-up that runs again starts from an empty registry; otherwise each file system would
        // be listed twice and the later indexes would shift.
        fileSystems_.clear();
    }
    const SandboxFolders& folders = platform().folders;
    // Links are resolved once here because incoming native paths are resolved too before they are
    // matched. Were one side left unresolved, a sandbox reached through a link would not match its
    // own files. The folders need not exist yet.
    appLibraryPath_ = resolvedPath((folders.library / "files").string());
    appTempPath_ = resolvedPath(folders.tmp.string());
    rootDocsPath_ = resolvedPath(folders.documents.string());

    auto delegate = commandDelegate();
    // Without a delegate there are no settings to read, so the default applies. With one, an
    // unknown location throws from here and the registrations below do not happen.
    const std::string location =
        delegate ? persistentLocation(delegate->settings()) : kDefaultPersistentLocation;

    std::error_code ec;
    // A directory that is already there is no error, so ec is set just for a real failure. The
    // file system is then left out with a log line and set-up goes on.
    std::filesystem::create_directories(appTempPath_, ec);
    if (ec) {
        Log::line("Unable to create temporary directory: {}", ec.message());
    } else {
        registerFilesystem(makeLocalFilesystem("temporary", appTempPath_));
    }

    if (location == "library") {
        std::filesystem::create_directories(appLibraryPath_, ec);
        if (ec) {
            Log::line("Unable to create library directory: {}", ec.message());
        } else {
            registerFilesystem(makeLocalFilesystem("persistent", appLibraryPath_));
        }
    } else {
        // In "compatibility" the persistent root is the documents folder itself, the same root as
        // the extra file system "documents".
        registerFilesystem(makeLocalFilesystem("persistent", rootDocsPath_));
    }

    registerFilesystem(
        std::make_shared<MLTAssetLibraryFilesystem>(platform().photoLibrary, "assets-library"));

    registerExtraFileSystems(getExtraFileSystemsPreference(), getAvailableFileSystems());

    // What writes cut short by a crash left beside their targets, anywhere the page can write.
    runInBackground([container = folders.dataContainer] {
        if (const std::size_t removed = removeStaleTemporaries(container, processStartTime())) {
            Log::line("Removed {} temporary files of unfinished writes", removed);
        }
    });
}

// Chooses what a local file system may reach from its root alone; the name plays no part. The flag
// in each Reach marks a folder that may just be read.
std::shared_ptr<MLTFileSystem> MLTFile::makeLocalFilesystem(const std::string& name,
                                                            const std::string& root) const {
    const SandboxFolders& folders = platform().folders;
    // Resolved in the same way as the roots of getAvailableFileSystems, so the comparison below
    // recognises the bundle even when its folder is reached through a link.
    const std::string bundle = resolvedPath(folders.bundle.string());
    if (root == bundle) {
        return std::make_shared<MLTLocalFilesystem>(
            name, root, std::vector<MLTLocalFilesystem::Reach>{{bundle, true}});
    }
    if (root == "/") {
        // What the phone's sandbox lets an application reach: its bundle, to read, and its own
        // data container.
        return std::make_shared<MLTLocalFilesystem>(
            name, root,
            std::vector<MLTLocalFilesystem::Reach>{
                {bundle, true}, {resolvedPath(folders.dataContainer.string()), false}});
    }
    // Other roots get no list of reaches and rely on the local file system's own default.
    return std::make_shared<MLTLocalFilesystem>(name, root);
}

std::vector<std::string> MLTFile::getExtraFileSystemsPreference() const {
    auto delegate = commandDelegate();
    std::optional<std::string> setting;
    if (delegate) {
        setting = marletSettingForKey(delegate->settings(), kExtraFileSystemsKey);
    }
    // The setting is one comma-separated text, lower-cased as a whole. Spaces are not removed:
    // "cache, root" yields " root", which registerExtraFileSystems logs as unrecognized.
    return split(lowercaseString(setting.value_or(kDefaultExtraFileSystems)), ',');
}

std::vector<std::pair<std::string, std::string>> MLTFile::getAvailableFileSystems() const {
    const SandboxFolders& folders = platform().folders;
    // The sub-folders are appended to the resolved parents and are not resolved themselves. They
    // need not exist at this point; registerExtraFileSystems makes the two "NoCloud" ones if they
    // are asked for.
    const std::string library = resolvedPath(folders.library.string());
    const std::string documents = resolvedPath(folders.documents.string());
    return {
        {"library", library},
        {"library-nosync", library + "/NoCloud"},
        {"documents", documents},
        {"documents-nosync", documents + "/NoCloud"},
        {"cache", library + "/Caches"},
        {"bundle", resolvedPath(folders.bundle.string())},
        {"root", "/"},
    };
}

void MLTFile::registerExtraFileSystems(
    const std::vector<std::string>& filesystems,
    const std::vector<std::pair<std::string, std::string>>& fromAvailableSet) {
    // Linear search by exact name; none means that the name is not on offer.
    const auto rootOf = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& [available, root] : fromAvailableSet) {
            if (available == name) {
                return root;
            }
        }
        return std::nullopt;
    };
    // Done before the registrations, so that these folders exist and carry the backup mark by the
    // time the page can reach them. A folder whose file system was not requested is not created
    // here.
    for (const char* nosync : {"library-nosync", "documents-nosync"}) {
        if (std::find(filesystems.begin(), filesystems.end(), nosync) != filesystems.end()) {
            if (auto root = rootOf(nosync)) {
                makeNonSyncable(*root);
            }
        }
    }
    std::vector<std::string> installed;
    for (const std::string& name : filesystems) {
        // A repeated name is installed once, at its first place: "cache,root,cache" registers
        // "cache" and then "root".
        if (std::find(installed.begin(), installed.end(), name) != installed.end()) {
            continue;
        }
        if (auto root = rootOf(name)) {
            registerFilesystem(makeLocalFilesystem(name, *root));
            installed.push_back(name);
        } else {
            // An unknown extra name costs a log line and is skipped, whereas an unknown persistent
            // location stops set-up.
            Log::line("Unrecognized extra filesystem identifier: {}", name);
        }
    }
}

// Registry.

std::shared_ptr<MLTFile> MLTFile::sharedFilePlugin() {
    std::lock_guard lock(sharedMutex);
    // Null before the first set-up and again once that plugin is destroyed. The caller receives a
    // strong pointer, so the plugin cannot vanish while it is in use.
    return shared.lock();
}

void MLTFile::registerFilesystem(std::shared_ptr<MLTFileSystem> fileSystem) {
    // Native URLs go through the command delegate's transformer of the moment.
    fileSystem->setUrlTransformer([plugin = weak_from_this()](const Url& url) {
        auto alive = plugin.lock();
        auto delegate = alive ? alive->commandDelegate() : nullptr;
        auto transformer = delegate ? delegate->urlTransformer() : nullptr;
        return transformer ? transformer(url) : url;
    });
    // Locked after the transformer is set, so no other thread finds a file system in the registry
    // that still lacks it.
    std::lock_guard lock(fileSystemsMutex_);
    fileSystems_.push_back(std::move(fileSystem));
}

std::vector<std::shared_ptr<MLTFileSystem>> MLTFile::fileSystems() const {
    std::lock_guard lock(fileSystemsMutex_);
    // A copy, so callers can loop over it and call into file systems without holding the lock. Its
    // shared pointers keep the objects alive even if the registry is cleared meanwhile.
    return fileSystems_;
}

std::shared_ptr<MLTFileSystem> MLTFile::fileSystemByName(std::string_view name) const {
    // The mutex is not recursive: name() runs under it here and must not come back into the
    // registry.
    std::lock_guard lock(fileSystemsMutex_);
    for (const auto& fileSystem : fileSystems_) {
        if (fileSystem->name() == name) {
            return fileSystem;
        }
    }
    return nullptr;
}

std::shared_ptr<MLTFileSystem> MLTFile::filesystemForURL(const MLTFilesystemURL& localURL) const {
    auto name = localURL.fileSystemName();
    return name ? fileSystemByName(*name) : nullptr;
}

MLTFilesystemURL MLTFile::fileSystemURLforArg(const std::optional<Value>& urlArg) const {
    // An absent argument and one that is not a string are treated alike and give a URL without a
    // file system, which filesystemForURL then answers with null.
    const std::string* text = urlArg ? urlArg->string() : nullptr;
    if (text == nullptr) {
        return MLTFilesystemURL(std::nullopt);
    }
    if (text->starts_with("file://")) {
        auto url = Url::parse(*text);
        auto path = url ? url->filePath() : std::nullopt;
        // The path is resolved as the roots were at set-up, so the two can be matched. A URL that
        // does not parse, has no file path or lies outside the registered file systems ends as a
        // URL that names none.
        auto local = path ? fileSystemURLforLocalPath(resolvedPath(*path)) : std::nullopt;
        return local ? std::move(*local) : MLTFilesystemURL(std::nullopt);
    }
    return MLTFilesystemURL::fileSystemURLWithString(*text);
}

std::optional<MLTFilesystemURL> MLTFile::fileSystemURLforLocalPath(
    const std::string& localPath) const {
    std::optional<MLTFilesystemURL> kept;
    std::size_t keptLength = 0;
    for (const auto& fileSystem : fileSystems()) {
        // A file system takes part only if it implements this interface; others are passed over,
        // as are those that do not hold the path.
        auto* claims = dynamic_cast<MLTURLForFilesystemPath*>(fileSystem.get());
        auto url = claims ? claims->URLforFilesystemPath(localPath) : std::nullopt;
        if (!url) {
            continue;
        }
        // The shortest full path belongs to the deepest root. For Caches/a.txt in the library
        // folder, "library" offers "/Caches/a.txt" (13 characters) and "cache" offers "/a.txt"
        // (6), so "cache" is kept.
        const std::size_t length = url->fullPath().value_or("").size();
        // The strict comparison keeps the earlier one on a tie. In "compatibility", "persistent"
        // and "documents" share a root, so a document is reported under "persistent", which is
        // registered first.
        if (!kept || length < keptLength) {
            kept = std::move(url);
            keptLength = length;
        }
    }
    return kept;
}

std::optional<std::string> MLTFile::filesystemPathForURL(const MLTFilesystemURL& localURI) const {
    const auto name = localURI.fileSystemName();
    for (const auto& fileSystem : fileSystems()) {
        // Both conditions must hold: the file system has the URL's name and can give native paths.
        // A URL without a name matches nothing and falls through to none.
        auto* paths = dynamic_cast<MLTFilesystemPathForURL*>(fileSystem.get());
        if (paths != nullptr && name && fileSystem->name() == *name) {
            // A local file system's path is the one its operations would reach, never one
            // that "..", an escaped dot or a link leads out of it.
            if (const auto* local = dynamic_cast<const MLTLocalFilesystem*>(fileSystem.get())) {
                return local->confinedPathForURL(localURI);
            }
            return paths->filesystemPathForURL(localURI);
        }
    }
    return std::nullopt;
}

std::optional<Dictionary> MLTFile::makeEntryForPath(const std::string& fullPath,
                                                    std::string_view fileSystemName,
                                                    bool isDirectory) const {
    auto fileSystem = fileSystemByName(fileSystemName);
    return fileSystem ? std::optional(fileSystem->makeEntryForPath(fullPath, isDirectory))
                      : std::nullopt;
}

std::optional<Dictionary> MLTFile::makeEntryForLocalURL(const MLTFilesystemURL& localURL) const {
    auto fileSystem = filesystemForURL(localURL);
    return fileSystem ? fileSystem->makeEntryForLocalURL(localURL) : std::nullopt;
}

std::optional<Dictionary> MLTFile::makeEntryForURL(const Url& url) const {
    return makeEntryForLocalURL(fileSystemURLforArg(Value(url.absoluteString())));
}

std::optional<Dictionary> MLTFile::getDirectoryEntry(const std::string& localPath,
                                                     bool isDirectory) const {
    // The path is matched as it stands. Unlike fileSystemURLforArg, nothing here resolves links,
    // so the caller should pass a path in the form the roots have.
    auto url = fileSystemURLforLocalPath(localPath);
    if (!url) {
        return std::nullopt;
    }
    return makeEntryForPath(url->fullPath().value_or(""), url->fileSystemName().value_or(""),
                            isDirectory);
}

std::optional<std::string> MLTFile::getMimeTypeFromPath(const std::optional<std::string>& path) {
    return MLTLocalFilesystem::getMimeTypeFromPath(path);
}

std::optional<std::uint64_t> MLTFile::checkFreeDiskSpace(const std::string& path) {
    return freeDiskSpace(path);
}

std::optional<std::string> MLTFile::encodePath(std::string_view text) {
    // Decoding first makes escaped and plain text meet: "a%20b" and "a b" both end as "a%20b".
    // Escaping the first directly would turn its "%" into "%25". Bytes that are not UTF-8, such as
    // a lone %FF, are refused.
    auto decoded = Url::percentDecode(text);
    if (!decoded || !isValidUtf8(*decoded)) {
        return std::nullopt;
    }
    return MLTLocalFilesystem::escapePath(*decoded);
}

void MLTFile::makeNonSyncable(const std::string& path) {
    std::error_code ec;
    // The folder has to exist before it can be marked, hence this order.
    std::filesystem::create_directories(path, ec);
    setExcludedFromBackup(std::filesystem::path(path), true);
}

// Requests.

void MLTFile::requestFileSystem(const MLTInvokedUrlCommand& command) {
    const std::int64_t index =
        command.argumentAtIndex(0, Value(0), Value::Kind::Integer)->int64().value_or(0);
    const Value size = command.argumentAtIndex(1).value_or(Value(0));
    // One copy serves both the range check and the access below, so the index stays valid even if
    // the registry changes in between.
    const auto registered = fileSystems();
    // With every set-up step successful, 0 is "temporary", 1 "persistent", 2 the photo library,
    // and 3 onwards the extra file systems in the order of the setting.
    if (index < 0 || static_cast<std::uint64_t>(index) >= registered.size()) {
        Log::line("No filesystem of type requested");
        sendPluginResult(MLTPluginResult::resultWithStatusMessageAsInt(
                             CommandStatus::Error, static_cast<std::int32_t>(FileError::NotFound)),
                         command.callbackId());
        return;
    }
    // Free space is measured at the documents folder whichever file system is requested. If it
    // cannot be determined the request goes on; nothing is reserved for the page.
    const auto free = checkFreeDiskSpace(rootDocsPath_);
    if (free && exceedsFreeSpace(size, *free)) {
        sendPluginResult(fileErrorResult(FileError::QuotaExceeded), command.callbackId());
        return;
    }
    const auto& fileSystem = registered[static_cast<std::size_t>(index)];
    sendPluginResult(
        MLTPluginResult::resultWithStatusMessageAsDictionary(
            CommandStatus::Ok,
            fileSystemRecord(fileSystem->name(), fileSystem->makeEntryForPath("/", true))),
        command.callbackId());
}

void MLTFile::requestAllFileSystems(const MLTInvokedUrlCommand& command) {
    List roots;
    // The roots come in registry order, so a position in this answer is the index
    // requestFileSystem takes, as long as the registry stays the same.
    for (const auto& fileSystem : fileSystems()) {
        roots.emplace_back(fileSystem->makeEntryForPath("/", true));
    }
    sendPluginResult(MLTPluginResult::resultWithStatusMessageAsArray(CommandStatus::Ok, roots),
                     command.callbackId());
}

void MLTFile::requestAllPaths(const MLTInvokedUrlCommand& command) {
    const SandboxFolders& folders = platform().folders;
    std::error_code ec;
    // The folders are made before the URLs are, because directoryURL adds the closing "/" just for
    // a directory it finds. Errors are not reported to the page.
    std::filesystem::create_directories(folders.library / "Cloud", ec);
    std::filesystem::create_directories(folders.library / "NoCloud", ec);
    setExcludedFromBackup(folders.library / "NoCloud", true);
    sendPluginResult(
        MLTPluginResult::resultWithStatusMessageAsDictionary(
            CommandStatus::Ok,
            Dictionary{
                {"applicationDirectory", Value(directoryURL(folders.bundle))},
                {"applicationStorageDirectory", Value(directoryURL(folders.dataContainer))},
                {"dataDirectory", Value(directoryURL(folders.library / "NoCloud"))},
                {"syncedDataDirectory", Value(directoryURL(folders.library / "Cloud"))},
                {"documentsDirectory", Value(directoryURL(folders.documents))},
                {"cacheDirectory", Value(directoryURL(folders.library / "Caches"))},
                {"tempDirectory", Value(directoryURL(folders.tmp))},
            }),
        command.callbackId());
}

void MLTFile::resolveLocalFileSystemURI(const MLTInvokedUrlCommand& command) {
    const auto argument = command.argumentAtIndex(0);
    const std::string* text = argument ? argument->string() : nullptr;
    // The text is brought to one level of escaping before it is parsed, so the page may pass a
    // path with or without escapes. An argument that is no string, or has malformed escapes,
    // leaves no URL.
    const auto encoded = text != nullptr ? encodePath(*text) : std::nullopt;
    const MLTFilesystemURL url =
        encoded ? fileSystemURLforArg(Value(*encoded)) : MLTFilesystemURL(std::nullopt);
    auto fileSystem = filesystemForURL(url);
    // A text that could not be encoded and a URL of an unknown file system share this answer,
    // Encoding, where the entry actions answer NotFound through targetOf.
    if (!fileSystem) {
        sendPluginResult(MLTPluginResult::resultWithStatusMessageAsInt(
                             CommandStatus::Error, static_cast<std::int32_t>(FileError::Encoding)),
                         command.callbackId());
        return;
    }
    sendPluginResult(fileSystem->entryForLocalURI(url), command.callbackId());
}

void MLTFile::_getLocalFilesystemPath(const MLTInvokedUrlCommand& command) {
    // Yields the native path, not a URL. A bad argument, an unknown file system and a path that
    // leads out of its root all end in the same error text.
    const auto path = filesystemPathForURL(fileSystemURLforArg(command.argumentAtIndex(0)));
    sendPluginResult(
        path ? MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Ok, *path)
             : MLTPluginResult::resultWithStatusMessageAsString(
                   CommandStatus::Error, std::string("Cannot resolve URL to a file")),
        command.callbackId());
}

// Shared by the actions.

std::optional<Dictionary> MLTFile::entryAtNativePath(const MLTInvokedUrlCommand& command) const {
    // A relative path is refused, since it would be resolved against the process's working
    // directory. So is one with a NUL inside, because system calls would stop reading there and
    // see another path than the one checked.
    auto argument = command.argumentAtIndex(0, std::nullopt, Value::Kind::String);
    if (!argument || !argument->asString().starts_with('/') ||
        argument->asString().find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Only what a file system reaches: the application's own folders, never the whole machine.
    auto url = fileSystemURLforLocalPath(resolvedPath(argument->asString()));
    return url ? makeEntryForLocalURL(*url) : std::nullopt;
}

// On none the answer has already been sent, so the caller must return without sending another. The
// strong pointer in Target keeps the file system alive while the action uses it.
std::optional<MLTFile::Target> MLTFile::targetOf(const MLTInvokedUrlCommand& command,
                                                 const std::optional<Value>& urlArg) {
    MLTFilesystemURL url = fileSystemURLforArg(urlArg);
    auto fileSystem = filesystemForURL(url);
    if (!fileSystem) {
        // Answered, rather than left without an answer: the page's callbacks are released.
        sendPluginResult(fileErrorResult(FileError::NotFound), command.callbackId());
        return std::nullopt;
    }
    return Target{std::move(url), std::move(fileSystem)};
}

MLTFileSystem::ResultCallback MLTFile::answerTo(const MLTInvokedUrlCommand& command) const {
    // The callback id is copied, since the command may be gone by the time the result arrives. The
    // weak pointer lets the plugin be destroyed while work is pending; a late result is then
    // dropped.
    return [plugin = weak_from_this(), callbackId = command.callbackId()](MLTPluginResult result) {
        if (auto alive = plugin.lock()) {
            alive->sendPluginResult(result, callbackId);
        }
    };
}

}  // namespace marlet
