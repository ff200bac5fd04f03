/*
 * Tests how a page's web storage (a localStorage database, a WebSQL index and a WebSQL folder) is
 * copied between its live place and a backup folder. The first tests check which paths and
 * port-based names are chosen, and how stores move when the pages' port changes. SafeCopyTest then
 * runs the static copy functions on real folders, including cut-short, failing and racing copies.
 * The last two fixtures drive the whole plugin on a simulated device, through commands and through
 * application events. File dates are the thread through it all: the newer side is copied over the
 * older, and equal dates mean nothing to do, so the helpers set dates explicitly.
 */
#include "plugins/storage/local_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bridge/class_registry.h"
#include "bridge/invoked_url_command.h"
#include "foundation/file_facts.h"
#include "foundation/property_list.h"
#include "platform/sim/sim_platform.h"
#include "recording_command_delegate.h"
#include "support/fault_folders.h"
#include "support/log_capture.h"
#include "support/sqlite_db.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::fileContents;
using ::testing::IsEmpty;
using testing::PluginUnderTest;

// Whole minutes before one fixed moment, so that equal ages are equal dates.
fs::file_time_type minutesAgo(int minutes) {
    // Being static, the moment is taken once, at the first call. Two files written with age 5
    // therefore get exactly the same date, however long the test takes between them.
    static const auto now = fs::file_time_type::clock::now();
    return now - std::chrono::minutes(minutes);
}

// Makes a file of a chosen age, with its parent folders. The stream is a temporary that closes at
// the end of its statement, so the date is set after the last byte is written; set earlier, it
// would be overwritten by the write itself. The dates of the folders are not touched and stay at
// the present.
void write(const fs::path& file, const std::string& content, int minutesOld) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    fs::last_write_time(file, minutesAgo(minutesOld));
}

// Lists the direct children of a folder, hidden ones included, so a forgotten ".store.1.new.bak"
// makes an exact comparison fail. A directory iterator promises no order, hence the sort. The
// folder must exist, as the iterator throws otherwise.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The callback id is the same for each command, "LocalStorage1"; the plugin tests look for it on
// the results to tell an answer to a command from an unprompted one.
MLTInvokedUrlCommand command(const std::string& action, List arguments = {}) {
    return MLTInvokedUrlCommand(std::move(arguments), "LocalStorage1", "LocalStorage", action);
}

// The two nesting flags insert WebKit/LocalStorage on their own side only, and the rename flag
// changes just the backup names: file__0.localstorage becomes localstorage.appdata.db when it is
// set and keeps its name when it is not. The port 8080 given to the name function leaves no mark,
// since the expected names all begin with file__0.
TEST(LocalStorageTest, BuilderNamesTheThreeStoresForEveryFlag) {
    const struct {
        bool targetNests, backupNests, rename;
        std::vector<std::pair<std::string, std::string>> paths;
    } cases[] = {
        {false,
         false,
         true,
         {{"/T/file__0.localstorage", "/B/localstorage.appdata.db"},
          {"/T/Databases.db", "/B/websqlmain.appdata.db"},
          {"/T/file__0", "/B/websqldbs.appdata.db"}}},
        {true,
         false,
         false,
         {{"/T/WebKit/LocalStorage/file__0.localstorage", "/B/file__0.localstorage"},
          {"/T/WebKit/LocalStorage/Databases.db", "/B/Databases.db"},
          {"/T/WebKit/LocalStorage/file__0", "/B/file__0"}}},
        {false,
         true,
         false,
         {{"/T/file__0.localstorage", "/B/WebKit/LocalStorage/file__0.localstorage"},
          {"/T/Databases.db", "/B/WebKit/LocalStorage/Databases.db"},
          {"/T/file__0", "/B/WebKit/LocalStorage/file__0"}}},
    };
    for (const auto& c : cases) {
        const auto list = MLTLocalStorage::createBackupInfoWithTargetDir(
            "/T", "/B", c.targetNests, c.backupNests, c.rename, phoneWebStorageNames(8080));
        // An assertion that stops the test, because the loop and the label checks below index
        // three elements without looking.
        ASSERT_EQ(list.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(list[i].original, c.paths[i].first);
            EXPECT_EQ(list[i].backup, c.paths[i].second);
        }
        // The order is part of the contract: localStorage first, then the WebSQL index, then the
        // WebSQL folder. These labels also turn up in the result messages that later tests
        // compare.
        EXPECT_EQ(list[0].label, "localStorage database");
        EXPECT_EQ(list[1].label, "websql main database");
        EXPECT_EQ(list[2].label, "websql databases");
    }
}

