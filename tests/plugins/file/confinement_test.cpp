// No request leaves a file system's folders: "..", encoded dots, NUL bytes and links that lead
// out are refused; the bundle is read-only; "root" reaches the bundle and the data container
// only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "local_fixture.h"
#include "plugins/file/local_filesystem.h"

namespace marlet {
namespace {

using testing::describe;
using testing::LocalFilesystemTest;

// A view, not a copy: the text must outlive the span. The string literals passed here last for the
// whole program.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Places a secret beside the root and three links inside it: one to an outside folder, one to an
// outside file, and one that stays within. The tests try to get at the first two by every
// operation, then look at the disk to see that nothing moved.
class ConfinementTest : public LocalFilesystemTest {
  protected:
    ConfinementTest() {
        dir.write("outside/secret.txt", "secret");
        write("file.txt", "inside");
        std::filesystem::create_directory_symlink(dir / "outside", dir / "root/out");
        std::filesystem::create_symlink("/etc/passwd", dir / "root/passwd");
        // A relative target is resolved from the link's own folder, so this one leads to
        // root/file.txt.
        std::filesystem::create_symlink("file.txt", dir / "root/inner-link");
    }
    // Returns as soon as the call does, with no loop to pump: the local file system has to run its
    // callback before getFileMetadataForURL returns.
    MLTPluginResult metadata(const MLTFilesystemURL& at) {
        MLTPluginResult answer;
        fs->getFileMetadataForURL(at, [&](MLTPluginResult r) { answer = std::move(r); });
        return answer;
    }
    // The destination comes first in copyFileToURL and the source after it, the reverse of this
    // helper's order. The same file system stands on both sides, and a false isCopy makes it a
    // move.
    MLTPluginResult copy(const MLTFilesystemURL& from, const MLTFilesystemURL& to, std::string name,
                         bool isCopy = true) {
        MLTPluginResult answer;
        fs->copyFileToURL(to, name, fs, from, isCopy,
                          [&](MLTPluginResult r) { answer = std::move(r); });
        return answer;
    }
    // Counting the folder's entries catches a file planted next to the secret, which a look at the
    // secret's contents would miss.
    void expectOutsideUntouched() {
        EXPECT_EQ(testing::fileContents(dir / "outside/secret.txt"), "secret");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outside"),
                                std::filesystem::directory_iterator()),
                  1);
    }
};

TEST_F(ConfinementTest, PathsThatLeadOutAreRefusedWithSecurityError) {
    // The ways out are a plain "..", encoded dots in lower and mixed case, a folder that cancels
    // only the first of two "..", a link to a folder and a link to a file. In "/dir/../../outside"
    // the first ".." returns to the root and the second leaves it.
    for (const char* path : {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt",
                             "/%2E%2E/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
                             "/dir/../../outside/secret.txt", "/out/secret.txt", "/passwd"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read(url(path)), "error 2");
        // The number after the colon is the security error throughout; the status before it is 6
        // or 9 depending on the operation.
        EXPECT_EQ(describe(fs->entryForLocalURI(url(path))), "6:2");
        EXPECT_EQ(describe(fs->writeToFileAtURLAtPosition(url(path), bytesOf("pwned"), 0)), "9:2");
        EXPECT_EQ(describe(fs->writeToFileAtURL(url(path), bytesOf("pwned"), true)), "9:2");
        EXPECT_EQ(describe(fs->truncateFileAtURL(url(path), 0)), "6:2");
        EXPECT_EQ(describe(metadata(url(path))), "9:2");
        // The path is tried as the source here, and as the destination folder in the next check.
        EXPECT_EQ(describe(copy(url(path), url(""), "stolen.txt")), "6:2");
        EXPECT_EQ(describe(copy(url("/file.txt"), url(path), "planted.txt")), "6:2");
        EXPECT_EQ(describe(fs->removeFileAtURL(url(path))), "6:2");
        // Recursive removal acts on the link itself and succeeds, so "/passwd" is left out here
        // and checked after the loop. The plain removal above refuses the same link.
        if (std::string_view(path) != "/passwd") {
            EXPECT_EQ(describe(fs->recursiveRemoveFileAtURL(url(path))), "6:2");
        }
    }
    // A link is an entry of its own: removing it leaves its target alone.
    EXPECT_EQ(describe(fs->recursiveRemoveFileAtURL(url("/passwd"))), "1:null");
    EXPECT_TRUE(std::filesystem::exists("/etc/passwd"));
    EXPECT_EQ(describe(fs->readEntriesAtURL(url("/out"))), "6:2");
    EXPECT_EQ(describe(fs->readEntriesAtURL(url("/.."))), "6:2");
    // This is a move, so a partial failure could lose file.txt; its contents are checked at the
    // end.
    EXPECT_EQ(describe(copy(url("/file.txt"), url("/out"), "planted.txt", false)), "6:2");
    expectOutsideUntouched();
    EXPECT_EQ(testing::fileContents("/etc/passwd").find("pwned"), std::string::npos);
    EXPECT_FALSE(present("stolen.txt"));
    EXPECT_EQ(contents("file.txt"), "inside");
}

