/*
 * Exercises MLTUserAgentUtil on a simulated platform in two halves: the token lock that guards
 * setting a user agent, and the original user agent that is worked out once and then remembered.
 * The lock tests take a token through a callback, give it back through a pointer to the variable
 * holding it, and read currentLockToken, where 0 means free. The other half counts requests for
 * the legacy web view's built-in agent, which tells a computed value from a remembered one. Both
 * halves keep their memory in the platform's userAgentState, so a new SimPlatform starts with a
 * free lock and an empty cache.
 */
#include "webview/user_agent_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/user_defaults.h"
#include "platform/locale.h"
#include "platform/sim/sim_platform.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using testing::LogCapture;

// Records the tokens a lock callback was given.
struct Holder {
    // Releases pass the address of this field, and a successful release sets it to 0. The history
    // in granted is left alone, so a test can still see which tokens arrived.
    std::int64_t token = 0;
    std::vector<std::int64_t> granted;

    // The closure captures this, so a Holder must stay at its address for as long as its request
    // may be waiting for the lock.
    MLTUserAgentUtil::LockCallback callback() {
        return [this](std::int64_t lockToken) {
            token = lockToken;
            granted.push_back(lockToken);
        };
    }
};

class UserAgentLockTest : public ::testing::Test {
  protected:
    // Must be declared before platform, which is a reference taken from it during member
    // initialisation.
    SimPlatform sim;
    const Platform& platform = sim.platform();
};

TEST_F(UserAgentLockTest, HandsOutTokensInOrderToWaitersFirstComeFirstServed) {
    LogCapture log;
    Holder first, second, third;

    MLTUserAgentUtil::acquireLock(platform, first.callback());
    EXPECT_EQ(first.granted, std::vector<std::int64_t>{1}) << "granted before acquire returns";
    MLTUserAgentUtil::acquireLock(platform, second.callback());
    MLTUserAgentUtil::acquireLock(platform, third.callback());
    EXPECT_TRUE(second.granted.empty());
    EXPECT_TRUE(third.granted.empty());

    // The handover happens inside the release: second's callback has already run with token 2 when
    // releaseLock returns, while third keeps waiting behind it.
    MLTUserAgentUtil::releaseLock(platform, &first.token);
    EXPECT_EQ(first.token, 0);
    EXPECT_EQ(second.granted, std::vector<std::int64_t>{2});
    EXPECT_TRUE(third.granted.empty());
    EXPECT_EQ(sim.userAgentState().currentLockToken, 2);

    MLTUserAgentUtil::releaseLock(platform, &second.token);
    EXPECT_EQ(third.granted, std::vector<std::int64_t>{3});

    MLTUserAgentUtil::releaseLock(platform, &third.token);
    EXPECT_EQ(sim.userAgentState().currentLockToken, 0) << "free once nobody waits";
    // Just the handovers to waiters are logged. The grant of token 1, made at once on a free lock,
    // leaves no line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Gave lock 2", "Gave lock 3"}));

    Holder later;
    MLTUserAgentUtil::acquireLock(platform, later.callback());
    EXPECT_EQ(later.granted, std::vector<std::int64_t>{4}) << "tokens are never reused";
}

TEST_F(UserAgentLockTest, ReleasingWithoutATokenDoesNothing) {
    LogCapture log;
    Holder holder, waiter;
    MLTUserAgentUtil::acquireLock(platform, holder.callback());
    MLTUserAgentUtil::acquireLock(platform, waiter.callback());

    // A zero variable and a null pointer both count as holding nothing. Neither raises the
    // wrong-token error, and neither passes the lock on to the waiter.
    std::int64_t none = 0;
    MLTUserAgentUtil::releaseLock(platform, &none);
    MLTUserAgentUtil::releaseLock(platform, nullptr);
    EXPECT_EQ(sim.userAgentState().currentLockToken, 1);
    EXPECT_TRUE(waiter.granted.empty());

    // The first of these two calls zeroes holder.token, so the second takes the no-token path. Had
    // the variable kept 1, it would mismatch the current token 2 and throw.
    MLTUserAgentUtil::releaseLock(platform, &holder.token);
    MLTUserAgentUtil::releaseLock(platform, &holder.token);  // a second release is harmless
    EXPECT_EQ(sim.userAgentState().currentLockToken, 2);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Gave lock 2"});
}

TEST_F(UserAgentLockTest, AWrongTokenIsAProgrammingErrorWithTheTokens) {
    Holder holder;
    std::int64_t stale = 5;
    std::int64_t afterFree = 1;
    // Passes when the call throws a std::logic_error with exactly this message. ADD_FAILURE is not
    // fatal, so a call that fails to throw does not stop the checks after it.
    auto expectError = [](auto&& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "no error for: " << message;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), message);
        }
    };

    MLTUserAgentUtil::acquireLock(platform, holder.callback());
    expectError([&] { MLTUserAgentUtil::releaseLock(platform, &stale); },
                "Got token 5, expected 1");
    EXPECT_EQ(stale, 5) << "a refused release leaves the variable alone";
    expectError([&] { MLTUserAgentUtil::setUserAgent(platform, "UA", 2); },
                "Got token 2, expected 1");
    // The token is checked before anything is registered, so the refused call left no default user
    // agent behind.
    EXPECT_EQ(sim.legacyWebView().registeredUserAgent(), std::nullopt);

    // A free lock has current token 0, so even token 1, valid a moment ago, is refused. afterFree
    // holds its own 1 because this release zeroes holder.token.
    MLTUserAgentUtil::releaseLock(platform, &holder.token);
    expectError([&] { MLTUserAgentUtil::releaseLock(platform, &afterFree); },
                "Got token 1, expected 0");
    EXPECT_THROW(MLTUserAgentUtil::setUserAgent(platform, "UA", 1), MLTUserAgentLockError);
}