TEST(LocalStorageTest, PluginListGoesFromCachesToAnExcludedBackupsFolderUnlessCloud) {
    // The third choice stands for a setting the plugin does not know. It is expected to behave as
    // "local" does, with the same paths and the folder kept out of the device backup.
    for (const char* choice : {"local", "cloud", "something else"}) {
        SCOPED_TRACE(choice);
        SimPlatform sim;
        PluginUnderTest<MLTLocalStorage> storage{
            sim.platform(), "MLTLocalStorage", {{"backupwebstorage", choice}}};
        ASSERT_TRUE(storage.plugin);
        const fs::path library = sim.folders().library;
        const fs::path backups = sim.folders().documents / "Backups";
        const auto& list = storage.plugin->backupInfo();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].original, library / "Caches/file__0.localstorage");
        EXPECT_EQ(list[0].backup, backups / "localstorage.appdata.db");
        EXPECT_EQ(list[1].original, library / "Caches/Databases.db");
        EXPECT_EQ(list[1].backup, backups / "websqlmain.appdata.db");
        EXPECT_EQ(list[2].original, library / "Caches/file__0");
        EXPECT_EQ(list[2].backup, backups / "websqldbs.appdata.db");
        // Nothing in the test makes this folder, so setting up the plugin must have done it,
        // before a single store is copied.
        EXPECT_TRUE(fs::is_directory(backups));
        // The expected flag is true for "local" and "something else" and false for "cloud". The
        // choice is turned into a string first, since comparing two char pointers would compare
        // addresses.
        EXPECT_EQ(isExcludedFromBackup(backups), std::string(choice) != "cloud");
    }
}

