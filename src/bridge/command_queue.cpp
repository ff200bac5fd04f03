#include "bridge/command_queue.h"

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "bridge/bridge_host.h"
#include "bridge/command_delegate.h"
#include "bridge/invoked_url_command.h"
#include "bridge/json_helpers.h"
#include "bridge/plugin.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/text_rules.h"
#include "platform/background_queue.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

namespace {

constexpr char kFetchMessagesStatement[] = "marlet.require('marlet/exec').nativeFetchMessages()";

// The messages of a batch text; none (after one log line) when it is not a list.
std::optional<List> decodeBatch(std::string_view text) {
    std::optional<Value> decoded = mlt_JSONObject(text);
    if (!decoded) {
        return std::nullopt;  // the reader has logged why
    }
    if (List* messages = decoded->list()) {
        return std::move(*messages);
    }
    Log::line("ERROR: Command batch is not a list of command messages; dropped.");
    return std::nullopt;
}

}  // namespace

// One batch: empty while it is being decoded, then its messages, taken from the front.
struct MLTCommandQueue::BatchHolder {
    std::mutex mutex;
    bool decoded = false;
    List messages;
    std::size_t next = 0;
};

MLTCommandQueue::MLTCommandQueue(const std::weak_ptr<MLTBridgeHost>& viewController)
    : viewController_(viewController), platform_(viewController.lock()->platform()) {}

MLTCommandQueue::~MLTCommandQueue() = default;

void MLTCommandQueue::dispose() {
    viewController_.reset();
}

void MLTCommandQueue::enqueueCommandBatch(std::string batchJSON) {
    if (batchJSON.empty()) {
        return;
    }
    auto holder = std::make_shared<BatchHolder>();
    queue_.push_back(holder);
    // UTF-8 never takes fewer bytes than UTF-16 code units: short texts need no count.
    if (batchJSON.size() < kBackgroundDecodeThreshold ||
        utf16Length(batchJSON) < kBackgroundDecodeThreshold) {
        holder->messages = decodeBatch(batchJSON).value_or(List());
        holder->decoded = true;
        return;
    }
    platform_.backgroundQueue.run([holder, text = std::move(batchJSON), queue = weak_from_this(),
                                   &loop = platform_.mainLoop] {
        std::optional<List> messages = decodeBatch(text);
        {
            std::lock_guard lock(holder->mutex);
            holder->messages = std::move(messages).value_or(List());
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
            if (!self || error || !result || !result->isString()) {
                return;
            }
            self->enqueueCommandBatch(std::move(*result->string()));
            self->executePending();
        });
}

std::optional<Value> MLTCommandQueue::takeNextMessage() {
    while (!queue_.empty()) {
        BatchHolder& holder = *queue_.front();
        {
            std::lock_guard lock(holder.mutex);
            if (!holder.decoded) {
                return std::nullopt;
            }
        }
        // Decoded batches belong to the main thread alone.
        if (holder.next < holder.messages.size()) {
            Value message = std::move(holder.messages[holder.next++]);
            if (holder.next == holder.messages.size()) {
                queue_.pop_front();
            }
            return message;
        }
        // An empty or undecodable batch holds nothing back.
        queue_.pop_front();
    }
    return std::nullopt;
}

void MLTCommandQueue::executePending() {
    if (startExecutionTime_) {
        return;
    }
    startExecutionTime_ = clock_();
    // Cleared however the run ends, also when a command throws.
    struct RunEnd {
        std::optional<Clock::time_point>& start;
        ~RunEnd() { start.reset(); }
    } runEnd{startExecutionTime_};

    while (auto message = takeNextMessage()) {
        if (auto command = MLTInvokedUrlCommand::commandFromJson(std::move(*message))) {
            execute(*command);
        }
        if (!queue_.empty() && clock_() - *startExecutionTime_ > kMaxExecutionTime) {
            scheduleExecutePending();
            return;
        }
    }
}

void MLTCommandQueue::scheduleExecutePending() {
    platform_.mainLoop.postAfter(MainLoop::Duration::zero(), [queue = weak_from_this()] {
        if (auto self = queue.lock()) {
            self->executePending();
        }
    });
}

bool MLTCommandQueue::execute(const MLTInvokedUrlCommand& command) {
    if (command.className().empty() || command.methodName().empty()) {
        Log::line("ERROR: Classname and/or methodName not found for command.");
        return false;
    }
    auto host = viewController_.lock();
    auto delegate = host ? host->commandDelegate() : nullptr;
    auto plugin = delegate ? delegate->getCommandInstance(command.className()) : nullptr;
    if (!plugin) {
        Log::line(
            "ERROR: Plugin '{}' not found, or is not a MLTPlugin. Check your plugin mapping in "
            "config.xml.",
            command.className());
        return false;
    }

    const Clock::time_point started = clock_();
    bool called = false;
    // A plugin that throws on the page's input costs that command only, not the process.
    try {
        called = plugin->callAction(command.methodName(), command);
        if (!called) {
            Log::line("ERROR: Method '{}:' not defined in Plugin '{}'", command.methodName(),
                      command.className());
        }
    } catch (const std::exception& error) {
        Log::line("ERROR: Method '{}:' of Plugin '{}' failed: {}", command.methodName(),
                  command.className(), error.what());
    } catch (...) {
        Log::line("ERROR: Method '{}:' of Plugin '{}' failed.", command.methodName(),
                  command.className());
    }
    const std::chrono::duration<double, std::milli> elapsed = clock_() - started;
    if (elapsed > kSlowCommandTime) {
        Log::line("THREAD WARNING: ['{}'] took '{:f}' ms. Plugin should use a background thread.",
                  command.className(), elapsed.count());
    }
    return called;
}

}  // namespace marlet
