#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "bridge/plugin_result.h"
#include "foundation/open_file_range.h"
#include "foundation/url.h"
#include "foundation/value.h"
#include "plugins/file/file_error.h"
#include "plugins/file/filesystem_url.h"

namespace marlet {

// One named file system of the file service. MLTFile does all its work through this
// interface; the local file systems and the photo library implement it. Operations answer
// with a result: OK with the value asked for, or "fails with code N" (fileErrorResult) and the
// other statuses each operation names. Operations may run on any thread. Made with
// std::make_shared: an answer that comes later keeps its file system alive.
class MLTFileSystem : public std::enable_shared_from_this<MLTFileSystem> {
  public:
    using UrlTransformer = std::function<Url(const Url&)>;
    // Called once with the operation's answer.
    using ResultCallback = std::function<void(MLTPluginResult)>;
    // Called once: the bytes read (none on failure), their MIME type when known, and
    // FileError::NoError or the reason the read failed.
    using ReadCallback = std::function<void(std::optional<Bytes> data,
                                            std::optional<std::string> mimeType, FileError error)>;

    MLTFileSystem() = default;
    virtual ~MLTFileSystem() = default;
    MLTFileSystem(const MLTFileSystem&) = delete;
    MLTFileSystem& operator=(const MLTFileSystem&) = delete;

    // OK with the URL's entry record.
    virtual MLTPluginResult entryForLocalURI(const MLTFilesystemURL& url) = 0;
    // The entry at requestedPath below the directory baseURI, found or, with the options
    // {"create", "exclusive", "getDir"} (numbers or booleans), created.
    virtual MLTPluginResult getFileForURL(const MLTFilesystemURL& baseURI,
                                          const std::string& requestedPath,
                                          const std::optional<Dictionary>& options) = 0;
    // OK with the entry of the parent directory.
    virtual MLTPluginResult getParentForURL(const MLTFilesystemURL& localURI) = 0;
    // Applies {"com.apple.MobileBackup": number}: the backup-exclusion flag.
    virtual MLTPluginResult setMetadataForURL(const MLTFilesystemURL& localURI,
                                              const std::optional<Dictionary>& withObject) = 0;
    // A file or an empty directory.
    virtual MLTPluginResult removeFileAtURL(const MLTFilesystemURL& localURI) = 0;
    // Anything, with all it holds.
    virtual MLTPluginResult recursiveRemoveFileAtURL(const MLTFilesystemURL& localURI) = 0;
    // OK with the list of the directory's entry records.
    virtual MLTPluginResult readEntriesAtURL(const MLTFilesystemURL& localURI) = 0;
    // OK with the new length.
    virtual MLTPluginResult truncateFileAtURL(const MLTFilesystemURL& localURI,
                                              std::uint64_t atPosition) = 0;
    // Appends the data, or replaces the file's content with it. OK with the bytes written.
    virtual MLTPluginResult writeToFileAtURL(const MLTFilesystemURL& localURL,
                                             std::span<const std::uint8_t> withData,
                                             bool append) = 0;
    // The page's write: the data at the position, the file ending right after it (cut or
    // extended with zero bytes to the position first). A missing file is made with the data
    // alone. Here: truncateFileAtURL, then writeToFileAtURL appending; a file system that can
    // do both as one step that keeps the old content whole on failure overrides it.
    virtual MLTPluginResult writeToFileAtURLAtPosition(const MLTFilesystemURL& localURL,
                                                       std::span<const std::uint8_t> withData,
                                                       std::uint64_t atPosition);
    // Copies (copy true) or moves the entry srcURL of fromFileSystem into the directory
    // destURL of this file system under newName; the answer comes through the callback.
    virtual void copyFileToURL(const MLTFilesystemURL& destURL, const std::string& newName,
                               const std::shared_ptr<MLTFileSystem>& fromFileSystem,
                               const MLTFilesystemURL& srcURL, bool copy,
                               ResultCallback callback) = 0;
    // Bytes [start, end): a start of 0 or less reads from the beginning, a negative end to the
    // end of the file.
    virtual void readFileAtURL(const MLTFilesystemURL& localURL, std::int64_t start,
                               std::int64_t end, ReadCallback callback) = 0;
    // OK with {"fullPath", "type", "name", "size", "lastModifiedDate"}.
    virtual void getFileMetadataForURL(const MLTFilesystemURL& localURL,
                                       ResultCallback callback) = 0;
    // The URL's entry record, or none when there is no such entry.
    virtual std::optional<Dictionary> makeEntryForLocalURL(const MLTFilesystemURL& url) = 0;
    // The record of the entry at a full path of this file system.
    virtual Dictionary makeEntryForPath(const std::string& fullPath, bool isDirectory) = 0;

    // Unique among the registered file systems.
    std::string name() const;
    void setName(std::string name);
    // Applied to every native URL put into an entry record; none leaves them as they are.
    UrlTransformer urlTransformer() const;
    void setUrlTransformer(UrlTransformer transformer);

  protected:
    // The native URL through the transformer, when there is one.
    Url transformed(const Url& nativeURL) const;

  private:
    mutable std::mutex mutex_;
    std::string name_;
    UrlTransformer urlTransformer_;
};

// Optional: a file system whose entries the platform reaches by a path of its own.
class MLTFilesystemPathForURL {
  public:
    virtual ~MLTFilesystemPathForURL() = default;
    // The native path of the URL's entry, or none.
    virtual std::optional<std::string> filesystemPathForURL(const MLTFilesystemURL& url) = 0;
};

// Optional: a file system that can name a native path by its own URL.
class MLTURLForFilesystemPath {
  public:
    virtual ~MLTURLForFilesystemPath() = default;
    // The file-system URL of the native path, or none when the path is not inside.
    virtual std::optional<MLTFilesystemURL> URLforFilesystemPath(const std::string& path) = 0;
};

// Optional: a file system whose files open as ranges held open, which the local server sends
// from the file without reading them here.
class MLTFileRangeOpener {
  public:
    virtual ~MLTFileRangeOpener() = default;
    // The range readFileAtURL reads, open, or the error it answers.
    virtual std::variant<OpenFileRange, FileError> openFileRangeAtURL(
        const MLTFilesystemURL& localURL, std::int64_t start, std::int64_t end) = 0;
};

}  // namespace marlet
