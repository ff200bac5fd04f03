#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/value.h"
#include "platform/platform.h"

namespace marlet {

class MLTBridgeHost;
class MLTInvokedUrlCommand;

// Runs the page's commands on the main thread in the order the page issued them, in slices of
// about 8 ms, and decodes long batches off the main thread. Main thread only, except where said.
class MLTCommandQueue : public std::enable_shared_from_this<MLTCommandQueue> {
  public:
    using Clock = std::chrono::steady_clock;

    // A run gives the main thread back after the command that takes it past this.
    static constexpr std::chrono::microseconds kMaxExecutionTime{8000};
    // Batch texts of this many UTF-16 code units or more are decoded in the background.
    static constexpr std::size_t kBackgroundDecodeThreshold = 4096;
    // Actions that run longer than this get the thread warning.
    static constexpr std::chrono::milliseconds kSlowCommandTime{10};

    // initWithViewController:
    explicit MLTCommandQueue(const std::weak_ptr<MLTBridgeHost>& viewController);
    virtual ~MLTCommandQueue();
    MLTCommandQueue(const MLTCommandQueue&) = delete;
    MLTCommandQueue& operator=(const MLTCommandQueue&) = delete;

    // Drops the reference to the view controller: every command then finds no plugin.
    void dispose();
    void resetRequestId() { lastCommandQueueFlushRequestId_ = 0; }
    bool currentlyExecuting() const { return startExecutionTime_.has_value(); }

    // Appends a batch (the JSON text of a list of command messages). Short batches are decoded
    // now; long ones in the background, after which a run is requested. Does not run anything
    // itself for short batches.
    void enqueueCommandBatch(std::string batchJSON);
    // Asks the page for its queued commands and runs them.
    void fetchCommandsFromJs();
    // Where the results of a run go when the page's message that started it waits for an
    // answer. Called once with the JSON text of a list of [callbackId, status, message,
    // keepCallback] results, it answers with them and returns true, or returns false when they
    // may not go that way (something sent before them still waits) and answers with "" instead;
    // called with "", it answers with "" (the results reach the page by evaluation).
    using RunReply = std::function<bool(std::string results)>;

    // Runs queued commands until none is left or the time slice is used up; a run already in
    // progress (a plugin action calling this) makes it return at once. The reply is answered
    // once, when the run ends (at once when there is no run).
    void executePending(RunReply reply = {});
    // Dispatches one command to its plugin's action; true if the action was found and called.
    // A command that reaches no action, or whose plugin or action throws, is logged and its
    // callback answered with an error result (ClassNotFound, InstantiationError,
    // InvalidAction, Error).
    virtual bool execute(const MLTInvokedUrlCommand& command);
    // Makes a command of a page's message and executes it. A message that is no command, or
    // that could not be read whole (unreadable says why; the message then holds what could
    // be), is logged in words, and the callback it names answered with a JSON error.
    bool executeMessage(Value message, const std::optional<std::string>& unreadable = {});

    // Called when a run ends, however it ends, with the run's reply (the command delegate sends
    // the statements the run's commands produced, through the reply when it takes them). A
    // reply left unanswered is answered with "". Empty: nothing is called.
    void setRunEndHandler(std::function<void(RunReply&)> handler) {
        runEndHandler_ = std::move(handler);
    }

    // The clock the time slice and the thread warning read; tests set a fake one.
    void setClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

  private:
    struct BatchHolder;
    struct PendingMessage;

    // Takes the next message, dropping the holder once its batch is used up. Nullopt when the
    // head batch is still being decoded.
    std::optional<PendingMessage> takeNextMessage();
    // Returns the clock's reading after the message ran, for the time slice and as the next
    // message's start: one reading per message.
    Clock::time_point runMessage(PendingMessage message, Clock::time_point started);
    // What execute() does, for an action whose time counts from started; also gives the
    // reading it took after the action, or after failing.
    struct Dispatch {
        bool called;
        Clock::time_point ended;
    };
    Dispatch dispatch(const MLTInvokedUrlCommand& command, Clock::time_point started);
    void scheduleExecutePending();

    std::int64_t lastCommandQueueFlushRequestId_ = 0;
    std::weak_ptr<MLTBridgeHost> viewController_;
    Platform platform_;
    std::deque<std::shared_ptr<BatchHolder>> queue_;
    std::optional<Clock::time_point> startExecutionTime_;
    std::function<Clock::time_point()> clock_ = &Clock::now;
    std::function<void(RunReply&)> runEndHandler_;
};

}  // namespace marlet
