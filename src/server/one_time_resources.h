#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/open_file_range.h"

namespace marlet {

// Bytes the page fetches from the local server once, by a path no one can guess: a plugin's
// large binary result, which as base64 inside a statement would cost the page far more than a
// fetch, held in memory or as a range of an open file. A resource is handed out once and forgotten
// then, or kLifetime after it was added, whichever comes first. Any thread.
class OneTimeResources {
  public:
    static constexpr std::string_view kPathPrefix = "/_marlet/once/";
    static constexpr std::chrono::seconds kLifetime{30};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit OneTimeResources(Clock clock = std::chrono::steady_clock::now);

    // The path to fetch the bytes from (kPathPrefix and 128 random bits from the system, in
    // hexadecimal); none when the system gives no randomness.
    std::optional<std::string> add(SharedBytesSource bytes);
    // The bytes at the path, once; none for a path never given, taken already or expired.
    std::optional<SharedBytesSource> take(std::string_view path);
    // Drops the resources past their lifetime.
    void forgetExpired();
    std::size_t size() const;

  private:
    struct Resource {
        SharedBytesSource bytes;
        std::chrono::steady_clock::time_point expires;
    };

    void forgetExpiredLocked(std::chrono::steady_clock::time_point now);

    const Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Resource> resources_;
};

}  // namespace marlet
