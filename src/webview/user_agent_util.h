#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/user_agent_state.h"

namespace marlet {

struct Notification;
struct Platform;

// A release or a set under a token that is not the lock's current one: a programming error
// that ends the program with its message ("Got token 3, expected 2").
class MLTUserAgentLockError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The web view's built-in user agent, worked out once per set of circumstances and kept in the
// user defaults, and the process-wide user-agent lock: a protocol of numbered tokens between
// main-thread callers (not a thread lock). While a view controller holds the lock it sets the
// "UserAgent" default and loads its page. Class operations only; the state lives in the
// platform (Platform::userAgentState).
class MLTUserAgentUtil {
  public:
    using LockCallback = UserAgentState::LockCallback;

    MLTUserAgentUtil() = delete;

    // The built-in user agent: cached for the process; kept in the user defaults under
    // "Marlet-User-Agent" and worked out again (a whole web view) only when the application's
    // version, the device model, the system version or the locale has changed.
    static std::string originalUserAgent(const Platform& platform);
    // Forgets the cached user agent (the locale changed).
    static void onAppLocaleDidChange(const Platform& platform, const Notification& notification);
    // Grants the lock now, calling the callback with the new token before returning; or, while
    // it is held, queues the callback for a later releaseLock.
    static void acquireLock(const Platform& platform, LockCallback block);
    // Releases the lock held under *lockToken and sets *lockToken to 0; the first waiter, if
    // any, gets the lock with a new token. Nothing happens for a null pointer or a token of 0.
    // Throws MLTUserAgentLockError for a token that is not the current one.
    static void releaseLock(const Platform& platform, std::int64_t* lockToken);
    // Registers value as the "UserAgent" default of the legacy web view. Throws
    // MLTUserAgentLockError for a token that is not the current one.
    static void setUserAgent(const Platform& platform, const std::string& value,
                             std::int64_t lockToken);
};

}  // namespace marlet
