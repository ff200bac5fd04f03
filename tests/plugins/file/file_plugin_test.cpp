// MLTFile through the command queue: set-up and registry, requests, entry actions, reading and
// writing, and answers after the controller has gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/command_queue.h"
#include "file_plugin_fixture.h"
#include "foundation/file_facts.h"
#include "plugins/file/file.h"
#include "plugins/file/local_filesystem.h"
#include "shell/configuration_error.h"

namespace marlet {
namespace {

using testing::fileContents;
using testing::FilePluginTest;

// Keeps the order in which the plugin holds its file systems, so comparing the result with a list
// checks registration order as well as membership.
std::vector<std::string> names(const std::shared_ptr<MLTFile>& plugin) {
    std::vector<std::string> found;
    for (const auto& fileSystem : plugin->fileSystems()) {
        found.push_back(fileSystem->name());
    }
    return found;
}

// Gives null both when the controller has no "File" instance and when the instance is not an
// MLTFile, because the pointer cast fails quietly. A caller has to test the result before using
// it.
std::shared_ptr<MLTFile> filePlugin(MLTViewController& controller) {
    return std::dynamic_pointer_cast<MLTFile>(controller.getCommandInstance("File"));
}

TEST_F(FilePluginTest, RegistersEveryFileSystemInOrder) {
    start();
    auto plugin = filePlugin(*controller);
    ASSERT_TRUE(plugin);
    // The shared accessor and the controller must hand out one and the same object; a second
    // instance would carry its own list of file systems.
    EXPECT_EQ(MLTFile::sharedFilePlugin(), plugin);
    EXPECT_EQ(names(plugin),
              (std::vector<std::string>{"temporary", "persistent", "assets-library", "library",
                                        "library-nosync", "documents", "documents-nosync", "cache",
                                        "bundle", "root"}));
    const auto& folders = sim.folders();
    // Casting to a reference makes a file system of another type throw std::bad_cast here instead
    // of yielding a null pointer. The name must be a registered one, since the look-up result is
    // dereferenced unchecked.
    auto root = [&](std::string_view name) {
        return dynamic_cast<MLTLocalFilesystem&>(*plugin->fileSystemByName(name)).fsRoot();
    };
    // The simulated folders may be reached through symbolic links, while the plugin's roots have
    // links resolved. Canonicalising the expected side makes the two texts comparable, and the
    // weak form also accepts a path whose last parts do not exist.
    EXPECT_EQ(root("temporary"), std::filesystem::weakly_canonical(folders.tmp).string());
    EXPECT_EQ(root("persistent"), std::filesystem::weakly_canonical(folders.documents).string());
    EXPECT_EQ(root("cache"),
              std::filesystem::weakly_canonical(folders.library).string() + "/Caches");
    EXPECT_EQ(root("root"), "/");
    // The two "-nosync" folders are made and left out of the backup.
    EXPECT_TRUE(isExcludedFromBackup(folders.library / "NoCloud"));
    EXPECT_TRUE(isExcludedFromBackup(folders.documents / "NoCloud"));
}

TEST_F(FilePluginTest, PreferencesChooseThePersistentRootAndTheExtraFileSystems) {
    // The list is split at commas and its items are not trimmed: " cache" keeps its leading space,
    // matches no identifier and is logged with two spaces after the colon. The repeated "bundle"
    // is registered once. The three file systems in front of the extras do not depend on this
    // preference.
    start(R"(<preference name="iosPersistentFileLocation" value="Library"/>
             <preference name="iosExtraFileSystems" value="documents, cache,bundle,bundle"/>)");
    auto plugin = filePlugin(*controller);
    EXPECT_EQ(names(plugin), (std::vector<std::string>{"temporary", "persistent", "assets-library",
                                                       "documents", "bundle"}));
    EXPECT_EQ(dynamic_cast<MLTLocalFilesystem&>(*plugin->fileSystemByName("persistent")).fsRoot(),
              std::filesystem::weakly_canonical(sim.folders().library).string() + "/files");
    // Start-up has to create the "files" folder itself, because this location lies one level below
    // the library folder.
    EXPECT_TRUE(std::filesystem::is_directory(sim.folders().library / "files"));
    EXPECT_TRUE(log.contains("Unrecognized extra filesystem identifier:  cache"));
}

TEST_F(FilePluginTest, AnUnknownPersistentLocationStopsStartUp) {
    // At start-up, though the plugin is not made until the page's first File command.
    try {
        // No plugin is asked for in this test, so the exception has to come out of start() itself.
        // An exception of another type is not caught below and fails the test as well.
        start(R"(<preference name="iosPersistentFileLocation" value="cloud"/>)");
        FAIL() << "no configuration error";
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "File plugin configuration error: Please set iosPersistentFileLocation in "
                  "config.xml to one of \"library\" (for new applications) or \"compatibility\" "
                  "(for compatibility with previous versions)");
    }
}

TEST_F(FilePluginTest, RequestsFileSystemsAndPaths) {
    start();
    // The arguments are the file system's index in registration order and the number of bytes
    // wanted. An answer is the command status, a colon and the message as JSON, so "1:" marks
    // success.
    const std::string temporary = call("requestFileSystem", {Value(0), Value(1024)});
    EXPECT_TRUE(temporary.starts_with("1:{\"name\":\"temporary\",\"root\":{\"isFile\":false,"))
        << temporary;
    EXPECT_NE(temporary.find("\"fullPath\":\"/\""), std::string::npos);
    // Ten file systems are registered by default, which makes 0 to 9 the valid indexes. The values
    // -1 and 10 sit just outside either end, and index 9, used further down, is the last one,
    // "root".
    EXPECT_EQ(call("requestFileSystem", {Value(-1), Value(0)}), "9:1");
    EXPECT_EQ(call("requestFileSystem", {Value(10), Value(0)}), "9:1");
    EXPECT_TRUE(log.contains("No filesystem of type requested"));
    // A size below zero and one larger than the free space get the same answer, status 6 with code
    // 10.
    EXPECT_EQ(call("requestFileSystem", {Value(1), Value(-1)}), "6:10");
    EXPECT_EQ(call("requestFileSystem", {Value(1), Value(INT64_MAX)}), "6:10");
    // Sizes that are not integers are compared as the numbers they are.
    EXPECT_EQ(call("requestFileSystem", {Value(1), Value(1e21)}), "6:10");
    EXPECT_EQ(call("requestFileSystem", {Value(1), Value(-0.5)}), "6:10");
    EXPECT_TRUE(call("requestFileSystem", {Value(1), Value(1024.5)}).starts_with("1:"));
    EXPECT_TRUE(
        call("requestFileSystem", {Value(9), Value(0)}).starts_with("1:{\"name\":\"root\""));

    const std::string all = call("requestAllFileSystems");
    // Ten opening braces for ten registered file systems means one flat object for each. An entry
    // that gained a nested object would raise the count, so this line has to change along with the
    // entry format.
    EXPECT_EQ(std::count(all.begin(), all.end(), '{'), 10) << all;

    // The first two characters are the status and the colon; what remains is plain JSON.
    const auto paths = readJson(call("requestAllPaths").substr(2));
    ASSERT_TRUE(paths.ok());
    const Dictionary& directories = paths->asDictionary();
    EXPECT_EQ(directories.size(), 7u);
    // The URL made from the native path has no slash at its end, so the expected text adds one.
    // Every directory in this answer ends that way, which lets a page append a file name directly.
    EXPECT_EQ(directories.find("dataDirectory")->asString(),
              Url::fileUrl((sim.folders().library / "NoCloud").string()).absoluteString() + "/");
    for (const auto& [key, url] : directories) {
        EXPECT_TRUE(url.asString().starts_with("file:///") && url.asString().ends_with("/")) << key;
    }
    EXPECT_TRUE(isExcludedFromBackup(sim.folders().library / "NoCloud"));

    const std::string free = call("getFreeDiskSpace");
    // An empty quoted string would give 1:"" with exactly four characters, so a length above four
    // proves there is something between the quotes. The amount itself depends on the machine and
    // is not checked.
    EXPECT_TRUE(free.size() > 4 && free.starts_with("1:\"") && free.ends_with("\"")) << free;
}

TEST_F(FilePluginTest, ResolvesUrlsEscapedOnceWhateverTheyWere) {
    start();
    // The stream is a temporary object, so the file is closed and its content written out by the
    // end of the statement, before a command looks at it.
    std::ofstream(documents() / "a b.txt") << "x";
    std::ofstream(sim.folders().tmp / "level.json") << "{}";
    const std::string escaped =
        call("resolveLocalFileSystemURI", {Value(persistent("/a%20b.txt"))});
    EXPECT_TRUE(escaped.starts_with("1:{\"isFile\":true")) << escaped;
    // The raw space and the escaped one must lead to the same entry. Escaping "%20" a second time
    // would give "%2520", which names a different file.
    EXPECT_EQ(call("resolveLocalFileSystemURI", {Value(persistent("/a b.txt"))}), escaped);

    const std::string fileUrl =
        Url::fileUrl((sim.folders().tmp / "level.json").string()).absoluteString();
    // A native file URL is turned back into the file system that holds it. The "root" file system
    // starts at "/" and so covers this path too, yet the more specific "temporary" has to be the
    // one named.
    const std::string viaFileUrl = call("resolveLocalFileSystemURI", {Value(fileUrl)});
    EXPECT_NE(viaFileUrl.find("\"filesystemName\":\"temporary\""), std::string::npos) << viaFileUrl;
    EXPECT_NE(viaFileUrl.find("\"fullPath\":\"/level.json\""), std::string::npos);

    // These fail before a file is looked for: a path outside the served folders, an unknown file
    // system name, a broken escape and a foreign scheme. They get 9:5, whereas a missing file in a
    // known file system gets 6:1 below.
    for (const char* nowhere :
         {"file:///etc/passwd", "mltfile://localhost/nosuchfs/a", "%zz", "http://example.com/a"}) {
        EXPECT_EQ(call("resolveLocalFileSystemURI", {Value(nowhere)}), "9:5") << nowhere;
    }
    EXPECT_EQ(call("resolveLocalFileSystemURI", {Value(persistent("/missing"))}), "6:1");
}

TEST_F(FilePluginTest, NativePathOfAUrlIsNormalisedAndStaysInside) {
    start();
    const std::string docs = std::filesystem::weakly_canonical(documents()).string();
    std::filesystem::create_directories(documents());
    // The link lies inside the documents folder but leads out of it. A check on the text of
    // "/out/passwd" alone would pass, so the answer depends on links being resolved first.
    std::filesystem::create_directory_symlink("/etc", documents() / "out");
    const std::string refused = "9:\"Cannot resolve URL to a file\"";
    // Accepted paths need not exist: no "saves" folder is made here. Escapes are decoded before
    // the check, so "%2E%2E" counts as "..". Climbing above the root is refused, not cut off at
    // the top as MLTLocalFilesystem::normalizePath does. The "root" file system answers for a path
    // within the app's folders but not for "/etc/passwd".
    const std::pair<std::string, std::string> cases[] = {
        {persistent("/saves/a.json"), "1:\"" + docs + "/saves/a.json\""},
        {persistent("/saves/../a.json"), "1:\"" + docs + "/a.json\""},
        {persistent("/"), "1:\"" + docs + "\""},
        {"mltfile://localhost/root" + docs + "/b.json", "1:\"" + docs + "/b.json\""},
        {persistent("/%2E%2E/%2E%2E/etc/passwd"), refused},
        {persistent("/../x"), refused},
        {"mltfile://localhost/root/etc/passwd", refused},
        {persistent("/out/passwd"), refused},
        {"mltfile://localhost/nosuchfs/a", refused},
    };
    for (const auto& [url, answer] : cases) {
        EXPECT_EQ(call("_getLocalFilesystemPath", {Value(url)}), answer) << url;
    }
}

TEST_F(FilePluginTest, GetDirectoryAddsGetDirToWhateverOptionsCame) {
    start();
    std::filesystem::create_directories(documents() / "saves");
    // The options may be absent, null or a dictionary, and the directory flag has to be added in
    // all three cases without losing what the page sent, such as "create" in the third call.
    EXPECT_TRUE(call("getDirectory", {Value(persistent("/")), Value("saves")})
                    .starts_with("1:{\"isFile\":false"));
    EXPECT_TRUE(call("getDirectory", {Value(persistent("/")), Value("saves"), Value(null)})
                    .starts_with("1:{\"isFile\":false"));
    EXPECT_TRUE(call("getDirectory", {Value(persistent("/")), Value("new"),
                                      Value(Dictionary{{"create", Value(true)}})})
                    .starts_with("1:{\"isFile\":false"));
    EXPECT_TRUE(std::filesystem::is_directory(documents() / "new"));
    // The same folder asked for through getFile is refused with code 11, which shows that the
    // directory flag is what let the calls above succeed.
    EXPECT_EQ(call("getFile", {Value(persistent("/")), Value("saves")}), "6:11");
}

TEST_F(FilePluginTest, ExistenceTestsTakeNativePathsInsideTheSandboxOnly) {
    start();
    std::ofstream(documents() / "save.json") << "{}";
    const std::string file = (documents() / "save.json").string();
    const std::string folder = documents().string();
    // A negative answer is still a success: the status stays 1 and the message is 0 or 1.
    // testFileExists is also true for a folder, so telling the two kinds apart takes
    // testDirectoryExists.
    EXPECT_EQ(call("testFileExists", {Value(file)}), "1:1");
    EXPECT_EQ(call("testDirectoryExists", {Value(file)}), "1:0");
    EXPECT_EQ(call("testFileExists", {Value(folder)}), "1:1");
    EXPECT_EQ(call("testDirectoryExists", {Value(folder)}), "1:1");
    EXPECT_EQ(call("testFileExists", {Value(folder + "/missing")}), "1:0");
    // All three paths exist on the machine, yet the answer is the same as for a missing path, so a
    // page learns nothing about what lies outside.
    for (const char* outside : {"/etc/passwd", "/etc", "/"}) {
        EXPECT_EQ(call("testFileExists", {Value(outside)}), "1:0") << outside;
        EXPECT_EQ(call("testDirectoryExists", {Value(outside)}), "1:0") << outside;
    }
}

TEST_F(FilePluginTest, CopyMoveAndRemoveKeepTheirArgumentRules) {
    start();
    std::ofstream(documents() / "save.json") << "{\"level\":3}";
    std::filesystem::create_directories(documents() / "backup");
    const Value source(persistent("/save.json"));
    const Value backup(persistent("/backup"));
    // Without a third argument the copy keeps the source's own name. The steps below build on this
    // copy: the later call without a name finds it already there and gets code 12 instead of
    // overwriting it.
    EXPECT_TRUE(call("copyTo", {source, backup}).starts_with("1:{\"isFile\":true"));
    EXPECT_EQ(fileContents(documents() / "backup/save.json"), "{\"level\":3}");
    EXPECT_EQ(call("copyTo", {source, backup, Value("a:b")}), "6:5");
    // A null name is refused like an invalid one; it does not count as left out.
    EXPECT_EQ(call("copyTo", {source, backup, Value(null)}), "6:5");
    EXPECT_FALSE(std::filesystem::exists(documents() / "backup/a:b"));
    EXPECT_EQ(call("copyTo", {source, backup}), "6:12");
    // The move comes after the copies because it takes the source away. It also leaves "backup"
    // holding two files, which the refusal of a plain remove below relies on.
    const std::string moved = call("moveTo", {source, backup, Value("old.json")});
    EXPECT_NE(moved.find("\"fullPath\":\"/backup/old.json\""), std::string::npos) << moved;
    EXPECT_FALSE(std::filesystem::exists(documents() / "save.json"));

    // The root is protected from both kinds of removal, whether its path is written as "/" or left
    // empty.
    EXPECT_EQ(call("remove", {Value(persistent("/"))}), "6:6");
    EXPECT_EQ(call("removeRecursively", {Value(persistent(""))}), "6:6");
    EXPECT_EQ(call("remove", {backup}), "6:9");
    EXPECT_EQ(call("removeRecursively", {backup}), "1:null");
    EXPECT_FALSE(std::filesystem::exists(documents() / "backup"));
}

TEST_F(FilePluginTest, WritesTextAndBytesAndReadsThemBackInEveryForm) {
    start();
    const Value save(persistent("/save.txt"));
    // The result counts bytes, not characters: the accented letter takes two bytes in UTF-8, so
    // five characters give 6.
    EXPECT_EQ(call("write", {save, Value("h\u00E9llo"), Value(0)}), "1:6");
    EXPECT_EQ(call("readAsText", {save, Value("utf-8"), Value(0), Value(-1)}), "1:\"h\u00E9llo\"");
    // Start and end are byte offsets with the end left out. Bytes 1 and 2 together form the
    // accented letter; a range ending at 2 would split it. The encoding name is accepted in either
    // case.
    EXPECT_EQ(call("readAsText", {save, Value("UTF-8"), Value(1), Value(3)}), "1:\"\u00E9\"");
    EXPECT_EQ(call("readAsDataURL", {save, Value(0), Value(-1)}),
              "1:\"data:text/plain;base64,aMOpbGxv\"");
    EXPECT_EQ(call("readAsArrayBuffer", {save, Value(0), Value(1)}),
              "1:{\"MLTType\":\"ArrayBuffer\",\"data\":\"aA==\"}");
    // One character per byte.
    EXPECT_EQ(call("readAsBinaryString", {save, Value(0), Value(-1)}), "1:\"h\u00C3\u00A9llo\"");
    // Writing at 2 keeps "h" and the first byte of the accented letter, adds "XY" and ends the
    // file there, so four bytes remain and the rest of the old text is gone. The lone 0xC3 is what
    // makes the next read as text fail.
    EXPECT_EQ(call("write", {save, Value("XY"), Value(2)}), "1:2");
    EXPECT_EQ(fileContents(documents() / "save.txt"), "h\xC3XY");
    EXPECT_EQ(call("readAsText", {save, Value("UTF-8"), Value(0), Value(-1)}), "6:5")
        << "not UTF-8 any more";
    // Start and end default to 0: nothing.
    EXPECT_EQ(call("readAsText", {save, Value("UTF-8")}), "1:\"\"");
    EXPECT_EQ(call("readAsText", {save, Value("UTF-16")}), "6:5");
    EXPECT_TRUE(log.contains("Only UTF-8 encodings are currently supported by readAsText"));

    const Value state(persistent("/state.bin"));
    // The length is given explicitly because the data starts with a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(call("write", {state, arrayBuffer(std::string("\0\1\2\xFF", 4)), Value(0)}), "1:4");
    EXPECT_EQ(fileContents(documents() / "state.bin"), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(call("readAsArrayBuffer", {state, Value(0), Value(-1)}),
              "1:{\"MLTType\":\"ArrayBuffer\",\"data\":\"AAEC/w==\"}");
    // Truncating answers with the new length, writing with the number of bytes written. The empty
    // write at 1 therefore answers 0 although it shortens the file from two bytes to one.
    EXPECT_EQ(call("truncate", {state, Value(2)}), "1:2");
    EXPECT_EQ(call("write", {state, Value(""), Value(1)}), "1:0");
    EXPECT_EQ(fileContents(documents() / "state.bin"), std::string("\0", 1));

    std::ofstream(documents() / "blob.zzz") << "?";
    // An extension without a known type gets the wildcard type in the data URL instead of an
    // error.
    EXPECT_EQ(call("readAsDataURL", {Value(persistent("/blob.zzz")), Value(0), Value(-1)}),
              "1:\"data:*/*;base64,Pw==\"");
}

TEST_F(FilePluginTest, MetadataAndListing) {
    start();
    std::ofstream(documents() / "shot.png") << "png";
    const std::string metadata = call("getFileMetadata", {Value(persistent("/shot.png"))});
    EXPECT_NE(metadata.find("\"type\":\"image/png\""), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("\"size\":3"), std::string::npos);
    const std::string listed = call("readEntries", {Value(persistent("/"))});
    EXPECT_NE(listed.find("\"fullPath\":\"/shot.png\""), std::string::npos) << listed;
    EXPECT_EQ(call("getParent", {Value(persistent("/shot.png"))}).substr(0, 2), "1:");
    // The number 1 switches the exclusion on, and the flag is then read from the file itself, not
    // from the plugin's answer.
    EXPECT_EQ(call("setMetadata", {Value(persistent("/shot.png")),
                                   Value(Dictionary{{"com.apple.MobileBackup", Value(1)}})}),
              "1:null");
    EXPECT_TRUE(isExcludedFromBackup(documents() / "shot.png"));
}

TEST_F(FilePluginTest, BackgroundWorkAnswersNothingOnceTheControllerHasGone) {
    start();
    std::ofstream(documents() / "save.txt") << "x";
    engine().clearRecords();
    // Each command is a list of callback id, service, action and arguments. The read relies on
    // default offsets; the write names a file that does not exist yet, so its absence at the end
    // shows that the write did nothing.
    controller->commandQueue()->enqueueCommandBatch(
        fmt::format(R"([["File1","File","readAsText",["{}","UTF-8"]],)"
                    R"(["File2","File","write",["{}","y",0]]])",
                    persistent("/save.txt"), persistent("/other.txt")));
    // The clock stands still: both commands run in one slice however slow the build.
    controller->commandQueue()->setClock([] { return MLTCommandQueue::Clock::time_point{}; });
    controller->commandQueue()->executePending();
    // The two actions, and the plugin's start-up sweep of unfinished writes.
    ASSERT_EQ(sim.backgroundQueue().heldCount(), 3u);
    // The controller has to go while the work is still held, which is why the count before it is a
    // fatal assertion. The three blocks then run without their owner and must cope with that, and
    // the main loop is drained afterwards for whatever they posted.
    controller.reset();
    EXPECT_EQ(sim.backgroundQueue().runHeld(), 3u);
    sim.mainLoop().runPending();
    EXPECT_FALSE(std::filesystem::exists(documents() / "other.txt"));
}

}  // namespace
}  // namespace marlet