TEST_F(UserAgentLockTest, SetUserAgentRegistersTheDefaultForTheHolder) {
    Holder holder;
    MLTUserAgentUtil::acquireLock(platform, holder.callback());
    MLTUserAgentUtil::setUserAgent(platform, "Game/1.0", holder.token);
    EXPECT_EQ(sim.legacyWebView().registeredUserAgent(), "Game/1.0");
}

TEST_F(UserAgentLockTest, CallbacksMayReleaseAndAcquireFromInside) {
    // A page that loads at once releases from inside the callback that granted the lock.
    std::int64_t token = 0;
    // The lock has to be marked as held by token 1 before the callback runs, or the nested release
    // would be a mismatch. Once the callback returns, acquireLock must not mark it held again, as
    // nobody would be left to release it.
    MLTUserAgentUtil::acquireLock(platform, [&](std::int64_t lockToken) {
        token = lockToken;
        MLTUserAgentUtil::releaseLock(platform, &token);
    });
    EXPECT_EQ(token, 0);
    EXPECT_EQ(sim.userAgentState().currentLockToken, 0);

    // A holder that asks again, keeping its tokens in one variable, keeps the one it is given.
    std::int64_t shared = 0;
    // The free lock grants 2 at once and the second request waits. Releasing through shared then
    // grants 3 inside the call, and keep stores it in the same variable. So releaseLock has to
    // zero the variable before it runs the waiter's callback; zeroing it afterwards would wipe out
    // the 3, and the lock could not be released.
    auto keep = [&](std::int64_t lockToken) { shared = lockToken; };
    MLTUserAgentUtil::acquireLock(platform, keep);
    MLTUserAgentUtil::acquireLock(platform, keep);
    MLTUserAgentUtil::releaseLock(platform, &shared);
    EXPECT_EQ(shared, 3);
    EXPECT_EQ(sim.userAgentState().currentLockToken, 3);
}

// Both first grants are 1, so the token counter is kept per platform as well as the lock itself.
TEST(UserAgentLockStateTest, EachPlatformHasItsOwnLock) {
    SimPlatform one, two;
    Holder a, b;
    MLTUserAgentUtil::acquireLock(one.platform(), a.callback());
    MLTUserAgentUtil::acquireLock(two.platform(), b.callback());
    EXPECT_EQ(a.granted, std::vector<std::int64_t>{1});
    EXPECT_EQ(b.granted, std::vector<std::int64_t>{1});
}

// The members are public because the change functions in the circumstances test reach them through
// a reference to this class, which protected access would not allow from a derived test.
class OriginalUserAgentTest : public ::testing::Test {
  public:
    // Differs from the built-in agent, so a result shows whether it was read from the user
    // defaults or worked out.
    static constexpr char kStoredAgent[] = "Stored/1.0";

    OriginalUserAgentTest() { setBundleVersion("1.2.3"); }

    // The version becomes the first part of the stored circumstances. The bundle is reloaded after
    // the write so that the new plist takes effect.
    void setBundleVersion(const std::string& version) {
        sim.writeBundleFile("Info.plist",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<plist version=\"1.0\"><dict><key>CFBundleVersion</key><string>" +
                                version + "</string></dict></plist>\n");
        sim.reloadBundle();
    }
    // As a new process: nothing in memory, the user defaults as stored.
    void restart() { sim.userAgentState() = UserAgentState{}; }
    std::string original() { return MLTUserAgentUtil::originalUserAgent(sim.platform()); }
    // The count runs on across restart(), which replaces nothing but the user agent state, so
    // tests compare it with an earlier value or a running total.
    int webViewsMade() { return sim.legacyWebView().builtInUserAgentRequests(); }
    std::optional<std::string> stored(const char* key) {
        return sim.userDefaults().stringForKey(key);
    }
    // What the user defaults file holds, read afresh.
    std::optional<std::string> onDisk(const char* key) {
        // A second UserDefaults on the same file sees what was really written out, whereas
        // stored() would also be satisfied by a value still in memory.
        return UserDefaults(sim.userDefaults().file()).stringForKey(key);
    }

    SimPlatform sim;
};

