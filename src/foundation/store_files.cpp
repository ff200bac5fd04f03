#include "foundation/store_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "foundation/file_descriptor.h"
#include "foundation/open_file_range.h"

namespace marlet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
constexpr std::array<std::string_view, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};
// How long a copy waits for a database that another process holds locked (a checkpoint or a
// recovery; a writer alone never blocks a reader).
constexpr auto kBusyWait = std::chrono::seconds(5);
constexpr int kBusyTimeoutMs = 5000;
constexpr auto kPoll = std::chrono::milliseconds(10);
// Bytes of the "-shm" file SQLite locks, as /proc/locks writes them: the write lock
// (WAL_WRITE_LOCK), and the one every connection that has the database open holds (its
// dead-man switch).
constexpr std::string_view kWriteLockByte = "120";
constexpr std::string_view kOpenConnectionByte = "128";

Error copyError(const fs::path& from, const fs::path& to, std::string_view why) {
    return Error{fmt::format("cannot copy {} to {}: {}", from.string(), to.string(), why)};
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// The "-wal", "-shm" or "-journal" file of a database in the same folder.
bool isCompanion(const fs::path& path) {
    const std::string name = path.filename().string();
    for (std::string_view suffix : kCompanionSuffixes) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            return isSqliteDatabase(path.parent_path() /
                                    name.substr(0, name.size() - suffix.size()));
        }
    }
    return false;
}

void removeDatabase(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    removeDatabaseCompanions(path);
}

class Connection {
  public:
    Connection() = default;
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int open(const fs::path& path, int flags) {
        return sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    sqlite3* get() const { return db_; }
    std::string message(int code) const {
        const char* detail = db_ != nullptr ? sqlite3_errmsg(db_) : nullptr;
        return detail != nullptr && std::string_view(detail) != sqlite3_errstr(code)
                   ? fmt::format("{} ({})", sqlite3_errstr(code), detail)
                   : sqlite3_errstr(code);
    }

  private:
    sqlite3* db_ = nullptr;
};

// SQLite's answer, as a result code, to copying one database.
int backUpDatabase(const Connection& source, const Connection& target) {
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (backup == nullptr) {
        return sqlite3_errcode(target.get());
    }
    const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
    int step = SQLITE_OK;
    do {
        step = sqlite3_backup_step(backup, -1);
        if ((step == SQLITE_BUSY || step == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kPoll);
            step = SQLITE_OK;
        }
    } while (step == SQLITE_OK);
    const int finished = sqlite3_backup_finish(backup);
    return step == SQLITE_DONE ? finished : step;
}

// The bytes and the permissions of a file, with the system's own reason when that fails (such
// as a full file system).
std::optional<Error> copyBytes(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0) {
        return copyError(from, to, std::system_category().message(errno));
    }
    FileDescriptor out(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
    if (out.get() < 0) {
        return copyError(from, to, std::system_category().message(errno));
    }
    // In the kernel where it can; between file systems that cannot, through a buffer.
    bool inKernel = true;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        ssize_t copied = 0;
        if (inKernel) {
            copied = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 20, 0);
            if (copied < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            copied = ::read(in.get(), buffer.data(), buffer.size());
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t step = ::write(out.get(), buffer.data() + written,
                                             static_cast<std::size_t>(copied - written));
                if (step < 0 && errno != EINTR) {
                    return copyError(from, to, std::system_category().message(errno));
                }
                written += std::max<ssize_t>(step, 0);
            }
        }
        if (copied == 0) {
            break;
        }
        if (copied < 0 && errno != EINTR) {
            return copyError(from, to, std::system_category().message(errno));
        }
    }
    // A write that failed late shows when the file is closed.
    if (::close(out.release()) != 0) {
        return copyError(from, to, std::system_category().message(errno));
    }
    return std::nullopt;
}

enum class Snapshot { Copied, NotADatabase };

// Whether the database's header says it keeps a write-ahead log (file format 2, bytes 18-19):
// a database with a rollback journal has no index to rebuild, and its writer's locks are on the
// database itself.
bool isWriteAheadLogDatabase(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 20> header{};
    return file.read(header.data(), header.size()) && header[18] == 2 && header[19] == 2;
}

