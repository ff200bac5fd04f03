// MLTLocalFilesystem on real folders: path rules, entries, finding and creating, removal,
// listing, reading, writing and metadata.
#include "plugins/file/local_filesystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/file_facts.h"
#include "local_fixture.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::describe;
using testing::field;
using testing::LocalFilesystemTest;

TEST(LocalFilesystemPathsTest, MapsFullPathsAndNativePaths) {
    // The mapping is done on the text alone, so the root "/r" need not exist.
    MLTLocalFilesystem fs("persistent", "/r");
    struct Case {
        const char* fullPath;
        const char* native;
    };
    // A slash at the end is dropped, and everything from "?" on is cut, because a full path may
    // still carry the URL's query: "/a.txt?v=2" becomes "/r/a.txt".
    for (const auto& [fullPath, native] : {Case{"/a/b.txt", "/r/a/b.txt"}, Case{"/dir/", "/r/dir"},
                                           Case{"", "/r"}, Case{"/a.txt?v=2", "/r/a.txt"}}) {
        EXPECT_EQ(fs.filesystemPathForFullPath(fullPath), native) << fullPath;
    }
    // The way back tells the root from a path outside it: "/r" gives an empty path, "/other/a"
    // gives no value. A caller that treats the two alike would take foreign paths for the root.
    EXPECT_EQ(fs.fullPathForFileSystemPath("/r/a/b"), "/a/b");
    EXPECT_EQ(fs.fullPathForFileSystemPath("/r"), "");
    EXPECT_EQ(fs.fullPathForFileSystemPath("/other/a"), std::nullopt);
    // Whole components only: /r2 is not inside /r.
    EXPECT_EQ(fs.fullPathForFileSystemPath("/r2/a"), std::nullopt);

    // With "/" as the root, the root's own slash and that of the full path both stay, giving
    // "//a". On the way back the root's one character is removed, so the result is "a/b" without a
    // leading slash, unlike that of other roots.
    MLTLocalFilesystem whole("root", "/", {});
    EXPECT_EQ(whole.filesystemPathForFullPath("/a"), "//a");
    EXPECT_EQ(whole.fullPathForFileSystemPath("/a/b"), "a/b");
}

TEST(LocalFilesystemPathsTest, NormalizesDotDotWithinThePath) {
    struct Case {
        const char* path;
        const char* normalized;
    };
    // Each ".." drops the component before it: in "/a/b/../../c" both "b" and "a" go, leaving
    // "/c". At the top there is nothing to drop, so "/../x" becomes "/x" and the path cannot climb
    // out. A single dot is left as it is, and a relative path stays relative.
    for (const auto& [path, normalized] :
         {Case{"/a/b/../c", "/a/c"}, Case{"/a/b/../../c", "/c"}, Case{"/../x", "/x"},
          Case{"a/./b", "a/./b"}, Case{"//a///b/", "/a/b"}, Case{"/..", "/"}, Case{"", ""}}) {
        EXPECT_EQ(MLTLocalFilesystem::normalizePath(path), normalized) << path;
    }
}

TEST(LocalFilesystemPathsTest, EscapedUrlsGiveEveryFullPathBackUnchanged) {
    MLTLocalFilesystem fs("persistent", "/r");
    // These characters have a meaning in URLs or may not appear there raw. An unescaped "#" would
    // start a fragment, which is lost when the path is read back, and a bare "%" would begin a
    // broken escape.
    for (const char* fullPath : {"/a b.txt", "/100%.txt", "/hash#tag", "/\u00E9t\u00E9/\u20AC.txt",
                                 "/a:b@c&d=e+f$g,h;i", "/[x]", "/q.txt?v=1"}) {
        auto url = fs.URLforFullPath(std::string(fullPath));
        ASSERT_TRUE(url && url->url()) << fullPath;
        EXPECT_EQ(url->fullPath(), fullPath) << url->url()->absoluteString();
        EXPECT_EQ(url->fileSystemName(), "persistent");
    }
    // The first "?" stays a separator while the text on both sides of it is escaped. A full path
    // therefore cannot hold a literal question mark as part of a file name.
    EXPECT_EQ(fs.URLforFullPath(std::string("/a b?x y"))->url()->absoluteString(),
              "mltfile://localhost/persistent/a%20b?x%20y");
    // A path without a leading slash gets one, so that it does not run into the file system's
    // name.
    EXPECT_EQ(fs.URLforFullPath(std::string("rel"))->url()->absoluteString(),
              "mltfile://localhost/persistent/rel");
    EXPECT_FALSE(fs.URLforFullPath(std::nullopt));
}

