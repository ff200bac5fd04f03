/*
 * Checks the copying of files, folders and SQLite databases, and the dates and lock queries that
 * go with it. Most tests build a small store in a temporary folder, copy it and inspect the copy,
 * opening databases to read back what was last committed. The hard cases are databases in
 * write-ahead logging mode, where recent commits may be in the log and not yet in the main file.
 * They are tried with an idle connection, with a busy writer, and after a process that ended
 * without closing. Failed copies must leave the destination as it was.
 */
#include "foundation/store_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/fault_folders.h"
#include "support/sqlite_db.h"
#include "support/temp_dir.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;
using testing::fileContents;
using testing::SqliteDb;
using testing::TempDir;

// Every call reads the clock anew, so two calls with the same argument differ slightly. Tests
// therefore compare against the time read back from the file.
fs::file_time_type at(int secondsAgo) {
    return fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo);
}

// Counts direct entries only, without going into subfolders.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(StoreFilesTest, CopiesFilesFoldersAndLinksKeepingModificationTimes) {
    TempDir dir;
    dir.write("a/file.txt", "one");
    dir.write("a/sub/deep.bin", std::string(100000, 'x'));
    fs::create_symlink("file.txt", dir / "a/link");
    fs::create_directory(dir / "a/empty");
    // Every item gets a date of its own, so a date taken from the wrong one would show. Folders
    // are the delicate part: creating an entry in a folder changes the folder's modification time,
    // so a copied folder keeps its date only if that is set after its contents are in place.
    const struct {
        const char* path;
        int secondsAgo;
    } dates[] = {{"a/file.txt", 5000},
                 {"a/sub/deep.bin", 4000},
                 {"a/sub", 3000},
                 {"a/empty", 2500},
                 {"a", 2000}};
    for (const auto& d : dates) {
        fs::last_write_time(dir / d.path, at(d.secondsAgo));
    }

    ASSERT_EQ(copyItem(dir / "a", dir / "b"), std::nullopt);
    EXPECT_EQ(fileContents(dir / "b/file.txt"), "one");
    EXPECT_EQ(fileContents(dir / "b/sub/deep.bin"), std::string(100000, 'x'));
    // The link must be copied as a link, with its relative target unchanged, and not replaced by
    // the file it leads to.
    EXPECT_EQ(fs::read_symlink(dir / "b/link"), "file.txt");
    for (const auto& d : dates) {
        SCOPED_TRACE(d.path);
        // Swaps the leading \"a\" for \"b\": \"a/sub\" becomes \"b/sub\", and \"a\" alone becomes
        // \"b\".
        const std::string copy = "b" + std::string(d.path).substr(1);
        EXPECT_EQ(fs::last_write_time(dir / copy), fs::last_write_time(dir / d.path));
    }
}

TEST(StoreFilesTest, RefusesAnExistingDestinationAndAMissingSourceAndTouchesNeither) {
    TempDir dir;
    dir.write("source", "new");
    dir.write("taken", "old");
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"source", "taken", "the destination exists"},
        {"missing", "fresh", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto error = copyItem(dir / c.from, dir / c.to);
        ASSERT_TRUE(error);
        EXPECT_NE(error->message.find(c.says), std::string::npos) << error->message;
    }
    EXPECT_EQ(fileContents(dir / "taken"), "old");
    EXPECT_FALSE(fs::exists(dir / "fresh"));
}

// A database whose latest transactions are still in its write-ahead log, as a web view leaves
// its stores while it runs.
class LiveDatabase {
  public:
    explicit LiveDatabase(const fs::path& file) : db_(file) {
        // Turning automatic checkpoints off keeps the rows below in the log. SQLite also folds the
        // log in when the last connection closes, so the object has to stay alive for as long as a
        // test needs the log.
        db_.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        db_.exec("CREATE TABLE ItemTable (key TEXT PRIMARY KEY, value TEXT)");
        db_.exec("INSERT INTO ItemTable VALUES ('level', '7'), ('score', '1200')");
    }
    SqliteDb& db() { return db_; }

  private:
    SqliteDb db_;
};

