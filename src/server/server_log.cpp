/*
 * Holds the level shared by all server threads and the printed names of the levels.
 */
#include "server/server_log.h"

#include <array>
#include <atomic>

namespace marlet {
namespace {

constexpr std::array<std::string_view, 5> kLevelNames{"DEBUG", "VERBOSE", "INFO", "WARNING",
                                                      "ERROR"};

// Relaxed order is enough: the level guards no other data, so a thread may briefly see the old
// one.
std::atomic<ServerLogLevel> currentLevel{ServerLogLevel::Info};

}  // namespace

void ServerLog::setLevel(ServerLogLevel level) {
    currentLevel.store(level, std::memory_order_relaxed);
}

ServerLogLevel ServerLog::level() {
    return currentLevel.load(std::memory_order_relaxed);
}

std::string_view ServerLog::name(ServerLogLevel level) {
    return kLevelNames.at(static_cast<std::size_t>(level));
}

}  // namespace marlet
