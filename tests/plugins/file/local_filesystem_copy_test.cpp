// Copy and move into a local file system: the outcome table, the into-itself rule, and that a
// target is never lost before the copy or move has succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "local_fixture.h"
#include "plugins/file/local_filesystem.h"

namespace marlet {
namespace {

using testing::describe;
using testing::field;
using testing::LocalFilesystemTest;

// Copies and moves entries on real folders and compares both the answer and what is on disk
// afterwards. The tests go through copyOrMove(), which turns the callback of copyFileToURL into a
// return value, and they check the source as well as the target because a refused operation must
// change neither. Failures are compared as describe() text, with the status before the colon and
// the error code after it. Sources are the fixture's own file system, a second local one, or a
// stub that can only be read.
enum class Source { File, Directory };
// Empty and full directories are kept apart because a directory may be moved onto an empty one but
// not onto one with content.
enum class Target { None, File, EmptyDirectory, FullDirectory };

struct OutcomeCase {
    Source source;
    Target target;
    // True copies and keeps the source, false moves it.
    bool copy;
    const char* answer;  // describe() of a failure, or "ok"
};

class CopyMoveTest : public LocalFilesystemTest {
  protected:
    // The argument to is the directory that receives the entry and name is what it will be called
    // there. Without a source file system, both ends are in fs.
    MLTPluginResult copyOrMove(const MLTFilesystemURL& from, const MLTFilesystemURL& to,
                               const std::string& name, bool copy,
                               std::shared_ptr<MLTFileSystem> source = nullptr) {
        MLTPluginResult answer;
        int calls = 0;
        // The callback holds references to the locals above, so it has to run before this function
        // returns. Counting the calls also catches an operation that answers twice or not at all.
        fs->copyFileToURL(to, name, source ? source : fs, from, copy, [&](MLTPluginResult r) {
            answer = std::move(r);
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return answer;
    }
};

// In these rows a directory never goes onto a file, which gives 9 for copy and move alike.
// Otherwise a copy refuses an existing target with 12, while a move replaces a file with a file or
// an empty directory with a directory, and gives 9 for the remaining pairs.
TEST_F(CopyMoveTest, FollowsTheOutcomeTable) {
    const OutcomeCase cases[] = {
        {Source::File, Target::None, true, "ok"},
        {Source::File, Target::None, false, "ok"},
        {Source::File, Target::File, true, "6:12"},
        {Source::File, Target::File, false, "ok"},
        {Source::File, Target::EmptyDirectory, true, "6:12"},
        {Source::File, Target::EmptyDirectory, false, "6:9"},
        {Source::File, Target::FullDirectory, false, "6:9"},
        {Source::Directory, Target::None, true, "ok"},
        {Source::Directory, Target::None, false, "ok"},
        {Source::Directory, Target::File, true, "6:9"},
        {Source::Directory, Target::File, false, "6:9"},
        {Source::Directory, Target::EmptyDirectory, true, "6:12"},
        {Source::Directory, Target::EmptyDirectory, false, "ok"},
        {Source::Directory, Target::FullDirectory, true, "6:12"},
        {Source::Directory, Target::FullDirectory, false, "6:9"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row works in its own folder, c0, c1 and so on, so what one row leaves behind can't
        // affect the next.
        const std::string at = "c" + std::to_string(n++);
        SCOPED_TRACE(at);
        const bool directory = c.source == Source::Directory;
        write(at + (directory ? "/src/inner.txt" : "/src"), "S");
        // The receiving directory is made even when there is no target, since a missing one is an
        // error of its own.
        std::filesystem::create_directories(dir / "root" / at / "T");
        switch (c.target) {
            case Target::None:
                break;
            case Target::File:
                write(at + "/T/new", "T");
                break;
            case Target::EmptyDirectory:
                std::filesystem::create_directories(dir / "root" / at / "T/new");
                break;
            case Target::FullDirectory:
                write(at + "/T/new/keep.txt", "T");
                break;
        }
        const auto result = copyOrMove(url("/" + at + "/src"), url("/" + at + "/T"), "new", c.copy);
        if (std::string_view(c.answer) == "ok") {
            ASSERT_EQ(result.status(), CommandStatus::Ok) << describe(result);
            // Entries of directories end in a slash: row c0 gives /c0/T/new, and row c7, a
            // directory, gives /c7/T/new/.
            EXPECT_EQ(field(result, "fullPath"), "/" + at + "/T/new" + (directory ? "/" : ""));
            EXPECT_EQ(field(result, "isDirectory"), directory ? "true" : "false");
            EXPECT_EQ(contents(at + (directory ? "/T/new/inner.txt" : "/T/new")), "S");
            // The source must still be there after a copy and be gone after a move.
            EXPECT_EQ(present(at + "/src"), c.copy);
        } else {
            EXPECT_EQ(describe(result), c.answer);
            EXPECT_EQ(contents(at + (directory ? "/src/inner.txt" : "/src")), "S");
            if (c.target == Target::File) {
                EXPECT_EQ(contents(at + "/T/new"), "T");
            }
            if (c.target == Target::FullDirectory) {
                EXPECT_EQ(contents(at + "/T/new/keep.txt"), "T");
            }
        }
        // Nothing half-made is left beside the target.
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "root" / at / "T")) {
            // A name with a leading dot would be an intermediate left behind; the count below
            // catches leftovers with other names.
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
            ++entries;
        }
        // One entry is expected whether the target was just made or was there before. Zero would
        // fit only a failure that had no target to begin with.
        EXPECT_EQ(entries,
                  c.target == Target::None && std::string_view(c.answer) != "ok" ? 0u : 1u);
    }
}

TEST_F(CopyMoveTest, RefusesIntoItselfOntoItselfAndWhatIsMissing) {
    write("D/a/x.txt", "x");
    std::filesystem::create_directories(dir / "root/D/a/b");
    EXPECT_EQ(describe(copyOrMove(url("/D/a"), url("/D/a/b"), "a", false)), "6:9");
    EXPECT_EQ(describe(copyOrMove(url("/D/a"), url("/D/a/b"), "a", true)), "6:9");
    EXPECT_EQ(describe(copyOrMove(url("/D/a"), url("/D/a"), "c", true)), "6:9");
    // The target is the source itself. The answer is 9, not the 12 that copying onto a full
    // directory gives in the table, so the into-itself check has to come before the check for an
    // existing target.
    EXPECT_EQ(describe(copyOrMove(url("/D/a"), url("/D"), "a", true)), "6:9");
    // Into itself through a link is still into itself.
    std::filesystem::create_directory_symlink("a/b", dir / "root/D/via");
    EXPECT_EQ(describe(copyOrMove(url("/D/a"), url("/D/via"), "a", true)), "6:9");
    // The name a-b starts with the text of a but is a sibling, so a plain prefix comparison would
    // wrongly refuse it.
    EXPECT_EQ(copyOrMove(url("/D/a"), url("/D"), "a-b", true).status(), CommandStatus::Ok);
    EXPECT_EQ(contents("D/a-b/x.txt"), "x");

    EXPECT_EQ(describe(copyOrMove(url("/D/missing"), url("/D"), "m", true)), "6:1");
    // A missing receiving directory gives the same code as a missing source; it is not created on
    // the way.
    EXPECT_EQ(describe(copyOrMove(url("/D/a/x.txt"), url("/D/nodir"), "m", true)), "6:1");
    // The new name must be one ordinary component. Otherwise a name such as ../../escape could
    // place the copy outside the receiving directory.
    for (const char* name : {"..", ".", "", "a/b", "../../escape"}) {
        EXPECT_EQ(describe(copyOrMove(url("/D/a/x.txt"), url("/D"), name, true)), "6:5") << name;
    }
    // The root of a file system is never moved away.
    EXPECT_EQ(describe(copyOrMove(url("/"), url("/D"), "all", false)), "6:6");
}

TEST_F(CopyMoveTest, MovesBetweenFileSystems) {
    std::filesystem::create_directories(dir / "tmp");
    auto temporary = std::make_shared<MLTLocalFilesystem>("temporary", (dir / "tmp").string());
    // Paths given to dir.write start at the test directory, while the fixture's write starts at
    // root inside it.
    dir.write("tmp/level.json", "{}");
    std::filesystem::create_directories(dir / "root/levels");
    const auto result = copyOrMove(MLTFilesystemURL("mltfile://localhost/temporary/level.json"),
                                   url("/levels"), "1.json", false, temporary);
    ASSERT_EQ(result.status(), CommandStatus::Ok) << describe(result);
    // The entry describes the new place, so it carries the name of the receiving file system.
    EXPECT_EQ(field(result, "filesystemName"), "persistent");
    EXPECT_EQ(contents("levels/1.json"), "{}");
    EXPECT_FALSE(std::filesystem::exists(dir / "tmp/level.json"));
}

// A file system of another kind: its read answers with fixed bytes, or fails.
class ReadOnlyStub : public MLTFileSystem {
  public:
    // The optional picks the behaviour: with bytes the read succeeds, without them it fails with a
    // security error.
    explicit ReadOnlyStub(std::optional<std::string> bytes) : bytes_(std::move(bytes)) {}
    void readFileAtURL(const MLTFilesystemURL&, std::int64_t, std::int64_t,
                       ReadCallback callback) override {
        if (bytes_) {
            callback(Bytes(bytes_->begin(), bytes_->end()), "image/jpeg", FileError::NoError);
        } else {
            callback(std::nullopt, std::nullopt, FileError::Security);
        }
    }
    // This and the other operations that give a result refuse, so a transfer from the stub can
    // succeed only by way of readFileAtURL.
    MLTPluginResult entryForLocalURI(const MLTFilesystemURL&) override { return refused(); }
    MLTPluginResult getFileForURL(const MLTFilesystemURL&, const std::string&,
                                  const std::optional<Dictionary>&) override {
        return refused();
    }
    MLTPluginResult getParentForURL(const MLTFilesystemURL&) override { return refused(); }
    MLTPluginResult setMetadataForURL(const MLTFilesystemURL&,
                                      const std::optional<Dictionary>&) override {
        return refused();
    }
    MLTPluginResult removeFileAtURL(const MLTFilesystemURL&) override { return refused(); }
    MLTPluginResult recursiveRemoveFileAtURL(const MLTFilesystemURL&) override { return refused(); }
    MLTPluginResult readEntriesAtURL(const MLTFilesystemURL&) override { return refused(); }
    MLTPluginResult truncateFileAtURL(const MLTFilesystemURL&, std::uint64_t) override {
        return refused();
    }
    MLTPluginResult writeToFileAtURL(const MLTFilesystemURL&, std::span<const std::uint8_t>,
                                     bool) override {
        return refused();
    }
    void copyFileToURL(const MLTFilesystemURL&, const std::string&,
                       const std::shared_ptr<MLTFileSystem>&, const MLTFilesystemURL&, bool,
                       ResultCallback callback) override {
        callback(refused());
    }
    void getFileMetadataForURL(const MLTFilesystemURL&, ResultCallback callback) override {
        callback(refused());
    }
    std::optional<Dictionary> makeEntryForLocalURL(const MLTFilesystemURL&) override {
        return std::nullopt;
    }
    Dictionary makeEntryForPath(const std::string&, bool) override { return {}; }

