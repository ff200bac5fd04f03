#pragma once

#include <optional>
#include <string>

#include "plugins/file/file_system.h"

namespace marlet {

class PhotoLibrary;

// The photo library as a read-only file system ("assets-library"). Its entries are pictures
// named by their photo-library URL, assets-library://asset/asset.JPG?id=...&ext=JPG, or the same
// under mltfile://localhost/assets-library/asset/...; the full path keeps the query, which names
// the item. Entries resolve without asking the library; reading and metadata ask it and answer
// when it does, on its thread. Anything that would change the library or needs directories is
// refused.
class MLTAssetLibraryFilesystem final : public MLTFileSystem, public MLTFilesystemPathForURL {
  public:
    // initWithName:
    MLTAssetLibraryFilesystem(PhotoLibrary& photoLibrary, std::string name);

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
    void copyFileToURL(const MLTFilesystemURL& destURL, const std::string& newName,
                       const std::shared_ptr<MLTFileSystem>& fromFileSystem,
                       const MLTFilesystemURL& srcURL, bool copy, ResultCallback callback) override;
    void readFileAtURL(const MLTFilesystemURL& localURL, std::int64_t start, std::int64_t end,
                       ReadCallback callback) override;
    void getFileMetadataForURL(const MLTFilesystemURL& localURL, ResultCallback callback) override;
    std::optional<Dictionary> makeEntryForLocalURL(const MLTFilesystemURL& url) override;
    Dictionary makeEntryForPath(const std::string& fullPath, bool isDirectory) override;

    // The path of the photo-library URL (or the full path), without a final "/".
    std::optional<std::string> filesystemPathForURL(const MLTFilesystemURL& url) override;

    // The item's photo-library URL: an mltfile URL's text after
    // "mltfile://localhost/assets-library" put after "assets-library:/"; another URL as it is.
    static std::optional<Url> assetLibraryURLForLocalURL(const MLTFilesystemURL& url);

  private:
    PhotoLibrary& photoLibrary_;
};

}  // namespace marlet
