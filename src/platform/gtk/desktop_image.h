#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace marlet {

class Bundle;

// An image decoded by GdkPixbuf from a file of the application's bundle, with the scale its
// file name gives (name@2x.png is 2 pixels per point).
class DesktopImage final : public Image {
  public:
    // A file that may hold the image, with the scale it would have.
    struct Candidate {
        std::string relativePath;
        int scale;
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    DesktopImage(GdkPixbuf* pixbuf, int scale);
    ~DesktopImage() override;
    DesktopImage(const DesktopImage&) = delete;
    DesktopImage& operator=(const DesktopImage&) = delete;

    // The image of that name in the bundle, or none (no such file, or not an image).
    static std::shared_ptr<DesktopImage> named(const Bundle& bundle, std::string_view name,
                                               int screenScale);
    // The files to try for a name, in order: the screen's scale first, then 1x, then the other
    // scales; ".png" when the name has no extension, and a name@Nx name only as it is.
    static std::vector<Candidate> candidates(std::string_view name, int screenScale);

    Size size() const override;
    GdkPixbuf* pixbuf() const { return pixbuf_; }
    int scale() const { return scale_; }

  private:
    GdkPixbuf* pixbuf_;
    int scale_;
};

}  // namespace marlet
