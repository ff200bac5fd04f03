/*
 * Presents the picture files of one folder as a photo library. Identifiers are derived from file
 * names and stored nowhere, so pictures() computes them to build URLs, and a lookup lists the
 * folder again and computes them until one matches. pictures() works on the caller's thread, while
 * assetForURL hands its work and both callbacks to the background queue. The settings never change
 * after construction, which lets the two sides share them without a lock.
 */
#include "platform/gtk/desktop_photo_library.h"

#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "foundation/uuid.h"
#include "platform/background_queue.h"
#include "platform/gtk/desktop_photo_asset.h"
#include "platform/photo_asset_url.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

// The namespace of the pictures' name-based identifiers.
constexpr std::string_view kPictureNamespace = "6D0F2969-7B21-4B2F-ABD3-90C5194E1F98";

// Names of the regular files (links followed) directly in the folder, hidden ones left out;
// none when the folder cannot be listed.
std::vector<std::string> fileNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened ends the loop at once; an error while advancing ends it with
    // the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code ignored;
        // A separate error code, so an entry that cannot be examined, such as a broken link, is
        // skipped without ending the listing.
        if (!name.starts_with('.') && it->is_regular_file(ignored)) {
            names.push_back(std::move(name));
        }
    }
    // Directory order is unspecified; sorting gives the pictures a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

// The parts of GdkPixbuf's format description that are used here, copied so that nothing has to be
// freed later.
struct PictureFormat {
    std::string name;
    std::optional<std::string> mimeType;
    std::string extension;
    int width = 0;
    int height = 0;
};

// What GdkPixbuf makes of the file's header; none when it is no picture it can read.
std::optional<PictureFormat> pictureFormat(const fs::path& file) {
    gint width = 0;
    gint height = 0;
    // The format belongs to GdkPixbuf and is not freed, unlike the name and the two lists fetched
    // from it below.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(file.c_str(), &width, &height);
    if (format == nullptr) {
        return std::nullopt;
    }
    PictureFormat result;
    result.width = std::max(width, 0);
    result.height = std::max(height, 0);
    gchar* name = gdk_pixbuf_format_get_name(format);
    result.name = name != nullptr ? name : "";
    g_free(name);
    gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(format);
    // The first entry is taken from each list; without one, the MIME type stays none and the
    // extension empty.
    if (mimeTypes != nullptr && mimeTypes[0] != nullptr) {
        result.mimeType = mimeTypes[0];
    }
    g_strfreev(mimeTypes);
    gchar** extensions = gdk_pixbuf_format_get_extensions(format);
    if (extensions != nullptr && extensions[0] != nullptr) {
        result.extension = extensions[0];
    }
    g_strfreev(extensions);
    return result;
}

// The file name's own extension, as the library writes it in capitals, when it is a plain one;
// otherwise the format's.
std::string urlExtension(std::string_view name, const PictureFormat& format) {
    // "a.b.JPG" gives "JPG"; "photo", "photo." and "photo.j-g" fall back to the format's
    // extension.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < name.size()) {
        const std::string_view own = name.substr(dot + 1);
        if (std::all_of(own.begin(), own.end(),
                        [](unsigned char c) { return std::isalnum(c) != 0; })) {
            return std::string(own);
        }
    }
    return format.extension;
}

}  // namespace

DesktopPhotoLibrary::DesktopPhotoLibrary(std::optional<fs::path> folder,
                                         std::set<std::string, std::less<>> deniedNames,
                                         BackgroundQueue& backgroundQueue)
    : settings_(std::make_shared<const Settings>(
          Settings{.folder = std::move(folder), .deniedNames = std::move(deniedNames)})),
      backgroundQueue_(backgroundQueue) {}

std::string DesktopPhotoLibrary::identifierForName(std::string_view name) {
    // The same name gives the same identifier in each run, and a renamed file gets a new one. The
    // result is dereferenced unchecked, so the namespace must stay a valid UUID.
    return *Uuid::nameBasedString(kPictureNamespace, name);
}

std::vector<DesktopPhotoLibrary::Picture> DesktopPhotoLibrary::pictures() const {
    std::vector<Picture> pictures;
    if (!settings_->folder) {
        return pictures;
    }
    for (auto& name : fileNames(*settings_->folder)) {
        auto format = pictureFormat(*settings_->folder / name);
        // Files that are no pictures are left out silently.
        if (!format) {
            continue;
        }
        // Built before the name is moved into the picture below.
        Url url = photoAssetUrl(identifierForName(name), urlExtension(name, *format));
        pictures.push_back(Picture{.name = std::move(name),
                                   .url = std::move(url),
                                   .width = format->width,
                                   .height = format->height,
                                   .format = format->name});
    }
    return pictures;
}

void DesktopPhotoLibrary::assetForURL(const Url& url, ResultBlock resultBlock,
                                      FailureBlock failureBlock) {
    // The job holds the settings themselves and not the library, so it can still run after the
    // library is destroyed. The identifier is taken from the URL before queueing, so the URL need
    // not outlive the call.
    backgroundQueue_.run([settings = settings_, id = photoAssetId(url),
                          resultBlock = std::move(resultBlock),
                          failureBlock = std::move(failureBlock)] {
        if (!id) {
            resultBlock(nullptr);
            return;
        }
        lookUp(*settings, *id, resultBlock, failureBlock);
    });
}

// Calls exactly one of the two blocks on each path. A null asset means that no such picture
// exists; the failure block is for a picture that is there but denied or unreadable.
void DesktopPhotoLibrary::lookUp(const Settings& settings, const std::string& id,
                                 const ResultBlock& resultBlock, const FailureBlock& failureBlock) {
    if (!settings.folder) {
        resultBlock(nullptr);
        return;
    }
    const auto names = fileNames(*settings.folder);
    // An identifier cannot be turned back into a name, so each name's identifier is computed until
    // one matches.
    const auto name = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
        return identifierForName(n) == id;
    });
    if (name == names.end()) {
        resultBlock(nullptr);
        return;
    }
    // Checked before the file is opened, so a denied picture fails even if it could not be read.
    if (settings.deniedNames.contains(*name)) {
        failureBlock(std::string(kUserDeniedAccess));
        return;
    }
    const fs::path file = *settings.folder / *name;
    auto format = pictureFormat(file);
    if (!format) {
        resultBlock(nullptr);
        return;
    }
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat facts {};
    if (fd < 0 || fstat(fd, &facts) != 0) {
        // Saved first, because close() may change errno.
        const int cause = errno;
        if (fd >= 0) {
            close(fd);
        }
        failureBlock(fmt::format("Cannot read {}: {}", *name, strerror(cause)));
        return;
    }
    // Seconds and nanoseconds are added before the cast, which keeps as much of the fraction as
    // the system clock can hold.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(facts.st_mtim.tv_sec) +
            std::chrono::nanoseconds(facts.st_mtim.tv_nsec)));
    // The asset takes over the descriptor here and closes it when destroyed.
    resultBlock(std::make_shared<DesktopPhotoAsset>(fd, static_cast<std::uint64_t>(facts.st_size),
                                                    std::move(format->mimeType), *name, date));
}

}  // namespace marlet