TEST(LocalFilesystemPathsTest, IntoItselfTestGoesByWholeComponents) {
    // "/D/a-b" starts with the text "/D/a" but is a sibling, and "/E/D/a" holds that text further
    // in; both are allowed. A folder's own path and paths below it are refused, since copying a
    // folder into itself would have no end.
    EXPECT_TRUE(MLTLocalFilesystem::canCopyMoveSrc("/D/a", "/D/a-b"));
    EXPECT_TRUE(MLTLocalFilesystem::canCopyMoveSrc("/D/a", "/D/ab/c"));
    EXPECT_TRUE(MLTLocalFilesystem::canCopyMoveSrc("/D/a", "/E/D/a"));
    EXPECT_FALSE(MLTLocalFilesystem::canCopyMoveSrc("/D/a", "/D/a/b"));
    EXPECT_FALSE(MLTLocalFilesystem::canCopyMoveSrc("/D/a", "/D/a"));
}

TEST(LocalFilesystemPathsTest, MimeTypesFromTheTableWithTheFallbacks) {
    struct Case {
        const char* path;
        std::optional<std::string> type;
    };
    // The extension is matched without regard to case. The two "-unknown" names still get a type
    // because they contain "wav" and "css", the latter not even at the start of the extension.
    // Having no type is reported as no value, so a caller that needs one must supply its own
    // default.
    for (const auto& [path, type] : {
             Case{"/a/shot.PNG", "image/png"},
             Case{"level.json", "application/json"},
             Case{"song.m4a", "audio/mp4"},
             Case{"x.wavpack-unknown", "audio/wav"},
             Case{"x.scss-unknown", "text/css"},
             Case{"noextension", std::nullopt},
             Case{"x.zzunknown", std::nullopt},
         }) {
        EXPECT_EQ(MLTLocalFilesystem::getMimeTypeFromPath(std::string(path)), type) << path;
    }
    EXPECT_EQ(MLTLocalFilesystem::getMimeTypeFromPath(std::nullopt), std::nullopt);
}

TEST_F(LocalFilesystemTest, EntryRecordsDescribeFilesDirectoriesAndTheRoot) {
    write("dir/a b.txt", "x");
    // The URL carries the escaped name; the record gives it decoded in "name" and "fullPath", and
    // escaped again in "nativeURL".
    const auto file = fs->entryForLocalURI(url("/dir/a%20b.txt"));
    EXPECT_EQ(field(file, "isFile"), "true");
    EXPECT_EQ(field(file, "isDirectory"), "false");
    EXPECT_EQ(field(file, "name"), "a b.txt");
    EXPECT_EQ(field(file, "fullPath"), "/dir/a b.txt");
    EXPECT_EQ(field(file, "filesystemName"), "persistent");
    EXPECT_EQ(field(file, "nativeURL"), Url::fileUrl(root() + "/dir/a b.txt").absoluteString());

    const auto directory = fs->entryForLocalURI(url("/dir"));
    // A slash at the end of "fullPath" and "nativeURL" marks a directory even when the request had
    // none, while "name" stays without it. The root's path is a single "/", not two.
    EXPECT_EQ(field(directory, "fullPath"), "/dir/");
    EXPECT_EQ(field(directory, "name"), "dir");
    EXPECT_TRUE(field(directory, "nativeURL").ends_with("/dir/"));

    const auto top = fs->entryForLocalURI(url("/"));
    EXPECT_EQ(field(top, "fullPath"), "/");
    EXPECT_EQ(field(top, "isDirectory"), "true");
    EXPECT_EQ(describe(fs->entryForLocalURI(url("/missing"))), "6:1");

    // The transformer is applied to the native URL as the entry is built. It stays set on the file
    // system, so it is installed last, after the checks on untransformed URLs.
    fs->setUrlTransformer([](const Url& u) { return *Url::parse(u.absoluteString() + "#seen"); });
    EXPECT_TRUE(field(fs->entryForLocalURI(url("/dir/a%20b.txt")), "nativeURL").ends_with("#seen"));
}

