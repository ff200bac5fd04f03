/*
 * Loads the image, cuts out its centred square, scales that and saves it, releasing each pixbuf on
 * the way out.
 */
#include "platform/gtk/launch_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace marlet {

bool writeLaunchIcon(const std::filesystem::path& image, const std::filesystem::path& icon,
                     int size) {
    GdkPixbuf* source = gdk_pixbuf_new_from_file(image.c_str(), nullptr);
    if (source == nullptr) {
        return false;
    }
    const int width = gdk_pixbuf_get_width(source);
    const int height = gdk_pixbuf_get_height(source);
    const int side = std::min(width, height);
    // An 800 x 600 image gives a side of 600 at offset (100, 0). The square shares the source's
    // pixels instead of copying them.
    GdkPixbuf* square =
        gdk_pixbuf_new_subpixbuf(source, (width - side) / 2, (height - side) / 2, side, side);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(square, size, size, GDK_INTERP_HYPER);
    // Scaling gives null when memory runs out.
    const bool saved =
        scaled != nullptr && gdk_pixbuf_save(scaled, icon.c_str(), "png", nullptr, nullptr) != 0;
    if (scaled != nullptr) {
        g_object_unref(scaled);
    }
    g_object_unref(square);
    g_object_unref(source);
    return saved;
}

}  // namespace marlet
