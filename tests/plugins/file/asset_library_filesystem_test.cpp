/*
 * Drives the file system that serves photo-library items, against a simulated library holding one
 * picture. Reads and metadata requests only queue work: the callback runs when the simulated main
 * loop is pumped, so the helpers make the call, pump the loop and hand back what arrived. Paths,
 * entries and refusals are checked without pumping, because they are answered before the call
 * returns. An item can be named in two URL forms, the library's own and the file service's, and
 * several tests run the same expectations through both.
 */
#include "plugins/file/asset_library_filesystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "platform/sim/sim_platform.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using std::chrono::system_clock;

// What a read callback was given.
struct Read {
    std::optional<Bytes> data;
    std::optional<std::string> mimeType;
    // Starts as an error that no test here expects, so a callback that did not run cannot pass for
    // a successful read.
    FileError error = FileError::InvalidState;
    bool called = false;
};

// GoogleTest builds a new fixture object for each test, so access denied to the picture in one
// test does not carry over to another.
class AssetLibraryFilesystemTest : public ::testing::Test {
  protected:
    AssetLibraryFilesystemTest() {
        // Each byte's value is its own offset, 0 to 99, so the bytes a read returns show exactly
        // which range was taken.
        Bytes hundred(100);
        std::iota(hundred.begin(), hundred.end(), std::uint8_t{0});
        picture_ = sim_.photoLibrary().add(SimPhotoAsset::Picture{
            .filename = "IMG_0001.JPG",
            .bytes = hundred,
            .mimeType = "image/jpeg",
            .date = system_clock::time_point(std::chrono::milliseconds(1'500'000'000'123)),
        });
    }

    // The picture's URL in the file service's form.
    MLTFilesystemURL local(const Url& url) const {
        return MLTFilesystemURL("mltfile://localhost/assets-library" +
                                url.absoluteString().substr(16));
    }

    // The callback writes into a local by reference, so it has to run before this returns.
    // Checking the flag on both sides of the pump proves that the answer is delivered by the main
    // loop and not from inside the call.
    Read read(const MLTFilesystemURL& url, std::int64_t start, std::int64_t end) {
        Read got;
        fs_->readFileAtURL(url, start, end, [&](auto data, auto mimeType, FileError error) {
            got = Read{std::move(data), std::move(mimeType), error, true};
        });
        EXPECT_FALSE(got.called) << "the library answers later";
        sim_.mainLoop().runPending();
        EXPECT_TRUE(got.called);
        return got;
    }

    // If no answer comes, the caller gets a default-constructed result, and its own checks on
    // status and message have to notice.
    MLTPluginResult metadata(const MLTFilesystemURL& url) {
        std::optional<MLTPluginResult> got;
        fs_->getFileMetadataForURL(url, [&](MLTPluginResult result) { got = std::move(result); });
        sim_.mainLoop().runPending();
        return got.value_or(MLTPluginResult());
    }

    SimPlatform sim_;
    // Declared after the platform because its initialiser uses the platform's photo library, and
    // members are built in declaration order and destroyed in reverse.
    std::shared_ptr<MLTAssetLibraryFilesystem> fs_ =
        std::make_shared<MLTAssetLibraryFilesystem>(sim_.photoLibrary(), "assets-library");
    // A parseable placeholder to dereference; the constructor body replaces it with the URL the
    // library gives the picture.
    Url picture_ = *Url::parse("assets-library://none");
};

