#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/value.h"

namespace marlet {

// Small persistent settings: string keys to values, kept in a binary property-list file.
// Changes live in memory until synchronize() (or destruction) writes them, atomically. A file
// that cannot be read is logged once and treated as empty; it stays on disk untouched until the
// first change is written. Thread-safe.
class UserDefaults {
  public:
    explicit UserDefaults(std::filesystem::path file);
    // Writes changes not yet synchronized.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }

    std::optional<Value> objectForKey(std::string_view key) const;
    // A string as stored; a number or boolean as its text ("42", "0.5", "1"); otherwise nullopt.
    std::optional<std::string> stringForKey(std::string_view key) const;

    // Refuses, with a log line, a value a property list cannot hold (see writeBinaryPropertyList)
    // and returns false; the stored value is then unchanged.
    bool setObject(Value value, std::string_view forKey);
    void removeObjectForKey(std::string_view key);

    // Writes unsaved changes; true when everything set so far is on disk. A failed write is
    // logged and the changes stay pending.
    bool synchronize();

  private:
    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary values_;
    // Counts changes, so a write that raced with a change does not mark it saved.
    std::uint64_t changes_ = 0;
    std::uint64_t savedChanges_ = 0;
    // Orders writes to the file.
    std::mutex writeMutex_;
};

}  // namespace marlet