  private:
    static MLTPluginResult refused() { return fileErrorResult(FileError::NoModificationAllowed); }
    std::optional<std::string> bytes_;
};

TEST_F(CopyMoveTest, CopiesFromAnotherKindOfFileSystemByReadingIt) {
    const MLTFilesystemURL photo("assets-library://asset/asset.JPG?id=1&ext=JPG");
    // The target exists already. Unlike a copy between local file systems, which answers 12, a
    // transfer by reading replaces it.
    write("old.jpg", "old");
    auto library = std::make_shared<ReadOnlyStub>("jpeg bytes");
    // The second pass is a move. It has to succeed although the stub refuses removal, so the
    // source's removal is no condition for the Ok.
    for (bool copy : {true, false}) {
        const auto result = copyOrMove(photo, url(""), "old.jpg", copy, library);
        ASSERT_EQ(result.status(), CommandStatus::Ok) << describe(result);
        EXPECT_EQ(field(result, "fullPath"), "/old.jpg");
        EXPECT_EQ(contents("old.jpg"), "jpeg bytes");
    }
    const auto refused =
        copyOrMove(photo, url(""), "x.jpg", true, std::make_shared<ReadOnlyStub>(std::nullopt));
    // The error of the read is passed on as the answer, and no empty target is made for it.
    EXPECT_EQ(describe(refused), "6:2");
    EXPECT_FALSE(present("x.jpg"));
}

TEST_F(CopyMoveTest, AFailedMoveAcrossVolumesKeepsTheTargetAndTheSource) {
    // /dev/shm is a memory file system: a rename from it onto the disk crosses volumes.
    std::error_code ec;
    // Reusing the test directory's name keeps runs with different test directories apart in the
    // shared memory folder.
    const auto shm = std::filesystem::path("/dev/shm") / dir.path().filename();
    // The result is false both on an error and when the folder exists already, and either way the
    // test is skipped.
    if (!std::filesystem::create_directories(shm, ec)) {
        GTEST_SKIP() << "no /dev/shm here";
    }
    auto temporary = std::make_shared<MLTLocalFilesystem>("temporary", shm.string());
    const std::string big(20000, 'n');
    // The source is written before the size limit applies, which would cut it short as well.
    std::ofstream(shm / "big.dat") << big;
    write("save.dat", "old save");
    MLTPluginResult failed;
    {
        // The move across volumes has to write 20000 bytes, so a limit of 4096 stops it part way.
        // The block ends the limit before the second attempt.
        testing::FileSizeLimit limit(4096);
        failed = copyOrMove(MLTFilesystemURL("mltfile://localhost/temporary/big.dat"), url(""),
                            "save.dat", false, temporary);
    }
    EXPECT_EQ(describe(failed), "6:10");
    // The old content survives only if the new bytes are complete before they take the target's
    // place, and the source only if it is removed last.
    EXPECT_EQ(contents("save.dat"), "old save");
    EXPECT_TRUE(std::filesystem::exists(shm / "big.dat"));

    // The same move without the limit succeeds, which shows that the limit alone caused the
    // failure.
    const auto moved = copyOrMove(MLTFilesystemURL("mltfile://localhost/temporary/big.dat"),
                                  url(""), "save.dat", false, temporary);
    EXPECT_EQ(moved.status(), CommandStatus::Ok) << describe(moved);
    EXPECT_EQ(contents("save.dat"), big);
    EXPECT_FALSE(std::filesystem::exists(shm / "big.dat"));
    // This folder lies outside the test directory, so it has to be removed here.
    std::filesystem::remove_all(shm, ec);
}

}  // namespace
}  // namespace marlet