TEST(LocalStorageTest, StoresAreThoseOfTheOriginThePagesWillHave) {
    // The port asked for when named; otherwise the application's remembered port, else the
    // default.
    const struct {
        LocalServerSettings settings;
        // Empty means that nothing is stored in the user defaults. The value 70000 is above 65535,
        // the highest port there is, so that case must fall back to 8080 as if nothing were
        // remembered.
        std::optional<int> remembered;
        const char* store;
    } cases[] = {
        {{.port = 8080, .portIsExplicit = false}, std::nullopt, "port-8080.localstorage"},
        {{.port = 8080, .portIsExplicit = false}, 49152, "port-49152.localstorage"},
        {{.port = 8080, .portIsExplicit = false}, 70000, "port-8080.localstorage"},
        {{.port = 9000, .portIsExplicit = true}, 49152, "port-9000.localstorage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        SimPlatform sim;
        if (c.remembered) {
            sim.userDefaults().setObject(Value(*c.remembered),
                                         LocalServerSettings::kRememberedPortKey);
        }
        Platform platform = sim.platform();
        platform.localServer = c.settings;
        // Puts the port into the store's name, so that the chosen port can be read off the result:
        // 49152 gives "port-49152.localstorage", and no port gives "file.localstorage".
        platform.webStorageNames = [](PageOriginPort port) {
            const std::string origin = port ? "port-" + std::to_string(*port) : "file";
            return WebStorageNames{.localStorage = origin + ".localstorage",
                                   .databaseIndex = "Databases.db",
                                   .databases = origin};
        };
        EXPECT_EQ(MLTLocalStorage::pageStoreNames(platform).localStorage, c.store);
        // Pages loaded from files (the fallback engine) have the file origin, whatever the port.
        EXPECT_EQ(MLTLocalStorage::pageStoreNames(platform, true).localStorage,
                  "file.localstorage");
    }
}

// Keeps the localStorage file and the databases in separate subfolders, each named by port, e.g.
// "localstorage/port-8080.localstorage" and "databases/port-8080". The index name carries no port,
// so it is the same before and after a port change.
WebStorageNames namesByPort(PageOriginPort port) {
    const std::string origin = port ? "port-" + std::to_string(*port) : "file";
    return WebStorageNames{.localStorage = "localstorage/" + origin + ".localstorage",
                           .databaseIndex = "Databases.db",
                           .databases = "databases/" + origin};
}

TEST(LocalStorageTest, StoresFollowTheOriginToItsNewPortWhereverTheWebViewKeepsThem) {
    for (bool cloud : {true, false}) {
        SCOPED_TRACE(cloud ? "cloud" : "local");
        SimPlatform sim;
        // The same flag goes into the user defaults and into webDataFolder below. The two must
        // agree, or the test would put its stores in a folder other than the one the setting
        // stands for.
        sim.userDefaults().setObject(Value(cloud), kWebKitStoreWebDataForBackup);
        Platform platform = sim.platform();
        platform.webStorageNames = namesByPort;
        const fs::path data = webDataFolder(sim.folders(), cloud);
        const fs::path oldStore = data / "localstorage/port-8080.localstorage";
        fs::create_directories(oldStore.parent_path());
        {
            testing::SqliteDb db(oldStore);
            // Write-ahead logging with automatic checkpoints off keeps the inserted row in the
            // "-wal" file. SQLite folds that file into the database and deletes it when the last
            // connection closes, so the copy has to be taken inside this block, while the
            // connection is open.
            db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
            db.exec("CREATE TABLE ItemTable (key TEXT, value TEXT)");
            db.exec("INSERT INTO ItemTable VALUES ('level', '9')");
            // Still in its log, as a killed web view leaves it.
            fs::copy_file(fs::path(oldStore.string() + "-wal"), data / "wal");
        }
        // Puts the saved log back beside the closed database, which gives the state an abrupt end
        // would leave. The spare copy stays in the data folder itself, outside the two subfolders
        // that are listed below.
        fs::copy_file(data / "wal", fs::path(oldStore.string() + "-wal"));
        write(data / "databases/port-8080/game/IndexedDB.sqlite3", "records", 1);
        // What the new origin had from long ago gives way.
        write(data / "databases/port-49152/old/IndexedDB.sqlite3", "old", 9);
        testing::LogCapture log;
        MLTLocalStorage::carryStoresOver(platform, 8080, 49152);

        // One name in the list means that the old store is gone and that no "-wal" was left under
        // either port. The listing comes before the database is opened, because opening one in
        // this journal mode can create such files again.
        EXPECT_THAT(entries(data / "localstorage"), ElementsAre("port-49152.localstorage"));
        testing::SqliteDb moved(data / "localstorage/port-49152.localstorage");
        EXPECT_EQ(moved.text("SELECT value FROM ItemTable"), "9");
        EXPECT_THAT(entries(data / "databases"), ElementsAre("port-49152"));
        // The new port's folder is replaced and not merged: "old" has vanished and only the folder
        // that came from port 8080 is there.
        EXPECT_THAT(entries(data / "databases/port-49152"), ElementsAre("game"));
        EXPECT_TRUE(log.contains(
            "Moved the localStorage database with the pages' origin from port 8080 to port "
            "49152."));
        EXPECT_TRUE(log.contains(
            "Moved the websql databases with the pages' origin from port 8080 to port 49152."));
    }
}

// The path does not exist, so the attribute cannot be set. The failure comes back as false and as
// one log line that names the last path component, "Backups", without the folders above it.
TEST(LocalStorageTest, SkipAttributeFailureIsLogged) {
    testing::LogCapture log;
    EXPECT_FALSE(MLTLocalStorage::addSkipBackupAttributeToItemAtURL("/nowhere/Backups", true));
    // Must stop the test if it fails, since the next check reads the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("Error excluding Backups from backup "))
        << log.lines()[0];
}

// The safe copy on real folders.
class SafeCopyTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each starts with a folder of its own.
    testing::TempDir dir_;
};

