// The start-up relocation of the web stores, alone and from the view controller's start-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/atomic_file.h"
#include "foundation/property_list.h"
#include "plugins/storage/local_storage.h"
#include "shell/controller_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::fileContents;
using ::testing::IsEmpty;

// Whole minutes before one fixed moment, so that equal ages are equal dates.
fs::file_time_type minutesAgo(int minutes) {
    // The local static is set on the first call and kept for the rest of the process. Reading the
    // clock on each call would make two files of age 5 differ by the time that passed between the
    // calls.
    static const auto now = fs::file_time_type::clock::now();
    return now - std::chrono::minutes(minutes);
}

void write(const fs::path& file, const std::string& content, int minutesOld) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    // The date goes on last, because writing the content stamps the file with the present time.
    // The temporary stream is closed at the end of its own statement, so no late flush can change
    // the date again. Folders made on the way keep the present time.
    fs::last_write_time(file, minutesAgo(minutesOld));
}

// Runs the static relocation functions directly on the simulated folders, with no plugin or
// controller. The log capture is declared before the platform, so it is listening before the
// platform is built and stops only after it is gone.
class RelocationTest : public ::testing::Test {
  protected:
    fs::path library(const std::string& name) const { return sim_.folders().library / name; }
    fs::path documents(const std::string& name) const { return sim_.folders().documents / name; }
    // An empty optional equals no Value, so a comparison with Value(false) also fails when the key
    // was never set.
    std::optional<Value> storesForBackup() {
        return sim_.userDefaults().objectForKey("WebKitStoreWebDataForBackup");
    }

    testing::LogCapture log_;
    SimPlatform sim_;
};

// With "cloud" the live place is Library/WebKit/LocalStorage, and both Documents/Backups and
// Library/Caches count as old places. The dates decide: a copy 1 minute old beats the live store
// of 5 minutes, while a cached index of 9 minutes loses to the live one of 5.
TEST_F(RelocationTest, CloudFoldsOldCopiesIntoTheBackedUpPlaceAndRemovesThem) {
    // A newer old copy, an older one, and one whose store is missing.
    write(documents("Backups/localstorage.appdata.db"), "copy", 1);
    write(library("WebKit/LocalStorage/file__0.localstorage"), "live", 5);
    write(library("Caches/Databases.db"), "cached index", 9);
    write(library("WebKit/LocalStorage/Databases.db"), "live index", 5);
    // No live file__0 folder exists, so there is no date to compare with and the cached folder is
    // taken whatever its age.
    write(library("Caches/file__0/db"), "cached tables", 2);

    MLTLocalStorage::restoreLegacyDatabaseLocationsWithBackupType(sim_.platform(), "cloud");

    EXPECT_EQ(fileContents(library("WebKit/LocalStorage/file__0.localstorage")), "copy");
    EXPECT_EQ(fileContents(library("WebKit/LocalStorage/Databases.db")), "live index");
    EXPECT_EQ(fileContents(library("WebKit/LocalStorage/file__0/db")), "cached tables");
    for (const auto& old : {documents("Backups/localstorage.appdata.db"),
                            library("Caches/Databases.db"), library("Caches/file__0")}) {
        // Old places are emptied even where nothing was restored from them: the cached index lost
        // on its date and still goes.
        EXPECT_FALSE(fs::exists(old)) << old;
    }
    const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
    // ElementsAre fixes the number and order of the lines. A restored store logs its restoring
    // before its removal, so the old copy goes only after it was used. The outdated index has a
    // removal line alone, which gives five lines for three stores.
    EXPECT_THAT(
        log_.lines(),
        ElementsAre(
            "Restoring old webstorage backup. From: " +
                quoted(documents("Backups/localstorage.appdata.db")) +
                " To: " + quoted(library("WebKit/LocalStorage/file__0.localstorage")) + ".",
            "Removing old webstorage backup: " +
                quoted(documents("Backups/localstorage.appdata.db")) + ".",
            "Removing old webstorage backup: " + quoted(library("Caches/Databases.db")) + ".",
            "Restoring old webstorage backup. From: " + quoted(library("Caches/file__0")) +
                " To: " + quoted(library("WebKit/LocalStorage/file__0")) + ".",
            "Removing old webstorage backup: " + quoted(library("Caches/file__0")) + "."));
    // The stored default follows the choice: true for "cloud", false for the other values tried
    // below.
    EXPECT_EQ(storesForBackup(), Value(true));
}