// The picture's bytes from one offset up to, but not including, the other: range(2, 5) is 2, 3, 4.
// The first bound must not exceed the second, or the size would be negative before its conversion.
Bytes range(std::uint8_t from, std::uint8_t to) {
    Bytes bytes(to - from);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

TEST_F(AssetLibraryFilesystemTest, BothUrlFormsNameTheSameItem) {
    // In the library's form "asset" is the URL's host, so the path is just "/asset.JPG" and the
    // query is left out. In the file service's form everything after "assets-library" is the path,
    // query included.
    const struct {
        const char* url;
        const char* platformURL;
        const char* path;
    } cases[] = {
        {"mltfile://localhost/assets-library/asset/asset.JPG?id=X&ext=JPG",
         "assets-library://asset/asset.JPG?id=X&ext=JPG", "/asset/asset.JPG?id=X&ext=JPG"},
        {"assets-library://asset/asset.JPG?id=X&ext=JPG",
         "assets-library://asset/asset.JPG?id=X&ext=JPG", "/asset.JPG"},
        {"mltfile://localhost/assets-library/", "assets-library://", ""},
        // Too short to hold a path: the library is asked for an item it cannot have.
        {"mltfile://localhost/assets-library", "assets-library:/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const MLTFilesystemURL url(c.url);
        const auto platformURL = MLTAssetLibraryFilesystem::assetLibraryURLForLocalURL(url);
        ASSERT_TRUE(platformURL);
        EXPECT_EQ(platformURL->absoluteString(), c.platformURL);
        EXPECT_EQ(fs_->filesystemPathForURL(url), c.path);
    }
}

TEST_F(AssetLibraryFilesystemTest, EveryUrlResolvesToAFileEntryWithoutAskingTheLibrary) {
    // The suffix marks what passed through the transformer: it must show up in nativeURL and leave
    // name and fullPath as they were.
    fs_->setUrlTransformer(
        [](const Url& url) { return *Url::parse(url.absoluteString() + "&seen"); });
    for (const char* text : {"assets-library://asset/asset.JPG?ext=JPG",
                             "mltfile://localhost/assets-library/asset/asset.JPG?ext=JPG"}) {
        const MLTPluginResult result = fs_->entryForLocalURI(MLTFilesystemURL(text));
        EXPECT_EQ(result.status(), CommandStatus::Ok);
        EXPECT_EQ(result.message(),
                  Value(Dictionary{
                      {"isFile", Value(true)},
                      {"isDirectory", Value(false)},
                      {"name", Value("asset.JPG?ext=JPG")},
                      {"fullPath", Value("/asset/asset.JPG?ext=JPG")},
                      {"filesystemName", Value("assets-library")},
                      {"nativeURL", Value("assets-library://asset/asset.JPG?ext=JPG&seen")},
                  }))
            << text;
    }
    // A directory's full path gains a closing slash, while its name does not.
    const Dictionary directory = fs_->makeEntryForPath("/asset", true);
    EXPECT_EQ(*directory.find("fullPath"), Value("/asset/"));
    EXPECT_EQ(*directory.find("name"), Value("asset"));
    // Entries are made from the URL text alone, so resolving an item says nothing about whether it
    // exists.
    EXPECT_EQ(sim_.photoLibrary().lookups(), 0);
}

TEST_F(AssetLibraryFilesystemTest, RefusesEveryChangeAndEveryDirectoryOperation) {
    const MLTFilesystemURL url(picture_.absoluteString());
    const Bytes data{1, 2};
    // The operations run while the table is being built, and the loop below only compares. Three
    // kinds of refusal occur: a malformed-URL status with a text, an I/O status with a number, and
    // a plain error without a message, which is why the message is optional.
    const struct {
        const char* operation;
        MLTPluginResult result;
        CommandStatus status;
        std::optional<Value> message;
    } cases[] = {
        {"getFile", fs_->getFileForURL(url, "a", std::nullopt), CommandStatus::MalformedUrl,
         Value("getFile not supported for assets-library URLs.")},
        {"getParent", fs_->getParentForURL(url), CommandStatus::IoError, Value(4)},
        {"setMetadata", fs_->setMetadataForURL(url, Dictionary{}), CommandStatus::Error,
         std::nullopt},
        {"remove", fs_->removeFileAtURL(url), CommandStatus::IoError, Value(9)},
        {"removeRecursively", fs_->recursiveRemoveFileAtURL(url), CommandStatus::MalformedUrl,
         Value("removeRecursively not supported for assets-library URLs.")},
        {"readEntries", fs_->readEntriesAtURL(url), CommandStatus::MalformedUrl,
         Value("readEntries not supported for assets-library URLs.")},
        {"truncate", fs_->truncateFileAtURL(url, 0), CommandStatus::IoError, Value(6)},
        {"write", fs_->writeToFileAtURL(url, data, false), CommandStatus::IoError, Value(6)},
        {"write at", fs_->writeToFileAtURLAtPosition(url, data, 0), CommandStatus::IoError,
         Value(6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.status(), c.status) << c.operation;
        EXPECT_EQ(c.result.message(), c.message) << c.operation;
    }
    std::optional<MLTPluginResult> copied;
    fs_->copyFileToURL(url, "b.jpg", fs_, url, true, [&](MLTPluginResult r) { copied = r; });
    // The loop has not been pumped, so this also requires the refusal to arrive before
    // copyFileToURL returns.
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->message(), Value(9));
}

TEST_F(AssetLibraryFilesystemTest, ReadsTheRangeAskedForOrTheWholeItem) {
    // The range is half open, so 2..5 gives three bytes. A negative start counts as 0 and an end
    // past the item as its size: -5..3 gives bytes 0 to 2, and 95..200 gives 95 to 99. Both bounds
    // must be limited before they are subtracted, since INT64_MAX minus INT64_MIN does not fit in
    // 64 bits.
    const struct {
        std::int64_t start;
        std::int64_t end;
        Bytes expected;
    } cases[] = {
        {0, -1, range(0, 100)},
        {10, -1, range(10, 100)},
        // An end not beyond the start reads the whole item from the start.
        {0, 0, range(0, 100)},
        {30, 20, range(30, 100)},
        {2, 5, range(2, 5)},
        {-5, 3, range(0, 3)},
        {95, 200, range(95, 100)},
        // Far past the end: nothing, and no buffer of the size asked for.
        {50, INT64_MAX, range(50, 100)},
        {INT64_MIN, INT64_MAX, range(0, 100)},
        {200, -1, {}},
    };
    for (const MLTFilesystemURL& url :
         {MLTFilesystemURL(picture_.absoluteString()), local(picture_)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << url.url()->absoluteString() << " " << c.start << ".." << c.end);
            const Read got = read(url, c.start, c.end);
            EXPECT_EQ(got.error, FileError::NoError);
            // An optional without a value equals no Bytes, so the read from 200 must deliver an
            // empty buffer, not an absent one.
            EXPECT_EQ(got.data, c.expected);
            EXPECT_EQ(got.mimeType, "image/jpeg");
        }
    }
}

TEST_F(AssetLibraryFilesystemTest, AMissingItemReadsAsNotFoundAndARefusedOneAsASecurityError) {
    testing::LogCapture log;
    const Read missing =
        read(MLTFilesystemURL("assets-library://asset/asset.JPG?id=NO&ext=JPG"), 0, -1);
    EXPECT_EQ(missing.error, FileError::NotFound);
    EXPECT_FALSE(missing.data);
    // Has to be checked before the refused read below, which does write to the log.
    EXPECT_TRUE(log.lines().empty());

    sim_.photoLibrary().deny(picture_);
    const Read refused = read(local(picture_), 0, -1);
    EXPECT_EQ(refused.error, FileError::Security);
    EXPECT_FALSE(refused.data);
    EXPECT_FALSE(refused.mimeType);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: User denied access"});
}

TEST_F(AssetLibraryFilesystemTest, MetadataTellsTheItemsSizeNameTypeAndDate) {
    const MLTFilesystemURL url = local(picture_);
    const MLTPluginResult result = metadata(url);
    EXPECT_EQ(result.status(), CommandStatus::Ok);
    // The date is in milliseconds since the epoch. The picture's date ends in 123 ms, so rounding
    // to whole seconds would be caught.
    EXPECT_EQ(result.message(), Value(Dictionary{
                                    {"size", Value(100)},
                                    {"fullPath", Value(*url.fullPath())},
                                    {"name", Value("IMG_0001.JPG")},
                                    {"type", Value("image/jpeg")},
                                    {"lastModifiedDate", Value(1'500'000'000'123.0)},
                                }));

    // A missing item is reported by number and a refused one by text, so callers have to handle
    // both kinds of message under the same status.
    const MLTPluginResult missing =
        metadata(MLTFilesystemURL("assets-library://asset/asset.JPG?id=NO&ext=JPG"));
    EXPECT_EQ(missing.status(), CommandStatus::IoError);
    EXPECT_EQ(missing.message(), Value(1));

    sim_.photoLibrary().deny(picture_);
    const MLTPluginResult refused = metadata(url);
    EXPECT_EQ(refused.status(), CommandStatus::IoError);
    EXPECT_EQ(refused.message(), Value("User denied access"));
}

}  // namespace
}  // namespace marlet
