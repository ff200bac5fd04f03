// The file service in the real web view: pictures of the photo library (marlet run --photos)
// read through the File plugin, and mltfile:// URLs loaded by the page itself.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "marlet_run_fixture.h"
#include "platform/gtk/desktop_photo_library.h"
#include "platform/photo_asset_url.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// The colour of one pixel of the PNG as 0xRRGGBB; none outside it or when it cannot be read.
std::optional<std::uint32_t> pixelAt(const fs::path& file, int x, int y) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
    std::optional<std::uint32_t> colour;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
        x < cairo_image_surface_get_width(image) && y < cairo_image_surface_get_height(image)) {
        cairo_surface_flush(image);
        const unsigned char* row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        colour = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    }
    cairo_surface_destroy(image);
    return colour;
}

// Writes a PNG of one colour (0xRRGGBB), making its folders.
void writePng(const fs::path& file, int width, int height, std::uint32_t rgb) {
    fs::create_directories(file.parent_path());
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(image, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_destroy(image);
}

constexpr std::uint32_t kRed = 0xDC2828;
constexpr std::uint32_t kBlue = 0x2850DC;

std::string pictureUrl(const std::string& name) {
    return photoAssetUrl(DesktopPhotoLibrary::identifierForName(name), "PNG").absoluteString();
}

// On both engines: the fallback one loads its page from a file, an origin of its own.
class PhotosRunTest : public EngineRunTest {};

TEST_P(PhotosRunTest, PhotoLibraryPicturesAndFileUrlsReachThePage) {
    const fs::path photos = temp_ / "photos";
    writePng(photos / "beach.png", 80, 60, kBlue);
    writePng(photos / "secret.png", 16, 16, kRed);
    writePng(temp_ / "data" / "Documents" / "shot.png", 64, 48, kRed);
    temp_.write("data/tmp/level.json", R"({"level":3})");
    const std::string beach = pictureUrl("beach.png");
    const std::string secret = pictureUrl("secret.png");
    const fs::path appDir = app("photos");
    fs::copy(fs::path(MARLET_JS).parent_path() / "services", appDir / "www" / "services",
             fs::copy_options::recursive);
    replaceIn(appDir / "www" / "index.html", "PHOTO_URL", beach);
    replaceIn(appDir / "www" / "index.html", "DENIED_URL", secret);
    const fs::path screenshot = temp_ / "photos.png";

    const ProcessResult result =
        run(appDir, {"--until", "^E2E done", "--photos", photos.string(), "--deny-photo",
                     "secret.png", "--screenshot", screenshot.string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("Photo: beach.png 80x60 png " + beach));
    EXPECT_TRUE(result.printed("Photo: secret.png 16x16 png (not allowed) " + secret));

    // mltfile:// in the page: an image of the persistent file system, fetches of the temporary
    // one with the file's type, never cached, and a 404 for a missing file.
    EXPECT_TRUE(result.printed("E2E saved img 64"));
    EXPECT_TRUE(result.printed("E2E fetch level 200 application/json no-cache {\"level\":3}"));
    EXPECT_TRUE(result.printed("E2E fetch missing 404 - no-cache "));

    // The picture through the File plugin.
    const auto size = fs::file_size(photos / "beach.png");
    EXPECT_TRUE(result.printed("E2E photo entry true assets-library " + beach));
    EXPECT_TRUE(result.printed("E2E photo bytes " + std::to_string(size) + " PNG"));
    EXPECT_TRUE(
        result.printed("E2E photo metadata beach.png " + std::to_string(size) + " image/png"));
    EXPECT_TRUE(result.printed("E2E photo img 80"));
    EXPECT_TRUE(result.printed("E2E photo copy /copy.png"));
    EXPECT_TRUE(result.printed("E2E copy img 80"));
    EXPECT_EQ(fileContents(temp_ / "data" / "Documents" / "copy.png"),
              fileContents(photos / "beach.png"));
    // The same through the page module's entries: bytes, metadata and a copy.
    EXPECT_TRUE(result.printed("E2E module photo " + std::to_string(size) + " beach.png " +
                               std::to_string(size) + " /module-copy.png"));
    EXPECT_EQ(fileContents(temp_ / "data" / "Documents" / "module-copy.png"),
              fileContents(photos / "beach.png"));
    // The picture the user has not allowed: a security error, and the library's reason.
    EXPECT_TRUE(result.printed("E2E denied read error 2"));
    EXPECT_TRUE(result.printed("E2E denied metadata error \"User denied access\""));
    EXPECT_TRUE(result.printed("E2E denied copy error 2"));
    EXPECT_TRUE(result.printed("Error: User denied access"));
    EXPECT_FALSE(fs::exists(temp_ / "data" / "Documents" / "secret.png"));

    // The three pictures are shown: 150x100 points at 10 points from the left, one below the
    // other, at the phone's scale of 2.
    EXPECT_EQ(pixelAt(screenshot, 2 * 85, 2 * 60), kRed);
    EXPECT_EQ(pixelAt(screenshot, 2 * 85, 2 * 180), kBlue);
    EXPECT_EQ(pixelAt(screenshot, 2 * 85, 2 * 300), kBlue);
    EXPECT_EQ(pixelAt(screenshot, 2 * 300, 2 * 100), 0xFFFFFFu);
}

// The File feature is not started at launch there, yet the run ends before the page loads.
TEST_F(MarletRunTest, AnUnknownPersistentFileLocationEndsTheRunAtStart) {
    const fs::path appDir = app("page_api");
    replaceIn(appDir / "config.xml", "<content src=\"index.html\" />",
              "<content src=\"index.html\" />\n"
              "    <preference name=\"iosPersistentFileLocation\" value=\"sandbox\" />");
    const ProcessResult result = run(appDir, {"--until", "^E2E page api"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "File plugin configuration error: Please set iosPersistentFileLocation in "
              "config.xml to one of \"library\" (for new applications) or \"compatibility\" "
              "(for compatibility with previous versions)\n");
    EXPECT_EQ(result.out.find("E2E"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, PhotosRunTest, ::testing::Values(kModern, kFallback),
                         [](const auto& engine) { return std::string(engine.param.name); });

}  // namespace
}  // namespace marlet::testing
