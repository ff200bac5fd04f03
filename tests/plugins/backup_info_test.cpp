#include "plugins/storage/backup_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "support/temp_dir.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

// Items in a temporary folder with modification times set to whole minutes before now: a file
// "f", a folder "d/" (trailing slash), an empty folder "d/.", or nothing.
class NewerThanTest : public ::testing::Test {
  protected:
    // Makes the item at the name with the given age in minutes (none: leaves it missing).
    fs::path make(const std::string& name, std::optional<int> minutesOld) {
        const fs::path path = dir_ / name;
        if (minutesOld) {
            if (name.ends_with("/")) {
                fs::create_directories(path);
            } else {
                dir_.write(name, "x");
            }
            fs::last_write_time(path, at(*minutesOld));
        }
        return path;
    }
    static fs::file_time_type at(int minutesOld) {
        return base() - std::chrono::minutes(minutesOld);
    }
    static fs::file_time_type base() {
        static const auto now = fs::file_time_type::clock::now();
        return now;
    }

    testing::TempDir dir_;
};

TEST_F(NewerThanTest, FileRuleComparesModificationDates) {
    const struct {
        std::optional<int> a;
        std::optional<int> b;
        bool newer;
    } cases[] = {
        {std::nullopt, std::nullopt, false},  // neither can be dated
        {5, std::nullopt, true},              // only a can
        {std::nullopt, 5, false},             // a without a date is never newer
        {10, 5, false},                       // a is older
        {5, 5, false},                        // equal dates are not newer
        {5, 10, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const auto a = make("a" + std::to_string(n), c.a);
        const auto b = make("b" + std::to_string(n), c.b);
        EXPECT_EQ(MLTBackupInfo::file(a, b), c.newer);
        ++n;
    }
}

TEST_F(NewerThanTest, ItemRuleWalksFoldersAndFallsBackToTheFileRule) {
    // Each case builds a/ and b/ (or files) under its own folder; ages in minutes.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::optional<int>>> items;
        bool newer;
    } cases[] = {
        {"a missing", {{"b/", 5}}, false},
        {"a file newer inside", {{"a/x", 1}, {"b/x", 5}, {"a/", 9}, {"b/", 9}}, true},
        {"a file older inside", {{"a/x", 5}, {"b/x", 1}, {"a/", 9}, {"b/", 9}}, false},
        {"equal insides", {{"a/x", 5}, {"b/x", 5}, {"a/", 9}, {"b/", 9}}, false},
        {"a file added to a later",
         {{"a/x", 5}, {"b/x", 5}, {"a/y", 1}, {"a/", 1}, {"b/", 9}},
         true},
        // The live store lost a database (deleteDatabase) after the backup had it: the live
        // folder changed last, and the backup's extra database does not make it newer.
        {"a file deleted from b later",
         {{"a/x", 5}, {"b/x", 5}, {"a/y", 5}, {"a/", 5}, {"b/", 1}},
         false},
        {"a database's index does not count",
         {{"a/x", 5}, {"b/x", 5}, {"a/x-shm", 1}, {"a/", 9}, {"b/", 9}},
         false},
        {"b's extra file does not count",
         {{"a/x", 5}, {"b/x", 5}, {"b/y", 1}, {"a/", 9}, {"b/", 1}},
         false},
        {"deep newer file",
         {{"a/s/t/x", 1},
          {"b/s/t/x", 5},
          {"a/s/t/", 9},
          {"b/s/t/", 9},
          {"a/s/", 9},
          {"b/s/", 9},
          {"a/", 9},
          {"b/", 9}},
         true},
        {"empty folder, other missing", {{"a/", 5}}, true},
        {"empty folder changed later", {{"a/", 1}, {"b/", 5}}, true},
        {"empty folder changed earlier", {{"a/", 5}, {"b/", 1}}, false},
        {"folder against a file: dates", {{"a/", 1}, {"a/x", 9}, {"b", 5}}, true},
        {"file against a folder: dates", {{"a", 9}, {"b/", 5}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = std::string(c.name) + "/";
        // Deepest first, so that making an entry does not move its folder's time.
        for (auto it = c.items.rbegin(); it != c.items.rend(); ++it) {
            make(root + it->first, it->second);
        }
        for (const auto& [item, age] : c.items) {
            if (item.ends_with("/")) {
                fs::last_write_time(dir_ / (root + item), at(*age));
            }
        }
        EXPECT_EQ(MLTBackupInfo::item(dir_ / (root + "a"), dir_ / (root + "b")), c.newer);
    }
}

TEST_F(NewerThanTest, BackupAndRestoreLookInOppositeDirections) {
    const MLTBackupInfo info{make("live", 1), make("copy", 5), "store"};
    EXPECT_TRUE(info.shouldBackup());
    EXPECT_FALSE(info.shouldRestore());
    fs::last_write_time(info.backup, at(0));
    EXPECT_FALSE(info.shouldBackup());
    EXPECT_TRUE(info.shouldRestore());
}

}  // namespace
}  // namespace marlet
