#include "bridge/command_queue.h"

#include <fmt/format.h>

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "bridge/bridge_host.h"
#include "bridge/command_delegate.h"
#include "bridge/decoded_batch.h"
#include "bridge/feature_lines.h"
#include "bridge/invoked_url_command.h"
#include "bridge/json_helpers.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/text_rules.h"
#include "platform/background_queue.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

namespace {

constexpr char kFetchMessagesStatement[] = "marlet.require('marlet/exec').nativeFetchMessages()";

// The messages of a batch text read as values; none (after one log line) when it is not a list.
std::optional<List> readBatch(std::string_view text) {
    std::optional<Value> decoded = mlt_JSONObject(text);
    if (!decoded) {
        return std::nullopt;  // the reader has logged why
    }
    if (List* messages = decoded->list()) {
        return std::move(*messages);
    }
    Log::tell("ERROR: Command batch is not a list of command messages; dropped.");
    return std::nullopt;
}

// The exception being handled, as a line: its what(), or that it was something else.
std::string describeCurrentException() {
    // Rethrows to learn the type, so call it only from a catch block: with no exception being
    // handled, a bare throw ends the process.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

// Sends "<status text>: <detail>" to the callback, when there is one to send it to.
void answerFailure(const std::shared_ptr<MLTCommandDelegate>& delegate,
                   const std::optional<std::string>& callbackId, CommandStatus status,
                   std::string_view detail) {
    // A command sent with a null callback id asked for no answer.
    if (!delegate || !callbackId) {
        return;
    }
    delegate->sendPluginResult(
        MLTPluginResult::resultWithStatusMessageAsString(
            status, fmt::format("{}: {}", MLTPluginResult::statusText(status), detail)),
        callbackId);
}

}  // namespace

// One batch: empty while it is being decoded, then its messages, taken from the front.
struct MLTCommandQueue::BatchHolder {
    std::mutex mutex;
    bool decoded = false;
    // Main thread: decoded was seen true.
    bool ready = false;
    // The decoded batch, or, when simdjson did not take the text, the messages readJson read.
    std::shared_ptr<const MLTDecodedBatch> batch;
    List messages;
    // Index of the next message to take. Those before it have been moved from and must not be read
    // again.
    std::size_t next = 0;

