/*
 * Checks UserDefaults, a key-value store kept in memory and saved to a binary property list. A
 * change stays pending until synchronize or the destructor writes it, so most tests use one object
 * in a scope and then open another on the same file to see what was really saved. synchronize
 * merges pending changes into the file's current content and returns false when it cannot write,
 * keeping them for the next attempt. Problems are reported through the log, which the tests
 * capture and count.
 */
#include "foundation/user_defaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/atomic_file.h"
#include "foundation/property_list.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

using testing::fileContents;

// Every test gets a new folder, in which Library/Preferences does not exist yet; writing has to
// create it. file_ is built from dir_ and must be declared after it.
class UserDefaultsTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    const std::filesystem::path file_ = dir_ / "Library/Preferences/org.example.game.plist";
};

TEST_F(UserDefaultsTest, EveryStorableKindSurvivesARestart) {
    // Holds the awkward values of each kind: the lowest 64-bit integer, bytes with a zero, a mixed
    // list, an empty list inside a dictionary, a non-ASCII key and an empty string.
    const Dictionary stored{
        {"MLTUUID", "1B4E28BA-2FA1-41D2-883F-0016D3CCA427"},
        {"WebKitStoreWebDataForBackup", true},
        {"count", std::numeric_limits<std::int64_t>::min()},
        {"ratio", 2.5},
        {"blob", Bytes{0, 255}},
        {"list", List{"a", 1, false}},
        {"dict", Dictionary{{"inner", List{}}}},
        {"Unicode \xE2\x9C\x93", ""},
    };
    {
        UserDefaults defaults(file_);
        for (const auto& [key, value] : stored) {
            EXPECT_TRUE(defaults.setObject(value, key));
        }
        EXPECT_TRUE(defaults.synchronize());
        // The signature of the binary property list format.
        EXPECT_TRUE(fileContents(file_).starts_with("bplist00"));
    }
    // The first object is gone by now, so these values can only come from the file.
    UserDefaults reopened(file_);
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(reopened.objectForKey(key), value) << key;
    }
    EXPECT_EQ(reopened.objectForKey("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, StringForKeyGivesStringsAndTheTextOfNumbers) {
    UserDefaults defaults(file_);
    defaults.setObject("Mozilla/5.0", "Marlet-User-Agent");
    defaults.setObject(42, "int");
    defaults.setObject(0.5, "double");
    defaults.setObject(true, "bool");
    defaults.setObject(List{"x"}, "list");
    EXPECT_EQ(defaults.stringForKey("Marlet-User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(defaults.stringForKey("int"), "42");
    EXPECT_EQ(defaults.stringForKey("double"), "0.5");
    // A boolean reads as the number it equals, so true gives "1" and not "true". A list has no
    // text form and gives the same result as an absent key.
    EXPECT_EQ(defaults.stringForKey("bool"), "1");
    EXPECT_EQ(defaults.stringForKey("list"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, DestructionWritesPendingChangesAndRemovalPersists) {
    {
        UserDefaults defaults(file_);
        // The scope ends without synchronize, leaving the write to the destructor.
        defaults.setObject("keep", "a");
        defaults.setObject("drop", "b");
    }
    {
        UserDefaults defaults(file_);
        EXPECT_EQ(defaults.stringForKey("b"), "drop");
        // The removal has to reach the file as well; if it only changed memory, "b" would be back
        // in the third object.
        defaults.removeObjectForKey("b");
    }
    UserDefaults defaults(file_);
    EXPECT_EQ(defaults.stringForKey("a"), "keep");
    EXPECT_EQ(defaults.objectForKey("b"), std::nullopt);
}

TEST_F(UserDefaultsTest, RefusedValueIsLoggedAndLeavesTheStoredOneInPlace) {
    UserDefaults defaults(file_);
    defaults.setObject("old", "key");
    testing::LogCapture log;
    // A property list has no null, even nested. The next value is above the signed 64-bit range,
    // and the last key contains a NUL, which the explicit length keeps in the string.
    EXPECT_FALSE(defaults.setObject(List{null}, "key"));
    EXPECT_FALSE(defaults.setObject(std::numeric_limits<std::uint64_t>::max(), "key"));
    EXPECT_FALSE(defaults.setObject(1, std::string("k\0", 2)));
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("'key'"), std::string::npos) << log.lines()[0];
    EXPECT_EQ(defaults.stringForKey("key"), "old");
    // Refused values leave nothing pending that could make the write fail.
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, CorruptFileIsReportedOnceAndKeptUntilTheFirstWrite) {
    const std::string garbage = "this is not a property list";
    // TempDir takes paths relative to its own folder, so the absolute file_ is shortened first.
    dir_.write(file_.lexically_relative(dir_.path()).string(), garbage);
    testing::LogCapture log;
    {
        UserDefaults defaults(file_);
        // The file is read in the constructor, so the report is there before the first lookup.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(file_.string()), std::string::npos) << log.lines()[0];
        EXPECT_EQ(defaults.objectForKey("MLTUUID"), std::nullopt);
        // Removing a key that is not there is no change. synchronize then succeeds without
        // writing, and the unreadable file stays as it was.
        defaults.removeObjectForKey("MLTUUID");
        EXPECT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(fileContents(file_), garbage);

    {
        UserDefaults defaults(file_);
        defaults.setObject("fresh", "MLTUUID");
        EXPECT_TRUE(defaults.synchronize());
    }
    // Opening the damaged file a second time may have logged again; only what the repaired file
    // causes should be counted.
    log.clear();
    UserDefaults defaults(file_);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(defaults.stringForKey("MLTUUID"), "fresh");
}

TEST_F(UserDefaultsTest, FailedWriteIsLoggedAndRetriedLater) {
    // A file where the preferences folder should be.
    dir_.write("Library", "in the way");
    testing::LogCapture log;
    UserDefaults defaults(file_);
    defaults.setObject("v", "k");
    EXPECT_FALSE(defaults.synchronize());
    // The one line comes from the failed write: opening the store while its folder was missing was
    // not reported.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("could not be written"), std::string::npos) << log.lines()[0];

    std::filesystem::remove(dir_ / "Library");
    // The change was kept after the failure, so it is written now without being set again.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(readPropertyListFile(file_).value(), Value(Dictionary{{"k", "v"}}));
    // Only the file itself is in the folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file_.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UserDefaultsTest, SynchronizeKeepsWhatAnotherWriterPutInTheFileAndReadsItBack) {
    UserDefaults defaults(file_);
    defaults.setObject("old", "WebDatabaseDirectory");
    defaults.setObject(true, "kept");
    ASSERT_TRUE(defaults.synchronize());

    // Another writer (the preferences-file repair) replaces one key while this object holds a
    // change of its own that is not yet written.
    defaults.setObject(false, "WebKitStoreWebDataForBackup");
    // Reads the file directly, as a separate program would, so the object's copy in memory is now
    // out of date.
    auto file = readPropertyListFile(file_);
    ASSERT_TRUE(file);
    file->asDictionary().set("WebDatabaseDirectory", "repaired");
    // writeFileAtomically returns an error on failure, so a false result means it worked.
    ASSERT_FALSE(writeFileAtomically(file_, writeBinaryPropertyList(*file).value()));

    // Only this object's pending change goes over the file's content. Writing all it has in memory
    // would put "old" back in place of "repaired".
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(readPropertyListFile(file_).value(),
              Value(Dictionary{{"WebDatabaseDirectory", "repaired"},
                               {"kept", true},
                               {"WebKitStoreWebDataForBackup", false}}));
    EXPECT_EQ(defaults.stringForKey("WebDatabaseDirectory"), "repaired");
}

TEST_F(UserDefaultsTest, ConcurrentWritersAndSynchronizeLoseNothing) {
    {
        UserDefaults defaults(file_);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 50; ++i) {
                    // Thread and index are both in the key, so no two writes share one and each
                    // lost write lowers the final count.
                    defaults.setObject(i, "t" + std::to_string(t) + "-" + std::to_string(i));
                    // Every thread synchronizes at 0, 10, 20, 30 and 40 while the others are still
                    // setting values.
                    if (i % 10 == 0) {
                        defaults.synchronize();
                    }
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        // Writes what was set after the last call in the loop, such as the values from 41 to 49.
        EXPECT_TRUE(defaults.synchronize());
    }
    const auto stored = readPropertyListFile(file_);
    ASSERT_TRUE(stored);
    // Three threads with 50 keys each.
    EXPECT_EQ(stored->asDictionary().size(), 150u);
}

}  // namespace
}  // namespace marlet