// The direction is reversed here: Library/WebKit/LocalStorage is the old place and Library/Caches
// the live one. "anything" stands for an unknown value and must act as "local" does.
TEST_F(RelocationTest, OtherChoicesMoveTheStoresOutOfTheBackedUpPlace) {
    for (const char* choice : {"local", "anything"}) {
        SCOPED_TRACE(choice);
        // Both sides are written again in each round, with their dates, since the round before
        // moved or removed them. The index moves because 1 minute is newer than 5. The
        // localStorage file of 9 minutes loses to the one of 1 minute and is only removed.
        write(library("WebKit/LocalStorage/Databases.db"), "index", 1);
        write(library("Caches/Databases.db"), "older index", 5);
        write(library("WebKit/LocalStorage/file__0.localstorage"), "old", 9);
        write(library("Caches/file__0.localstorage"), "newer", 1);

        MLTLocalStorage::restoreLegacyDatabaseLocationsWithBackupType(sim_.platform(), choice);
        EXPECT_EQ(fileContents(library("Caches/Databases.db")), "index");
        EXPECT_EQ(fileContents(library("Caches/file__0.localstorage")), "newer");
        EXPECT_FALSE(fs::exists(library("WebKit/LocalStorage/Databases.db")));
        EXPECT_FALSE(fs::exists(library("WebKit/LocalStorage/file__0.localstorage")));
        EXPECT_EQ(storesForBackup(), Value(false));
    }
}

// An old store may be removed only after its copy has succeeded. Here the copy cannot succeed, so
// the sole copy of the data has to stay where it is.
TEST_F(RelocationTest, OldStoreThatCannotBeMovedIsKeptForTheNextStart) {
    write(library("WebKit/LocalStorage/file__0.localstorage"), "only copy", 1);
    // Where Library/Caches should be, a file.
    fs::remove_all(library("Caches"));
    // A plain file under this name keeps the folder from being created, so the copy fails whatever
    // rights the test runs with.
    write(library("Caches"), "in the way", 1);
    MLTLocalStorage::restoreLegacyDatabaseLocationsWithBackupType(sim_.platform(), "local");
    EXPECT_EQ(fileContents(library("WebKit/LocalStorage/file__0.localstorage")), "only copy");
    // This is an ASSERT because the next check reads index 1, which must exist. The line that
    // announces the restore comes first and the one that reports the kept store second.
    ASSERT_EQ(log_.lines().size(), 2u);
    EXPECT_TRUE(log_.lines()[1].starts_with(
        "Keeping old webstorage backup: '" +
        library("WebKit/LocalStorage/file__0.localstorage").string() + "' ("))
        << log_.lines()[1];
}