TEST_F(ConfinementTest, ANulByteIsAnEncodingError) {
    // Cut at the NUL, as a C string would be, this name would be the existing "file.txt". Refusing
    // it keeps the name that was checked and the name that is opened the same.
    EXPECT_EQ(read(url("/file.txt%00.png")), "error 5");
    EXPECT_EQ(describe(fs->writeToFileAtURL(url("/a%00b"), bytesOf("x"), true)), "9:5");
    // The length is given because a std::string made from the bare literal would stop at the NUL
    // and ask for a plain "a".
    EXPECT_EQ(describe(fs->getFileForURL(url(""), std::string("a\0b", 3),
                                         Dictionary{{"create", Value(true)}})),
              "6:5");
    EXPECT_FALSE(present("a"));
}

TEST_F(ConfinementTest, LinksThatStayInsideWorkAndRequestedPathsStayInside) {
    EXPECT_EQ(read(url("/inner-link")), "inside");
    // Written where the link leads, replaced whole as any file is; the link stays.
    const std::string more = "fe";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(more.data()), more.size());
    // Position 4 keeps "insi" and "fe" follows it, which gives "insife" in file.txt; the answer
    // counts the two bytes written.
    EXPECT_EQ(describe(fs->writeToFileAtURLAtPosition(url("/inner-link"), bytes, 4)), "1:2");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "root/inner-link"));
    EXPECT_EQ(read(url("/file.txt")), "insife");
    // A requested path climbs no higher than the root: the file is made inside.
    const auto made =
        fs->getFileForURL(url("/dir"), "../../new.txt", Dictionary{{"create", Value(true)}});
    EXPECT_EQ(testing::field(made, "fullPath"), "/new.txt");
    EXPECT_TRUE(present("new.txt"));
    expectOutsideUntouched();
    // Creating through a link that leads out is refused.
    EXPECT_EQ(
        describe(fs->getFileForURL(url("/out"), "new.txt", Dictionary{{"create", Value(true)}})),
        "6:2");
    expectOutsideUntouched();
}

TEST_F(LocalFilesystemTest, TheBundleIsReadOnly) {
    write("www/index.html", "<html>");
    // The flag beside a folder marks it as read-only. It belongs to the reach and not to the file
    // system, so one file system can hold folders of both kinds.
    auto bundle = std::make_shared<MLTLocalFilesystem>(
        "bundle", root(), std::vector<MLTLocalFilesystem::Reach>{{root(), true}});
    const MLTFilesystemURL page("mltfile://localhost/bundle/www/index.html");
    const MLTFilesystemURL www("mltfile://localhost/bundle/www");

    EXPECT_EQ(describe(bundle->writeToFileAtURLAtPosition(page, bytesOf("x"), 0)), "9:6");
    EXPECT_EQ(describe(bundle->writeToFileAtURL(page, bytesOf("x"), true)), "9:6");
    EXPECT_EQ(describe(bundle->writeToFileAtURL(page, bytesOf("x"), false)), "9:6");
    EXPECT_EQ(describe(bundle->truncateFileAtURL(page, 0)), "6:6");
    EXPECT_EQ(describe(bundle->removeFileAtURL(page)), "6:6");
    // The refusal must come before any child is removed; index.html is read again at the end to
    // show that.
    EXPECT_EQ(describe(bundle->recursiveRemoveFileAtURL(www)), "6:6");
    EXPECT_EQ(describe(bundle->getFileForURL(www, "new.txt", Dictionary{{"create", Value(true)}})),
              "6:6");
    EXPECT_EQ(describe(bundle->setMetadataForURL(
                  www, Dictionary{{"com.apple.MobileBackup", Value(true)}})),
              "9:null");
    // Shared by the three copies below, each of which overwrites it.
    MLTPluginResult answer;
    bundle->copyFileToURL(www, "copy.html", bundle, page, true,
                          [&](MLTPluginResult r) { answer = std::move(r); });
    EXPECT_EQ(describe(answer), "6:6");
    // Moving out takes the file away from the bundle: refused; copying out is fine.
    std::filesystem::create_directories(dir / "docs");
    auto documents = std::make_shared<MLTLocalFilesystem>("documents", (dir / "docs").string());
    const MLTFilesystemURL docs("mltfile://localhost/documents/");
    // The destination's file system carries out the move and is given the source's, so it has to
    // respect the source's read-only folder even though its own folder is writable.
    documents->copyFileToURL(docs, "index.html", bundle, page, false,
                             [&](MLTPluginResult r) { answer = std::move(r); });
    EXPECT_EQ(describe(answer), "6:6");
    documents->copyFileToURL(docs, "index.html", bundle, page, true,
                             [&](MLTPluginResult r) { answer = std::move(r); });
    EXPECT_EQ(answer.status(), CommandStatus::Ok) << describe(answer);

    EXPECT_EQ(contents("www/index.html"), "<html>");
    EXPECT_FALSE(present("www/new.txt"));
    EXPECT_FALSE(present("www/copy.html"));
}