TEST(StoreFilesTest, DatabaseIsCopiedWithItsLogFoldedInAndWithoutItsCompanions) {
    TempDir dir;
    fs::create_directories(dir / "store");
    LiveDatabase live(dir / "store/game.sqlite3");
    dir.write("store/notes.txt", "kept");
    // If the log were empty, the test would pass even for a copy that ignored it.
    ASSERT_GT(fs::file_size(dir / "store/game.sqlite3-wal"), 0u);
    ASSERT_TRUE(fs::exists(dir / "store/game.sqlite3-shm"));

    // The database is copied once by name and once as part of its folder, since both ways must
    // treat the log alike.
    for (const char* item : {"store/game.sqlite3", "store"}) {
        SCOPED_TRACE(item);
        const fs::path copy = dir / "copy";
        ASSERT_EQ(copyItem(dir / item, copy), std::nullopt);
        const fs::path database = fs::is_directory(copy) ? copy / "game.sqlite3" : copy;
        if (fs::is_directory(copy)) {
            EXPECT_EQ(fileContents(copy / "notes.txt"), "kept");
            // The two entries are the database and the notes. They are counted before the copy is
            // opened, because opening a database may itself create companion files.
            EXPECT_EQ(entriesIn(copy), 2u) << "no -wal or -shm";
        }
        // The copy carries the later date of the source's file and log, as the log's contents are
        // now part of it.
        EXPECT_EQ(fs::last_write_time(database), modificationDate(dir / "store/game.sqlite3"));
        {
            SqliteDb read(database, true);
            EXPECT_EQ(read.text("SELECT value FROM ItemTable WHERE key = 'score'"), "1200");
        }
        fs::remove_all(copy);
    }
}