// One row of the table below. An "answer" starting with "/" means success and is compared with the
// entry's full path; another text is compared with the whole described failure.
struct GetFileCase {
    const char* what;
    const char* base;
    const char* requested;
    Dictionary options;
    const char* answer;  // describe() of a failure, or the entry's full path
    const char* made;    // the path that must exist afterwards ("" for none)
};

TEST_F(LocalFilesystemTest, GetFileFindsOrCreatesAsTheOptionsSay) {
    write("dir/existing.txt", "keep");
    std::filesystem::create_directories(dir / "root/dir/sub");
    const Dictionary create{{"create", Value(true)}};
    // A flag may be a boolean or a number, so 1 counts as true here. The last row of the table
    // shows that the text "true" does not.
    const Dictionary createDir{{"create", Value(1)}, {"getDir", Value(true)}};
    const Dictionary exclusive{{"create", Value(true)}, {"exclusive", Value(1)}};
    const Dictionary asDir{{"getDir", Value(true)}};
    // The rows share one folder and run in order, so what one row creates is there for those after
    // it; a new row needs a name not used before. "../../x.txt" from "/dir/sub" steps up twice and
    // lands in the root as "/x.txt". A requested path with a leading slash is still taken from the
    // base folder.
    const GetFileCase cases[] = {
        {"found", "/dir", "existing.txt", {}, "/dir/existing.txt", ""},
        {"missing", "/dir", "nope.txt", {}, "6:1", ""},
        {"created file", "/dir", "new.txt", create, "/dir/new.txt", "dir/new.txt"},
        {"created directory", "/dir", "newdir", createDir, "/dir/newdir/", "dir/newdir"},
        {"exclusive on existing", "/dir", "existing.txt", exclusive, "6:12", ""},
        {"directory asked as file", "/dir", "sub", {}, "6:11", ""},
        {"file asked as directory", "/dir", "existing.txt", asDir, "6:11", ""},
        {"existing directory with create", "/dir", "sub", create, "/dir/sub", ""},
        {"no intermediate directories", "/dir", "a/b/c.txt", create, "6:3", ""},
        {"colon in the name", "/dir", "a:b", create, "6:5", ""},
        {"dot dot stays inside", "/dir/sub", "../../x.txt", create, "/x.txt", "x.txt"},
        {"leading slash is relative", "/dir", "/abs.txt", create, "/dir/abs.txt", "dir/abs.txt"},
        {"options of other types count as false", "/dir", "t.txt",
         Dictionary{{"create", Value("true")}}, "6:1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty options are passed as no options at all, so those rows also cover a caller that
        // leaves them out.
        const auto result = fs->getFileForURL(
            url(c.base), c.requested,
            c.options.empty() ? std::nullopt : std::optional<Dictionary>(c.options));
        if (std::string_view(c.answer).starts_with("/")) {
            EXPECT_EQ(result.status(), CommandStatus::Ok) << describe(result);
            EXPECT_EQ(field(result, "fullPath"), c.answer);
        } else {
            EXPECT_EQ(describe(result), c.answer);
        }
        if (*c.made != '\0') {
            EXPECT_TRUE(present(c.made));
        }
    }
    // Neither "create" nor "exclusive" may empty a file that already exists, and the row with the
    // missing folders must not leave a part of the path behind.
    EXPECT_EQ(contents("dir/existing.txt"), "keep");
    EXPECT_FALSE(present("dir/a"));
}

TEST_F(LocalFilesystemTest, FailedDirectoryCreationIsLogged) {
    testing::LogCapture log;
    const Dictionary createDir{{"create", Value(true)}, {"getDir", Value(true)}};
    // The capture above has to exist before this call to receive the line. Creating a directory
    // does not create its parents, so the system reports the missing "no/such"; that cause appears
    // in the log while the page gets code 3.
    EXPECT_EQ(describe(fs->getFileForURL(url(""), "no/such/dir", createDir)), "6:3");
    EXPECT_TRUE(log.contains("error creating directory: No such file or directory"));
}

TEST_F(LocalFilesystemTest, ParentOfAnEntryAndOfTheRoot) {
    write("dir/sub/a.txt", "x");
    EXPECT_EQ(field(fs->getParentForURL(url("/dir/sub/a.txt")), "fullPath"), "/dir/sub/");
    // A slash at the end does not count as a component of its own: the parent of "/dir/sub/" is
    // "/dir/", not "/dir/sub/". The root is its own parent, so walking upwards never leaves the
    // file system.
    EXPECT_EQ(field(fs->getParentForURL(url("/dir/sub/")), "fullPath"), "/dir/");
    EXPECT_EQ(field(fs->getParentForURL(url("/dir")), "fullPath"), "/");
    EXPECT_EQ(field(fs->getParentForURL(url("/")), "fullPath"), "/");
    // The parent itself is looked up, so a path whose folder is missing fails instead of giving an
    // entry for it.
    EXPECT_EQ(describe(fs->getParentForURL(url("/gone/a.txt"))), "6:1");
}

TEST_F(LocalFilesystemTest, RemovesFilesAndEmptyDirectoriesButNeverTheRoot) {
    write("full/a.txt", "x");
    write("file.txt", "x");
    std::filesystem::create_directories(dir / "root/empty");
    // A directory with content is refused as a whole with code 9, and nothing in it is touched;
    // emptying it takes the recursive call.
    EXPECT_EQ(describe(fs->removeFileAtURL(url("/full"))), "6:9");
    EXPECT_TRUE(present("full/a.txt"));
    EXPECT_EQ(describe(fs->removeFileAtURL(url("/file.txt"))), "1:null");
    EXPECT_EQ(describe(fs->removeFileAtURL(url("/empty"))), "1:null");
    EXPECT_EQ(describe(fs->removeFileAtURL(url("/missing"))), "6:1");
    EXPECT_EQ(describe(fs->recursiveRemoveFileAtURL(url("/full"))), "1:null");
    EXPECT_FALSE(present("full"));
    // The root, however it is named, stays.
    for (const char* path : {"/", "//", "/.", "/a/.."}) {
        // No "/a" exists, so recognising "/a/.." as the root must not depend on finding that
        // folder.
        EXPECT_EQ(describe(fs->recursiveRemoveFileAtURL(url(path))), "6:6") << path;
        EXPECT_EQ(describe(fs->removeFileAtURL(url(path))), "6:6") << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(root()));
}

TEST_F(LocalFilesystemTest, RemovingALinkRemovesTheLinkNotItsTarget) {
    write("target/keep.txt", "x");
    std::filesystem::create_directory_symlink(dir / "root/target", dir / "root/link");
    // Even the recursive removal must treat the link as a single item. Following it would delete
    // "keep.txt", which is reached by its own path as well.
    EXPECT_EQ(describe(fs->recursiveRemoveFileAtURL(url("/link"))), "1:null");
    EXPECT_FALSE(present("link"));
    EXPECT_EQ(contents("target/keep.txt"), "x");
}

TEST_F(LocalFilesystemTest, ListsADirectory) {
    write("dir/a.txt", "x");
    std::filesystem::create_directories(dir / "root/dir/sub");
    std::filesystem::create_directories(dir / "root/empty");
    const auto listed = fs->readEntriesAtURL(url("/dir"));
    ASSERT_EQ(listed.status(), CommandStatus::Ok);
    // The system lists a directory in no fixed order; collecting into a map sorts the entries so
    // that the comparison does not depend on it.
    std::map<std::string, std::string> seen;
    for (const Value& entry : listed.message()->asList()) {
        const Dictionary& record = entry.asDictionary();
        seen[record.find("fullPath")->asString()] =
            record.find("isDirectory")->asBool() ? "directory" : "file";
    }
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"/dir/a.txt", "file"},
                                                        {"/dir/sub/", "directory"}}));
    // An empty directory is a success with an empty list, which keeps it apart from a missing one.
    EXPECT_EQ(describe(fs->readEntriesAtURL(url("/empty"))), "1:[]");
    EXPECT_EQ(describe(fs->readEntriesAtURL(url("/missing"))), "6:1");

    // A name that is not UTF-8 (made outside the game) has no form in an entry: the listing
    // fails with ENCODING_ERR, and so does the metadata of a folder so named.
    write("odd/caf\xE9.txt", "x");
    std::filesystem::create_directories(dir / "root/odd/\xFF");
    EXPECT_EQ(describe(fs->readEntriesAtURL(url("/odd"))), "6:5");
    // The badly named folder serves as the root here, so the empty path addresses the folder
    // itself and its name comes from the native path, not from a URL.
    auto bad = std::make_shared<MLTLocalFilesystem>("persistent", (dir / "root/odd/\xFF").string());
    MLTPluginResult metadata;
    // The result is read straight after the call, so the callback has to run before it returns; it
    // also refers to a local variable, which must still be alive at that time.
    bad->getFileMetadataForURL(url(""), [&](MLTPluginResult r) { metadata = std::move(r); });
    EXPECT_EQ(describe(metadata), "6:5");
}

