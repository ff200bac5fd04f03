/*
 * Keeps settings in memory next to a list of changes that are not yet on disk. Setters update
 * both, and getters look only at memory. synchronize() reads the file again, applies the unsaved
 * changes to it, writes the result if there were changes and makes it the new memory. One mutex
 * guards the memory and is free during file access, so other threads can read and set values
 * meanwhile; a second one lets only one synchronize() run at a time and is taken first.
 */
#include "foundation/user_defaults.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "foundation/atomic_file.h"
#include "foundation/log.h"
#include "foundation/property_list.h"

namespace marlet {
namespace {

// The file's dictionary; none when there is no file, or when it is unreadable or not a
// dictionary (said in the log when asked to).
std::optional<Dictionary> read(const std::filesystem::path& file, bool logProblems) {
    std::error_code ec;
    // Only a file known to be missing is passed over silently. If the check itself fails, reading
    // goes ahead and its error is reported.
    if (!std::filesystem::exists(file, ec) && !ec) {
        return std::nullopt;
    }
    Result<Value> stored = readPropertyListFile(file);
    if (!stored) {
        if (logProblems) {
            Log::line("User defaults {} are unreadable ({}); starting with none.", file.string(),
                      stored.error().message);
        }
        return std::nullopt;
    }
    if (!stored->isDictionary()) {
        if (logProblems) {
            Log::line("User defaults {} do not hold a dictionary; starting with none.",
                      file.string());
        }
        return std::nullopt;
    }
    return std::move(stored->asDictionary());
}

template <typename Changes>
void applyChanges(Dictionary& values, const Changes& changes) {
    // A key has at most one pending change, its latest, so the order between keys cannot alter a
    // value. An empty optional stands for a removal.
    for (const auto& [key, change] : changes) {
        if (change.second) {
            values.set(key, *change.second);
        } else {
            values.erase(key);
        }
    }
}

}  // namespace

// file_ is declared before values_ and so is initialised first, which the read here relies on.
UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), values_(read(file_, true).value_or(Dictionary{})) {}

UserDefaults::~UserDefaults() {
    synchronize();
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (const Value* value = values_.find(key)) {
        // Returns a copy, because the pointer into values_ is good only while the lock is held.
        return *value;
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = values_.find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    switch (value->kind()) {
        case ValueKind::String:
            return value->asString();
        case ValueKind::Bool:
            return value->asBool() ? "1" : "0";
        case ValueKind::Integer:
            if (const auto n = value->int64()) {
                return fmt::format("{}", *n);
            }
            // An integer without an int64 form is stored unsigned, above INT64_MAX, so uint64()
            // has a value here.
            return fmt::format("{}", *value->uint64());
        case ValueKind::Double:
            return fmt::format("{}", value->asDouble());
        default:
            return std::nullopt;
    }
}

bool UserDefaults::setObject(Value value, std::string_view forKey) {
    // Checked now, so that synchronize() cannot fail later on what was accepted here.
    Value entry(Dictionary{{std::string(forKey), std::move(value)}});
    // The key is checked along with the value, and the encoded bytes are dropped. Encoding comes
    // before the lock, so a large value does not hold up other threads.
    const Result<std::string> storable = writeBinaryPropertyList(entry);
    if (!storable) {
        Log::line("User defaults cannot store the value for key '{}': {}.", forKey,
                  storable.error().message);
        return false;
    }
    std::lock_guard lock(mutex_);
    Value& stored = *entry.asDictionary().find(forKey);
    // Copies first and moves after: the next line empties stored into the pending change, which
    // replaces any earlier one for this key.
    values_.set(std::string(forKey), stored);
    pending_.insert_or_assign(std::string(forKey), std::pair(++changes_, std::move(stored)));
    return true;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key)) {
        // The removal is recorded even if the key was set but never saved, since the file may hold
        // an older value for it.
        pending_.insert_or_assign(std::string(key), std::pair(++changes_, std::nullopt));
    }
}

bool UserDefaults::synchronize() {
    std::lock_guard writing(writeMutex_);
    decltype(pending_) changes;
    Dictionary inMemory;
    {
        std::lock_guard lock(mutex_);
        changes = pending_;
        // The copy stands in when the file is missing or unreadable.
        inMemory = values_;
    }
    // An unreadable file gives way to what is in memory.
    Dictionary merged = read(file_, false).value_or(std::move(inMemory));
    applyChanges(merged, changes);
    // Without changes nothing is written, but memory still takes over what the file holds now.
    if (!changes.empty()) {
        const Result<std::string> data = writeBinaryPropertyList(Value(merged));
        if (!data) {
            Log::line("User defaults {} could not be written: {}.", file_.string(),
                      data.error().message);
            return false;
        }
        // On failure neither pending_ nor values_ has been touched, so a later call tries the same
        // changes again.
        if (const auto error = writeFileAtomically(file_, *data)) {
            Log::line("User defaults {} could not be written: {}.", file_.string(), error->message);
            return false;
        }
    }
    std::lock_guard lock(mutex_);
    for (const auto& [key, change] : changes) {
        auto still = pending_.find(key);
        // If change 5 of a key was written while change 6 came in, the numbers differ and change 6
        // stays pending. The call then returns false although its write succeeded.
        if (still != pending_.end() && still->second.first == change.first) {
            pending_.erase(still);
        }
    }
    // Changes made while this one was written stay pending and in force.
    applyChanges(merged, pending_);
    values_ = std::move(merged);
    return pending_.empty();
}

}  // namespace marlet
