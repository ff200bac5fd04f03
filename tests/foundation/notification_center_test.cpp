/*
 * Exercises subscription and delivery in NotificationCenter. addObserver returns a Token that
 * keeps the subscription alive, and post calls the handlers whose name and sender filter match.
 * The tests cover the ways a token can end its subscription, changes made from inside a handler, a
 * center destroyed before its token, and subscribing on some threads while another posts.
 */
#include "foundation/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace marlet {
namespace {

using Token = NotificationCenter::Token;

TEST(NotificationCenter, DeliversByNameInSubscriptionOrderWithUserInfo) {
    NotificationCenter center;
    std::vector<std::string> seen;
    // The tokens must be kept in variables: dropping a returned token would end its subscription
    // before the post.
    Token first = center.addObserver("Ping", nullptr, [&](const Notification& n) {
        seen.push_back("first:" + *n.userInfo->string());
    });
    Token second = center.addObserver("Ping", nullptr, [&](const Notification& n) {
        seen.push_back("second:" + *n.userInfo->string());
    });
    Token other =
        center.addObserver("Pong", nullptr, [&](const Notification&) { seen.push_back("pong"); });

    center.post("Ping", nullptr, Value("http://example.com/"));
    EXPECT_EQ(seen, (std::vector<std::string>{"first:http://example.com/",
                                              "second:http://example.com/"}));
    center.post("Nobody");
    EXPECT_EQ(seen.size(), 2u);
}

TEST(NotificationCenter, SenderFilterOnlyLetsThatSenderThrough) {
    NotificationCenter center;
    // Both are 0 on purpose. Senders are told apart by address, so equal contents must not let the
    // second one through.
    const int webView = 0;
    const int otherWebView = 0;
    int filtered = 0;
    int unfiltered = 0;
    Token a =
        center.addObserver("MLTPluginResetNotification", &webView, [&](const Notification& n) {
            EXPECT_EQ(n.sender, &webView);
            ++filtered;
        });
    Token b = center.addObserver("MLTPluginResetNotification", nullptr,
                                 [&](const Notification&) { ++unfiltered; });

    center.post("MLTPluginResetNotification", &webView);
    center.post("MLTPluginResetNotification", &otherWebView);
    // A post without a sender does not satisfy a sender filter, yet it reaches the observer
    // registered with nullptr. That gives 1 filtered and 3 unfiltered deliveries.
    center.post("MLTPluginResetNotification");
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(unfiltered, 3);
}

TEST(NotificationCenter, TokensUnsubscribeOnResetDestructionAndMoveAssignment) {
    NotificationCenter center;
    int count = 0;
    auto handler = [&](const Notification&) { ++count; };
    Token moved;
    {
        Token scoped = center.addObserver("N", nullptr, handler);
        // The temporary token is destroyed right after this assignment, so moving from it must
        // carry the subscription along.
        moved = center.addObserver("N", nullptr, handler);
        center.post("N");
        EXPECT_EQ(count, 2);
    }
    center.post("N");
    EXPECT_EQ(count, 3);  // only the moved-to token is left

    Token target = std::move(moved);
    EXPECT_FALSE(moved.active());
    // Had the old subscription stayed, the next post would raise count from 3 to 5 rather than 4.
    target = center.addObserver("N", nullptr, handler);  // drops the subscription it held
    center.post("N");
    EXPECT_EQ(count, 4);
    target.reset();
    EXPECT_FALSE(target.active());
    center.post("N");
    EXPECT_EQ(count, 4);
}

TEST(NotificationCenter, ObserversMayUnsubscribeThemselvesAndOthersDuringDelivery) {
    NotificationCenter center;
    std::vector<std::string> seen;
    Token self;
    Token later;
    Token added;
    // The handler owns state that dies with its subscription; it must stay valid while it runs.
    auto state = std::make_shared<std::string>("self");
    self = center.addObserver("N", nullptr, [&, state](const Notification&) {
        // Ends the subscription of the handler that is running now. The center has to keep the
        // handler alive until it returns, because state is still read below.
        self.reset();
        // This observer was subscribed when the post began but has not been called yet, and it
        // must not be called afterwards.
        later.reset();
        seen.push_back(*state);
        added =
            center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back("added"); });
    });
    later = center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back("later"); });
    state.reset();

    // "added" is subscribed during this delivery and is left out of it; it first hears the second
    // post, when "self" and "later" are gone.
    center.post("N");
    EXPECT_EQ(seen, (std::vector<std::string>{"self"}));
    center.post("N");
    EXPECT_EQ(seen, (std::vector<std::string>{"self", "added"}));
}

TEST(NotificationCenter, TokenMayOutliveItsCenter) {
    Token token;
    {
        NotificationCenter center;
        token = center.addObserver("N", nullptr, [](const Notification&) {});
    }
    // The center is already destroyed, so reset must work without reaching into it.
    token.reset();
    EXPECT_FALSE(token.active());
}

// Two threads each subscribe and unsubscribe 2000 times while a third posts without pause. No
// minimum is set for delivered, since how often a post meets a live token depends on scheduling.
TEST(NotificationCenter, ConcurrentSubscriptionWhilePosting) {
    NotificationCenter center;
    std::atomic<bool> stop{false};
    std::atomic<long> delivered{0};
    std::thread poster([&] {
        while (!stop) {
            center.post("N");
        }
    });
    std::vector<std::thread> subscribers;
    for (int t = 0; t < 2; ++t) {
        subscribers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Lives for one loop pass, so the subscription ends at the closing brace.
                Token token =
                    center.addObserver("N", nullptr, [&](const Notification&) { ++delivered; });
            }
        });
    }
    for (auto& s : subscribers) {
        s.join();
    }
    // Set only after the subscribers have joined, so posting goes on for as long as they work. The
    // poster is joined before delivered is read, which keeps the count still.
    stop = true;
    poster.join();
    // Every token is gone: nothing is delivered any more.
    const long before = delivered.load();
    center.post("N");
    EXPECT_EQ(delivered.load(), before);
}

}  // namespace
}  // namespace marlet