// Runs the four pairings of file and folder through copyFrom. The destination has to end up as the
// source's kind, with the source's content and date, whatever stood there before.
TEST_F(SafeCopyTest, ReplacesFilesAndFoldersEitherWayAndLeavesNoTemporaryCopy) {
    const struct {
        const char* name;
        bool sourceIsFolder;
        bool destinationIsFolder;
    } cases[] = {
        {"file over file", false, false},
        {"folder over folder", true, true},
        {"file over folder", false, true},
        {"folder over file", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = dir_ / c.name;
        // For a folder the path written is a file inside "store"; for a file it is "store" itself.
        // Either way copyFrom is later given "src/store" and "dst/store", so the same call covers
        // all pairings.
        const fs::path from = c.sourceIsFolder ? root / "src/store/data" : root / "src/store";
        const fs::path to = c.destinationIsFolder ? root / "dst/store/old" : root / "dst/store";
        write(from, "new", 1);
        write(to, "old", 9);
        std::string error;
        ASSERT_TRUE(MLTLocalStorage::copyFrom(root / "src/store", root / "dst/store", &error))
            << error;
        EXPECT_EQ(fileContents(c.sourceIsFolder ? root / "dst/store/data" : root / "dst/store"),
                  "new");
        // For folder over folder this shows that the old content is replaced and not merged with
        // the new. Where "dst/store" has become a plain file, the path leads through a file, which
        // exists() reports as absent without throwing.
        EXPECT_FALSE(fs::exists(root / "dst/store/old"));
        EXPECT_THAT(entries(root / "dst"), ElementsAre("store"));
        // The copy must carry the source's date. With a date of its own it would look newer than
        // its source, and the next comparison would want to copy it back.
        EXPECT_EQ(fs::last_write_time(from),
                  fs::last_write_time(root / (c.sourceIsFolder ? "dst/store/data" : "dst/store")));
    }
}

// A database's log and index ("-wal", "-shm") go wherever it goes: one left beside a place
// where another database lands would be replayed onto it (a newer save coming back as an older
// one, with an integrity check still saying ok).
TEST_F(SafeCopyTest, ADatabaseNeverMeetsAStaleLogWhereverItLands) {
    const struct {
        const char* name;
        bool databaseLeft;  // the stale log's own database is still there
    } cases[] = {
        {"over a database with its log", true},
        {"into a place where only the log was left", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        const fs::path live = folder / "Caches/file__0.localstorage";
        fs::create_directories(live.parent_path());
        {
            testing::SqliteDb old(live);
            // Keeps the row 'old' in the log and out of the main file, so that this log, replayed
            // onto another database, could bring the old value back.
            old.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
            old.exec("CREATE TABLE ItemTable (key TEXT, value TEXT)");
            old.exec("INSERT INTO ItemTable VALUES ('level', 'old')");
            // Left as a crash would leave it: the log beside the database.
            fs::copy_file(fs::path(live.string() + "-wal"), folder / "stale-wal");
        }
        // Without its database the log is an orphan. The destination then looks empty by its own
        // name, yet something dangerous for an incoming database still lies beside it.
        if (!c.databaseLeft) {
            fs::remove(live);
        }
        fs::copy_file(folder / "stale-wal", fs::path(live.string() + "-wal"));
        {
            // A database in SQLite's default journal mode is a single file once closed, so
            // "saved.db" brings no log of its own. A log found beside the destination afterwards
            // could only be the stale one.
            testing::SqliteDb saved(folder / "saved.db");
            saved.exec("CREATE TABLE ItemTable (key TEXT, value TEXT)");
            saved.exec("INSERT INTO ItemTable VALUES ('level', 'saved')");
        }
        ASSERT_TRUE(MLTLocalStorage::copyFrom(folder / "saved.db", live, nullptr));
        // Checked before the restored database is opened: at that point SQLite would already have
        // read a log lying there.
        EXPECT_THAT(entries(folder / "Caches"), ElementsAre("file__0.localstorage"));
        testing::SqliteDb restored(live);
        EXPECT_EQ(restored.text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(restored.text("SELECT value FROM ItemTable"), "saved");
    }
}

TEST_F(SafeCopyTest, ARemovedStoreTakesItsLogWithIt) {
    const fs::path store = dir_ / "localstorage/http_localhost_8080.localstorage";
    write(store, "SQLite format 3", 1);
    // The two files of write-ahead logging and the rollback journal. They hold just the word
    // "log", so they have to be found by name, as the store's full file name plus a suffix; the
    // neighbouring store must not match.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        write(fs::path(store.string() + suffix), "log", 1);
    }
    write(dir_ / "localstorage/other.localstorage", "kept", 1);
    MLTLocalStorage::removeStore(store);
    EXPECT_THAT(entries(dir_ / "localstorage"), ElementsAre("other.localstorage"));
}

// Builds by hand what a killed copy leaves and expects finishInterruptedCopy to settle it. The
// names are a dot, the destination's name, a number and then "new.bak" for a copy under way or
// "old.bak" for content set aside. With the destination missing, the "old.bak" is moved back; with
// it present, the leftovers are dropped.
TEST_F(SafeCopyTest, CopyCutShortByAKillIsFinishedAsTheOldContent) {
    const fs::path dst = dir_ / "Backups";
    const struct {
        const char* name;
        std::vector<std::string> leftovers;  // beside the destination; "-" as its own content
        bool destinationLeft;
        const char* finalContent;
    } cases[] = {
        // Killed while copying: the partial copy goes.
        {"partial copy", {".store.1.new.bak"}, true, "old"},
        // Killed after stepping the old content aside: it comes back.
        {"old set aside", {".store.1.new.bak", ".store.2.old.bak"}, false, "old"},
        // Killed after the swap: the old content, now beside, goes.
        {"swapped", {".store.1.new.bak"}, true, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so that the count returned below belongs to that
        // case alone.
        fs::remove_all(dst);
        fs::create_directories(dst);
        for (const auto& name : c.leftovers) {
            // The marks differ so that the final content tells which file was used. In the second
            // case "old" can come only from the ".old.bak" file, as no destination is written
            // there.
            write(dst / name, name.ends_with(".old.bak") ? "old" : "new-part", 1);
        }
        if (c.destinationLeft) {
            write(dst / "store", c.finalContent, 1);
        }
        // A leftover of another destination. It must survive, and it is not counted, so the three
        // cases return 1, 2 and 1.
        dir_.write("Backups/.other.1.new.bak", "someone else's");
        EXPECT_EQ(MLTLocalStorage::finishInterruptedCopy(dst / "store"), c.leftovers.size());
        EXPECT_THAT(entries(dst), ElementsAre(".other.1.new.bak", "store"));
        EXPECT_EQ(fileContents(dst / "store"), c.finalContent);
    }
    // A copy finishes what the last one left.
    write(dst / ".store.9.new.bak", "part", 1);
    write(dir_ / "fresh", "fresh", 1);
    ASSERT_TRUE(MLTLocalStorage::copyFrom(dir_ / "fresh", dst / "store", nullptr));
    EXPECT_THAT(entries(dst), ElementsAre(".other.1.new.bak", "store"));
}

TEST_F(SafeCopyTest, MakesTheDestinationsFolderAndRefusesAMissingSource) {
    write(dir_ / "src", "data", 1);
    // None of the folders a, b and c exists yet. The null error pointer shows that a caller may do
    // without the reason, here on success and below on failure.
    ASSERT_TRUE(MLTLocalStorage::copyFrom(dir_ / "src", dir_ / "a/b/c/dst", nullptr));
    EXPECT_EQ(fileContents(dir_ / "a/b/c/dst"), "data");

    std::string error;
    EXPECT_FALSE(MLTLocalStorage::copyFrom(dir_ / "missing", dir_ / "a/b/c/dst", &error));
    EXPECT_EQ(error, (dir_ / "missing").string() + " file does not exist.");
    EXPECT_FALSE(MLTLocalStorage::copyFrom(dir_ / "missing", dir_ / "a/b/c/dst", nullptr));
    // The missing source is refused before the destination is touched, so the content from the
    // first copy is still in place after two failed calls.
    EXPECT_EQ(fileContents(dir_ / "a/b/c/dst"), "data");
}

// The copy has to fail half-way. With 100 KiB of old content kept, the first new file brings the
// total to 225 KiB of 300 and the second would need 350. The old copy may therefore not be removed
// early to make room, and the part already written must be cleaned away.
TEST_F(SafeCopyTest, CopyThatRunsOutOfSpaceLeavesTheDestinationAsItWas) {
    testing::SmallFilesystem small(300 * 1024);
    // Mounting a small file system is not possible everywhere, so the test is skipped with the
    // reason instead of failing.
    if (!small.mounted()) {
        GTEST_SKIP() << small.skipReason();
    }
    // An old copy of 100 KiB on the small file system; the new store holds 250 KiB.
    write(small.path() / "Backups/websqldbs.appdata.db/db/a", std::string(100 * 1024, 'o'), 9);
    write(dir_ / "file__0/db/a", std::string(125 * 1024, 'n'), 1);
    write(dir_ / "file__0/db/b", std::string(125 * 1024, 'n'), 1);
    // Read before the attempt, so that the check afterwards also notices an old file that was
    // rewritten with the same bytes.
    const auto oldDate = fs::last_write_time(small.path() / "Backups/websqldbs.appdata.db/db/a");

    std::string error;
    EXPECT_FALSE(MLTLocalStorage::copyFrom(dir_ / "file__0",
                                           small.path() / "Backups/websqldbs.appdata.db", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    const fs::path kept = small.path() / "Backups/websqldbs.appdata.db";
    EXPECT_EQ(fileContents(kept / "db/a"), std::string(100 * 1024, 'o'));
    EXPECT_EQ(fs::last_write_time(kept / "db/a"), oldDate);
    // A file "b" here would mean that the new content had been written straight into the old
    // folder.
    EXPECT_THAT(entries(kept / "db"), ElementsAre("a"));
    EXPECT_THAT(entries(small.path() / "Backups"), ElementsAre("websqldbs.appdata.db"));
}

TEST_F(SafeCopyTest, CopyIntoAnUnwritableFolderLeavesTheDestinationAsItWas) {
    testing::UnwritableFolder folder(
        [](const fs::path& path) { write(path / "localstorage.appdata.db", "old", 9); });
    if (!folder.ready()) {
        GTEST_SKIP() << folder.skipReason();
    }
    write(dir_ / "file__0.localstorage", "new", 1);
    std::string error;
    EXPECT_FALSE(MLTLocalStorage::copyFrom(dir_ / "file__0.localstorage",
                                           folder.path() / "localstorage.appdata.db", &error));
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fileContents(folder.path() / "localstorage.appdata.db"), "old");
    EXPECT_THAT(entries(folder.path()), ElementsAre("localstorage.appdata.db"));
}

// Each file is 4096 bytes of its store's letter, so a copy mixed from both stores shows as a wrong
// letter and a copy caught half-way shows as fewer than 20 files.
TEST_F(SafeCopyTest, CopiesAtOnceNeverInterleaveOnADestination) {
    // Two stores of several files, each file carrying its store's mark; two backups race to the
    // same copy while a restore reads it. Every copy seen must be one store, whole.
    for (const char* mark : {"A", "B"}) {
        for (int i = 0; i < 20; ++i) {
            write(dir_ / mark / ("f" + std::to_string(i)), std::string(4096, mark[0]), 1);
        }
    }
    const fs::path copy = dir_ / "Backups/websqldbs.appdata.db";
    // Makes a first copy before the threads start, so that the reading loop has a source from its
    // first round.
    ASSERT_TRUE(MLTLocalStorage::copyFrom(dir_ / "A", copy, nullptr));
    std::atomic<bool> stop = false;
    std::vector<std::thread> backups;
    for (const char* mark : {"A", "B"}) {
        // The mark is captured by value because the loop variable is gone by the time the thread
        // uses it. The flag and the paths are captured by reference and outlive the threads, which
        // are joined below.
        backups.emplace_back([&, mark] {
            while (!stop) {
                ASSERT_TRUE(MLTLocalStorage::copyFrom(dir_ / mark, copy, nullptr));
            }
        });
    }
    for (int reads = 0; reads < 60; ++reads) {
        const fs::path restored = dir_ / "restored";
        ASSERT_TRUE(MLTLocalStorage::copyFrom(copy, restored, nullptr));
        ASSERT_EQ(entries(restored).size(), 20u);
        // The first byte of f0 decides which store this copy should be, "A" or "B". Both are right
        // answers; what counts is that the other files agree with it.
        const char first = fileContents(restored / "f0").at(0);
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(fileContents(restored / ("f" + std::to_string(i))), std::string(4096, first));
        }
    }
    // Has to come before the joins, as the threads loop until they see it.
    stop = true;
    for (auto& thread : backups) {
        thread.join();
    }
    EXPECT_THAT(entries(dir_ / "Backups"), ElementsAre("websqldbs.appdata.db"));
}

// The plugin with "local" on a sim device; results are recorded.
class LocalStoragePluginTest : public ::testing::Test {
  protected:
    // Members are built in the order of their declaration: the log capture first, so that it sees
    // what the setup logs, then the device, whose platform the plugin needs.
    LocalStoragePluginTest()
        : storage_(sim_.platform(), "MLTLocalStorage", {{"backupwebstorage", "local"}}) {}

    fs::path caches(const std::string& name) const {
        return sim_.folders().library / "Caches" / name;
    }
    fs::path backups(const std::string& name) const {
        return sim_.folders().documents / "Backups" / name;
    }
    // Gives each recorded result as one line, e.g. "OK Restored: localStorage database", in the
    // order sent. It expects a text message in every result, since the string is dereferenced
    // unchecked.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& sent : storage_.delegate->sent) {
            texts.push_back(
                std::string(sent.result.status() == CommandStatus::Ok ? "OK " : "ERR ") +
                *sent.result.message()->string());
        }
        return texts;
    }

    testing::LogCapture log_;
    SimPlatform sim_;
    PluginUnderTest<MLTLocalStorage> storage_;
};

TEST_F(LocalStoragePluginTest, PageBackupAnswersEachCopiedStoreByItsOwnOutcome) {
    // Two stale stores, the first of which cannot be copied (not a file or a folder).
    fs::create_directories(caches(""));
    // A named pipe exists and has a fresh date, so the store counts as needing a backup, but there
    // is no content that could be copied. This makes one store fail without disturbing the others.
    ASSERT_EQ(::mkfifo(caches("file__0.localstorage").c_str(), 0644), 0);
    write(caches("Databases.db"), "index", 1);
    write(caches("file__0/db"), "same", 5);
    write(backups("websqldbs.appdata.db/db"), "same", 5);
    // Writing a file into a folder renews the folder's date, so both folders are set back to the
    // same age. The third store then counts as up to date and gives no answer, which leaves two
    // results for three stores.
    fs::last_write_time(caches("file__0"), minutesAgo(5));
    fs::last_write_time(backups("websqldbs.appdata.db"), minutesAgo(5));

    // The arguments are nonsense on purpose: the action must work whatever they hold.
    storage_.plugin->callAction("backup", command("backup", {Value("junk"), Value(42)}));
    const auto sent = messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(
        sent[0].starts_with("ERR Error in MLTLocalStorage (localStorage database) backup: "))
        << sent[0];
    // The second store is still copied and reported after the first has failed.
    EXPECT_EQ(sent[1], "OK Backed up: websql main database");
    EXPECT_EQ(storage_.delegate->sent[0].result.status(), CommandStatus::Error);
    EXPECT_EQ(storage_.delegate->sent[0].callbackId, "LocalStorage1");
    EXPECT_EQ(log_.lines().size(), 2u);
    EXPECT_EQ(fileContents(backups("websqlmain.appdata.db")), "index");
}

// Called with no command there is nobody to answer, so a successful backup leaves neither a result
// nor a log line. The file alone shows that it ran.
TEST_F(LocalStoragePluginTest, BackupWithoutACommandSaysNothing) {
    write(caches("file__0.localstorage"), "progress", 1);
    storage_.plugin->backup();
    EXPECT_EQ(fileContents(backups("localstorage.appdata.db")), "progress");
    EXPECT_THAT(storage_.delegate->sent, IsEmpty());
    EXPECT_THAT(log_.lines(), IsEmpty());
}

TEST_F(LocalStoragePluginTest, RestoreBringsBackNewerCopiesAndEqualDatesStayPut) {
    write(backups("localstorage.appdata.db"), "saved", 1);
    write(caches("file__0.localstorage"), "stale", 9);
    write(backups("websqlmain.appdata.db"), "same", 5);
    write(caches("Databases.db"), "same", 5);
    // The first store's backup is 1 minute old against 9 for the live file, so it should be
    // restored. The second pair has equal dates and calls for nothing in either direction.
    EXPECT_TRUE(storage_.plugin->shouldRestore());
    EXPECT_FALSE(storage_.plugin->shouldBackup());

    storage_.plugin->callAction("restore", command("restore"));
    EXPECT_THAT(messages(), ElementsAre("OK Restored: localStorage database"));
    EXPECT_EQ(fileContents(caches("file__0.localstorage")), "saved");
    // The restored file took over its backup's date, so the pair is now equal and both questions
    // are answered with no. Without that, a restore would at once ask for a backup.
    EXPECT_FALSE(storage_.plugin->shouldRestore());
    EXPECT_FALSE(storage_.plugin->shouldBackup());

    // A page start restores without a command: the result goes to the delegate without a
    // callback.
    write(backups("websqldbs.appdata.db/db"), "tables", 1);
    // The websql folder exists only among the backups, so this restore has exactly one store to
    // bring back and adds one result to the earlier one.
    storage_.plugin->onReset();
    ASSERT_EQ(storage_.delegate->sent.size(), 2u);
    EXPECT_EQ(storage_.delegate->sent[1].callbackId, std::nullopt);
    EXPECT_EQ(fileContents(caches("file__0/db")), "tables");
    EXPECT_TRUE(log_.contains("Restored: websql databases"));
}

TEST_F(LocalStoragePluginTest, FailedRestoreSaysWhyAndKeepsTheStore) {
    write(backups("localstorage.appdata.db"), "saved", 1);
    // Where the store's folder should be, a file.
    fs::remove_all(sim_.folders().library / "Caches");
    // A plain file under the folder's name makes it impossible to create the folder, so the
    // restore fails before it reaches the store.
    write(sim_.folders().library / "Caches", "in the way", 9);
    storage_.plugin->callAction("restore", command("restore"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].starts_with("ERR Error in MLTLocalStorage (localStorage database) "
                                  "restore: cannot create "))
        << messages()[0];
    EXPECT_EQ(fileContents(backups("localstorage.appdata.db")), "saved");
}

// Leaving the foreground, with the sim's background queue held so that the moment between
// "sent to the background" and "done" can be looked at.
class DepartureTest : public ::testing::Test {
  protected:
    // Sends the plugin's background work to the simulated queue, which the tests hold and release.
    // The queue belongs to the device and is kept by reference, so the device has to outlive this
    // delegate; the fixture declares it first for that.
    class QueuedCommandDelegate : public testing::RecordingCommandDelegate {
      public:
        explicit QueuedCommandDelegate(BackgroundQueue& queue) : queue_(queue) {}
        void runInBackground(Work block) override { queue_.run(std::move(block)); }

      private:
        BackgroundQueue& queue_;
    };

    // The queue is held before the plugin exists, so no block can slip through. The delegate has
    // its settings before it is handed over, and pluginInitialize comes last because it relies on
    // both. The store is written after that, so a copy seen later comes from a departure and not
    // from the setup.
    DepartureTest() {
        sim_.backgroundQueue().setHeld(true);
        delegate_->setSettings({{"backupwebstorage", "local"}});
        plugin_ = MLTClassRegistry::makePlugin("MLTLocalStorage", sim_.platform(), {});
        plugin_->setCommandDelegate(delegate_);
        plugin_->pluginInitialize();
        write(store_, "progress", 1);
    }

    bool backedUp() const { return fs::exists(copy_); }

    testing::LogCapture log_;
    SimPlatform sim_;
    std::shared_ptr<QueuedCommandDelegate> delegate_ =
        std::make_shared<QueuedCommandDelegate>(sim_.backgroundQueue());
    std::shared_ptr<MLTPlugin> plugin_;
    const fs::path store_ = sim_.folders().library / "Caches/file__0.localstorage";
    const fs::path copy_ = sim_.folders().documents / "Backups/localstorage.appdata.db";
};

// Leaving the foreground begins one background task and queues one block, with nothing copied yet.
// Running the block makes the copy and ends the task. The task must stay open until then, because
// the system may suspend an application that has none.
TEST_F(DepartureTest, BackupRunsInTheBackgroundUnderATaskOfItsOwn) {
    sim_.enterBackground();
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 1u);
    EXPECT_EQ(sim_.backgroundQueue().heldCount(), 1u);
    EXPECT_FALSE(backedUp());

    sim_.backgroundQueue().runHeld();
    EXPECT_EQ(fileContents(copy_), "progress");
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 0u);
    EXPECT_THAT(log_.lines(), IsEmpty());
}

