#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "foundation/result.h"

namespace marlet {

// Copying and dating items that may be live SQLite databases, such as a web view's stores.
//
// A database in write-ahead-log mode keeps its latest committed transactions in a "-wal" file
// beside it, and the process that owns it may be writing while it is copied. Copying its bytes
// would then lose the log, or catch a transaction half written. So an SQLite database is copied
// through SQLite's online backup: the copy holds one committed state, read under SQLite's own
// locks (readers never block the writer), with the log folded in. And since a writer may hold
// its latest changes in a transaction it has not committed yet (WebKit keeps local-storage
// writes open for about half a second), the copy first waits, up to kWriterWait, until no one
// holds the database's write lock: it then takes everything written so far.
//
// A database in write-ahead-log mode that no connection has open (none holds its "-shm" file's
// lock) is copied as its files instead, its log folded in the copy: SQLite reading the original would be its first
// connection, rebuild its index from the log under locks, and fail a web view opening it at that
// moment (WebKit opens its stores without waiting for locks), as after a crash.

// How long a copy waits for a database's open write transaction to be committed.
inline constexpr std::chrono::seconds kWriterWait{2};

// Copies a file, a symbolic link or a folder with everything in it to `to`, which must not
// exist. Modification times are kept, folders' included. The "-wal", "-shm" and "-journal"
// files of a database are not copied: the copy of the database holds their content. On failure
// nothing of `to` is left.
std::optional<Error> copyItem(const std::filesystem::path& from, const std::filesystem::path& to);

// When the item's content last changed: its modification time, or for an SQLite database the
// later of the file's and its write-ahead log's. None when it cannot be read.
std::optional<std::filesystem::file_time_type> modificationDate(const std::filesystem::path& path);

// Whether the file starts with the SQLite database header.
bool isSqliteDatabase(const std::filesystem::path& path);

// Removes the "-wal", "-shm" and "-journal" files beside the path: what is left of a database
// that has been replaced there (replayed onto its successor, a stale log would corrupt it).
void removeDatabaseCompanions(const std::filesystem::path& database);

// Whether a write transaction is open on the database in write-ahead-log mode: a process (this
// one included) holds its write lock, byte 120 of its "-shm" file, where SQLite keeps it.
bool hasOpenWriteTransaction(const std::filesystem::path& database);

}  // namespace marlet
