/*
 * Finds the image file that best suits the screen's scale and wraps the loaded pixbuf. candidates
 * turns a name into file names in order of preference, and named loads the first one that the
 * bundle has and that can be read as an image. The scale of the chosen file stays with the image,
 * so size can give points instead of pixels.
 */
#include "platform/gtk/desktop_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include "foundation/bundle.h"

namespace marlet {
namespace {

// The scales tried besides the screen's own, and the only ones recognised as a suffix in a name.
constexpr int kScales[] = {1, 2, 3};

}  // namespace

// Takes over the caller's reference to the pixbuf, which the destructor releases.
DesktopImage::DesktopImage(GdkPixbuf* pixbuf, int scale) : pixbuf_(pixbuf), scale_(scale) {}

DesktopImage::~DesktopImage() {
    g_object_unref(pixbuf_);
}

Size DesktopImage::size() const {
    // A file of 60 by 40 pixels at scale 2 measures 30 by 20.
    return {gdk_pixbuf_get_width(pixbuf_) / static_cast<double>(scale_),
            gdk_pixbuf_get_height(pixbuf_) / static_cast<double>(scale_)};
}

std::vector<DesktopImage::Candidate> DesktopImage::candidates(std::string_view name,
                                                              int screenScale) {
    const std::filesystem::path path(name);
    const std::string extension = path.has_extension() ? path.extension().string() : ".png";
    const std::string stem = (path.parent_path() / path.stem()).string();
    if (stem.empty()) {
        return {};
    }
    for (int scale : kScales) {
        if (stem.ends_with("@" + std::to_string(scale) + "x")) {
            return {{stem + extension, scale}};
        }
    }
    std::vector<int> order{screenScale};
    if (screenScale != 1) {
        order.push_back(1);
    }
    for (int scale : kScales) {
        if (std::find(order.begin(), order.end(), scale) == order.end()) {
            order.push_back(scale);
        }
    }
    std::vector<Candidate> found;
    for (int scale : order) {
        const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
        found.push_back({stem + suffix + extension, scale});
    }
    return found;
}

std::shared_ptr<DesktopImage> DesktopImage::named(const Bundle& bundle, std::string_view name,
                                                  int screenScale) {
    for (const Candidate& candidate : candidates(name, screenScale)) {
        const std::filesystem::path relative(candidate.relativePath);
        // The bundle refuses names that lead out of it.
        auto file = bundle.pathForResource(relative.filename().string(), {},
                                           relative.parent_path().string());
        if (!file || !std::filesystem::is_regular_file(*file)) {
            continue;
        }
        // A file that cannot be decoded gives null, and the next candidate is tried.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file->c_str(), nullptr)) {
            return std::make_shared<DesktopImage>(pixbuf, candidate.scale);
        }
    }
    return nullptr;
}

}  // namespace marlet