// Each event begins a task and queues a block of its own, so two of each are waiting. Every block
// has to end its own task; a shared one would leave a count other than zero.
TEST_F(DepartureTest, ResignAndTerminateTogetherEndBothTasks) {
    sim_.enterBackground();
    sim_.terminate();
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 2u);
    EXPECT_EQ(sim_.backgroundQueue().runHeld(), 2u);
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 0u);
    EXPECT_EQ(fileContents(copy_), "progress");
}

// Expiry ends the task at once and logs it, while the block is still queued. When the block runs
// later it makes the copy all the same, and the count stays at zero.
TEST_F(DepartureTest, ExpiredTaskIsEndedAndLoggedWhileTheBackupFinishesOnItsOwn) {
    sim_.enterBackground();
    sim_.application().expireBackgroundTasks();
    EXPECT_THAT(log_.lines(),
                ElementsAre("Background task to backup WebSQL/LocalStorage expired."));
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 0u);
    sim_.backgroundQueue().runHeld();
    EXPECT_EQ(fileContents(copy_), "progress");
}

TEST_F(DepartureTest, ApplicationThatExitsOnSuspendBacksUpAtOnce) {
    sim_.writeBundleFile("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>UIApplicationExitsOnSuspend</key><true/></dict></plist>)");
    // The property list was written after the bundle had been read, so it takes effect only after
    // this reload.
    sim_.reloadBundle();
    sim_.enterBackground();
    // The queue is still held, so a copy present now must have been made during the event itself.
    // Such an application is ended on leaving the foreground and gets no time for queued work.
    EXPECT_TRUE(backedUp());
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 0u);
    EXPECT_EQ(sim_.backgroundQueue().heldCount(), 0u);
}

