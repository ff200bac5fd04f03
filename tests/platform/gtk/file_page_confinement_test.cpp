// What a page loaded from the application's files may read: the confinement's answer for each
// way of naming a file inside or outside the bundle and the data container.
#include "platform/gtk/file_page_confinement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

// Builds a bundle "app" and a container "data" side by side in a temporary folder, with a secret
// file next to them. Links inside the bundle lead out to that secret, while others stay inside, so
// a test can tell following links from refusing them altogether.
class FilePageConfinementTest : public ::testing::Test {
  protected:
    FilePageConfinementTest() {
        fs::create_directories(bundle() / "www/data");
        fs::create_directories(data() / "Documents");
        // The name begins with that of the bundle, which catches a check that compares paths as
        // plain text: "app-copy/secret.txt" starts with "app" but is not beneath it.
        fs::create_directories(temp_.path() / "app-copy");
        for (const fs::path& file : {bundle() / "www/index.html", bundle() / "www/data/level.json",
                                     data() / "Documents/save.json", temp_.path() / "secret.txt",
                                     temp_.path() / "app-copy/secret.txt"}) {
            std::ofstream(file) << "x";
        }
        fs::create_symlink(temp_.path() / "secret.txt", bundle() / "www/escape.txt");
        fs::create_directory_symlink(temp_.path(), bundle() / "www/outside");
        // A relative target counts from the link's own folder: three steps up from app/www/data
        // reach the temporary folder.
        fs::create_symlink("../../../secret.txt", bundle() / "www/data/climb.txt");
        // Links that stay inside are followed.
        fs::create_directory_symlink("data", bundle() / "www/alias");
        fs::create_directory_symlink(bundle(), temp_.path() / "linked-app");
    }

    fs::path bundle() const { return temp_.path() / "app"; }
    fs::path data() const { return temp_.path() / "data"; }
    // The path goes in unescaped, so it must not contain characters that mean something in a URL,
    // such as a percent sign, a question mark or a hash.
    std::string url(const fs::path& path) const { return "file://" + path.string(); }

    testing::TempDir temp_;
};

TEST_F(FilePageConfinementTest, AllowsOnlyFilesBeneathTheApplicationsFolders) {
    const FilePageConfinement confinement({bundle(), data()});
    const std::string root = temp_.path().string();
    struct Case {
        std::string url;
        bool allowed;
    };
    // The rows show what has to happen before paths are compared. The query and fragment are cut,
    // the scheme is matched in either case, and the host may be empty or localhost. Escapes are
    // decoded, since %2e%2e is ".." and %2F is a slash: app/www/..%2F..%2Fsecret.txt names the
    // file beside the bundle. A path with %00 is refused, because a zero byte would end it early
    // in a C call.
    const Case cases[] = {
        {url(bundle() / "www/index.html"), true},
        {url(bundle() / "www/data/level.json") + "?v=2#top", true},
        {"FILE://" + (bundle() / "www/index.html").string(), true},
        {"file://localhost" + (bundle() / "www/index.html").string(), true},
        {url(bundle() / "www/alias/level.json"), true},
        {url(data() / "Documents/save.json"), true},
        // Missing files inside fail to load on their own.
        {url(bundle() / "www/missing/level.json"), true},
        {url(bundle()), true},
        // Other schemes are not this rule's business.
        {"http://localhost:8080/etc/passwd", true},
        {"data:text/plain,x", true},

        {"file:///etc/passwd", false},
        {url(temp_.path() / "secret.txt"), false},
        {url(temp_.path() / "app-copy/secret.txt"), false},
        {url(bundle() / "www/escape.txt"), false},
        {url(bundle() / "www/outside/secret.txt"), false},
        {url(bundle() / "www/data/climb.txt"), false},
        {"file://" + root + "/app/www/../../secret.txt", false},
        {"file://" + root + "/app/www/%2e%2e/%2E%2E/secret.txt", false},
        {"file://" + root + "/app/www/..%2F..%2Fsecret.txt", false},
        {"file://" + root + "/app/www/index.html%00.png", false},
        {"file://otherhost" + (bundle() / "www/index.html").string(), false},
        {"file:", false},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(confinement.allows(entry.url), entry.allowed) << entry.url;
    }
}

TEST_F(FilePageConfinementTest, AFolderNamedThroughALinkIsReachedByEitherName) {
    const FilePageConfinement confinement({temp_.path() / "linked-app", data()});
    // Folder and file must both be resolved to their real paths, so that the link's name and the
    // bundle's own name lead to the same place. The link grants nothing more: escape.txt is still
    // refused through it.
    EXPECT_TRUE(confinement.allows(url(temp_.path() / "linked-app/www/index.html")));
    EXPECT_TRUE(confinement.allows(url(bundle() / "www/index.html")));
    EXPECT_FALSE(confinement.allows(url(temp_.path() / "linked-app/www/escape.txt")));
}

TEST_F(FilePageConfinementTest, WithoutFoldersEveryFileIsRefused) {
    // Neither a folder that does not exist nor a relative one opens anything. No usable folder
    // means that files are refused, not that the check is switched off.
    const FilePageConfinement confinement({temp_.path() / "missing", "relative/app"});
    EXPECT_FALSE(confinement.allows(url(bundle() / "www/index.html")));
    // Addresses with other schemes still pass, as the rule concerns file URLs only.
    EXPECT_TRUE(confinement.allows("https://example.org/"));
}

}  // namespace
}  // namespace marlet