// Whether a lock is held, by any process, on the byte of the database's "-shm" file.
bool isIndexByteLocked(const fs::path& database, std::string_view byte) {
    // Read from the kernel's table of file locks: opening and closing the "-shm" file here would
    // drop every lock this process's own SQLite connections hold on it.
    struct stat index {};
    if (::stat(withSuffix(database, "-shm").c_str(), &index) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, owner, file, first, last;
        fields >> number >> kind;
        if (kind == "->") {  // waiting for a lock, not holding one
            continue;
        }
        fields >> mode >> access >> owner >> file >> first >> last;
        // The file as major:minor:inode; the device as the kernel sees it may differ from
        // stat's (overlay file systems), the inode does not.
        const std::size_t colon = file.rfind(':');
        if (colon != std::string::npos && file.substr(colon + 1) == std::to_string(index.st_ino) &&
            first == byte && last == byte) {
            return true;
        }
    }
    return false;
}

// A file's identity, or none when it is missing: a checkpoint rewrites the database and empties
// or removes its log.
std::optional<FileIdentity> fileState(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity::of(status);
}

// Folds a copied log into the private copy of a database: no other connection can be waiting.
Result<Snapshot> foldLogIntoCopy(const fs::path& copy) {
    Connection db;
    int code = db.open(copy, SQLITE_OPEN_READWRITE);
    int busy = 0;
    if (code == SQLITE_OK) {
        // Reading checks that the copy is a database, and replays the log.
        code =
            sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK) {
        sqlite3_stmt* checkpoint = nullptr;
        code = sqlite3_prepare_v2(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint,
                                  nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(checkpoint);
            busy = code == SQLITE_ROW ? sqlite3_column_int(checkpoint, 0) : 0;
            code = code == SQLITE_ROW ? SQLITE_OK : code;
        }
        sqlite3_finalize(checkpoint);
    }
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
        return Snapshot::NotADatabase;
    }
    if (code != SQLITE_OK || busy != 0) {
        return Error{db.message(code != SQLITE_OK ? code : SQLITE_BUSY)};
    }
    return Snapshot::Copied;
}

// A database in write-ahead-log mode that no connection has open is copied as its files, its
// log with it, and the log folded in the copy: SQLite on the original would be its first
// connection and would rebuild its index from the log, holding locks that make an opening
// connection with no busy timeout (WebKit's) fail. None when a connection opened it meanwhile,
// or a checkpoint changed its files.
std::optional<Result<Snapshot>> copyClosedDatabase(const fs::path& from, const fs::path& to) {
    constexpr std::array<std::string_view, 2> kParts = {"", "-wal"};
    std::array<std::optional<FileIdentity>, kParts.size()> before;
    std::optional<Error> error;
    for (std::size_t i = 0; i < kParts.size() && !error; ++i) {
        before[i] = fileState(withSuffix(from, kParts[i]));
        if (before[i]) {
            error = copyBytes(withSuffix(from, kParts[i]), withSuffix(to, kParts[i]));
        }
    }
    bool unchanged = !isIndexByteLocked(from, kOpenConnectionByte);
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        unchanged = unchanged && fileState(withSuffix(from, kParts[i])) == before[i];
    }
    if (error || !unchanged) {
        removeDatabase(to);
        if (error && unchanged) {
            return Result<Snapshot>(*error);
        }
        return std::nullopt;
    }
    Result<Snapshot> folded = foldLogIntoCopy(to);
    removeDatabaseCompanions(to);
    return folded;
}

// One committed state of the database, read without writing to it: no checkpoint on close,
// and a read-only connection. A database in write-ahead-log mode no one has open is copied as
// its files.
Result<Snapshot> snapshotDatabase(const fs::path& from, const fs::path& to) {
    if (isWriteAheadLogDatabase(from) && !isIndexByteLocked(from, kOpenConnectionByte)) {
        if (auto copied = copyClosedDatabase(from, to)) {
            return *copied;
        }
    }
    Connection source;
    int code = source.open(from, SQLITE_OPEN_READONLY);
    if (code != SQLITE_OK) {
        return Error{source.message(code)};
    }
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
    sqlite3_db_config(source.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Connection target;
    code = target.open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (code == SQLITE_OK) {
        code = backUpDatabase(source, target);
    }
    if (code == SQLITE_OK) {
        return Snapshot::Copied;
    }
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
        return Snapshot::NotADatabase;
    }
    return Error{target.get() != nullptr && sqlite3_errcode(target.get()) != SQLITE_OK
                     ? target.message(code)
                     : source.message(code)};
}

