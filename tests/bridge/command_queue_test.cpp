/*
 * Feeds the command queue batches as JSON text and checks what each leaves behind: the command ids
 * the echo plugin recorded, the callback statements sent to the page, and the log lines. Enqueuing
 * and running are separate steps, so a test can stack several batches and see in which order they
 * come out. Commands left over from a run cut short, fetched commands and batches decoded in the
 * background need a turn of the simulated main loop before their effects show.
 */
#include "bridge/command_queue.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge_host_fixture.h"

namespace marlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using CommandQueueTest = BridgeTest;

// The second command writes the service as "echo" and still reaches the same plugin, so case does
// not matter in service names. The third has a null callback id: it runs and is recorded as
// "(none)", but its result has no callback to go to and costs a log line instead.
TEST_F(CommandQueueTest, RunsABatchInOrderAndAnswersInsideTheRun) {
    run(R"([["a","Echo","echo",["one"]],["b","echo","echo",["two"]],[null,"Echo","echo",[]]])");

    EXPECT_THAT(echo->calls, ElementsAre("a", "b", "(none)"));
    // Results sent inside a run reach the page before the run ends, in order.
    EXPECT_THAT(evaluated(),
                ElementsAre(callback("a", 1, R"("one")"), callback("b", 1, R"("two")")));
    EXPECT_TRUE(log.contains("Invalid callback id received by sendPluginResult"));
    EXPECT_FALSE(host->queue->currentlyExecuting());
}

TEST_F(CommandQueueTest, EmptyTextAddsNoBatch) {
    host->queue->enqueueCommandBatch("");
    host->queue->executePending();
    EXPECT_THAT(echo->calls, IsEmpty());
    EXPECT_THAT(log.lines(), IsEmpty());
}

// Each bad input gives its line and, where the command names a callback, an error answer; the
// queue goes on with the next batch.
TEST_F(CommandQueueTest, BadInputIsReportedAndAnsweredAndTheQueueGoesOn) {
    // The key is lower case although the command below names "Broken"; the lookup ignores case,
    // and the text given here ends up as the reason in both the log line and the answer.
    host->failingFeatures["broken"] = "no camera";
    // A null line means the log must stay empty, and a null answer means that only the following
    // batch is answered. The line is compared as a prefix, the answer as a whole.
    struct Case {
        const char* batch;
        const char* line;    // the start of the expected line
        const char* answer;  // the statement the page gets, if any
    };
    // The number after the callback id is the status: 2 for a missing service, 4 for a plugin that
    // could not be created, 7 for an unknown action, 8 for a malformed message and 9 for an action
    // that failed. A malformed message is still answered when its first element is a usable id, as
    // for ["c","Echo"].
    const Case cases[] = {
        {R"([["c","Nope","echo",[]]])",
         "ERROR: Plugin 'Nope' not found, or is not a MLTPlugin. Check your plugin mapping in "
         "config.xml.",
         R"js(nativeCallback('c',2,"Class not found: no plugin for service 'Nope' (action 'echo'); )js"
         R"js(check the plugin mapping in config.xml",0, 0))js"},
        {R"([["c","Echo","nope",[]]])", "ERROR: Method 'nope:' not defined in Plugin 'Echo'",
         R"js(nativeCallback('c',7,"Invalid action: service 'Echo' has no action 'nope'",0, 0))js"},
        {R"([["c","","echo",[]]])", "ERROR: Classname and/or methodName not found for command.",
         R"js(nativeCallback('c',2,"Class not found: the command names no service (action )js"
         R"js('echo')",0, 0))js"},
        {R"([["c","Echo","",[]]])", "ERROR: Classname and/or methodName not found for command.",
         R"js(nativeCallback('c',7,"Invalid action: the command names no action (service )js"
         R"js('Echo')",0, 0))js"},
        {R"([["c","Echo","boom",[]]])", "ERROR: Method 'boom:' of Plugin 'Echo' failed: kaboom",
         R"js(nativeCallback('c',9,"Error: action 'boom' of service 'Echo' failed: kaboom",0, 0))js"},
        {R"([["c","Broken","echo",[]]])", "ERROR: Plugin 'Broken' could not be created: no camera",
         R"js(nativeCallback('c',4,"Instantiation error: the plugin of service 'Broken' (action )js"
         R"js('echo') could not be created: no camera",0, 0))js"},
        {R"([["c","Echo"]])",
         R"(Invalid command message: it has 2 of the 4 elements [callback id, service, action, )"
         R"(arguments]; received ["c","Echo"])",
         R"js(nativeCallback('c',8,"JSON error: Invalid command message: it has 2 of the 4 )js"
         R"js(elements [callback id, service, action, arguments]",0, 0))js"},
        {R"([["c","Echo","echo","not a list"]])",
         R"(Invalid command message: the arguments (position 3) are not a list; received ["c","Echo",)"
         R"("echo","not a list"])",
         R"js(nativeCallback('c',8,"JSON error: Invalid command message: the arguments )js"
         R"js((position 3) are not a list",0, 0))js"},
        {R"([["c",5,"echo",[]]])",
         R"(Invalid command message: the service (position 1) is not a string)",
         R"js(nativeCallback('c',8,"JSON error: Invalid command message: the service )js"
         R"js((position 1) is not a string",0, 0))js"},
        // Nothing names a callback: the line alone.
        {R"([42])",
         "Invalid command message: it is not a list [callback id, service, action, "
         "arguments]; received 42",
         nullptr},
        {R"([[7,"Echo","echo",[]]])",
         "Invalid command message: the callback id (position 0) is not a string or null; received ",
         nullptr},
        {R"([[null,"Nope","echo",[]]])", "ERROR: Plugin 'Nope' not found", nullptr},
        {R"([["INVALID","Echo","nope",[]]])", "ERROR: Method 'nope:' not defined", nullptr},
        {R"([["c","Echo","echo",[]])", "NSString JSONObject error: ", nullptr},
        {R"(not json)", "NSString JSONObject error: ", nullptr},
        {R"("a string")", "NSString JSONObject error: ", nullptr},
        {R"({"a":1})", "ERROR: Command batch is not a list of command messages; dropped.", nullptr},
        // An argument of the wrong type: the plugin answers with an error result.
        {R"([["c","Echo","echo",[17]]])", nullptr,
         R"js(nativeCallback('c',9,"expected a string",0, 0))js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        log.clear();
        host->engine->clearRecords();
        host->queue->enqueueCommandBatch(c.batch);
        // Both batches are queued before the run, so one call has to get past the bad one and
        // still reach this one.
        host->queue->enqueueCommandBatch(R"([["after","Echo","echo",["ok"]]])");
        host->queue->executePending();

        if (c.line) {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_THAT(log.lines().front(), StartsWith(c.line));
        } else {
            EXPECT_THAT(log.lines(), IsEmpty());
        }
        std::vector<std::string> answers;
        if (c.answer) {
            answers.push_back(std::string("marlet.require('marlet/exec').") + c.answer);
        }
        // Added last, since the error answer has to reach the page before the answer of the batch
        // behind it.
        answers.push_back(callback("after", 1, R"("ok")"));
        EXPECT_EQ(evaluated(), answers);
        EXPECT_FALSE(host->queue->currentlyExecuting());
    }
}

