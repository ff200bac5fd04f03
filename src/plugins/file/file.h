#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/plugin.h"
#include "foundation/preferences.h"
#include "foundation/value.h"
#include "plugins/file/file_system.h"
#include "plugins/file/filesystem_url.h"

namespace marlet {

class MLTInvokedUrlCommand;

// The file service the page reaches (feature "File"): a registry of named file systems over
// the application's sandbox and the photo library, and the page's actions on their entries.
// Actions that copy, move, read or write run on the background queue and answer from there.
class MLTFile : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Registers, in order: "temporary", "persistent" (iosPersistentFileLocation), the photo
    // library, then the extra file systems of iosExtraFileSystems. An unknown persistent
    // location is a fatal configuration error (ConfigurationError).
    void pluginInitialize() override;

    // At start-up, before the plugin is made: throws that same ConfigurationError, so the
    // application stops at once rather than at the page's first File command.
    static void checkSettings(const Preferences& settings);

    // The file plugin set up last, while it lives; the photo library and the mltfile: URL
    // handler reach the registry through it.
    static std::shared_ptr<MLTFile> sharedFilePlugin();

    // Registry. Thread-safe.
    void registerFilesystem(std::shared_ptr<MLTFileSystem> fileSystem);
    std::vector<std::shared_ptr<MLTFileSystem>> fileSystems() const;
    // The first registered file system of that name, or none.
    std::shared_ptr<MLTFileSystem> fileSystemByName(std::string_view name) const;
    std::shared_ptr<MLTFileSystem> filesystemForURL(const MLTFilesystemURL& localURL) const;

    // An argument of the page as a file-system URL: a file:// URL becomes the URL of the file
    // system that holds its path (links resolved); other text is parsed as it is. Anything else
    // names no file system.
    MLTFilesystemURL fileSystemURLforArg(const std::optional<Value>& urlArg) const;
    // The URL, with the shortest full path, of the registered file systems that hold the
    // native path (the earlier one on a tie); none when no file system holds it.
    std::optional<MLTFilesystemURL> fileSystemURLforLocalPath(const std::string& localPath) const;
    std::optional<std::string> filesystemPathForURL(const MLTFilesystemURL& localURI) const;
    std::optional<Dictionary> makeEntryForPath(const std::string& fullPath,
                                               std::string_view fileSystemName,
                                               bool isDirectory) const;
    std::optional<Dictionary> makeEntryForLocalURL(const MLTFilesystemURL& localURL) const;
    std::optional<Dictionary> makeEntryForURL(const Url& url) const;
    std::optional<Dictionary> getDirectoryEntry(const std::string& localPath,
                                                bool isDirectory) const;
    static std::optional<std::string> getMimeTypeFromPath(const std::optional<std::string>& path);
    static std::optional<std::uint64_t> checkFreeDiskSpace(const std::string& path);
    // Percent-decoded, then escaped once as file-system URLs are; none when the escapes are
    // malformed or do not decode to UTF-8.
    static std::optional<std::string> encodePath(std::string_view text);
    // Makes the directory (with its parents) and marks it excluded from the backup; failures
    // are ignored.
    static void makeNonSyncable(const std::string& path);

    // Set-up steps.
    std::vector<std::string> getExtraFileSystemsPreference() const;
    // Name and root of each extra file system, in order.
    std::vector<std::pair<std::string, std::string>> getAvailableFileSystems() const;
    void registerExtraFileSystems(
        const std::vector<std::string>& filesystems,
        const std::vector<std::pair<std::string, std::string>>& fromAvailableSet);

    const std::string& rootDocsPath() const { return rootDocsPath_; }
    const std::string& appLibraryPath() const { return appLibraryPath_; }
    const std::string& appTempPath() const { return appTempPath_; }

    // Registry actions.
    void requestFileSystem(const MLTInvokedUrlCommand& command);
    void requestAllFileSystems(const MLTInvokedUrlCommand& command);
    void requestAllPaths(const MLTInvokedUrlCommand& command);
    void resolveLocalFileSystemURI(const MLTInvokedUrlCommand& command);
    void _getLocalFilesystemPath(const MLTInvokedUrlCommand& command);

    // Entry actions.
    void getFile(const MLTInvokedUrlCommand& command);
    void getDirectory(const MLTInvokedUrlCommand& command);
    void getParent(const MLTInvokedUrlCommand& command);
    void setMetadata(const MLTInvokedUrlCommand& command);
    void remove(const MLTInvokedUrlCommand& command);
    void removeRecursively(const MLTInvokedUrlCommand& command);
    void copyTo(const MLTInvokedUrlCommand& command);
    void moveTo(const MLTInvokedUrlCommand& command);
    void getFileMetadata(const MLTInvokedUrlCommand& command);
    void readEntries(const MLTInvokedUrlCommand& command);
    void getFreeDiskSpace(const MLTInvokedUrlCommand& command);
    void testFileExists(const MLTInvokedUrlCommand& command);
    void testDirectoryExists(const MLTInvokedUrlCommand& command);

    // Reading and writing.
    void readAsText(const MLTInvokedUrlCommand& command);
    void readAsDataURL(const MLTInvokedUrlCommand& command);
    void readAsArrayBuffer(const MLTInvokedUrlCommand& command);
    void readAsBinaryString(const MLTInvokedUrlCommand& command);
    void write(const MLTInvokedUrlCommand& command);
    void truncate(const MLTInvokedUrlCommand& command);

  protected:
    const MLTActionTable& actionTable() const override;

  private:
    // "library" or "compatibility" (lower-cased); ConfigurationError for anything else.
    static std::string persistentLocation(const Preferences& settings);
    // The file system of argument 0, or none after answering NOT_FOUND_ERR.
    struct Target {
        MLTFilesystemURL url;
        std::shared_ptr<MLTFileSystem> fileSystem;
    };
    std::optional<Target> targetOf(const MLTInvokedUrlCommand& command,
                                   const std::optional<Value>& urlArg);
    // Answers the command later, from any thread, while this plugin lives.
    MLTFileSystem::ResultCallback answerTo(const MLTInvokedUrlCommand& command) const;
    void doCopyMove(const MLTInvokedUrlCommand& command, bool isCopy);
    // The file and the range [start, end) a read names, or none after answering.
    struct ReadRequest {
        Target target;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    std::optional<ReadRequest> readRequestOf(const MLTInvokedUrlCommand& command,
                                             std::size_t startIndex);
    // Reads the range in the background and answers with what `answer` makes of the bytes.
    using ReadAnswer = std::function<MLTPluginResult(Bytes bytes, std::optional<std::string> type)>;
    void readInBackground(const MLTInvokedUrlCommand& command, std::size_t startIndex,
                          ReadAnswer answer);
    void readInBackground(const MLTInvokedUrlCommand& command, ReadRequest request,
                          ReadAnswer answer);
    // testFileExists and testDirectoryExists: the entry at a native path inside the sandbox.
    std::optional<Dictionary> entryAtNativePath(const MLTInvokedUrlCommand& command) const;
    std::shared_ptr<MLTFileSystem> makeLocalFilesystem(const std::string& name,
                                                       const std::string& root) const;

    std::string rootDocsPath_;
    std::string appLibraryPath_;
    std::string appTempPath_;
    mutable std::mutex fileSystemsMutex_;
    std::vector<std::shared_ptr<MLTFileSystem>> fileSystems_;
};

}  // namespace marlet