TEST_F(OriginalUserAgentTest, WorksItOutOnceAndWritesBothEntriesToDisk) {
    EXPECT_EQ(original(), SimLegacyWebView::kDefaultUserAgent);
    EXPECT_EQ(original(), SimLegacyWebView::kDefaultUserAgent);
    EXPECT_EQ(webViewsMade(), 1);
    EXPECT_EQ(onDisk("Marlet-User-Agent"), SimLegacyWebView::kDefaultUserAgent);
    // The circumstances are the bundle version, device model, system version and locale
    // identifier, joined by single spaces.
    EXPECT_EQ(onDisk("Marlet-User-Agent-Version"), "1.2.3 iPhone 12.4 en_US");
}

TEST_F(OriginalUserAgentTest, TakesTheStoredValueWhenNothingChanged) {
    original();
    // Replaces the agent but leaves the version entry matching, so getting this text back proves
    // that the stored value was used. The one web view counted comes from the first call.
    sim.userDefaults().setObject(Value(kStoredAgent), "Marlet-User-Agent");
    restart();
    EXPECT_EQ(original(), kStoredAgent);
    EXPECT_EQ(webViewsMade(), 1);
}

TEST_F(OriginalUserAgentTest, WorksItOutAgainWhenTheCircumstancesChange) {
    struct Case {
        const char* what;
        std::function<void(OriginalUserAgentTest&)> change;
        const char* version;
    };
    const std::vector<Case> cases = {
        {"application update", [](auto& t) { t.setBundleVersion("1.3"); }, "1.3 iPhone 12.4 en_US"},
        {"other device model", [](auto& t) { t.sim.device().setModel("iPad"); },
         "1.2.3 iPad 12.4 en_US"},
        {"system update", [](auto& t) { t.sim.device().setSystemVersion("13.0"); },
         "1.2.3 iPhone 13.0 en_US"},
        {"new locale", [](auto& t) { t.sim.locale().setLocaleIdentifier("fr_CA"); },
         "1.2.3 iPhone 12.4 fr_CA"},
    };
    // The rounds share one fixture, so each first puts back everything an earlier round may have
    // changed and stores an entry that matches. After that, c.change alone makes the circumstances
    // differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OriginalUserAgentTest& t = *this;
        t.sim.device().setModel("iPhone");
        t.sim.device().setSystemVersion("12.4");
        t.sim.locale().setLocaleIdentifier("en_US");
        t.setBundleVersion("1.2.3");
        t.restart();
        t.sim.userDefaults().setObject(Value(kStoredAgent), "Marlet-User-Agent");
        t.sim.userDefaults().setObject(Value("1.2.3 iPhone 12.4 en_US"),
                                       "Marlet-User-Agent-Version");
        const int before = webViewsMade();

        c.change(t);
        // An agent named after the case cannot be mistaken for one left over from an earlier
        // round.
        t.sim.legacyWebView().setBuiltInUserAgent(std::string("Agent after ") + c.what);
        EXPECT_EQ(original(), std::string("Agent after ") + c.what);
        EXPECT_EQ(webViewsMade(), before + 1);
        EXPECT_EQ(onDisk("Marlet-User-Agent"), std::string("Agent after ") + c.what);
        EXPECT_EQ(onDisk("Marlet-User-Agent-Version"), c.version);
    }
}

TEST_F(OriginalUserAgentTest, AStoredAgentWithoutItsCircumstancesIsWorkedOutAgain) {
    sim.userDefaults().setObject(Value(kStoredAgent), "Marlet-User-Agent");
    EXPECT_EQ(original(), SimLegacyWebView::kDefaultUserAgent);
    EXPECT_EQ(stored("Marlet-User-Agent-Version"), "1.2.3 iPhone 12.4 en_US");
}

TEST_F(OriginalUserAgentTest, ALocaleChangeForgetsTheCachedValue) {
    original();
    // The change drops the value in memory, and the stored entry still says en_US. That no longer
    // matches de_DE, so a second web view is made.
    sim.changeLocale("de_DE");
    EXPECT_EQ(original(), SimLegacyWebView::kDefaultUserAgent);
    EXPECT_EQ(webViewsMade(), 2);
    EXPECT_EQ(stored("Marlet-User-Agent-Version"), "1.2.3 iPhone 12.4 de_DE");

    // Forgotten, not recomputed: with the same circumstances the stored value comes back.
    sim.userDefaults().setObject(Value(kStoredAgent), "Marlet-User-Agent");
    sim.notificationCenter().post(NSCurrentLocaleDidChangeNotification);
    EXPECT_EQ(original(), kStoredAgent);
    EXPECT_EQ(webViewsMade(), 2);
}

TEST_F(OriginalUserAgentTest, AMissingBundleVersionStillGivesStableCircumstances) {
    sim.writeBundleFile("Info.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<plist version=\"1.0\"><dict/></plist>\n");
    sim.reloadBundle();
    original();
    // Forces the second call to compare with the stored entry. A missing version counts as empty
    // text with its separator kept, hence the leading space below; if it never matched itself,
    // each start would make another web view.
    restart();
    original();
    EXPECT_EQ(webViewsMade(), 1);
    EXPECT_EQ(stored("Marlet-User-Agent-Version"), " iPhone 12.4 en_US");
}

}  // namespace
}  // namespace marlet