    std::size_t size() const { return batch ? batch->size() : messages.size(); }
};

// A message to run: its place in a decoded batch, or the message itself.
struct MLTCommandQueue::PendingMessage {
    std::shared_ptr<const MLTDecodedBatch> batch;
    std::size_t index = 0;
    Value value;
};

namespace {

// Decodes the text, filling the batch or the messages; both stay empty when the text is no
// batch. A malformed text fills neither, so none of its commands runs.
void decodeInto(std::string_view text, std::shared_ptr<const MLTDecodedBatch>& batch,
                List& messages) {
    batch = MLTDecodedBatch::decode(text);
    if (!batch) {
        messages = readBatch(text).value_or(List());
    }
}

}  // namespace

// The controller must be alive here, as it is dereferenced at once. Afterwards it is held weakly
// and locked at each use.
MLTCommandQueue::MLTCommandQueue(const std::weak_ptr<MLTBridgeHost>& viewController)
    : viewController_(viewController), platform_(viewController.lock()->platform()) {}

MLTCommandQueue::~MLTCommandQueue() = default;

void MLTCommandQueue::dispose() {
    // Batches already queued stay and still drain, but with no delegate to reach, their failures
    // are logged and not answered.
    viewController_.reset();
}

void MLTCommandQueue::enqueueCommandBatch(std::string batchJSON) {
    if (batchJSON.empty()) {
        return;
    }
    auto holder = std::make_shared<BatchHolder>();
    queue_.push_back(holder);
    // UTF-8 takes one to three bytes per UTF-16 code unit: only texts in between need a count.
    if (batchJSON.size() < kBackgroundDecodeThreshold ||
        (batchJSON.size() < 3 * kBackgroundDecodeThreshold &&
         utf16Length(batchJSON) < kBackgroundDecodeThreshold)) {
        decodeInto(batchJSON, holder->batch, holder->messages);
        holder->decoded = true;
        return;
    }
    platform_.backgroundQueue.run([holder, text = std::move(batchJSON), queue = weak_from_this(),
                                   &loop = platform_.mainLoop] {
        std::shared_ptr<const MLTDecodedBatch> batch;
        List messages;
        decodeInto(text, batch, messages);
        {
            std::lock_guard lock(holder->mutex);
            holder->batch = std::move(batch);
            holder->messages = std::move(messages);
            holder->decoded = true;
        }
        loop.post([queue] {
            if (auto self = queue.lock()) {
                self->executePending();
            }
        });
    });
}

void MLTCommandQueue::fetchCommandsFromJs() {
    auto host = viewController_.lock();
    auto engine = host ? host->webViewEngine() : nullptr;
    if (!engine) {
        return;
    }
    engine->evaluateJavaScript(
        kFetchMessagesStatement,
        [queue = weak_from_this()](std::optional<Value> result, std::optional<std::string> error) {
            auto self = queue.lock();
            // The answer may come after the queue is gone, hence the weak reference. An empty
            // string passes this test and queues nothing, but the run below still serves older
            // batches.
            if (!self || error || !result || !result->isString()) {
                return;
            }
            self->enqueueCommandBatch(std::move(*result->string()));
            self->executePending();
        });
}

std::optional<MLTCommandQueue::PendingMessage> MLTCommandQueue::takeNextMessage() {
    while (!queue_.empty()) {
        BatchHolder& holder = *queue_.front();
        // Once seen decoded, a batch is the main thread's alone: no lock per message.
        if (!holder.ready) {
            std::lock_guard lock(holder.mutex);
            if (!holder.decoded) {
                return std::nullopt;
            }
            holder.ready = true;
        }
        // Decoded batches belong to the main thread alone.
        if (holder.next < holder.size()) {
            const std::size_t index = holder.next++;
            PendingMessage message{holder.batch, index,
                                   holder.batch ? Value() : std::move(holder.messages[index])};
            if (holder.next == holder.size()) {
                queue_.pop_front();
            }
            return message;
        }
        // An empty or undecodable batch holds nothing back.
        queue_.pop_front();
    }
    return std::nullopt;
}

void MLTCommandQueue::executePending(RunReply reply) {
    if (startExecutionTime_) {
        if (reply) {
            reply("");
        }
        return;
    }
    startExecutionTime_ = clock_();
    // Cleared however the run ends, also when a command throws.
    struct RunEnd {
        std::optional<Clock::time_point>& start;
        const std::function<void(RunReply&)>& handler;
        RunReply reply;
        ~RunEnd() {
            start.reset();
            if (handler) {
                handler(reply);
            }
            if (reply) {
                reply("");
            }
        }
    } runEnd{startExecutionTime_, runEndHandler_, std::move(reply)};

    Clock::time_point ended = *startExecutionTime_;
    while (auto message = takeNextMessage()) {
        ended = runMessage(std::move(*message), ended);
        if (!queue_.empty() && ended - *startExecutionTime_ > kMaxExecutionTime) {
            scheduleExecutePending();
            return;
        }
    }
}

void MLTCommandQueue::scheduleExecutePending() {
    // The continuation carries no reply: the one given to the first slice is answered when that
    // slice ends.
    platform_.mainLoop.postAfter(MainLoop::Duration::zero(), [queue = weak_from_this()] {
        if (auto self = queue.lock()) {
            self->executePending();
        }
    });
}

MLTCommandQueue::Clock::time_point MLTCommandQueue::runMessage(PendingMessage message,
                                                               Clock::time_point started) {
    if (!message.batch) {
        executeMessage(std::move(message.value));
    } else if (auto command = MLTInvokedUrlCommand::fromBatch(message.batch, message.index)) {
        return dispatch(*command, started).ended;
    } else {
        executeMessage(message.batch->message(message.index));
    }
    return clock_();
}

bool MLTCommandQueue::executeMessage(Value message, const std::optional<std::string>& unreadable) {
    std::optional<std::string> reason =
        unreadable ? unreadable : MLTInvokedUrlCommand::invalidMessageReason(message);
    if (!reason) {
        return execute(*MLTInvokedUrlCommand::commandFromJson(std::move(message)));
    }
    Log::tell("Invalid command message: {}; received {}", *reason,
              MLTInvokedUrlCommand::excerpt(message));
    const List* parts = message.list();
    const std::string* callbackId = parts && !parts->empty() ? parts->front().string() : nullptr;
    if (callbackId) {
        auto host = viewController_.lock();
        answerFailure(host ? host->commandDelegate() : nullptr, *callbackId,
                      CommandStatus::JsonError, "Invalid command message: " + *reason);
    }
    return false;
}

bool MLTCommandQueue::execute(const MLTInvokedUrlCommand& command) {
    return dispatch(command, clock_()).called;
}

MLTCommandQueue::Dispatch MLTCommandQueue::dispatch(const MLTInvokedUrlCommand& command,
                                                    Clock::time_point started) {
    const std::string& service = command.className();
    const std::string& action = command.methodName();
    auto host = viewController_.lock();
    auto delegate = host ? host->commandDelegate() : nullptr;
    if (service.empty() || action.empty()) {
        Log::tell("ERROR: Classname and/or methodName not found for command.");
        if (service.empty()) {
            answerFailure(delegate, command.callbackId(), CommandStatus::ClassNotFound,
                          fmt::format("the command names no service (action '{}')", action));
        } else {
            answerFailure(delegate, command.callbackId(), CommandStatus::InvalidAction,
                          fmt::format("the command names no action (service '{}')", service));
        }
        return {false, clock_()};
    }

    // Everything the page's command sets off is guarded: a plugin that throws, while it is
    // made, set up or run, costs that command only, not the process.
    std::shared_ptr<MLTPlugin> plugin;
    try {
        plugin = delegate ? delegate->getCommandInstance(service) : nullptr;
    } catch (...) {
        const std::string why = describeCurrentException();
        Log::tell("ERROR: Plugin '{}' could not be created: {}", service, why);
        answerFailure(delegate, command.callbackId(), CommandStatus::InstantiationError,
                      fmt::format("the plugin of service '{}' (action '{}') could not be "
                                  "created: {}",
                                  service, action, why));
        return {false, clock_()};
    }
    if (!plugin) {
        // The fixed text, then what to write.
        Log::tell(
            "ERROR: Plugin '{}' not found, or is not a MLTPlugin. Check your plugin mapping in "
            "config.xml. It needs: {}",
            service, featureLinesFor(service));
        answerFailure(delegate, command.callbackId(), CommandStatus::ClassNotFound,
                      fmt::format("no plugin for service '{}' (action '{}'); check the plugin "
                                  "mapping in config.xml",
                                  service, action));
        return {false, clock_()};
    }

    bool called = false;
    try {
        called = plugin->callAction(action, command);
        if (!called) {
            Log::tell("ERROR: Method '{}:' not defined in Plugin '{}'", action, service);
            answerFailure(delegate, command.callbackId(), CommandStatus::InvalidAction,
                          fmt::format("service '{}' has no action '{}'", service, action));
        }
    } catch (...) {
        const std::string why = describeCurrentException();
        Log::tell("ERROR: Method '{}:' of Plugin '{}' failed: {}", action, service, why);
        answerFailure(delegate, command.callbackId(), CommandStatus::Error,
                      fmt::format("action '{}' of service '{}' failed: {}", action, service, why));
    }
    const Clock::time_point ended = clock_();
    const std::chrono::duration<double, std::milli> elapsed = ended - started;
    if (elapsed > kSlowCommandTime) {
        Log::line("THREAD WARNING: ['{}'] took '{:f}' ms. Plugin should use a background thread.",
                  service, elapsed.count());
    }
    return {called, ended};
}

}  // namespace marlet