TEST_F(CommandQueueTest, AnInvalidMessageIsSkippedAndItsBatchGoesOn) {
    run(R"([["a","Echo","echo",["1"]],{"not":"a command"},["b","Echo","echo",["2"]]])");
    EXPECT_THAT(echo->calls, ElementsAre("a", "b"));
    EXPECT_EQ(log.lines().size(), 1u);
}

// The batch's form changes with the text; what runs does not.
TEST_F(CommandQueueTest, ABatchRunsAsItsValuesReadWhateverItHolds) {
    // An integer beyond 64 bits is read as a double: the commands run.
    run(R"([["a","Echo","echo",["1"]],["b","Echo","echo",[18446744073709551616]]])");
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds. Command "b"
    // still runs; it is the plugin that turns the number down, with status 9.
    EXPECT_THAT(echo->calls, ElementsAre("a", "b"));
    EXPECT_THAT(evaluated(), ElementsAre(callback("a", 1, R"("1")"),
                                         callback("b", 9, R"("expected a string")")));
    // A fault in a late message: nothing runs.
    echo->calls.clear();
    run(R"([["a","Echo","echo",["1"]],["b","Echo","echo",["\udc00"]]])");
    // The lone surrogate sits in the second message, yet "a" does not run either: the whole text
    // is decoded before its first command starts.
    EXPECT_THAT(echo->calls, IsEmpty());
    EXPECT_THAT(log.lines(), ElementsAre(StartsWith("NSString JSONObject error: ")));
}

TEST_F(CommandQueueTest, YieldsAfterTheCommandThatPassesEightMilliseconds) {
    std::string batch = "[";
    // Seven commands of 3 ms: the four left over take 12 ms, more than one slice of 8, so the
    // remainder has to be able to yield again.
    for (int i = 0; i < 7; ++i) {
        batch += fmt::format(R"({}["s{}","Echo","slow",[3]])", i ? "," : "", i);
    }
    run(batch + "]");

    // 3 + 3 + 3 ms passes the slice: the run ends after the third command.
    EXPECT_THAT(echo->calls, ElementsAre("s0", "s1", "s2"));
    // False with four commands still waiting: the flag tells of a run in progress, not of work
    // left.
    EXPECT_FALSE(host->queue->currentlyExecuting());

    // The rest runs in later turns of the main loop, where it stopped.
    sim.mainLoop().runPending();
    EXPECT_THAT(echo->calls, ElementsAre("s0", "s1", "s2", "s3", "s4", "s5", "s6"));
}

TEST_F(CommandQueueTest, ASlowCommandIsReported) {
    run(R"([["s","Echo","slow",[15]],["f","Echo","slow",[10]]])");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"THREAD WARNING: ['Echo'] took '15.000000' ms. Plugin "
                                       "should use a background thread."});
}

