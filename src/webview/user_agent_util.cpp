/*
 * Works out the web view's built-in user agent with as few costly look-ups as possible, and passes
 * a numbered lock between callers that want to change the agent. The look-up tries the cache in
 * the shared state, then the user defaults, then the web view itself. The lock lives in the same
 * state: a current token, where 0 means free, a counter for new tokens and a queue of waiting
 * callbacks. A caller acquires, sets the agent under its token and releases, which hands the lock
 * straight to the first waiter.
 */
#include "webview/user_agent_util.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/notification_center.h"
#include "foundation/user_defaults.h"
#include "platform/device.h"
#include "platform/legacy_web_view.h"
#include "platform/locale.h"
#include "platform/platform.h"

namespace marlet {
namespace {

constexpr char kUserAgentKey[] = "Marlet-User-Agent";
constexpr char kUserAgentVersionKey[] = "Marlet-User-Agent-Version";

// A missing version, or one that is not a string, becomes an empty string, so the circumstances
// can still be put together.
std::string bundleVersion(const Bundle& bundle) {
    const Value* version = bundle.objectForInfoDictionaryKey("CFBundleVersion");
    const std::string* text = version != nullptr ? version->string() : nullptr;
    return text != nullptr ? *text : std::string();
}

// What the built-in user agent depends on; a change of any of them means working it out again.
std::string circumstances(const Platform& platform) {
    return fmt::format("{} {} {} {}", bundleVersion(platform.mainBundle), platform.device.model(),
                       platform.device.systemVersion(), platform.currentLocale.localeIdentifier());
}

void checkToken(const UserAgentState& state, std::int64_t lockToken) {
    if (lockToken != state.currentLockToken) {
        throw MLTUserAgentLockError(
            fmt::format("Got token {}, expected {}", lockToken, state.currentLockToken));
    }
}

// The counter only goes up, so a token from an earlier grant does not match a later holder. With
// the counter at 4, the next holder gets 5.
std::int64_t grantNextToken(UserAgentState& state) {
    state.currentLockToken = ++state.lockTokenCounter;
    return state.currentLockToken;
}

}  // namespace

std::string MLTUserAgentUtil::originalUserAgent(const Platform& platform) {
    UserAgentState& state = platform.userAgentState;
    if (state.cachedUserAgent) {
        return *state.cachedUserAgent;
    }
    // A locale change empties the cache and brings callers back to this point, so the check keeps
    // a second observer from being added.
    if (!state.localeObserver.active()) {
        state.localeObserver = platform.notificationCenter.addObserver(
            NSCurrentLocaleDidChangeNotification, nullptr,
            // A copy: the caller's context may be a plugin's, which the observer outlives.
            [platform](const Notification& notification) {
                onAppLocaleDidChange(platform, notification);
            });
    }
    const std::string current = circumstances(platform);
    UserDefaults& defaults = platform.standardUserDefaults;
    const std::optional<std::string> stored = defaults.stringForKey(kUserAgentVersionKey);
    state.cachedUserAgent = defaults.stringForKey(kUserAgentKey);
    // A missing stored version also counts as different. The agent is then asked for again even if
    // an old one was just read.
    if (!state.cachedUserAgent || stored != current) {
        state.cachedUserAgent = platform.legacyWebView.builtInUserAgent();
        defaults.setObject(Value(*state.cachedUserAgent), kUserAgentKey);
        defaults.setObject(Value(current), kUserAgentVersionKey);
        defaults.synchronize();
    }
    return *state.cachedUserAgent;
}

void MLTUserAgentUtil::onAppLocaleDidChange(const Platform& platform,
                                            const Notification& /*notification*/) {
    // The stored pair stays in the defaults; the next look-up finds that its locale part no longer
    // matches and replaces it.
    platform.userAgentState.cachedUserAgent.reset();
}

void MLTUserAgentUtil::acquireLock(const Platform& platform, LockCallback block) {
    UserAgentState& state = platform.userAgentState;
    if (state.currentLockToken != 0) {
        state.waitingLockCallbacks.push_back(std::move(block));
        return;
    }
    // The token is current before the callback runs, so an acquireLock made inside the callback is
    // queued instead of being granted a second time.
    block(grantNextToken(state));
}

void MLTUserAgentUtil::releaseLock(const Platform& platform, std::int64_t* lockToken) {
    if (lockToken == nullptr || *lockToken == 0) {
        return;
    }
    UserAgentState& state = platform.userAgentState;
    // Throws before anything changes, so a wrong token leaves the lock, the queue and the caller's
    // variable as they were.
    checkToken(state, *lockToken);
    // Cleared before the next holder runs: a waiter that keeps its token in the same variable
    // must not lose it.
    *lockToken = 0;
    if (state.waitingLockCallbacks.empty()) {
        state.currentLockToken = 0;
        return;
    }
    // Taken off the queue before it is called, because the callback may itself acquire or release
    // the lock and so change the queue.
    LockCallback next = std::move(state.waitingLockCallbacks.front());
    state.waitingLockCallbacks.pop_front();
    // The lock does not become free in between, so no newcomer overtakes the queue. If token 1 is
    // released with two waiters, they get 2 and then 3; releasing 3 sets the current token to 0.
    const std::int64_t token = grantNextToken(state);
    Log::line("Gave lock {}", token);
    next(token);
}

void MLTUserAgentUtil::setUserAgent(const Platform& platform, const std::string& value,
                                    std::int64_t lockToken) {
    // Checked first, so that a caller whose turn is over cannot overwrite the agent of the present
    // holder.
    checkToken(platform.userAgentState, lockToken);
    platform.legacyWebView.registerUserAgent(value);
}

}  // namespace marlet
