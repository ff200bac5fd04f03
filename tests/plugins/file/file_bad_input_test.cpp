// Whatever the page sends, the file plugin answers with the error it defines, logs at most one
// line, creates and loses nothing, and the queue goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_plugin_fixture.h"

namespace marlet {
namespace {

using testing::fileContents;
using testing::FilePluginTest;

// One command as the page could send it, with the answer it must get, written as "status:message".
struct BadInput {
    const char* action;
    const char* arguments;  // JSON, with $ standing for mltfile://localhost/persistent
    // Compared whole, unless it ends in a colon; then only the status is fixed and the message may
    // be anything.
    const char* answer;
};

// Numbers too large for a signed 64-bit integer are included, such as 18446744073709551615, which
// is 2 to the 64th less 1. "%zz" is not a valid escape and "%FF" does not decode to UTF-8, so both
// fail to resolve. Existence tests never fail on a wrong type; they answer 0. In "new:file.txt?x"
// the question mark starts a query, so the file written is "new:file.txt"; a colon is accepted
// there but refused in a name passed to getFile or copyTo. A text range of 5 to 2 is empty, not an
// error.
const BadInput kBadInputs[] = {
    {"getFile", "[]", "6:1"},
    {"getFile", "[42,\"a\"]", "6:1"},
    {"getFile", "[\"$/\",null]", "6:5"},
    {"getFile", "[\"$/\",\"a:b\",{\"create\":true}]", "6:5"},
    {"getFile", "[\"$/\",\"a\\u0000b\",{\"create\":true}]", "6:5"},
    {"getFile", "[\"mltfile://localhost/nosuchfs/\",\"a\"]", "6:1"},
    {"getFile", "[\"$/\",\"new\",\"not options\"]", "6:1"},
    {"getDirectory", "[null]", "6:1"},
    {"getDirectory", "[\"$/\",\"d\",[1,2]]", "6:1"},
    {"getParent", "[{}]", "6:1"},
    {"setMetadata", "[\"$/keep.txt\",\"x\"]", "9:null"},
    {"setMetadata", "[\"$/keep.txt\",{\"com.apple.MobileBackup\":\"yes\"}]", "9:null"},
    {"remove", "[\"$\"]", "6:6"},
    {"remove", "[\"$/missing\"]", "6:1"},
    {"removeRecursively", "[\"$/\"]", "6:6"},
    {"removeRecursively", "[\"$//\"]", "6:6"},
    {"removeRecursively", "[[\"list\"]]", "6:1"},
    {"removeRecursively", "[\"$/../../Library\"]", "6:2"},
    {"copyTo", "[]", "6:1"},
    {"copyTo", "[\"$/keep.txt\"]", "6:1"},
    {"copyTo", "[\"$/keep.txt\",\"$/\",null]", "6:5"},
    {"copyTo", "[\"$/keep.txt\",\"$/\",\"a:b\"]", "6:5"},
    {"copyTo", "[\"$/keep.txt\",\"$/\",7]", "6:5"},
    {"copyTo", "[\"$/keep.txt\",\"$/\",\"..\"]", "6:5"},
    {"copyTo", "[\"$/keep.txt\",\"$/\",\"x/y\"]", "6:5"},
    {"moveTo", "[\"$/keep.txt\",\"mltfile://localhost/nowhere/\"]", "6:1"},
    {"moveTo", "[\"mltfile://localhost/bundle/www/index.html\",\"$/\"]", "6:6"},
    {"getFileMetadata", "[\"$/missing\"]", "9:1"},
    {"getFileMetadata", "[true]", "6:1"},
    {"readEntries", "[1e300]", "6:1"},
    {"readEntries", "[\"$/keep.txt\"]", "6:1"},
    {"readAsText", "[\"$/keep.txt\",\"UTF-16\"]", "6:5"},
    {"readAsText", "[\"$/keep.txt\"]", "6:5"},
    {"readAsText", "[\"$/keep.txt\",\"UTF-8\",\"a\",\"b\"]", "9:\"Invalid parameter type\""},
    {"readAsText", "[\"$/keep.txt\",\"UTF-8\",1.5,2]", "9:\"Invalid parameter type\""},
    {"readAsText", "[\"$/keep.txt\",\"UTF-8\",5,2]", "1:\"\""},
    {"readAsText", "[\"$/keep.txt\",\"UTF-8\",-5,99999999999999999999]",
     "9:\"Invalid parameter type\""},
    {"readAsText", "[\"mltfile://localhost/nosuchfs/a\",\"UTF-8\"]", "6:1"},
    {"readAsArrayBuffer", "[\"$/missing\"]", "6:1"},
    {"readAsArrayBuffer", "[\"$/\"]", "6:1"},
    {"readAsDataURL", "[\"mltfile://localhost/nosuchfs/a\"]", "6:1"},
    {"readAsBinaryString", "[null]", "6:1"},
    {"write", "[\"$/keep.txt\",null,0]", "9:\"Invalid parameter type\""},
    {"write", "[\"$/keep.txt\",{\"x\":1},0]", "9:\"Invalid parameter type\""},
    {"write", "[\"$/keep.txt\",12,0]", "9:\"Invalid parameter type\""},
    {"write", "[\"$/keep.txt\",\"x\",\"0\"]", "9:\"Invalid parameter type\""},
    {"write", "[\"$/keep.txt\",\"x\",-1]", "9:9"},
    {"write", "[\"$/keep.txt\",{\"MLTType\":\"ArrayBuffer\",\"data\":\"%%%\"},0]",
     "9:\"Invalid parameter type\""},
    {"write", "[\"$/new:file.txt?x\",\"x\",0]", "1:1"},
    {"write", "[\"mltfile://localhost/bundle/www/index.html\",\"x\",0]", "9:6"},
    {"write", "[\"mltfile://localhost/nosuchfs/a\",\"x\",0]", "6:1"},
    {"truncate", "[\"$/keep.txt\",-1]", "9:9"},
    {"truncate", "[\"$/keep.txt\",\"x\"]", "9:\"Invalid parameter type\""},
    {"truncate", "[\"mltfile://localhost/bundle/www/index.html\",0]", "6:6"},
    {"testFileExists", "[null]", "1:0"},
    {"testFileExists", "[5]", "1:0"},
    {"testDirectoryExists", "[\"relative/path\"]", "1:0"},
    {"requestFileSystem", "[\"a\",\"b\"]", "1:"},
    {"requestFileSystem", "[99,0]", "9:1"},
    {"requestFileSystem", "[1,18446744073709551615]", "6:10"},
    {"resolveLocalFileSystemURI", "[null]", "9:5"},
    {"resolveLocalFileSystemURI", "[\"%zz\"]", "9:5"},
    {"resolveLocalFileSystemURI", "[\"$/%00\"]", "6:5"},
    {"resolveLocalFileSystemURI", "[\"$/%FF\"]", "9:5"},
    {"_getLocalFilesystemPath", "[3]", "9:\"Cannot resolve URL to a file\""},
};

// All rows run against one application without a restart, so a command that left the plugin or the
// queue in a bad state would make later rows fail, or the ordinary read at the end.
TEST_F(FilePluginTest, BadInputGetsItsErrorAndChangesNothing) {
    start();
    std::ofstream(documents() / "keep.txt") << "keep";
    sim.writeBundleFile("www/index.html", "<html></html>");
    // Lists the paths of everything in the data container, at any depth. It compares names only,
    // so contents have to be checked separately.
    const auto before = [&] {
        std::vector<std::string> entries;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(sim.folders().dataContainer)) {
            entries.push_back(entry.path().string());
        }
        // Directory iteration has no fixed order, so two listings can be compared only once
        // sorted.
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // The one legitimate creation in the table, made beforehand so that nothing else appears;
    // the plugin is set up first (it makes its folders then).
    std::ofstream(documents() / "new:file.txt") << "old";
    // Any command would do to bring the plugin up; only the status is compared because the amount
    // of free space varies. Without this call the folders it makes would look like entries created
    // by the bad input.
    ASSERT_EQ(call("getFreeDiskSpace").substr(0, 2), "1:");
    const auto entriesBefore = before();
    for (const auto& input : kBadInputs) {
        std::string arguments = input.arguments;
        for (std::size_t at = arguments.find('$'); at != std::string::npos;
             at = arguments.find('$')) {
            arguments.replace(at, 1, persistent(""));
        }
        SCOPED_TRACE(std::string(input.action) + " " + arguments);
        // Emptied for each row, so the limit of one line applies to that input alone.
        log.clear();
        const std::string answer = callJson(input.action, arguments);
        if (std::string_view(input.answer).ends_with(':')) {
            EXPECT_TRUE(answer.starts_with(input.answer)) << answer;
        } else {
            EXPECT_EQ(answer, input.answer);
        }
        EXPECT_LE(log.lines().size(), 1u);
        // Checked after every row, so the trace names the input that damaged the file and not just
        // the fact that one did.
        EXPECT_EQ(fileContents(documents() / "keep.txt"), "keep");
    }
    // Catches both an entry that was added and one that was lost, across the whole table.
    EXPECT_EQ(before(), entriesBefore);
    EXPECT_EQ(fileContents(sim.folders().bundle / "www/index.html"), "<html></html>");
    // The queue goes on.
    EXPECT_EQ(
        call("readAsText", {Value(persistent("/keep.txt")), Value("UTF-8"), Value(0), Value(-1)}),
        "1:\"keep\"");
}

}  // namespace
}  // namespace marlet