TEST_F(LocalFilesystemTest, ReadsTheRangeAsked) {
    write("ten.zzz", "0123456789");
    struct Case {
        std::int64_t start;
        std::int64_t end;
        const char* bytes;
    };
    // The end is exclusive and -1 stands for the end of the file. A negative start counts as 0, so
    // -5 to 3 gives "012"; an end past the file is cut to its size, so 8 to 1000 gives "89". A
    // start at or behind the end gives no bytes and no error. INT64_MAX must be cut too, before it
    // could serve as a length.
    for (const auto& [start, end, bytes] :
         {Case{2, 5, "234"}, Case{2, -1, "23456789"}, Case{0, 0, ""}, Case{0, -1, "0123456789"},
          Case{-5, 3, "012"}, Case{5, 2, ""}, Case{8, 1000, "89"}, Case{20, -1, ""},
          Case{0, INT64_MAX, "0123456789"}}) {
        EXPECT_EQ(read(url("/ten.zzz"), start, end), bytes) << start << ".." << end;
    }
    EXPECT_EQ(lastType, "*/*");
    write("level.json", "{}");
    EXPECT_EQ(read(url("/level.json")), "{}");
    EXPECT_EQ(lastType, "application/json");
    EXPECT_EQ(read(url("/missing.txt")), "error 1");
    // Reading a directory fails with the same code as a missing file.
    EXPECT_EQ(read(url("/")), "error 1");
}

