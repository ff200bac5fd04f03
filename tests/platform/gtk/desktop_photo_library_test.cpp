/*
 * Builds a picture folder on disk and checks what DesktopPhotoLibrary lists from it and how it
 * answers a lookup by URL. The fixture writes two pictures, a hidden picture and a text file
 * before each test, and gives the library a queue on a pool of one thread. lookUp() joins the
 * success and failure callbacks into one Answer, and urlOf() makes a URL from a file name, so a
 * test can ask for a file without listing it first.
 */
#include "platform/gtk/desktop_photo_library.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <variant>

#include "foundation/thread_pool.h"
#include "platform/photo_asset.h"
#include "platform/photo_asset_url.h"
#include "platform/thread_pool_queue.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

void savePicture(const fs::path& file, const char* type, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    // ASSERT_TRUE returns from this helper only, so the caller carries on after a failed save.
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, file.c_str(), type, nullptr, nullptr));
    g_object_unref(pixbuf);
}

// The asset, null for no item, or the failure's text.
using Answer = std::variant<std::shared_ptr<const PhotoAsset>, std::string>;

class DesktopPhotoLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_);
        savePicture(folder_ / "beach.png", "png", 40, 30);
        savePicture(folder_ / "Cat photo.jpeg", "jpeg", 8, 6);
        savePicture(folder_ / ".hidden.png", "png", 2, 2);
        // The path is relative to the temporary root, so the text file lands in folder_ beside the
        // pictures.
        temp_.write("pictures/notes.txt", "not a picture");
    }

    Answer lookUp(DesktopPhotoLibrary& library, const Url& url) {
        std::promise<Answer> answer;
        library.assetForURL(
            url, [&](std::shared_ptr<const PhotoAsset> asset) { answer.set_value(asset); },
            [&](const std::string& error) { answer.set_value(error); });
        // get() blocks until a callback has set the value, so the promise they refer to is still
        // there when it does. A promise takes one value, so a lookup may answer only once.
        return answer.get_future().get();
    }

    Url urlOf(const std::string& name, const char* extension) {
        return photoAssetUrl(DesktopPhotoLibrary::identifierForName(name), extension);
    }

    TempDir temp_;
    // Uses temp_ for its value and so must be declared after it, as queue_ must come after pool_.
    fs::path folder_ = temp_ / "pictures";
    ThreadPool pool_{1};
    ThreadPoolQueue queue_{pool_};
};

TEST_F(DesktopPhotoLibraryTest, ListsThePicturesOfTheFolderWithUrlsStableForTheirNames) {
    DesktopPhotoLibrary library(folder_, {}, queue_);
    const auto pictures = library.pictures();
    ASSERT_EQ(pictures.size(), 2u) << "hidden files and other files are no pictures";
    // An upper-case C sorts before a lower-case b, so the order is by character code; ignoring
    // case would put beach.png first.
    EXPECT_EQ(pictures[0].name, "Cat photo.jpeg");
    EXPECT_EQ(pictures[0].url, urlOf("Cat photo.jpeg", "JPEG"));
    EXPECT_EQ(pictures[0].format, "jpeg");
    EXPECT_EQ(pictures[1].name, "beach.png");
    EXPECT_EQ(pictures[1].url, urlOf("beach.png", "PNG"));
    EXPECT_EQ(std::pair(pictures[1].width, pictures[1].height), std::pair(40, 30));
    // Another library on the same folder, as in another run, names them the same.
    EXPECT_EQ(DesktopPhotoLibrary(folder_, {}, queue_).pictures()[1].url, pictures[1].url);
}

TEST_F(DesktopPhotoLibraryTest, FindsAPictureByItsIdentifierAndReadsItsBytes) {
    DesktopPhotoLibrary library(folder_, {}, queue_);
    struct stat facts {};
    ASSERT_EQ(stat((folder_ / "beach.png").c_str(), &facts), 0);
    const std::string bytes = testing::fileContents(folder_ / "beach.png");

    // Only the identifier counts: the extension in the URL is not checked.
    const Answer answer = lookUp(library, urlOf("beach.png", "JPG"));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PhotoAsset>>(answer));
    const auto asset = std::get<std::shared_ptr<const PhotoAsset>>(answer);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->filename(), "beach.png");
    EXPECT_EQ(asset->mimeType(), "image/png");
    EXPECT_EQ(asset->size(), bytes.size());
    EXPECT_EQ(std::chrono::system_clock::to_time_t(asset->date()), facts.st_mtime);

    // Ten bytes more than the file holds, so the first read asks for data past the end. Every
    // later read writes to the start of this same string.
    std::string read(bytes.size() + 10, '\0');
    auto* buffer = reinterpret_cast<std::uint8_t*>(read.data());
    EXPECT_EQ(asset->getBytes(buffer, 0, read.size()), bytes.size()) << "stops at the end";
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    EXPECT_EQ(asset->getBytes(buffer, 10, 4), 4u);
    EXPECT_EQ(read.substr(0, 4), bytes.substr(10, 4));
    // An offset equal to the size is no error; it just yields no bytes.
    EXPECT_EQ(asset->getBytes(buffer, bytes.size(), 4), 0u);

    // Removed after the lookup, it still reads as found.
    fs::remove(folder_ / "beach.png");
    // The path is gone by now, so the asset cannot depend on opening the file again by name.
    EXPECT_EQ(asset->getBytes(buffer, 0, 8), 8u);
    EXPECT_EQ(read.substr(0, 8), bytes.substr(0, 8));
}

TEST_F(DesktopPhotoLibraryTest, NamesNoItemForUnknownOrNonPictureFilesAndRefusesDeniedOnes) {
    DesktopPhotoLibrary library(folder_, {"beach.png"}, queue_);
    // A null asset is an answer of its own: it comes through the success callback and differs from
    // an error text.
    const Answer none = std::shared_ptr<const PhotoAsset>();
    EXPECT_EQ(lookUp(library, urlOf("gone.png", "PNG")), none);
    EXPECT_EQ(lookUp(library, urlOf("notes.txt", "TXT")), none);
    EXPECT_EQ(lookUp(library, urlOf(".hidden.png", "PNG")), none);
    // This URL carries no identifier at all, and that counts as unknown rather than as a failure.
    EXPECT_EQ(lookUp(library, *Url::parse("assets-library://asset/asset.PNG?ext=PNG")), none);
    EXPECT_EQ(lookUp(library, urlOf("beach.png", "PNG")),
              Answer(std::string("User denied access")));

    // A picture added while running is found at once.
    savePicture(folder_ / "new.png", "png", 4, 4);
    // The library was built before this file existed, so a list made once at construction would
    // miss it.
    const Answer added = lookUp(library, urlOf("new.png", "PNG"));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PhotoAsset>>(added));
    // A null asset would pass the check above as well, so the pointer is tested separately.
    EXPECT_TRUE(std::get<std::shared_ptr<const PhotoAsset>>(added));

    // With no folder the library is empty, yet a lookup still gets its answer.
    DesktopPhotoLibrary empty(std::nullopt, {}, queue_);
    EXPECT_TRUE(empty.pictures().empty());
    EXPECT_EQ(lookUp(empty, urlOf("new.png", "PNG")), none);
}

}  // namespace
}  // namespace marlet