// The file system is rooted at "/", so any native path can be written as a URL; the list of
// reaches alone decides what may be touched.
TEST_F(LocalFilesystemTest, RootReachesOnlyTheBundleAndTheDataContainer) {
    const std::string bundle = (dir / "app").string();
    const std::string data = (dir / "data").string();
    dir.write("app/www/index.html", "<html>");
    dir.write("data/Documents/save.json", "{}");
    // The link lies within the data container but leads out of it, so comparing the path's
    // beginning is not enough: links have to be followed before the reach is judged.
    std::filesystem::create_directory_symlink("/etc", dir / "data/Documents/etc");
    auto whole = std::make_shared<MLTLocalFilesystem>(
        "root", "/", std::vector<MLTLocalFilesystem::Reach>{{bundle, true}, {data, false}});
    // Native paths are escaped before they go into a URL, so an unusual character in the temporary
    // folder's name cannot change its meaning.
    auto at = [](const std::string& path) {
        return MLTFilesystemURL("mltfile://localhost/root" + Url::percentEncodePath(path));
    };

    std::string got;
    auto readAll = [&](const MLTFilesystemURL& url) {
        // Reset before each read, so an answer left from the previous one cannot be taken for this
        // one's.
        got = "(none)";
        whole->readFileAtURL(url, 0, -1, [&](std::optional<Bytes> bytes, auto, FileError error) {
            got = bytes ? std::string(bytes->begin(), bytes->end())
                        : "error " + std::to_string(static_cast<int>(error));
        });
        return got;
    };
    EXPECT_EQ(readAll(at(data + "/Documents/save.json")), "{}");
    EXPECT_EQ(readAll(at(bundle + "/www/index.html")), "<html>");
    // HOME may be unset, and building a std::string from a null pointer is undefined, hence the
    // fallback below.
    const char* home = std::getenv("HOME");
    for (const std::string& path : {std::string("/etc/passwd"), data + "/../../../../etc/passwd",
                                    std::string(home != nullptr ? home : "/root") + "/.profile"}) {
        EXPECT_EQ(readAll(at(path)), "error 2") << path;
        EXPECT_FALSE(whole->URLforFilesystemPath(path)) << path;
    }
    EXPECT_EQ(readAll(at(data + "/Documents/etc/passwd")), "error 2");
    // The root folder itself is outside both reaches, so it cannot be listed although it is where
    // the file system starts.
    EXPECT_EQ(describe(whole->readEntriesAtURL(at("/"))), "6:2");
    EXPECT_EQ(describe(whole->readEntriesAtURL(at("/etc"))), "6:2");
    EXPECT_EQ(
        describe(whole->writeToFileAtURL(at(bundle + "/www/index.html"), bytesOf("x"), false)),
        "9:6");
    EXPECT_EQ(
        describe(whole->writeToFileAtURL(at(data + "/Documents/new.txt"), bytesOf("x"), false)),
        "1:1");
    // With "/" as the root, the path inside the file system is the whole native path, so the
    // mapping gives back what went in.
    auto named = whole->URLforFilesystemPath(data + "/Documents/save.json");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->fullPath(), data + "/Documents/save.json");
}

}  // namespace
}  // namespace marlet