TEST_F(CommandQueueTest, ExecutePendingFromInsideAnActionReturnsAtOnce) {
    run(R"([["r","Echo","reenter",[]],["e","Echo","echo",["x"]]])");
    // "e" comes last: the nested call leaves it alone, and the outer run takes it up after the
    // action has returned.
    EXPECT_THAT(echo->calls, ElementsAre("r", "reentered", "e"));
}

// A batch text of exactly `units` UTF-16 code units holding one echo command.
std::string batchOfLength(std::size_t units, std::string_view id) {
    // The unit count must cover head and tail, or the unsigned subtraction wraps around. With the
    // id "short", head has 26 characters and tail 4, so 4095 units leave 4065 of padding. All of
    // it is ASCII as long as the id is, which makes bytes and code units equal.
    const std::string head = fmt::format(R"([["{}","Echo","echo",[")", id);
    const std::string tail = R"("]]])";
    return head + std::string(units - head.size() - tail.size(), 'x') + tail;
}

TEST_F(CommandQueueTest, LongBatchesAreDecodedInTheBackgroundAndHoldBackLaterOnes) {
    // Held work stays put until runHeld(), so heldCount() shows whether a batch was handed to the
    // background.
    sim.backgroundQueue().setHeld(true);

    // Up to 4095 code units: decoded during the call.
    run(batchOfLength(4095, "short"));
    EXPECT_THAT(echo->calls, ElementsAre("short"));
    EXPECT_EQ(sim.backgroundQueue().heldCount(), 0u);

    // Counted in UTF-16 code units, not bytes: 100 two-byte characters count 100.
    std::string accented = batchOfLength(4095, "accented");
    const std::size_t padding = accented.find("xxxx");
    // Swaps 100 one-byte letters for 100 two-byte ones: still 4095 code units, but 4195 bytes. A
    // limit counted in bytes would send this text to the background, where it would stay held.
    accented.erase(padding, 100);
    for (int i = 0; i < 100; ++i) {
        accented.insert(padding, "\xC3\xA9");
    }
    ASSERT_EQ(utf16Length(accented), 4095u);
    ASSERT_GT(accented.size(), 4096u);
    run(accented);
    EXPECT_THAT(echo->calls, ElementsAre("short", "accented"));
    echo->calls.erase(echo->calls.begin() + 1);

    // 4096: decoded in the background; the short batch behind it waits.
    host->queue->enqueueCommandBatch(batchOfLength(4096, "long"));
    run(R"([["after","Echo","echo",["x"]]])");
    EXPECT_THAT(echo->calls, ElementsAre("short"));
    EXPECT_EQ(sim.backgroundQueue().heldCount(), 1u);

    EXPECT_EQ(sim.backgroundQueue().runHeld(), 1u);
    // Decoding alone runs nothing; the commands wait for the main loop. "long" then precedes
    // "after", as they were enqueued.
    sim.mainLoop().runPending();
    EXPECT_THAT(echo->calls, ElementsAre("short", "long", "after"));
}

TEST_F(CommandQueueTest, AnUndecodableLongBatchDoesNotHoldBackLaterOnes) {
    sim.backgroundQueue().setHeld(true);
    // 5000 brackets are past the 4095 limit, so the failure only shows once the background work
    // has run. The batch must then give up its place in the queue, or "after" would wait for good.
    host->queue->enqueueCommandBatch(std::string(5000, '['));
    run(R"([["after","Echo","echo",["x"]]])");
    sim.backgroundQueue().runHeld();
    sim.mainLoop().runPending();
    EXPECT_THAT(echo->calls, ElementsAre("after"));
}

TEST_F(CommandQueueTest, AfterDisposeEveryPluginIsMissing) {
    host->queue->dispose();
    run(R"([["a","Echo","echo",["x"]]])");
    EXPECT_THAT(echo->calls, IsEmpty());
    EXPECT_THAT(log.lines(), ElementsAre(HasSubstr("Plugin 'Echo' not found")));
}

TEST_F(CommandQueueTest, FetchesThePageQueueAndRunsIt) {
    host->engine->queueAnswer({Value(R"([["f","Echo","echo",["fetched"]]])"), std::nullopt});
    host->queue->fetchCommandsFromJs();
    EXPECT_THAT(evaluated(), ElementsAre("marlet.require('marlet/exec').nativeFetchMessages()"));
    EXPECT_THAT(echo->calls, IsEmpty());

    sim.mainLoop().runPending();
    EXPECT_THAT(echo->calls, ElementsAre("f"));

    // An answer with an error, or of another kind, is ignored.
    host->engine->queueAnswer({Value(R"([["g","Echo","echo",["x"]]])"), "ReferenceError"});
    host->engine->queueAnswer({Value(12), std::nullopt});
    // Two fetches for two prepared answers. The first answer carries a valid batch next to its
    // error, so "g" would run if the error were overlooked.
    host->queue->fetchCommandsFromJs();
    host->queue->fetchCommandsFromJs();
    sim.mainLoop().runPending();
    EXPECT_THAT(echo->calls, ElementsAre("f"));
}

}  // namespace
}  // namespace marlet::testing
