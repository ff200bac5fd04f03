#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plugins/file/confined_folder.h"
#include "plugins/file/file_system.h"

namespace marlet {

// A named file system over a folder of the device (its root): "temporary", "persistent" and the
// extra ones. Full paths (inside the file system) map to native paths by joining them to the
// root. Every operation reaches the disk only through confined folders (confined_folder.h): a
// path that would lead out of them by "..", or by a link, fails with SECURITY_ERR, a path with
// a NUL byte with ENCODING_ERR. A file system may reach only some folders below its root (the
// "root" file system reaches the bundle and the data container) and may reach some read-only
// (the bundle): changes there fail with NO_MODIFICATION_ALLOWED_ERR.
class MLTLocalFilesystem : public MLTFileSystem,
                           public MLTFilesystemPathForURL,
                           public MLTURLForFilesystemPath,
                           public MLTFileRangeOpener {
  public:
    // A folder the file system reaches, below its root.
    struct Reach {
        std::string folder;
        bool readOnly = false;
    };

    // initWithName:root: the whole root, writable.
    MLTLocalFilesystem(std::string name, std::string root);
    // Only the folders named, in this order of precedence; none reaches nothing.
    MLTLocalFilesystem(std::string name, std::string root, std::vector<Reach> reach);

    const std::string& fsRoot() const { return fsRoot_; }

    // MLTFileSystem
    MLTPluginResult entryForLocalURI(const MLTFilesystemURL& url) override;
    MLTPluginResult getFileForURL(const MLTFilesystemURL& baseURI, const std::string& requestedPath,
                                  const std::optional<Dictionary>& options) override;
    MLTPluginResult getParentForURL(const MLTFilesystemURL& localURI) override;
    MLTPluginResult setMetadataForURL(const MLTFilesystemURL& localURI,
                                      const std::optional<Dictionary>& withObject) override;
    MLTPluginResult removeFileAtURL(const MLTFilesystemURL& localURI) override;
    MLTPluginResult recursiveRemoveFileAtURL(const MLTFilesystemURL& localURI) override;
    MLTPluginResult readEntriesAtURL(const MLTFilesystemURL& localURI) override;
    MLTPluginResult truncateFileAtURL(const MLTFilesystemURL& localURI,
                                      std::uint64_t atPosition) override;
    MLTPluginResult writeToFileAtURL(const MLTFilesystemURL& localURL,
                                     std::span<const std::uint8_t> withData, bool append) override;
    // At position 0 the new content is written beside the file and renamed over it, so a
    // failure part-way leaves the old content whole. At a later position the file is cut there
    // and the data written in place with one sync: a save written in chunks costs what the
    // chunks do, not the whole file again for each.
    MLTPluginResult writeToFileAtURLAtPosition(const MLTFilesystemURL& localURL,
                                               std::span<const std::uint8_t> withData,
                                               std::uint64_t atPosition) override;
    void copyFileToURL(const MLTFilesystemURL& destURL, const std::string& newName,
                       const std::shared_ptr<MLTFileSystem>& fromFileSystem,
                       const MLTFilesystemURL& srcURL, bool copy, ResultCallback callback) override;
    void readFileAtURL(const MLTFilesystemURL& localURL, std::int64_t start, std::int64_t end,
                       ReadCallback callback) override;
    void getFileMetadataForURL(const MLTFilesystemURL& localURL, ResultCallback callback) override;
    std::optional<Dictionary> makeEntryForLocalURL(const MLTFilesystemURL& url) override;
    Dictionary makeEntryForPath(const std::string& fullPath, bool isDirectory) override;

    // MLTFilesystemPathForURL, MLTURLForFilesystemPath, MLTFileRangeOpener
    std::optional<std::string> filesystemPathForURL(const MLTFilesystemURL& url) override;
    std::optional<MLTFilesystemURL> URLforFilesystemPath(const std::string& path) override;
    std::variant<OpenFileRange, FileError> openFileRangeAtURL(const MLTFilesystemURL& localURL,
                                                              std::int64_t start,
                                                              std::int64_t end) override;

    // The native path of the URL's entry as the operations reach it: ".." resolved, within
    // the folders this file system reaches, through no link that leads out. None otherwise.
    std::optional<std::string> confinedPathForURL(const MLTFilesystemURL& url) const;

    // Path rules.
    // The text before the first "?".
    static std::string stripQueryParametersFromPath(std::string_view path);
    // ".." components resolved against what precedes them (none left above the start);
    // empty components dropped, "." kept.
    static std::string normalizePath(std::string_view path);
    // The root joined with the full path (query removed), without one final "/".
    std::string filesystemPathForFullPath(std::string_view fullPath) const;
    // The rest of a native path below the root, or none when it is not below.
    std::optional<std::string> fullPathForFileSystemPath(std::string_view path) const;
    // Percent-escaped for a file-system URL: what may not stand in a URL path (space, "%", "#",
    // non-ASCII ...) is escaped; "/", "?", ":", "@", "&", "=", "+", "$", "," and ";" stay.
    static std::string escapePath(std::string_view path);
    // mltfile://localhost/NAME followed by the escaped full path.
    std::optional<MLTFilesystemURL> URLforFullPath(
        const std::optional<std::string>& fullPath) const;
    // Whether the dictionary holds a number (or a boolean) under the key.
    static bool valueForKeyIsNumber(const Dictionary& dict, std::string_view key);
    // False when a directory would be copied or moved into itself.
    static bool canCopyMoveSrc(std::string_view src, std::string_view toDestination);

    // The MIME type of the path's extension, with the fallbacks for audio and style sheets;
    // none when the extension is unknown.
    static std::optional<std::string> getMimeTypeFromPath(const std::optional<std::string>& path);
    // None when nothing is at the path, else the extension's type or
    // "application/octet-stream".
    std::optional<std::string> mimeTypeForFileAtPath(const std::string& path) const;

  private:
    // Where a full path leads: the confined folder and the path inside it.
    struct Location {
        const ConfinedFolder* folder;
        std::string relative;
    };
    using Located = std::variant<Location, FileError>;

    Located locate(std::string_view nativePath) const;
    Located locateURL(const MLTFilesystemURL& url) const;
    // As locateURL, refusing a read-only folder: where writes start.
    Located locateWritableURL(const MLTFilesystemURL& url) const;
    // The facts of the entry (links followed, beneath), or why there are none: NotFound, or
    // the refusal of locate.
    FileError lookup(const Located& located, struct stat& facts) const;
    bool exists(const Located& located, struct stat* facts = nullptr) const;

    MLTPluginResult doRemove(const Location& location, std::string_view nativePath) const;
    // The data at the position of the existing regular file, the file ending after it.
    static MLTPluginResult writeInPlace(const ConfinedFolder& folder, const std::string& relative,
                                        std::span<const std::uint8_t> withData,
                                        std::uint64_t atPosition);
    // Copy or move from a local file system; the target location and its full path are known.
    MLTPluginResult copyLocal(MLTLocalFilesystem& source, const MLTFilesystemURL& srcURL,
                              const Location& target, const std::string& newNative,
                              const std::string& newFullPath, bool copy);

    std::string fsRoot_;
    std::vector<ConfinedFolder> folders_;
};

}  // namespace marlet
