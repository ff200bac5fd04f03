/*
 * Reads a PNG through cairo into one flat, row-major vector of 32-bit pixels and answers questions
 * about its size and colours from that copy. The constructor does the whole load, so the object
 * keeps nothing of the file, which a later run may overwrite. at() is the one place that splits a
 * pixel into its channels, and count() builds on it.
 */
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <vector>

namespace marlet::testing {

// A screenshot's pixels; empty when the file is not a PNG.
class Png {
  public:
    struct Rgb {
        int red = 0;
        int green = 0;
        int blue = 0;
        friend bool operator==(const Rgb&, const Rgb&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
            return out << "rgb(" << c.red << "," << c.green << "," << c.blue << ")";
        }
    };

    explicit Png(const std::filesystem::path& file) {
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(image);
            width_ = cairo_image_surface_get_width(image);
            height_ = cairo_image_surface_get_height(image);
            const int stride = cairo_image_surface_get_stride(image);
            const unsigned char* data = cairo_image_surface_get_data(image);
            for (int y = 0; y < height_; ++y) {
                // Cairo's stride is in bytes and may be wider than the pixels of a row, so each
                // row is copied on its own without the padding; at() relies on that when it
                // indexes with y * width_ + x.
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                pixels_.insert(pixels_.end(), row, row + width_);
            }
        }
        cairo_surface_destroy(image);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t colours() const {
        // Compares whole 32-bit words, so pixels that differ only in the top byte count as two
        // colours though at() reports them as equal.
        return std::set<std::uint32_t>(pixels_.begin(), pixels_.end()).size();
    }
    // Device pixels from the top left; black outside the picture.
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return {};
        }
        const std::uint32_t pixel = pixels_[static_cast<std::size_t>(y * width_ + x)];
        return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                static_cast<int>(pixel & 0xFF)};
    }
    // Pixels of the colour in the rows from top to bottom (exclusive).
    int count(Rgb colour, int top, int bottom) const {
        int found = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
            for (int x = 0; x < width_; ++x) {
                found += at(x, y) == colour ? 1 : 0;
            }
        }
        return found;
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace marlet::testing
