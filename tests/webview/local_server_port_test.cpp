// Which port the engine's local server takes, what the application's data container keeps of
// it, and what the engine loads while another program holds the port.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "foundation/user_defaults.h"
#include "support/held_port.h"
#include "support/log_capture.h"
#include "webview/local_server_port_choice.h"
#include "wk_app.h"

namespace marlet {
namespace {

using ::testing::HasSubstr;
using testing::HeldPort;
using ::testing::IsEmpty;
using testing::LogCapture;
using ::testing::Optional;
using testing::WKApp;

constexpr const char* kKey = LocalServerPortChoice::kRememberedPortKey;

// The stored port, or nullopt both when the key is absent and when its value yields no integer.
// The result is 64 bits wide, so a stored number outside the port range would show as it is, not
// cut to 16 bits.
std::optional<std::int64_t> remembered(WKApp& app) {
    auto value = app.sim.userDefaults().objectForKey(kKey);
    return value ? value->int64() : std::nullopt;
}

// The next run of the application on the same data container.
void restart(WKApp& app) {
    // start() builds the new controller before its assignment drops the old one. Without this
    // reset two runs would overlap on one data container, and the old server could still hold the
    // port the new one wants.
    app.controller.reset();
    app.start();
}

// `taken` stands for port 8080, held by another program.
TEST(LocalServerPort, ATakenDefaultGivesWayToAPortOfTheApplicationsOwnKeptFromRunToRun) {
    HeldPort taken;
    ASSERT_TRUE(taken.held());
    WKApp app;
    app.sim.setLocalServer({.port = taken.port()});
    LogCapture log;
    app.start();
    const std::optional<std::uint16_t> own = app.engine().listeningPort();
    ASSERT_TRUE(own);
    EXPECT_NE(*own, taken.port());
    EXPECT_EQ(remembered(app), *own);
    // The move is counted from the configured port, because nothing was remembered before this
    // run.
    EXPECT_EQ(app.engine().originMovedFrom(), taken.port());
    EXPECT_TRUE(log.contains(fmt::format(
        "Local server on port {}: port {} is taken; this port was chosen for the application "
        "and is remembered in its data container",
        *own, taken.port())));
    EXPECT_EQ(app.webView().loadedRequests().at(0).url.port(), *own);
    EXPECT_EQ(app.origin(), fmt::format("http://localhost:{}", *own));

    // Its pages keep their origin even once the default is free again.
    taken.release();
    log.clear();
    restart(app);
    EXPECT_EQ(app.engine().listeningPort(), own);
    EXPECT_TRUE(log.contains(fmt::format(
        "Local server on port {}: the application's own port, remembered in its data container",
        *own)));
}

TEST(LocalServerPort, TriesTheRememberedPortThenTheDefaultThenAFreeOne) {
    enum class Expect { Own, Default, New };
    const struct {
        const char* what;
        bool ownFree;
        bool defaultFree;
        Expect expect;
    } cases[] = {
        {"both free", true, true, Expect::Own},
        {"own port taken", false, true, Expect::Default},
        {"both taken", false, false, Expect::New},
        {"default taken", true, false, Expect::Own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Holding both at once guarantees two different numbers. port() keeps returning its number
        // after release(), so the expectations below can still name a port that was given up.
        HeldPort own;
        HeldPort byDefault;
        ASSERT_TRUE(own.held() && byDefault.held());
        WKApp app;
        app.sim.userDefaults().setObject(Value(own.port()), kKey);
        app.sim.setLocalServer({.port = byDefault.port()});
        if (c.ownFree) {
            own.release();
        }
        if (c.defaultFree) {
            byDefault.release();
        }
        app.start();
        const std::optional<std::uint16_t> port = app.engine().listeningPort();
        ASSERT_TRUE(port);
        switch (c.expect) {
            case Expect::Own:
                EXPECT_EQ(*port, own.port());
                break;
            case Expect::Default:
                EXPECT_EQ(*port, byDefault.port());
                break;
            case Expect::New:
                EXPECT_NE(*port, own.port());
                EXPECT_NE(*port, byDefault.port());
                break;
        }
        // A port other than the application's own (held by another program: one instance runs
        // with a data container) is its own from now on: the origin moved for good.
        EXPECT_EQ(remembered(app), c.expect == Expect::Own ? own.port() : *port);
        // Say the own port is 50001 and the default 50002. With only 50001 taken, the engine
        // listens on 50002, remembers 50002 and reports 50001 as the origin left behind. With
        // 50001 free, it stays remembered and no move is reported.
        EXPECT_EQ(app.engine().originMovedFrom(),
                  c.expect == Expect::Own ? std::nullopt : std::optional(own.port()));
    }
}

TEST(LocalServerPort, ARememberedValueThatIsNoPortIsIgnored) {
    // The text "8081" does not count as a number, and the integers fall outside 1 to 65535. Cut to
    // 16 bits, 70000 would become 4464 and -1 would become 65535, so the range has to be judged
    // before any narrowing.
    for (const Value& junk : {Value("8081"), Value(0), Value(70000), Value(-1)}) {
        HeldPort byDefault;
        WKApp app;
        app.sim.userDefaults().setObject(junk, kKey);
        app.sim.setLocalServer({.port = byDefault.port()});
        // Held only to learn a free number; it must be given up before start(), or the default
        // would count as taken.
        byDefault.release();
        app.start();
        EXPECT_EQ(app.engine().listeningPort(), byDefault.port());
    }
}

// Held on one loopback address only, the port is still taken: localhost may reach either.
TEST(LocalServerPort, AnExplicitPortThatIsTakenLoadsNothingAndSaysWhy) {
    for (auto on : {HeldPort::On::Both, HeldPort::On::IPv4, HeldPort::On::IPv6}) {
        HeldPort taken(on);
        ASSERT_TRUE(taken.held());
        WKApp app;
        app.sim.setLocalServer({.port = taken.port(), .portIsExplicit = true});
        LogCapture log;
        app.start();
        // With both families held the message names the IPv4 address, so ::1 is expected only when
        // IPv6 alone is taken.
        const std::string address = on == HeldPort::On::IPv6 ? "::1" : "127.0.0.1";
        const std::string reason =
            fmt::format("{} port {} (bind: Address already in use)", address, taken.port());
        EXPECT_FALSE(app.engine().listeningPort());
        EXPECT_EQ(app.engine().localServerFailure(), "could not listen on " + reason);
        EXPECT_TRUE(log.contains("Local server: could not listen on " + reason +
                                 "; nothing is loaded from it"));
        EXPECT_THAT(app.webView().loadedRequests(), IsEmpty());
        // The failure must leave the data container as it was: no replacement port is chosen or
        // stored.
        EXPECT_FALSE(remembered(app));
    }
}

TEST(LocalServerPort, AnExplicitPortThatIsFreeIsUsedAndNotRemembered) {
    HeldPort port;
    WKApp app;
    app.sim.setLocalServer({.port = port.port(), .portIsExplicit = true});
    port.release();
    LogCapture log;
    app.start();
    EXPECT_EQ(app.engine().listeningPort(), port.port());
    EXPECT_FALSE(app.engine().localServerFailure());
    EXPECT_TRUE(
        log.contains(fmt::format("Local server on port {}: the port asked for", port.port())));
    // An explicit port is a choice for this run; stored, it would become the application's own
    // port for later runs.
    EXPECT_FALSE(remembered(app));
}

TEST(LocalServerPort, APortTakenWhileInTheBackgroundIsNotReloadedFromUntilItIsBack) {
    WKApp app;
    app.start();
    const std::optional<std::uint16_t> port = app.engine().listeningPort();
    ASSERT_TRUE(port);
    // Without a title the page would be reloaded on return to the foreground.
    app.webView().setTitle(std::nullopt);

    app.sim.enterBackground();
    // Going to the background closes the engine's listening socket, which is why the port can be
    // taken while the application still exists. Passing the number makes the holder ask for
    // exactly that port instead of a free one.
    HeldPort taker(HeldPort::On::Both, *port);
    ASSERT_TRUE(taker.held());
    LogCapture log;
    app.sim.enterForeground();
    EXPECT_FALSE(app.engine().listeningPort());
    // The missing title alone would call for a reload, but that would fetch the page from whoever
    // holds the port now, so it has to wait.
    EXPECT_EQ(app.webView().reloads(), 0);
    EXPECT_TRUE(log.contains(fmt::format(
        "MLTWKWebViewEngine: the local server could not listen again on port {}; the page stays "
        "as it is until the next return to the foreground",
        *port)));

    // Freeing the port changes nothing by itself: listening is tried again on a return to the
    // foreground, so a whole round trip is needed. The reload held back before then happens once.
    taker.release();
    app.sim.enterBackground();
    app.sim.enterForeground();
    EXPECT_EQ(app.engine().listeningPort(), port);
    EXPECT_EQ(app.webView().reloads(), 1);
}

}  // namespace
}  // namespace marlet
