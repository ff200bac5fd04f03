#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "foundation/notification_center.h"

namespace marlet {

// The process-wide state of the user-agent utility (webview/user_agent_util.h). It lives with
// the platform, which stands for the process, so every simulated device starts afresh.
struct UserAgentState {
    using LockCallback = std::function<void(std::int64_t lockToken)>;

    // The built-in user agent; forgotten when the locale changes.
    std::optional<std::string> cachedUserAgent;
    // 0 while the lock is free.
    std::int64_t currentLockToken = 0;
    // The last token handed out: tokens are 1, 2, 3, ...
    std::int64_t lockTokenCounter = 0;
    // Callbacks of those who asked while the lock was held, first come first served.
    std::deque<LockCallback> waitingLockCallbacks;
    NotificationCenter::Token localeObserver;
};

}  // namespace marlet
