/*
 * Takes the backup mark through its whole cycle on real files and folders, then tries an item that
 * does not exist. Setting the mark returns an optional error, with nullopt for success.
 */
#include "foundation/backup_exclusion.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace marlet {
namespace {

TEST(BackupExclusionTest, MarkIsSetTakenAwayAndReadOnFilesAndFolders) {
    testing::TempDir dir;
    dir.write("Documents/Backups/file.db", "data");
    // The folder goes first and ends unmarked, so the file inside it starts its own cycle under an
    // unmarked parent.
    for (const char* item : {"Documents/Backups", "Documents/Backups/file.db"}) {
        SCOPED_TRACE(item);
        const auto path = dir / item;
        EXPECT_FALSE(isExcludedFromBackup(path));
        ASSERT_EQ(setExcludedFromBackup(path, true), std::nullopt);
        EXPECT_TRUE(isExcludedFromBackup(path));
        ASSERT_EQ(setExcludedFromBackup(path, false), std::nullopt);
        EXPECT_FALSE(isExcludedFromBackup(path));
        EXPECT_EQ(setExcludedFromBackup(path, false), std::nullopt) << "no mark to take away";
    }
}

TEST(BackupExclusionTest, MissingItemIsAnError) {
    testing::TempDir dir;
    for (bool excluded : {true, false}) {
        const auto error = setExcludedFromBackup(dir / "missing", excluded);
        ASSERT_TRUE(error);
        EXPECT_NE(error->message.find("missing"), std::string::npos) << error->message;
    }
    // Reading a missing item answers false, while setting or clearing its mark is an error.
    EXPECT_FALSE(isExcludedFromBackup(dir / "missing"));
}

}  // namespace
}  // namespace marlet