// The dictionary is edited in place and the return value tells whether anything changed. A path
// inside the container stays. Another path, or a value that is no string such as 42, becomes
// Library/Caches if that folder exists and Library/WebKit if not. A missing key is not added, and
// unrelated keys keep their values.
TEST_F(RelocationTest, DatabasePathsOutsideTheContainerAreRepaired) {
    const std::string container = sim_.folders().dataContainer.string();
    const struct {
        const char* name;
        Dictionary before;
        bool cachesExists;
        bool changes;
        Dictionary after;
    } cases[] = {
        {"inside",
         {{"WebDatabaseDirectory", container + "/Library/WebKit"}},
         true,
         false,
         {{"WebDatabaseDirectory", container + "/Library/WebKit"}}},
        {"stale, Caches there",
         {{"WebKitLocalStorageDatabasePathPreferenceKey", "/var/mobile/old/Library/Caches"},
          {"WebDatabaseDirectory", container + "/Library/Caches"},
          {"other", 7}},
         true,
         true,
         {{"WebKitLocalStorageDatabasePathPreferenceKey", container + "/Library/Caches"},
          {"WebDatabaseDirectory", container + "/Library/Caches"},
          {"other", 7}}},
        {"stale, no Caches",
         {{"WebDatabaseDirectory", "/elsewhere"}},
         false,
         true,
         {{"WebDatabaseDirectory", container + "/Library/WebKit"}}},
        {"not a path",
         {{"WebDatabaseDirectory", 42}},
         false,
         true,
         {{"WebDatabaseDirectory", container + "/Library/WebKit"}}},
        {"neither key", {{"other", "x"}}, true, false, {{"other", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // A folder left by the case before would change which replacement path is chosen, so each
        // case starts without it.
        fs::remove_all(library("Caches"), ignored);
        if (c.cachesExists) {
            fs::create_directories(library("Caches"));
        }
        // The cases are const and the call modifies its argument, so it works on a copy.
        Dictionary dict = c.before;
        EXPECT_EQ(MLTLocalStorage::verifyAndFixDatabaseLocationsWithAppPlistDict(dict, container),
                  c.changes);
        // Whole dictionaries are compared, so a lost "other" entry or an added key fails as well
        // as a wrong path.
        EXPECT_EQ(Value(Dictionary(dict)), Value(c.after));
    }
}

// Goes through four states of one file in turn: missing, unreadable, already right and stale. Only
// the last may lead to a write. The log is never cleared, so each check of it covers the steps
// before it too.
TEST_F(RelocationTest, PreferencesFileIsRepairedAtomicallyOrLeftAlone) {
    const fs::path plist = library("Preferences/org.marlet.sim.plist");
    // Without Library/Caches, a stale location is repaired to Library/WebKit.
    fs::remove_all(library("Caches"));
    // Missing: nothing happens.
    MLTLocalStorage::verifyAndFixDatabaseLocations(sim_.platform());
    // Creating a file here would leave preferences where the application had none.
    EXPECT_FALSE(fs::exists(plist));

    // Not a property list: left as it is.
    write(plist, "not a property list", 1);
    MLTLocalStorage::verifyAndFixDatabaseLocations(sim_.platform());
    EXPECT_EQ(fileContents(plist), "not a property list");
    EXPECT_THAT(log_.lines(), IsEmpty());

    // Paths inside the container: not written.
    const std::string container = sim_.folders().dataContainer.string();
    const Value inside(Dictionary{{"WebDatabaseDirectory", container + "/Library/WebKit"}});
    // The raw bytes are kept so that the later check is on the file as it lies on disk, not on its
    // parsed value.
    const std::string insideBytes = writeBinaryPropertyList(inside).value();
    write(plist, insideBytes, 1);
    MLTLocalStorage::verifyAndFixDatabaseLocations(sim_.platform());
    EXPECT_EQ(fileContents(plist), insideBytes);
    EXPECT_THAT(log_.lines(), IsEmpty());

    // A stale path: repaired, the rest kept.
    ASSERT_FALSE(writeFileAtomically(
        plist, writeBinaryPropertyList(Value(Dictionary{{"WebDatabaseDirectory", "/old/place"},
                                                        {"MLTUUID", "keep me"}}))
                   .value()));
    MLTLocalStorage::verifyAndFixDatabaseLocations(sim_.platform());
    EXPECT_EQ(readPropertyListFile(plist).value(),
              Value(Dictionary{{"WebDatabaseDirectory", container + "/Library/WebKit"},
                               {"MLTUUID", "keep me"}}));
    // This one line for the whole sequence shows that the three earlier calls reported no fix.
    EXPECT_THAT(log_.lines(), ElementsAre("Fix applied for database locations?: YES"));
}

// From the view controller's start-up.
class StartUpRelocationTest : public testing::ControllerTest {
  protected:
    fs::path library(const std::string& name) const { return sim.folders().library / name; }
    fs::path documents(const std::string& name) const { return sim.folders().documents / name; }
};

// The feature is listed but no preference is given, so the setting falls back to "cloud". The
// start-up then folds the saved copy into Library/WebKit/LocalStorage by itself, and no plugin
// object is made.
TEST_F(StartUpRelocationTest, WithoutAChoiceTheStoresAreBackedUpInPlaceAndThePluginWaits) {
    writeConfig(
        R"(<feature name="LocalStorage"><param name="ios-package" value="MLTLocalStorage"/></feature>)");
    write(documents("Backups/localstorage.appdata.db"), "saved", 1);
    // The configuration and the old copy have to be in place before this call, because the
    // relocation happens within it.
    start();
    EXPECT_EQ(controller->settings().at("backupwebstorage"), "cloud");
    EXPECT_FALSE(controller->pluginObjects().contains("MLTLocalStorage"));
    EXPECT_EQ(sim.userDefaults().objectForKey("WebKitStoreWebDataForBackup"), Value(true));
    EXPECT_EQ(fileContents(library("WebKit/LocalStorage/file__0.localstorage")), "saved");
    EXPECT_FALSE(fs::exists(documents("Backups/localstorage.appdata.db")));
}

// Two mechanisms act one after the other: the start-up relocation moves the index from WebKit to
// Caches, then the plugin restores from Documents/Backups when a page load begins.
TEST_F(StartUpRelocationTest, LocalStartsThePluginWhichRestoresWhenThePageStarts) {
    writeConfig(R"(<preference name="BackupWebStorage" value="local"/>
  <feature name="LocalStorage"><param name="ios-package" value="MLTLocalStorage"/></feature>)");
    write(library("WebKit/LocalStorage/Databases.db"), "index", 1);
    start();
    ASSERT_TRUE(controller->pluginObjects().contains("MLTLocalStorage"));
    EXPECT_EQ(sim.userDefaults().objectForKey("WebKitStoreWebDataForBackup"), Value(false));
    EXPECT_EQ(fileContents(library("Caches/Databases.db")), "index");

    // Written only after start(), so the relocation cannot have seen it. What appears in Caches
    // afterwards must come from the plugin's reaction to the page load.
    write(documents("Backups/localstorage.appdata.db"), "saved", 1);
    engine().startPageLoad();
    EXPECT_EQ(fileContents(library("Caches/file__0.localstorage")), "saved");
    EXPECT_TRUE(log.contains("Restored: localStorage database"));
}

}  // namespace
}  // namespace marlet
