#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/value.h"

namespace marlet {

// Small persistent settings: string keys to values, kept in a binary property-list file.
// Changes live in memory until synchronize() (or destruction) writes them, atomically, over
// what the file holds by then: keys another writer changed in the file meanwhile (the web storage
// repair of the preferences file) are kept, and read back. A file that cannot be read is logged
// once and treated as empty; it stays on disk untouched until the first change is written.
// Thread-safe.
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

    // Reads the file again and writes unsaved changes over it; true when everything set so far
    // is on disk. A failed write is logged and the changes stay pending.
    bool synchronize();

  private:
    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary values_;
    // Changes not yet on disk: key to (change number, value or none for a removal). The number
    // keeps a change made while a write was under way from being marked saved.
    std::map<std::string, std::pair<std::uint64_t, std::optional<Value>>, std::less<>> pending_;
    std::uint64_t changes_ = 0;
    // Orders writes to the file.
    std::mutex writeMutex_;
};

}  // namespace marlet