struct WriteCase {
    const char* what;
    std::optional<std::string> before;  // none: no file
    std::string data;
    std::uint64_t position;
    const char* answer;
    std::optional<std::string> after;  // none: no file
};

TEST_F(LocalFilesystemTest, WritesAtAPositionAndEndsTheFileThere) {
    // The file ends where the new data ends: "XY" at 2 in "hello" leaves "heXY". A gap is filled
    // with zero bytes, two of them for "ab" written at 4. A file that does not exist starts at 0
    // whatever position is given. The last position, 2 to the 63rd, does not fit a signed file
    // offset, so it is refused before the content changes.
    const WriteCase cases[] = {
        {"replaces", "hello", "abc", 0, "1:3", "abc"},
        {"inside", "hello", "XY", 2, "1:2", "heXY"},
        {"at the end", "hello", "!", 5, "1:1", "hello!"},
        {"past the end", "ab", "Z", 4, "1:1", std::string("ab\0\0Z", 5)},
        {"empty data cuts", "hello", "", 3, "1:0", "hel"},
        {"new file ignores the position", std::nullopt, "data", 7, "1:4", "data"},
        {"empty data makes no file", std::nullopt, "", 0, "1:0", std::nullopt},
        {"impossible position", "hello", "x", std::uint64_t{1} << 63, "9:9", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a clean state; removing a file that is not there is no error.
        std::filesystem::remove(dir / "root/f.txt");
        if (c.before) {
            write("f.txt", *c.before);
        }
        const auto result = fs->writeToFileAtURLAtPosition(
            url("/f.txt"),
            std::span(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()),
            c.position);
        EXPECT_EQ(describe(result), c.answer);
        EXPECT_EQ(present("f.txt"), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(contents("f.txt"), *c.after);
        }
    }
    // The one entry left is "f.txt" from the last row, and a leftover temporary file would make it
    // two. A new last row that ends without a file would bring the count to 0 and break this
    // check.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

// A save written in chunks: each chunk after the first goes into the file itself, which keeps
// its identity (a hard link sees the change), and no replacement copy is made.
TEST_F(LocalFilesystemTest, AWriteAtALaterPositionChangesTheFileInPlace) {
    const auto file = write("save.dat", "0123456789");
    // The link is made beside the root folder, not in it. A replaced file would get a new inode
    // and leave this link with the old digits.
    std::filesystem::create_hard_link(file, dir / "linked.dat");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::string chunk = "abc";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());

    // The first chunk at 4 keeps "0123" and ends the file after "abc", seven bytes in all. The
    // second then starts exactly at that end, 7, giving "0123abcabc".
    EXPECT_EQ(describe(fs->writeToFileAtURLAtPosition(url("/save.dat"), bytes, 4)), "1:3");
    EXPECT_EQ(describe(fs->writeToFileAtURLAtPosition(url("/save.dat"), bytes, 7)), "1:3");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(testing::fileContents(dir / "linked.dat"), "0123abcabc");
}

TEST_F(LocalFilesystemTest, AppendsAndTruncates) {
    const std::string more = "more";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(more.data()), more.size());
    write("log.txt", "one ");
    EXPECT_EQ(describe(fs->writeToFileAtURL(url("/log.txt"), bytes, true)), "1:4");
    EXPECT_EQ(contents("log.txt"), "one more");
    EXPECT_EQ(describe(fs->writeToFileAtURL(url("/log.txt"), bytes, false)), "1:4");
    EXPECT_EQ(contents("log.txt"), "more");
    // Empty data without appending leaves the file alone, although the same call with data
    // replaces it. Cutting a file takes truncateFileAtURL or an empty write at a position.
    EXPECT_EQ(describe(fs->writeToFileAtURL(url("/log.txt"), {}, false)), "1:0");
    EXPECT_EQ(contents("log.txt"), "more");

    EXPECT_EQ(describe(fs->truncateFileAtURL(url("/log.txt"), 2)), "1:2");
    EXPECT_EQ(contents("log.txt"), "mo");
    // Truncating can also lengthen: the two added bytes are zeros. A missing file is not created
    // and answers 0, and a length too large for the system gets code 9.
    EXPECT_EQ(describe(fs->truncateFileAtURL(url("/log.txt"), 4)), "1:4");
    EXPECT_EQ(contents("log.txt"), std::string("mo\0\0", 4));
    EXPECT_EQ(describe(fs->truncateFileAtURL(url("/none.txt"), 4)), "1:0");
    EXPECT_FALSE(present("none.txt"));
    EXPECT_EQ(describe(fs->truncateFileAtURL(url("/log.txt"), UINT64_MAX)), "9:9");
}

