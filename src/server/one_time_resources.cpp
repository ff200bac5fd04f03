/*
 * Keeps byte results under random names until they are fetched once or expire. Adding and taking
 * both purge expired entries first, under the one mutex that guards the map, so a take cannot
 * return a resource that was past its lifetime when the clock was read.
 */
#include "server/one_time_resources.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <array>
#include <cstdint>

namespace marlet {

namespace {

std::optional<std::string> randomName() {
    std::array<std::uint8_t, 16> bits{};
    // A short read counts as failure, since it would leave part of the name as predictable zeros.
    if (::getrandom(bits.data(), bits.size(), 0) != static_cast<ssize_t>(bits.size())) {
        return std::nullopt;
    }
    std::string name;
    name.reserve(bits.size() * 2);
    for (const std::uint8_t bit : bits) {
        fmt::format_to(std::back_inserter(name), "{:02x}", bit);
    }
    return name;
}

}  // namespace

OneTimeResources::OneTimeResources(Clock clock) : clock_(std::move(clock)) {}

std::optional<std::string> OneTimeResources::add(SharedBytesSource bytes) {
    auto name = randomName();
    if (!name) {
        return std::nullopt;
    }
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    forgetExpiredLocked(now);
    resources_[*name] = {std::move(bytes), now + kLifetime};
    return std::string(kPathPrefix) + *name;
}

std::optional<SharedBytesSource> OneTimeResources::take(std::string_view path) {
    if (!path.starts_with(kPathPrefix)) {
        return std::nullopt;
    }
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    forgetExpiredLocked(now);
    auto found = resources_.find(std::string(path.substr(kPathPrefix.size())));
    if (found == resources_.end()) {
        return std::nullopt;
    }
    // Lookup and removal share one lock, so of two threads taking the same path only one gets the
    // bytes.
    auto bytes = std::move(found->second.bytes);
    resources_.erase(found);
    return bytes;
}

void OneTimeResources::forgetExpired() {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    forgetExpiredLocked(now);
}

std::size_t OneTimeResources::size() const {
    std::lock_guard lock(mutex_);
    return resources_.size();
}

void OneTimeResources::forgetExpiredLocked(std::chrono::steady_clock::time_point now) {
    // The limit itself counts as expired: with a 30 s lifetime, a resource added at 10 s is
    // dropped by a purge at 40 s.
    std::erase_if(resources_, [now](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace marlet
