/*
 * Checks how a command delegate turns plugin results and script statements into JavaScript
 * evaluated in the page, and when. The fixture supplies the host, a recording engine and a main
 * loop that advances only when a test runs it, so a test can look at the evaluated statements
 * before and after a turn. Results become nativeCallback calls, while evalJs text goes out inside
 * a try/catch wrapper. The later tests cover file lookup, calls passed on to the controller, and
 * use of the delegate after its host is gone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

#include "bridge/command_delegate_impl.h"
#include "bridge_host_fixture.h"

namespace marlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using CommandDelegateTest = BridgeTest;

// The two halves must match the delegate's text character for character, since the tests compare
// whole statements. The statement runs inside a function given to nativeEvalAndFetch, and an
// exception ends up in the page's console.
constexpr char kEvalPrefix[] = "try{marlet.require('marlet/exec').nativeEvalAndFetch(function(){";
constexpr char kEvalSuffix[] = "})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};";

std::string wrapped(std::string_view js) {
    return std::string(kEvalPrefix) + std::string(js) + kEvalSuffix;
}

// The same result is sent twice to show that only the fourth argument, the keep-callback flag,
// changes from 0 to 1.
TEST_F(CommandDelegateTest, WritesTheCallbackStatement) {
    auto result = MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Ok, "hi");
    host->delegate->sendPluginResult(result, "Device12");
    result.setKeepCallbackAsBool(true);
    host->delegate->sendPluginResult(result, "Device12");
    // A message without a JSON form is never a success: a JSON error (8) that says so, the
    // keep-callback flag as the plugin set it.
    host->delegate->sendPluginResult(
        MLTPluginResult::resultWithStatusMessageAsDouble(CommandStatus::Ok,
                                                         std::numeric_limits<double>::infinity()),
        "D");
    // The byte E9 on its own is not valid UTF-8, so this string has no JSON form. It sits in a
    // dictionary inside a list, which shows that a bad value deep in the message turns the whole
    // result into the error.
    auto badName = MLTPluginResult::resultWithStatusMessageAsArray(
        CommandStatus::Ok, List{Value(Dictionary{{"name", Value("caf\xE9")}})});
    badName.setKeepCallbackAsBool(true);
    host->delegate->sendPluginResult(badName, "F");
    sim.mainLoop().runPending();

    const std::string lost = "\"JSON error: the plugin's answer could not be written as JSON\"";
    EXPECT_THAT(
        evaluated(),
        ElementsAre("marlet.require('marlet/exec').nativeCallback('Device12',1,\"hi\",0, 0)",
                    "marlet.require('marlet/exec').nativeCallback('Device12',1,\"hi\",1, 0)",
                    "marlet.require('marlet/exec').nativeCallback('D',8," + lost + ",0, 0)",
                    "marlet.require('marlet/exec').nativeCallback('F',8," + lost + ",1, 0)"));
}

TEST_F(CommandDelegateTest, ChecksCallbackIdentifiers) {
    struct Case {
        std::optional<std::string> id;
        bool delivered;
        bool logged;
    };
    // Length is tested on both sides of the limit: 100 characters pass, 101 do not. A quote in an
    // identifier would end the string literal of the callback statement. The empty identifier is
    // delivered, "INVALID" is dropped without a log line, and a missing one is dropped with one.
    const Case cases[] = {
        {std::string(100, 'a'), true, false},
        {"Az09._-", true, false},
        {std::string(101, 'a'), false, true},
        {"a b", false, true},
        {"a'b", false, true},
        {"a/b", false, true},
        {"a\"b", false, true},
        {"\xC3\xA9t\xC3\xA9", false, true},
        {"", true, false},
        {"INVALID", false, false},
        {std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.value_or("(none)"));
        // Each case counts its own statements and log lines, so the records of the case before
        // must go first.
        log.clear();
        host->engine->clearRecords();
        host->delegate->sendPluginResult(MLTPluginResult::resultWithStatus(CommandStatus::Ok),
                                         c.id);
        sim.mainLoop().runPending();
        EXPECT_EQ(evaluated().size(), c.delivered ? 1u : 0u);
        EXPECT_EQ(log.contains("Invalid callback id received by sendPluginResult"), c.logged);
    }
}

// Statements of both kinds share one order: the result sent first is evaluated first, and only the
// evalJs text is wrapped.
TEST_F(CommandDelegateTest, StatementsOutsideARunWaitForALaterTurn) {
    host->delegate->sendPluginResult(MLTPluginResult::resultWithStatus(CommandStatus::Ok), "a");
    host->delegate->evalJs("x()");
    EXPECT_THAT(evaluated(), IsEmpty());

    sim.mainLoop().runPending();
    EXPECT_THAT(evaluated(), ElementsAre(callback("a", 1, "null"), wrapped("x()")));
}

// The main loop is not run here, so the statement must have been evaluated inside the call itself.
TEST_F(CommandDelegateTest, EvaluatesAtOnceWhenNotScheduled) {
    host->delegate->evalJsScheduledOnRunLoop("y()", false);
    EXPECT_THAT(evaluated(), ElementsAre(wrapped("y()")));
}

TEST_F(CommandDelegateTest, StatementsForNowFromAnotherThreadWaitForTheMainThread) {
    // Joining first means the call has returned before the check, so an empty list shows that the
    // statement is waiting and not that the thread was late.
    std::thread([this] { host->delegate->evalJsScheduledOnRunLoop("now()", false); }).join();
    EXPECT_THAT(evaluated(), IsEmpty());
    sim.mainLoop().runPending();
    EXPECT_THAT(evaluated(), ElementsAre(wrapped("now()")));
    EXPECT_EQ(host->engine->offMainThreadEvaluations(), 0u);
}

TEST_F(CommandDelegateTest, ResultsFromAnotherThreadReachThePageOnTheMainThreadInOrder) {
    std::thread worker([this] {
        for (int i = 0; i < 50; ++i) {
            host->delegate->sendPluginResult(
                MLTPluginResult::resultWithStatusMessageAsInt(CommandStatus::Ok, i), "bg");
        }
    });
    worker.join();
    EXPECT_THAT(evaluated(), IsEmpty());

    sim.mainLoop().runPending();
    // Stops the test on a wrong count, because the loop below indexes all 50 entries.
    ASSERT_EQ(evaluated().size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(evaluated()[static_cast<std::size_t>(i)], callback("bg", 1, std::to_string(i)));
    }
    EXPECT_EQ(host->engine->offMainThreadEvaluations(), 0u);
}

TEST_F(CommandDelegateTest, DelayedFlushDefersEveryResult) {
    // A command is its callback identifier, plugin, action and arguments, in that order.
    host->queue->enqueueCommandBatch(R"([["a","Echo","echo",["x"]]])");
    host->delegate->flushCommandQueueWithDelayedJs();
    // The command itself runs during the flush; only its result waits for the next turn.
    EXPECT_THAT(echo->calls, ElementsAre("a"));
    EXPECT_THAT(evaluated(), IsEmpty());

    sim.mainLoop().runPending();
    EXPECT_THAT(evaluated(), ElementsAre(callback("a", 1, R"("x")")));

    // Outside the flush, results inside a run go out at once again.
    run(R"([["b","Echo","echo",["y"]]])");
    EXPECT_EQ(evaluated().back(), callback("b", 1, R"("y")"));
}

TEST_F(CommandDelegateTest, APageAnswerOfQueuedCommandsRunsThem) {
    // Stands for the page returning queued commands as the value of the next evaluation, with no
    // error.
    host->engine->queueAnswer({Value(R"([["p","Echo","echo",["from page"]]])"), std::nullopt});
    host->delegate->evalJs("z()");
    sim.mainLoop().runNext();  // the statement is evaluated
    EXPECT_THAT(echo->calls, IsEmpty());
    sim.mainLoop().runNext();  // the page's answer arrives and runs at once
    EXPECT_THAT(echo->calls, ElementsAre("p"));
    // No further turn was run, so the result of the page's command went out in the same turn that
    // ran it.
    EXPECT_EQ(evaluated().back(), callback("p", 1, R"("from page")"));
}

TEST_F(CommandDelegateTest, FindsWebContentFiles) {
    sim.writeBundleFile("www/index.html", "<html></html>");
    sim.writeBundleFile("www/levels/one.json", "{}");
    const auto www = sim.folders().bundle / "www";

    EXPECT_EQ(host->delegate->pathForResource("index.html"), (www / "index.html").string());
    EXPECT_EQ(host->delegate->pathForResource("levels/one.json"),
              (www / "levels" / "one.json").string());
    EXPECT_EQ(host->delegate->pathForResource("missing.html"), std::nullopt);
    // From www this path climbs above the bundle folder, and the lookup gives none.
    EXPECT_EQ(host->delegate->pathForResource("../../Info.plist"), std::nullopt);
}

TEST_F(CommandDelegateTest, PassesThroughToTheController) {
    host->preferences["fullscreen"] = "true";
    EXPECT_EQ(host->delegate->settings().at("fullscreen"), "true");
    EXPECT_EQ(host->delegate->userAgent(), "TestAgent/1.0");
    // The plugin called "Echo" in the batches is found under "ECHO" too, so case does not matter
    // in the lookup.
    EXPECT_EQ(host->delegate->getCommandInstance("ECHO"), echo);
    EXPECT_EQ(host->delegate->getCommandInstance("nope"), nullptr);

    EXPECT_FALSE(host->delegate->urlTransformer());
    host->delegate->setUrlTransformer([](const Url& url) { return *url.resolve("/moved"); });
    EXPECT_EQ(host->delegate->urlTransformer()(*Url::parse("http://h/a")).absoluteString(),
              "http://h/moved");
}

TEST_F(CommandDelegateTest, StatementsAfterTheControllerIsGoneAreDropped) {
    // Holds the delegate itself, so that it can still be called once the host is destroyed.
    auto delegate = host->delegate;
    // This statement is still waiting for its turn when the host goes, whereas the two calls after
    // the reset start with no controller. Both kinds must be dropped without a log line.
    host->delegate->evalJs("late()");
    host.reset();
    sim.mainLoop().runPending();
    delegate->evalJsScheduledOnRunLoop("later()", false);
    delegate->sendPluginResult(MLTPluginResult(), "x");
    sim.mainLoop().runPending();
    EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace
}  // namespace marlet::testing