TEST_F(LocalFilesystemTest, AWriteThatFailsPartWayKeepsTheOldContent) {
    // The sizes fit together: 3000 bytes stay under the limit of 4096, so the old file is valid,
    // while 10000 cross it part-way through. Writing directly into the file would leave it holding
    // new bytes.
    const std::string old(3000, 'o');
    write("save.dat", old);
    const std::string big(10000, 'n');
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(big.data()), big.size());
    {
        testing::FileSizeLimit limit(4096);
        // Both calls replace the whole content, one by position 0 and one by not appending. This
        // guarantee does not extend to later positions, where the file is changed in place.
        EXPECT_EQ(describe(fs->writeToFileAtURLAtPosition(url("/save.dat"), bytes, 0)), "9:10");
        EXPECT_EQ(describe(fs->writeToFileAtURL(url("/save.dat"), bytes, false)), "9:10");
    }
    EXPECT_EQ(contents("save.dat"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

TEST_F(LocalFilesystemTest, MetadataOfFilesAndDirectories) {
    write("shot.png", "12345");
    // The two entries are the access and the modification time, each as seconds and nanoseconds.
    // The record gives milliseconds with the fraction kept: 1500000000 s and 250000000 ns become
    // 1500000000250.
    const timespec times[2] = {{1500000000, 250000000}, {1500000000, 250000000}};
    ::utimensat(AT_FDCWD, (dir / "root/shot.png").c_str(), times, 0);
    MLTPluginResult result;
    fs->getFileMetadataForURL(url("/shot.png"), [&](MLTPluginResult r) { result = std::move(r); });
    ASSERT_EQ(result.status(), CommandStatus::Ok) << describe(result);
    const Dictionary& metadata = result.message()->asDictionary();
    EXPECT_EQ(metadata.find("fullPath")->asString(), "/shot.png");
    EXPECT_EQ(metadata.find("type")->asString(), "image/png");
    EXPECT_EQ(metadata.find("name")->asString(), "shot.png");
    EXPECT_EQ(metadata.find("size")->int64(), 5);
    EXPECT_EQ(metadata.find("lastModifiedDate")->number(), 1500000000250.0);

    fs->getFileMetadataForURL(url("/"), [&](MLTPluginResult r) { result = std::move(r); });
    // A directory reports size 0, not the size the system keeps for its own listing.
    EXPECT_EQ(result.message()->asDictionary().find("size")->int64(), 0);

    testing::LogCapture log;
    fs->getFileMetadataForURL(url("/missing"), [&](MLTPluginResult r) { result = std::move(r); });
    // A missing file gets status 9 here, while entryForLocalURI answers 6 with the same code; a
    // caller that compares the whole answer has to know both.
    EXPECT_EQ(describe(result), "9:1");
    EXPECT_TRUE(log.contains("error getting metadata: No such file or directory"));
}

TEST_F(LocalFilesystemTest, BackupExclusionFlagIsAnExtendedAttribute) {
    std::filesystem::create_directories(dir / "root/saves");
    const Dictionary exclude{{"com.apple.MobileBackup", Value(1)}};
    const Dictionary include{{"com.apple.MobileBackup", Value(false)}};
    // The flag is set before it is cleared, so the second call proves a real change. As with other
    // options, a number or a boolean is accepted.
    EXPECT_EQ(describe(fs->setMetadataForURL(url("/saves"), exclude)), "1:null");
    EXPECT_TRUE(isExcludedFromBackup(dir / "root/saves"));
    EXPECT_EQ(describe(fs->setMetadataForURL(url("/saves"), include)), "1:null");
    EXPECT_FALSE(isExcludedFromBackup(dir / "root/saves"));

    // Missing options, a flag given as text and a missing file all get the same failure without a
    // code, so the caller cannot tell them apart.
    EXPECT_EQ(describe(fs->setMetadataForURL(url("/saves"), std::nullopt)), "9:null");
    EXPECT_EQ(describe(fs->setMetadataForURL(url("/saves"),
                                             Dictionary{{"com.apple.MobileBackup", Value("1")}})),
              "9:null");
    EXPECT_EQ(describe(fs->setMetadataForURL(url("/missing"), exclude)), "9:null");
}

TEST(FileErrorTest, SystemErrorsMapToFileErrorCodes) {
    struct Case {
        int error;
        FileError code;
    };
    // Several system errors share one code, for instance the three that forbid a change. EBUSY has
    // no code of its own and returns the fallback passed by the caller; no other row expects
    // Abort, so a lost mapping would show up as a mismatch.
    for (const auto& [error, code] : {
             Case{ENOENT, FileError::NotFound},
             Case{EEXIST, FileError::PathExists},
             Case{ENOTEMPTY, FileError::InvalidModification},
             Case{EACCES, FileError::NoModificationAllowed},
             Case{EPERM, FileError::NoModificationAllowed},
             Case{EROFS, FileError::NoModificationAllowed},
             Case{ENOSPC, FileError::QuotaExceeded},
             Case{EDQUOT, FileError::QuotaExceeded},
             Case{EIO, FileError::NotReadable},
             Case{EBUSY, FileError::Abort},
         }) {
        EXPECT_EQ(fileErrorForErrno(error, FileError::Abort), code) << error;
    }
}

}  // namespace
}  // namespace marlet