TEST_F(DepartureTest, DeviceWithoutMultitaskingDoesNotBackUp) {
    // Covers both a device that says no and one that gives no answer; an unknown is treated as no.
    for (auto supported : {std::optional<bool>(false), std::optional<bool>()}) {
        sim_.device().setMultitaskingSupported(supported);
        sim_.enterBackground();
        // Returning to the foreground makes the next round a departure of its own.
        sim_.enterForeground();
    }
    EXPECT_EQ(sim_.backgroundQueue().heldCount(), 0u);
    EXPECT_FALSE(backedUp());
}

TEST_F(DepartureTest, TaskEndsWhenThePluginGoesBeforeItsBackupRuns) {
    sim_.enterBackground();
    // The queued block does not keep the plugin alive. Its task stays open until the block runs,
    // and the block must then end the task even though there is no plugin left to make the backup.
    plugin_.reset();
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 1u);
    sim_.backgroundQueue().runHeld();
    EXPECT_EQ(sim_.application().runningBackgroundTasks(), 0u);
    EXPECT_FALSE(backedUp());
    // No longer observing.
    sim_.enterForeground();
    sim_.enterBackground();
    EXPECT_EQ(sim_.backgroundQueue().heldCount(), 0u);
}

}  // namespace
}  // namespace marlet
