/*
 * Checks that a file is replaced whole or not at all, and that the sweep removes temporaries a
 * killed process left behind. Each test works in a temporary folder of its own and then looks at
 * what is on disk: contents, mode, extended attributes and the number of entries.
 * writeFileAtomically returns an error that is empty on success, so EXPECT_FALSE around it means
 * the write worked.
 */
#include "foundation/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "foundation/file_facts.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

using testing::fileContents;

// Counts the direct entries, hidden ones included but nested ones not, so a temporary left beside
// the target shows up as one too many.
std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(AtomicFile, CreatesFoldersReplacesContentAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    const auto file = dir / "Library/Preferences/app.plist";
    // The length is given because the text holds a NUL: 5 + 1 + 5 = 11 bytes. Without it the
    // string would end after "first".
    EXPECT_FALSE(writeFileAtomically(file, std::string("first\0bytes", 11)));
    EXPECT_EQ(fileContents(file), std::string("first\0bytes", 11));
    ::chmod(file.c_str(), 0640);

    EXPECT_FALSE(writeFileAtomically(file, "second"));
    EXPECT_EQ(fileContents(file), "second");
    EXPECT_EQ(entries(file.parent_path()), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits. The mode was changed before the second write, so this
    // shows that the replacement takes over the old file's mode.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(AtomicFile, ReplacementKeepsTheExtendedAttributesOfTheFileItReplaces) {
    testing::TempDir dir;
    const auto file = dir.write("save.json", "old");
    ASSERT_FALSE(setExcludedFromBackup(file, true));
    // A value with a NUL byte and a name of the game's own come across as they are.
    const std::string tag("v\0w", 3);
    ASSERT_EQ(::setxattr(file.c_str(), "user.game.tag", tag.data(), tag.size(), 0), 0);

    EXPECT_FALSE(writeFileAtomically(file, "new"));
    EXPECT_EQ(fileContents(file), "new");
    EXPECT_TRUE(isExcludedFromBackup(file));
    char value[8] = {};
    // The call returns the value's size, 3 with the NUL counted; comparing as a C string would
    // stop after "v".
    ASSERT_EQ(::getxattr(file.c_str(), "user.game.tag", value, sizeof value), 3);
    EXPECT_EQ(std::string(value, 3), tag);

    // A new file starts with none.
    EXPECT_FALSE(writeFileAtomically(dir / "fresh.json", "x"));
    EXPECT_FALSE(isExcludedFromBackup(dir / "fresh.json"));
}

TEST(AtomicFile, FailedReplaceKeepsTheTargetAndCleansUp) {
    testing::TempDir dir;
    // A folder in the way: the rename cannot replace it.
    std::filesystem::create_directories(dir / "target/child");
    const auto error = writeFileAtomically(dir / "target", "data");
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("target"), std::string::npos) << error->message;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "target/child"));
    // Only target itself is left, so the temporary of the failed write is gone. This has to be
    // counted before the next file is added.
    EXPECT_EQ(entries(dir.path()), 1u);

    // A file where the folder should be.
    dir.write("plain", "x");
    EXPECT_TRUE(writeFileAtomically(dir / "plain/file", "data"));
    EXPECT_EQ(fileContents(dir / "plain"), "x");
}

TEST(AtomicFile, SweepRemovesOnlyTemporariesOlderThanTheGivenTime) {
    testing::TempDir dir;
    // Left by a killed process: a file and a copied tree, in nested folders.
    const auto staleFile = dir.write("saves/" + temporaryNameFor("state.json"), "half");
    const auto staleTree = dir / ("saves/deep/" + temporaryNameFor("level"));
    std::filesystem::create_directories(staleTree / "inner");
    dir.write("saves/deep/level/keep.txt", "kept");
    // Names people give files, close to ours.
    dir.write("saves/.state.json.1234.tmp", "kept");
    dir.write("saves/.notes.xyz123456789.mlttmp", "kept");
    dir.write("saves/state.json", "kept");
    // A link to a temporary elsewhere is not followed into.
    testing::TempDir elsewhere;
    const auto foreign = elsewhere.write(temporaryNameFor("x"), "foreign");
    std::filesystem::create_symlink(elsewhere.path(), dir / "saves/link");

    const auto now = std::chrono::system_clock::now();
    // With the limit an hour back, the temporaries just made are too new and stay.
    EXPECT_EQ(removeStaleTemporaries(dir.path(), now - std::chrono::hours(1)), 0u);
    EXPECT_TRUE(std::filesystem::exists(staleFile));

    // A limit one second ahead makes everything here old enough, so only the names decide. The
    // count is 2 because the stale tree counts once, whatever it holds; the lookalikes and the
    // linked file add nothing.
    EXPECT_EQ(removeStaleTemporaries(dir.path(), now + std::chrono::seconds(1)), 2u);
    EXPECT_FALSE(std::filesystem::exists(staleFile));
    EXPECT_FALSE(std::filesystem::exists(staleTree));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    for (const char* kept : {"saves/deep/level/keep.txt", "saves/.state.json.1234.tmp",
                             "saves/.notes.xyz123456789.mlttmp", "saves/state.json"}) {
        EXPECT_EQ(fileContents(dir / kept), "kept") << kept;
    }
    EXPECT_LT(processStartTime(), std::chrono::system_clock::now());
}

}  // namespace
}  // namespace marlet