void waitForWriter(const fs::path& database) {
    const auto deadline = std::chrono::steady_clock::now() + kWriterWait;
    while (hasOpenWriteTransaction(database) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPoll);
    }
}

std::optional<Error> copyFile(const fs::path& from, const fs::path& to) {
    const bool database = isSqliteDatabase(from);
    if (database) {
        waitForWriter(from);
    }
    // Dated before it is read: a change made while it is copied leaves the original newer.
    const auto date = modificationDate(from);
    if (database) {
        auto snapshot = snapshotDatabase(from, to);
        if (!snapshot) {
            removeDatabase(to);
            return copyError(from, to, snapshot.error().message);
        }
        // What only looks like a database is copied as it stands.
        if (*snapshot == Snapshot::NotADatabase) {
            removeDatabase(to);
        }
    }
    std::error_code ec;
    if (!fs::exists(to, ec)) {
        if (auto error = copyBytes(from, to)) {
            return error;
        }
    }
    if (date) {
        fs::last_write_time(to, *date, ec);
    }
    return std::nullopt;
}

std::optional<Error> copyEntry(const fs::path& from, const fs::path& to);

std::optional<Error> copyFolder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const auto date = fs::last_write_time(from, ec);
    if (!ec) {
        fs::create_directory(to, from, ec);
    }
    if (ec) {
        return copyError(from, to, ec.message());
    }
    fs::directory_iterator entries(from, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::path& entry = entries->path();
        if (isCompanion(entry)) {
            continue;
        }
        if (auto error = copyEntry(entry, to / entry.filename())) {
            return error;
        }
    }
    if (ec) {
        return copyError(from, to, ec.message());
    }
    // Last: making the entries changed the folder's time.
    fs::last_write_time(to, date, ec);
    return std::nullopt;
}

std::optional<Error> copyEntry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(from, ec);
    if (ec) {
        return copyError(from, to, ec.message());
    }
    switch (status.type()) {
        case fs::file_type::directory:
            return copyFolder(from, to);
        case fs::file_type::regular:
            return copyFile(from, to);
        case fs::file_type::symlink:
            fs::copy_symlink(from, to, ec);
            return ec ? std::optional(copyError(from, to, ec.message())) : std::nullopt;
        default:
            return copyError(from, to, "not a file, folder or link");
    }
}

}  // namespace

bool isSqliteDatabase(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, kSqliteHeader.size()> header{};
    return file.read(header.data(), header.size()) &&
           std::string_view(header.data(), header.size()) == kSqliteHeader;
}

void removeDatabaseCompanions(const fs::path& database) {
    std::error_code ignored;
    for (std::string_view suffix : kCompanionSuffixes) {
        fs::remove(withSuffix(database, suffix), ignored);
    }
}

bool hasOpenWriteTransaction(const fs::path& database) {
    return isIndexByteLocked(database, kWriteLockByte);
}

std::optional<Error> copyItem(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        return copyError(from, to, "the destination exists");
    }
    auto error = copyEntry(from, to);
    if (error) {
        fs::remove_all(to, ec);
        removeDatabase(to);
    }
    return error;
}

std::optional<fs::file_time_type> modificationDate(const fs::path& path) {
    std::error_code ec;
    fs::file_time_type date = fs::last_write_time(path, ec);
    if (ec) {
        return std::nullopt;
    }
    if (fs::is_regular_file(path, ec) && isSqliteDatabase(path)) {
        const auto logDate = fs::last_write_time(withSuffix(path, "-wal"), ec);
        if (!ec && logDate > date) {
            date = logDate;
        }
    }
    return date;
}

}  // namespace marlet
