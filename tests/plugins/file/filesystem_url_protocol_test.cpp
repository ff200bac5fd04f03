// mltfile:// URLs loaded by the web view, through the platform's URL-loading system.
#include "plugins/file/filesystem_url_protocol.h"

#include <gtest/gtest.h>

#include "file_plugin_fixture.h"
#include "platform/sim/sim_url_load.h"
#include "platform/url_protocol.h"

namespace marlet {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Drives the web view's side of a URL load and checks the response, body and completion it is
// given. SetUp brings up the plugin environment with the File plugin, then load() sends one
// request through the simulated loading system and runs the queued work until nothing remains. The
// first two tests compare the records it returns. The last test needs no fixture, because it only
// asks the protocol class which requests it would take.
class FilesystemUrlProtocolTest : public testing::FilePluginTest {
  protected:
    void SetUp() override {
        FilePluginTest::SetUp();
        start();
        ASSERT_TRUE(controller->getCommandInstance("File"));
    }

    // What the web view is given for the URL, once everything the load started has run.
    SimUrlLoad::Record load(const std::string& url) {
        auto client = std::make_shared<SimUrlLoad>();
        EXPECT_TRUE(sim.urlLoading().load(UrlRequest(*Url::parse(url)), client)) << url;
        // The condition short-circuits, so the main loop runs only in a pass where the background
        // queue had nothing. The loop ends when both are idle in the same pass, which follows work
        // that one posts to the other. Draining each once could miss a reply.
        while (sim.backgroundQueue().runHeld() > 0 || sim.mainLoop().runPending() > 0) {
        }
        return client->record();
    }
};

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST_F(FilesystemUrlProtocolTest, AnswersAWholeFileWithItsTypeAndAnythingElseWith404) {
    testing::TempDir outside;
    outside.write("secret.txt", "not for the page");
    // The link puts an existing, readable file under the documents folder, so the 404 for
    // /link/secret.txt can't be explained by a missing file.
    std::filesystem::create_directory_symlink(outside.path(), documents() / "link");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(documents() / "shot.png") << "PNG bytes";
    std::ofstream(documents() / "level.unknownext") << "{}";
    std::filesystem::create_directory(documents() / "dir");

    const Headers noCache{{"Cache-Control", "no-cache"}};
    const struct {
        std::string url;
        int status;
        Headers headers;
        Bytes data;
    } cases[] = {
        {persistent("/shot.png"),
         200,
         {{"Cache-Control", "no-cache"}, {"Content-Type", "image/png"}},
         bytesOf("PNG bytes")},
        // The query is no part of the file's name.
        {persistent("/shot.png?v=2"),
         200,
         {{"Cache-Control", "no-cache"}, {"Content-Type", "image/png"}},
         bytesOf("PNG bytes")},
        {persistent("/level.unknownext"),
         200,
         {{"Cache-Control", "no-cache"}, {"Content-Type", "*/*"}},
         bytesOf("{}")},
        {persistent("/missing.png"), 404, noCache, {}},
        {persistent("/dir"), 404, noCache, {}},
        {"mltfile://localhost/nowhere/shot.png", 404, noCache, {}},
        // Nothing outside the file system's root.
        {persistent("/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd"), 404, noCache, {}},
        {persistent("/link/secret.txt"), 404, noCache, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto record = load(c.url);
        ASSERT_TRUE(record.response);
        // The response repeats the requested URL in full, with ?v=2, although the lookup drops the
        // query.
        EXPECT_EQ(record.response->url.absoluteString(), c.url);
        EXPECT_EQ(record.response->statusCode, c.status);
        EXPECT_EQ(record.response->httpVersion, "HTTP/1.1");
        EXPECT_EQ(record.response->headerFields, c.headers);
        EXPECT_EQ(record.cacheStoragePolicy, UrlCacheStoragePolicy::NotAllowed);
        EXPECT_EQ(record.data, c.data);
        // A 404 is still a completed load with an empty body, not a failed one.
        EXPECT_TRUE(record.finished);
    }
}

TEST_F(FilesystemUrlProtocolTest, ServesPhotoLibraryPicturesUnlessTheUserRefusedThem) {
    const Url picture = sim.photoLibrary().add({.filename = "IMG_0001.JPG",
                                                .bytes = bytesOf("JPEG bytes"),
                                                .mimeType = "image/jpeg",
                                                .date = {}});
    const std::string url =
        "mltfile://localhost/assets-library" + picture.absoluteString().substr(16);

    const auto found = load(url);
    ASSERT_TRUE(found.response);
    EXPECT_EQ(found.response->statusCode, 200);
    EXPECT_EQ(found.response->headerFields,
              (Headers{{"Cache-Control", "no-cache"}, {"Content-Type", "image/jpeg"}}));
    EXPECT_EQ(found.data, bytesOf("JPEG bytes"));

    // The picture stays in place and the same URL is loaded again, so only the refusal can turn
    // the 200 into a 404.
    sim.photoLibrary().deny(picture);
    const auto refused = load(url);
    ASSERT_TRUE(refused.response);
    EXPECT_EQ(refused.response->statusCode, 404);
    EXPECT_TRUE(refused.data.empty());
    EXPECT_TRUE(refused.finished);
}

TEST(FilesystemUrlProtocol, ServesTheMltfileSchemeOnly) {
    const auto protocolClass = MLTFilesystemURLProtocol::protocolClass();
    EXPECT_EQ(protocolClass, MLTFilesystemURLProtocol::protocolClass());
    // The scheme alone decides, and its case counts: a foreign host is taken here and left to fail
    // later, but MLTFILE is not taken.
    for (const auto& [url, served] : std::initializer_list<std::pair<const char*, bool>>{
             {"mltfile://localhost/persistent/a", true},
             {"mltfile://example.com/persistent/a", true},
             {"MLTFILE://localhost/persistent/a", false},
             {"http://localhost/persistent/a", false},
             {"assets-library://asset/asset.JPG?id=X&ext=JPG", false}}) {
        EXPECT_EQ(protocolClass->canInitWithRequest(UrlRequest(*Url::parse(url))), served) << url;
    }
}

}  // namespace
}  // namespace marlet