TEST(StoreFilesTest, CopiesOfADatabaseBeingWrittenAreWholeAndCurrent) {
    TempDir dir;
    const fs::path file = dir / "store/live.sqlite3";
    fs::create_directories(file.parent_path());
    {
        SqliteDb setup(file);
        setup.exec("PRAGMA journal_mode=WAL");
        setup.exec("CREATE TABLE accounts (id INTEGER PRIMARY KEY, balance INTEGER)");
        setup.exec("CREATE TABLE saves (n INTEGER PRIMARY KEY, data BLOB)");
        setup.exec("CREATE TABLE counter (n INTEGER)");
        setup.exec("INSERT INTO accounts VALUES (1, 1000), (2, 0); INSERT INTO counter VALUES (0)");
    }
    // Every transaction moves money between the accounts, adds a save of several pages and
    // counts it: a copy that caught part of one breaks one of the rules checked below, and a
    // copy that missed the log lags behind the count committed before it began.
    std::atomic<bool> stop = false;
    std::atomic<int> committed = 0;
    std::thread writer([&] {
        SqliteDb db(file);
        for (int i = 1; !stop; ++i) {
            // Takes the write lock at the start, so the steps up to the commit belong to one
            // transaction that no other writer can interleave with.
            db.exec("BEGIN IMMEDIATE");
            // With i = 10 the amount is 3: it leaves account 1 here and reaches account 2 after
            // the save. A copy taken in between would add up to 997 instead of 1000.
            db.exec("UPDATE accounts SET balance = balance - " + std::to_string(i % 7) +
                    " WHERE id = 1");
            db.exec("INSERT INTO saves (data) VALUES (randomblob(9000))");
            db.exec("UPDATE accounts SET balance = balance + " + std::to_string(i % 7) +
                    " WHERE id = 2");
            db.exec("UPDATE counter SET n = n + 1");
            db.exec("COMMIT");
            // Published only after the commit has returned, so the number never runs ahead of what
            // the database holds.
            committed = i;
            // A breath between saves, as a game takes; copies wait for open transactions.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Waiting for 50 commits makes sure that the first copy already meets a database with history
    // and a writer at work.
    while (committed < 50) {
        std::this_thread::yield();
    }

    for (int copies = 0; copies < 40; ++copies) {
        // The file alone, then the folder that holds it with its log.
        const bool folder = copies % 2 == 1;
        const fs::path copy = dir / "copy";
        // Read before the copy starts, this is the least the copy must contain. The writer goes on
        // meanwhile, so the copy may hold more, which is why the check below is not for equality.
        const int before = committed;
        ASSERT_EQ(copyItem(folder ? file.parent_path() : file, copy), std::nullopt);
        {
            SqliteDb read(folder ? copy / "live.sqlite3" : copy, true);
            ASSERT_EQ(read.text("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(read.text("SELECT sum(balance) FROM accounts"), "1000");
            const int counted = std::stoi(read.text("SELECT n FROM counter").value());
            // Each transaction adds one save and one to the counter, both starting from zero, so
            // the two agree in any whole copy.
            EXPECT_EQ(read.text("SELECT count(*) FROM saves"), std::to_string(counted));
            EXPECT_GE(counted, before);
        }
        fs::remove_all(copy);
        // When the copy is a single file, companions made by opening it lie beside it and outlive
        // the removal above. They must not be waiting next to the following copy, which gets the
        // same name. Removing a file that isn't there is no error.
        for (const char* companion : {"copy-wal", "copy-shm"}) {
            fs::remove(dir / companion);
        }
    }
    stop = true;
    writer.join();
}

// The stores as a killed web view leaves them: the last saves only in the log, and an index of
// the log that no connection holds any more.
void leaveDatabaseAsAKilledProcessDoes(const fs::path& file) {
    // The database is opened in a child process so that its end releases the locks without
    // SQLite's closing steps, which would fold in the log and delete it.
    const pid_t child = fork();
    if (child == 0) {
        SqliteDb db(file);
        db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        db.exec("CREATE TABLE ItemTable (key TEXT PRIMARY KEY, value TEXT)");
        db.exec("INSERT INTO ItemTable VALUES ('level', '9')");
        _exit(0);  // no close: the log is never folded in
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
}

// Gives the inode change time in nanoseconds, or -1 if the file can't be examined. Unlike the
// modification time it can't be set back through utimensat, so it also reveals a write whose date
// was restored.
std::int64_t changedNs(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0
               ? status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec
               : -1;
}

// WebKit opens its stores with no busy timeout: a copy that was the first connection to a
// database left by a killed web view would rebuild its index holding locks that make the web
// view's own open fail. So a database no one has open is copied without SQLite touching it.
TEST(StoreFilesTest, ADatabaseNoOneHasOpenIsCopiedWithoutTouchingItsIndexOrLog) {
    TempDir dir;
    const fs::path file = dir / "IndexedDB.sqlite3";
    leaveDatabaseAsAKilledProcessDoes(file);
    ASSERT_GT(fs::file_size(dir / "IndexedDB.sqlite3-wal"), 0u);
    const std::int64_t index = changedNs(dir / "IndexedDB.sqlite3-shm");
    const std::int64_t log = changedNs(dir / "IndexedDB.sqlite3-wal");
    // Rules out -1, since two failed lookups would compare equal below and prove nothing.
    ASSERT_GE(index, 0);

    ASSERT_EQ(copyItem(file, dir / "copy.sqlite3"), std::nullopt);
    EXPECT_EQ(changedNs(dir / "IndexedDB.sqlite3-shm"), index);
    EXPECT_EQ(changedNs(dir / "IndexedDB.sqlite3-wal"), log);
    EXPECT_FALSE(fs::exists(dir / "copy.sqlite3-wal"));
    EXPECT_FALSE(fs::exists(dir / "copy.sqlite3-shm"));
    SqliteDb read(dir / "copy.sqlite3", true);
    // This row was only ever in the log, so the copy must have taken the log's contents although
    // the originals stayed untouched.
    EXPECT_EQ(read.text("SELECT value FROM ItemTable WHERE key = 'level'"), "9");
}

TEST(StoreFilesTest, CopyWaitsForAWriteTransactionThatIsOpenAndTakesWhatItCommits) {
    TempDir dir;
    const fs::path file = dir / "local.sqlite3";
    LiveDatabase live(file);
    // A log full of committed rows is not an open transaction, even while a connection is open.
    EXPECT_FALSE(hasOpenWriteTransaction(file));

    // A writer that holds its changes open a while before committing them, as WebKit does.
    std::atomic<bool> open = false;
    std::thread writer([&] {
        SqliteDb db(file);
        // A plain BEGIN takes no write lock yet; the UPDATE does. The flag is raised after both,
        // so whoever sees it finds the lock held.
        db.exec("BEGIN; UPDATE ItemTable SET value = '1300' WHERE key = 'score'");
        open = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        db.exec("COMMIT");
    });
    while (!open) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(hasOpenWriteTransaction(file));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(copyItem(file, dir / "copy.sqlite3"), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - started;
    writer.join();
    // Staying below the limit shows that the copy went ahead because the writer had finished, not
    // because the wait ran out.
    EXPECT_LT(waited, kWriterWait);
    // The writer holds on for 300 ms, but part of that passes before the clock above is started.
    // The lower bound of 200 ms leaves room for it.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    SqliteDb read(dir / "copy.sqlite3", true);
    EXPECT_EQ(read.text("SELECT value FROM ItemTable WHERE key = 'score'"), "1300");
}

TEST(StoreFilesTest, FileThatOnlyLooksLikeADatabaseIsCopiedAsItStands) {
    TempDir dir;
    // The explicit length keeps the NUL that ends the 16-byte header; without it the string would
    // stop after 15 characters.
    const std::string bytes = std::string("SQLite format 3\0", 16) + "but nothing else";
    dir.write("fake.db", bytes);
    // The header alone is enough to be taken for a database, so the copy has to cope when the rest
    // turns out not to be one.
    ASSERT_TRUE(isSqliteDatabase(dir / "fake.db"));
    ASSERT_EQ(copyItem(dir / "fake.db", dir / "copy.db"), std::nullopt);
    EXPECT_EQ(fileContents(dir / "copy.db"), bytes);
}

TEST(StoreFilesTest, ModificationDateOfADatabaseCountsItsLog) {
    TempDir dir;
    {
        SqliteDb db(dir / "store.db");
        db.exec("CREATE TABLE t (x)");
    }
    dir.write("store.db-wal", "log");
    dir.write("plain.txt", "text");
    dir.write("plain.txt-wal", "not a log of anything");
    fs::last_write_time(dir / "store.db", at(300));
    fs::last_write_time(dir / "plain.txt", at(300));
    fs::last_write_time(dir / "store.db-wal", at(100));
    fs::last_write_time(dir / "plain.txt-wal", at(100));

    // The later of the two dates counts: the log is 100 seconds old and the database 300, so the
    // log's date wins. Once the log is dated 500 seconds back, the database's own date does. The
    // text file's neighbour is ignored despite its name, because the file itself is no database.
    EXPECT_EQ(modificationDate(dir / "store.db"), fs::last_write_time(dir / "store.db-wal"));
    EXPECT_EQ(modificationDate(dir / "plain.txt"), fs::last_write_time(dir / "plain.txt"));
    fs::last_write_time(dir / "store.db-wal", at(500));
    EXPECT_EQ(modificationDate(dir / "store.db"), fs::last_write_time(dir / "store.db"));
    EXPECT_EQ(modificationDate(dir / "missing"), std::nullopt);
}

TEST(StoreFilesTest, CopyThatRunsOutOfSpaceLeavesNothingBehind) {
    // The filesystem holds 256 KiB and each item has at least 400 KiB of data, so a copy must fail
    // partway. Where such a filesystem can't be mounted, the test is skipped.
    testing::SmallFilesystem small(256 * 1024);
    if (!small.mounted()) {
        GTEST_SKIP() << small.skipReason();
    }
    TempDir dir;
    dir.write("big.bin", std::string(400 * 1024, 'b'));
    {
        SqliteDb db(dir / "big.db");
        db.exec("CREATE TABLE t (x BLOB); INSERT INTO t VALUES (zeroblob(400 * 1024))");
    }
    // A plain file and a database are both tried, and neither may leave a partial file behind. The
    // second copy also relies on the first having given its space back.
    for (const char* item : {"big.bin", "big.db"}) {
        SCOPED_TRACE(item);
        const auto error = copyItem(dir / item, small.path() / item);
        ASSERT_TRUE(error);
        EXPECT_EQ(entriesIn(small.path()), 0u) << error->message;
    }
}

}  // namespace
}  // namespace marlet
