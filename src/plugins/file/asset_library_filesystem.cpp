/*
 * Presents photo-library items as file entries that can be looked up and read but not changed.
 * Entries are built from the URL text alone, so resolving one does not prove that the item exists.
 * Reads and metadata requests first turn the page's URL into the library's own form, then pass the
 * library one callback for the item and one for failure. Operations that would modify the library
 * or need directories answer at once with a fixed error.
 */
#include "plugins/file/asset_library_filesystem.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "foundation/log.h"
#include "platform/photo_asset.h"
#include "platform/photo_library.h"
#include "plugins/file/entry_record.h"
#include "plugins/file/local_filesystem.h"

namespace marlet {
namespace {

constexpr std::string_view kPlatformPrefix = "assets-library:/";
// The text before the item's path in the file service's form of its URL.
constexpr std::string_view kLocalPrefix = "mltfile://localhost/assets-library";

// The last component, query and all: "/asset/asset.JPG?ext=JPG" gives "asset.JPG?ext=JPG".
std::string lastPathComponent(std::string_view path) {
    // One final slash is ignored, so "/asset/" gives "asset"; a lone "/" is returned as it is
    // rather than as an empty name.
    if (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    return std::string(
        slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

// How much of the item a read copies from start (0 or more): end − start when that is more
// than nothing, otherwise the whole item; never more than the item holds past the start, so
// that a range from the page cannot ask for a buffer larger than the picture.
std::size_t readLength(std::uint64_t size, std::int64_t start, std::int64_t end) {
    // With 100 bytes, start 10 and end 30 give 20; start 10 and end 0 give the 90 that remain;
    // start 120 gives 0. A negative start would become a huge offset in this cast, so callers must
    // clamp it first.
    const auto offset = static_cast<std::uint64_t>(start);
    const std::uint64_t asked = end > start ? static_cast<std::uint64_t>(end) - offset : size;
    const std::uint64_t available = offset < size ? size - offset : 0;
    return static_cast<std::size_t>(std::min(asked, available));
}

// Milliseconds since the Unix epoch, the unit of JavaScript dates; the double keeps any fraction.
double millisecondsSince1970(std::chrono::system_clock::time_point date) {
    return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
}

}  // namespace

// Only a reference to the library is kept, so the library must outlive this object.
MLTAssetLibraryFilesystem::MLTAssetLibraryFilesystem(PhotoLibrary& photoLibrary, std::string name)
    : photoLibrary_(photoLibrary) {
    setName(std::move(name));
}

std::optional<Url> MLTAssetLibraryFilesystem::assetLibraryURLForLocalURL(
    const MLTFilesystemURL& url) {
    auto own = url.url();
    // A URL in any other scheme is taken to be in the library's form already; a missing one passes
    // through as none.
    if (!own || own->scheme() != "mltfile") {
        return own;
    }
    const std::string& text = own->absoluteString();
    const std::string_view path = text.size() > kLocalPrefix.size()
                                      ? std::string_view(text).substr(kLocalPrefix.size())
                                      : std::string_view();
    return Url::parse(std::string(kPlatformPrefix) + std::string(path));
}

std::optional<std::string> MLTAssetLibraryFilesystem::filesystemPathForURL(
    const MLTFilesystemURL& url) {
    auto own = url.url();
    std::optional<std::string> path =
        own && own->scheme() == "assets-library" ? std::optional(own->path()) : url.fullPath();
    // Removes one slash at most; a path of just "/" becomes empty.
    if (path && path->ends_with('/')) {
        path->pop_back();
    }
    return path;
}

Dictionary MLTAssetLibraryFilesystem::makeEntryForPath(const std::string& fullPath,
                                                       bool isDirectory) {
    MLTEntryRecord entry{.isDirectory = isDirectory,
                         .name = lastPathComponent(fullPath),
                         .fullPath = fullPath,
                         .filesystemName = name(),
                         .nativeURL = {}};
    // Directory paths end in "/" in the entry, while the name set above has none.
    if (isDirectory && !entry.fullPath.ends_with('/')) {
        entry.fullPath += '/';
    }
    const std::string native = std::string(kPlatformPrefix) + entry.fullPath;
    const auto nativeURL = Url::parse(native);
    // If the text does not parse as a URL, the entry carries it unchanged instead of failing.
    entry.nativeURL = nativeURL ? transformed(*nativeURL).absoluteString() : native;
    return entry.dictionary();
}

std::optional<Dictionary> MLTAssetLibraryFilesystem::makeEntryForLocalURL(
    const MLTFilesystemURL& url) {
    auto fullPath = url.fullPath();
    if (!fullPath) {
        return std::nullopt;
    }
    // Items are always pictures here, hence never directories.
    return makeEntryForPath(*fullPath, false);
}

MLTPluginResult MLTAssetLibraryFilesystem::entryForLocalURI(const MLTFilesystemURL& url) {
    auto entry = makeEntryForLocalURL(url);
    // Not found means only that the URL has no full path; a deleted picture still gets an entry
    // and shows up as missing when it is read.
    if (!entry) {
        return fileErrorResult(FileError::NotFound);
    }
    return MLTPluginResult::resultWithStatusMessageAsDictionary(CommandStatus::Ok,
                                                                std::move(*entry));
}

MLTPluginResult MLTAssetLibraryFilesystem::getFileForURL(const MLTFilesystemURL&,
                                                         const std::string&,
                                                         const std::optional<Dictionary>&) {
    // Unsupported operations answer with a malformed-URL status and a text, unlike the refusals
    // below that carry a file error code.
    return MLTPluginResult::resultWithStatusMessageAsString(
        CommandStatus::MalformedUrl, "getFile not supported for assets-library URLs.");
}

MLTPluginResult MLTAssetLibraryFilesystem::getParentForURL(const MLTFilesystemURL&) {
    return fileErrorResult(FileError::NotReadable);
}

MLTPluginResult MLTAssetLibraryFilesystem::setMetadataForURL(const MLTFilesystemURL&,
                                                             const std::optional<Dictionary>&) {
    return MLTPluginResult::resultWithStatus(CommandStatus::Error);
}

MLTPluginResult MLTAssetLibraryFilesystem::removeFileAtURL(const MLTFilesystemURL&) {
    return fileErrorResult(FileError::InvalidModification);
}

MLTPluginResult MLTAssetLibraryFilesystem::recursiveRemoveFileAtURL(const MLTFilesystemURL&) {
    return MLTPluginResult::resultWithStatusMessageAsString(
        CommandStatus::MalformedUrl, "removeRecursively not supported for assets-library URLs.");
}

MLTPluginResult MLTAssetLibraryFilesystem::readEntriesAtURL(const MLTFilesystemURL&) {
    return MLTPluginResult::resultWithStatusMessageAsString(
        CommandStatus::MalformedUrl, "readEntries not supported for assets-library URLs.");
}

MLTPluginResult MLTAssetLibraryFilesystem::truncateFileAtURL(const MLTFilesystemURL&,
                                                             std::uint64_t) {
    return fileErrorResult(FileError::NoModificationAllowed);
}

MLTPluginResult MLTAssetLibraryFilesystem::writeToFileAtURL(const MLTFilesystemURL&,
                                                            std::span<const std::uint8_t>, bool) {
    return fileErrorResult(FileError::NoModificationAllowed);
}

void MLTAssetLibraryFilesystem::copyFileToURL(const MLTFilesystemURL&, const std::string&,
                                              const std::shared_ptr<MLTFileSystem>&,
                                              const MLTFilesystemURL&, bool,
                                              ResultCallback callback) {
    // Refuses both copy and move into the library, and calls back before returning.
    callback(fileErrorResult(FileError::InvalidModification));
}

void MLTAssetLibraryFilesystem::readFileAtURL(const MLTFilesystemURL& localURL, std::int64_t start,
                                              std::int64_t end, ReadCallback callback) {
    auto platformURL = assetLibraryURLForLocalURL(localURL);
    if (!platformURL) {
        // This answer comes on the caller's thread before the method returns; the later ones come
        // when the library calls back.
        callback(std::nullopt, std::nullopt, FileError::NotFound);
        return;
    }
    // Either lambda may have to answer, so they share one callback. Neither captures this, so a
    // pending request does not depend on this object.
    auto shared = std::make_shared<ReadCallback>(std::move(callback));
    photoLibrary_.assetForURL(
        *platformURL,
        [shared, start, end](std::shared_ptr<const PhotoAsset> asset) {
            // The library answered but has no such item; this is kept apart from a failed request,
            // which is reported as a security error below.
            if (!asset) {
                (*shared)(std::nullopt, std::nullopt, FileError::NotFound);
                return;
            }
            // Before the beginning is the beginning.
            const std::int64_t from = std::max<std::int64_t>(start, 0);
            // Start -5 and end 10 read from 0 and ask for 10 bytes. The buffer is sized before the
            // read, so the item cannot be asked for more than fits.
            Bytes bytes(readLength(asset->size(), from, end));
            // getBytes returns how much it delivered; shrinking to that drops the unfilled tail
            // after a short read.
            bytes.resize(
                asset->getBytes(bytes.data(), static_cast<std::uint64_t>(from), bytes.size()));
            (*shared)(std::move(bytes), asset->mimeType(), FileError::NoError);
        },
        [shared](const std::string& error) {
            // The library's text goes to the log only, as the read callback takes just an error
            // code.
            Log::line("Error: {}", error);
            (*shared)(std::nullopt, std::nullopt, FileError::Security);
        });
}

void MLTAssetLibraryFilesystem::getFileMetadataForURL(const MLTFilesystemURL& localURL,
                                                      ResultCallback callback) {
    auto platformURL = assetLibraryURLForLocalURL(localURL);
    if (!platformURL) {
        callback(fileErrorResult(FileError::NotFound));
        return;
    }
    auto shared = std::make_shared<ResultCallback>(std::move(callback));
    // The full path is copied into the lambda now, because localURL is a reference that may be
    // gone when the library answers.
    photoLibrary_.assetForURL(
        *platformURL,
        [shared, fullPath = localURL.fullPath()](std::shared_ptr<const PhotoAsset> asset) {
            if (!asset) {
                (*shared)(fileErrorResult(FileError::NotFound));
                return;
            }
            // The item's own file name, which can differ from the entry's name, since that is cut
            // from the URL and keeps the query.
            const std::string filename = asset->filename();
            Dictionary metadata{
                {"size", Value(asset->size())},
                {"fullPath", fullPath ? Value(*fullPath) : Value(null)},
                {"name", Value(filename)},
            };
            // Left out, as a local file's date is, when there is nothing to say.
            if (auto type = MLTLocalFilesystem::getMimeTypeFromPath(filename)) {
                metadata.set("type", Value(*type));
            }
            // Set for every item, unlike the type, which depends on the file name being
            // recognised.
            metadata.set("lastModifiedDate", Value(millisecondsSince1970(asset->date())));
            (*shared)(MLTPluginResult::resultWithStatusMessageAsDictionary(CommandStatus::Ok,
                                                                           std::move(metadata)));
        },
        [shared](const std::string& error) {
            (*shared)(
                MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::IoError, error));
        });
}

}  // namespace marlet
