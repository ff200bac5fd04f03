/*
 * Checks how a picture name becomes an ordered list of file names with their scales, and how
 * loading by name from a bundle follows that list. The loading test writes its own files to a
 * temporary folder.
 */
#include "platform/gtk/desktop_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "foundation/bundle.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

using Candidate = DesktopImage::Candidate;

TEST(DesktopImageTest, TriesTheScreensScaleThenOneThenTheOthers) {
    // A name without an extension gets .png, and the scale suffix goes before the extension of the
    // last path part, not at the dot in "Plugin.bundle". A name that already carries @3x is its
    // own sole candidate.
    const struct {
        const char* name;
        int screenScale;
        std::vector<Candidate> candidates;
    } cases[] = {
        {"Default-667h",
         2,
         {{"Default-667h@2x.png", 2}, {"Default-667h.png", 1}, {"Default-667h@3x.png", 3}}},
        {"Default", 1, {{"Default.png", 1}, {"Default@2x.png", 2}, {"Default@3x.png", 3}}},
        {"Splash.jpg", 3, {{"Splash@3x.jpg", 3}, {"Splash.jpg", 1}, {"Splash@2x.jpg", 2}}},
        {"Plugin.bundle/icon.png",
         2,
         {{"Plugin.bundle/icon@2x.png", 2},
          {"Plugin.bundle/icon.png", 1},
          {"Plugin.bundle/icon@3x.png", 3}}},
        {"logo@3x.png", 2, {{"logo@3x.png", 3}}},
        {"", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopImage::candidates(c.name, c.screenScale), c.candidates);
    }
}

void writePng(const std::filesystem::path& file, int width, int height) {
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

TEST(DesktopImageTest, LoadsTheFileWithItsScaleFromTheBundleOnly) {
    testing::TempDir root;
    const auto bundlePath = root / "Game.app";
    writePng(bundlePath / "Default-667h@2x.png", 750, 1334);
    writePng(bundlePath / "Plugin.bundle" / "icon.png", 29, 29);
    // This picture really exists beside the bundle, so its refusal below comes from where it lies.
    writePng(root / "outside.png", 10, 10);
    root.write("Game.app/broken.png", "not an image");
    const Bundle bundle(bundlePath.string());

    auto launch = DesktopImage::named(bundle, "Default-667h", 2);
    ASSERT_TRUE(launch);
    // 750 x 1334 pixels at scale 2 make 375 x 667.
    EXPECT_EQ(launch->size(), (Size{375, 667}));
    auto fallback = DesktopImage::named(bundle, "Default-667h", 1);
    ASSERT_TRUE(fallback) << "the other scale when the screen's is missing";
    EXPECT_EQ(fallback->scale(), 2);
    auto icon = DesktopImage::named(bundle, "Plugin.bundle/icon", 2);
    ASSERT_TRUE(icon);
    // Without an @2x file the plain one is used at scale 1, so 29 pixels stay 29.
    EXPECT_EQ(icon->size(), (Size{29, 29}));
    EXPECT_FALSE(DesktopImage::named(bundle, "../outside.png", 1));
    EXPECT_FALSE(DesktopImage::named(bundle, "broken", 1));
    EXPECT_FALSE(DesktopImage::named(bundle, "missing", 2));
}

}  // namespace
}  // namespace marlet
