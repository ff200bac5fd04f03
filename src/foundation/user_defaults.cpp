#include "foundation/user_defaults.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "foundation/atomic_file.h"
#include "foundation/log.h"
#include "foundation/property_list.h"

namespace marlet {
namespace {

Dictionary load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
        return {};
    }
    Result<Value> stored = readPropertyListFile(file);
    if (!stored) {
        Log::line("User defaults {} are unreadable ({}); starting with none.", file.string(),
                  stored.error().message);
        return {};
    }
    if (!stored->isDictionary()) {
        Log::line("User defaults {} do not hold a dictionary; starting with none.", file.string());
        return {};
    }
    return std::move(stored->asDictionary());
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), values_(load(file_)) {}

UserDefaults::~UserDefaults() {
    synchronize();
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (const Value* value = values_.find(key)) {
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
    const Result<std::string> storable = writeBinaryPropertyList(entry);
    if (!storable) {
        Log::line("User defaults cannot store the value for key '{}': {}.", forKey,
                  storable.error().message);
        return false;
    }
    std::lock_guard lock(mutex_);
    values_.set(std::string(forKey), std::move(*entry.asDictionary().find(forKey)));
    ++changes_;
    return true;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key)) {
        ++changes_;
    }
}

bool UserDefaults::synchronize() {
    std::lock_guard writing(writeMutex_);
    Dictionary snapshot;
    std::uint64_t snapshotChanges = 0;
    {
        std::lock_guard lock(mutex_);
        if (changes_ == savedChanges_) {
            return true;
        }
        snapshot = values_;
        snapshotChanges = changes_;
    }
    const Result<std::string> data = writeBinaryPropertyList(Value(std::move(snapshot)));
    if (!data) {
        Log::line("User defaults {} could not be written: {}.", file_.string(),
                  data.error().message);
        return false;
    }
    if (const auto error = writeFileAtomically(file_, *data)) {
        Log::line("User defaults {} could not be written: {}.", file_.string(), error->message);
        return false;
    }
    std::lock_guard lock(mutex_);
    savedChanges_ = snapshotChanges;
    return changes_ == savedChanges_;
}

}  // namespace marlet
