#include "bridge/command_delegate_impl.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "bridge/binary_result_channel.h"
#include "bridge/bridge_host.h"
#include "bridge/command_queue.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "platform/background_queue.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

namespace {

constexpr char kNoCallbackId[] = "INVALID";
// The message in place of one that could not be written, as JSON text.
constexpr char kUnwritableAnswer[] =
    "\"JSON error: the plugin's answer could not be written as JSON\"";

// The characters a callback identifier may hold, by byte: a look-up per character, as every
// result's identifier is checked.
constexpr std::array<bool, 256> kCallbackIdCharacters = [] {
    std::array<bool, 256> allowed{};
    for (unsigned char c = 0; c < 128; ++c) {
        allowed[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
    }
    return allowed;
}();

}  // namespace

// The controller must be alive here and must already have its command queue, since both are read
// through it. Only weak references are kept afterwards.
MLTCommandDelegateImpl::MLTCommandDelegateImpl(const std::weak_ptr<MLTBridgeHost>& viewController)
    : viewController_(viewController),
      platform_(viewController.lock()->platform()),
      commandQueue_(viewController.lock()->commandQueue()) {
    // The delegate's owner drops it before the queue; the destructor takes the handler back.
    if (auto queue = commandQueue_.lock()) {
        queue->setRunEndHandler(
            [this](MLTCommandQueue::RunReply& reply) { sendRunStatements(&reply); });
    }
}

MLTCommandDelegateImpl::~MLTCommandDelegateImpl() {
    if (auto queue = commandQueue_.lock()) {
        queue->setRunEndHandler({});
    }
}

std::optional<std::string> MLTCommandDelegateImpl::pathForResource(std::string_view resourcepath) {
    auto host = viewController_.lock();
    if (!host) {
        return std::nullopt;
    }
    // Splits at the last slash: with the folder "www", "img/a/logo.png" looks for "logo.png" in
    // "www/img/a", while "logo.png" and "/logo.png" both look in "www" itself.
    const std::size_t slash = resourcepath.rfind('/');
    const std::string_view filename =
        slash == std::string_view::npos ? resourcepath : resourcepath.substr(slash + 1);
    const std::string_view subfolder =
        slash == std::string_view::npos ? std::string_view() : resourcepath.substr(0, slash);
    const std::string folder = subfolder.empty()
                                   ? host->wwwFolderName()
                                   : fmt::format("{}/{}", host->wwwFolderName(), subfolder);
    return platform_.mainBundle.pathForResource(filename, "", folder);
}

std::shared_ptr<MLTPlugin> MLTCommandDelegateImpl::getCommandInstance(std::string_view pluginName) {
    auto host = viewController_.lock();
    return host ? host->getCommandInstance(pluginName) : nullptr;
}

void MLTCommandDelegateImpl::sendPluginResult(const MLTPluginResult& result,
                                              const std::optional<std::string>& callbackId) {
    if (callbackId == kNoCallbackId) {
        return;
    }
    if (!isValidCallbackId(callbackId)) {
        Log::line("Invalid callback id received by sendPluginResult");
        return;
    }
    std::shared_ptr<MLTBinaryResultChannel> channel;
    if (result.hasLargeBinary()) {
        auto host = viewController_.lock();
        channel = std::dynamic_pointer_cast<MLTBinaryResultChannel>(host ? host->webViewEngine()
                                                                         : nullptr);
    }
    // Never a success with a value the page cannot have (text that is not UTF-8, a number JSON
    // has no form for): the page learns that the answer was lost.
    auto writeMessage = [&result, &channel](std::string& text) {
        if (result.appendArgumentsAsJSON(text, channel.get())) {
            return static_cast<int>(result.status());
        }
        text.append(kUnwritableAnswer);
        return static_cast<int>(CommandStatus::JsonError);
    };
    if (sendsWithRun()) {
        runStatements_.addResult(*callbackId, result.keepCallback(), writeMessage);
        return;
    }
    // Written before the lock is taken: a large message takes a while.
    std::string message;
    const int status = writeMessage(message);
    defer([&](MLTPendingStatements& statements) {
        statements.addResult(*callbackId, result.keepCallback(),
                             [&message, status](std::string& text) {
                                 text.append(message);
                                 return status;
                             });
    });
}

void MLTCommandDelegateImpl::evalJs(const std::string& js) {
    evalJsScheduledOnRunLoop(js, true);
}

void MLTCommandDelegateImpl::evalJsScheduledOnRunLoop(const std::string& js,
                                                      bool scheduledOnRunLoop) {
    // Doubled braces are fmt's escape for single ones. The script becomes the body of a function
    // passed to nativeEvalAndFetch, and the value of the whole statement is what evaluate()
    // receives as the answer.
    std::string statement = fmt::format(
        "try{{marlet.require('marlet/exec').nativeEvalAndFetch(function(){{{}}})}}catch(e){{"
        "console.log('exception nativeEvalAndFetch : '+e);}};",
        js);
    if (scheduledOnRunLoop) {
        evalJsHelper(std::move(statement));
    } else {
        evalJsHelper2(statement);
    }
}

void MLTCommandDelegateImpl::runInBackground(Work block) {
    platform_.backgroundQueue.run(std::move(block));
}

std::string MLTCommandDelegateImpl::userAgent() {
    auto host = viewController_.lock();
    return host ? host->userAgent() : std::string();
}

const Preferences& MLTCommandDelegateImpl::settings() const {
    // Static, so the returned reference stays valid when the controller is gone.
    static const Preferences none;
    auto host = viewController_.lock();
    return host ? host->settings() : none;
}

MLTCommandDelegate::UrlTransformer MLTCommandDelegateImpl::urlTransformer() const {
    std::lock_guard lock(urlTransformerMutex_);
    // Returns a copy, so the caller runs the transformer without holding the mutex.
    return urlTransformer_;
}

void MLTCommandDelegateImpl::setUrlTransformer(UrlTransformer urlTransformer) {
    std::lock_guard lock(urlTransformerMutex_);
    urlTransformer_ = std::move(urlTransformer);
}

void MLTCommandDelegateImpl::flushCommandQueueWithDelayedJs() {
    // While this is set, send() defers even statements sent during a run. The guard clears it on
    // every way out, including an exception.
    delayResponses_ = true;
    struct Restore {
        bool& delay;
        ~Restore() { delay = false; }
    } restore{delayResponses_};
    if (auto queue = commandQueue_.lock()) {
        queue->executePending();
    }
}

bool MLTCommandDelegateImpl::isValidCallbackId(const std::optional<std::string>& callbackId) const {
    if (!callbackId || callbackId->size() > kMaxCallbackIdLength) {
        return false;
    }
    // Only ASCII is allowed, so bytes count as UTF-16 code units.
    return std::all_of(callbackId->begin(), callbackId->end(),
                       [](char c) { return kCallbackIdCharacters[static_cast<unsigned char>(c)]; });
}

void MLTCommandDelegateImpl::evalJsHelper(std::string js) {
    if (sendsWithRun()) {
        runStatements_.addJavaScript(js);
        return;
    }
    defer([&js](MLTPendingStatements& statements) { statements.addJavaScript(js); });
}

bool MLTCommandDelegateImpl::sendsWithRun() const {
    // The main-thread test comes first: the other two are main-thread state.
    if (!platform_.mainLoop.isMainThread() || delayResponses_) {
        return false;
    }
    auto queue = commandQueue_.lock();
    return queue && queue->currentlyExecuting();
}

void MLTCommandDelegateImpl::defer(const std::function<void(MLTPendingStatements&)>& add) {
    {
        std::lock_guard lock(deferredMutex_);
        add(deferredStatements_);
        if (std::exchange(deferredTaskPosted_, true)) {
            return;
        }
    }
    platform_.mainLoop.post([delegate = weak_from_this()] {
        if (auto self = delegate.lock()) {
            self->sendDeferredStatements();
        }
    });
}

void MLTCommandDelegateImpl::sendRunStatements(MLTCommandQueue::RunReply* reply) {
    if (reply != nullptr && *reply) {
        MLTCommandQueue::RunReply answer = std::exchange(*reply, {});
        if (!runStatements_.resultsOnly()) {
            answer("");
        } else if (answer(runStatements_.resultsText())) {
            runStatements_.clear();
        }
    }
    if (runStatements_.empty()) {
        return;
    }
    // What the evaluation sets off may send statements of its own, for a later evaluation.
    MLTPendingStatements sent = std::exchange(runStatements_, {});
    evaluate(sent);
    if (runStatements_.empty()) {
        sent.clear();
        runStatements_ = std::move(sent);  // its memory serves the next run
    }
}

void MLTCommandDelegateImpl::sendDeferredStatements() {
    MLTPendingStatements statements;
    {
        std::lock_guard lock(deferredMutex_);
        std::swap(statements, deferredStatements_);
        deferredTaskPosted_ = false;
    }
    evaluate(statements);
}

void MLTCommandDelegateImpl::evalJsHelper2(const std::string& js) {
    // The engine is main-thread only: a caller elsewhere gets the deferred path.
    if (!platform_.mainLoop.isMainThread()) {
        evalJsHelper(js);
        return;
    }
    // Statements of the current run were sent before this one.
    sendRunStatements();
    MLTPendingStatements statement;
    statement.addJavaScript(js);
    evaluate(statement);
}

void MLTCommandDelegateImpl::evaluate(const MLTPendingStatements& statements) {
    auto host = viewController_.lock();
    auto engine = host ? host->webViewEngine() : nullptr;
    if (!engine || statements.empty()) {
        return;
    }
    auto answered = [queue = commandQueue_](std::optional<Value> result,
                                            std::optional<std::string> /*error*/) {
        auto commandQueue = queue.lock();
        if (!commandQueue || !result || !result->isString()) {
            return;
        }
        commandQueue->enqueueCommandBatch(std::move(*result->string()));
        commandQueue->executePending();
    };
    statements.forEachEvaluation([&engine, &answered](const MLTStatementList& evaluation) {
        engine->evaluateJavaScriptStatements(evaluation, answered);
    });
}

}  // namespace marlet
