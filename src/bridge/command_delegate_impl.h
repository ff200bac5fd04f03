#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_delegate.h"
#include "bridge/command_queue.h"
#include "bridge/pending_statements.h"
#include "platform/platform.h"

namespace marlet {

class MLTBridgeHost;
class MLTCommandQueue;

// The command delegate the view controller hands its plugins. Statements reach the page on the
// main thread only: in the same turn when that is safe (main thread, inside a run of the command
// queue, not delayed), otherwise in a later turn of the main loop, in the order they were sent.
// Statements that go out together travel in as few evaluations as their answers allow. What the
// page answers with a string is a batch of its queued commands, which goes to the queue.
class MLTCommandDelegateImpl : public MLTCommandDelegate,
                               public std::enable_shared_from_this<MLTCommandDelegateImpl> {
  public:
    // Longest callback identifier, in UTF-16 code units.
    static constexpr std::size_t kMaxCallbackIdLength = 100;

    // initWithViewController: the controller must already have its command queue.
    explicit MLTCommandDelegateImpl(const std::weak_ptr<MLTBridgeHost>& viewController);
    ~MLTCommandDelegateImpl() override;

    std::optional<std::string> pathForResource(std::string_view resourcepath) override;
    std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view pluginName) override;
    void sendPluginResult(const MLTPluginResult& result,
                          const std::optional<std::string>& callbackId) override;
    void evalJs(const std::string& js) override;
    void evalJsScheduledOnRunLoop(const std::string& js, bool scheduledOnRunLoop) override;
    void runInBackground(Work block) override;
    std::string userAgent() override;
    const Preferences& settings() const override;
    UrlTransformer urlTransformer() const override;
    void setUrlTransformer(UrlTransformer urlTransformer) override;

    // Runs the queue with every statement deferred.
    void flushCommandQueueWithDelayedJs();
    bool isValidCallbackId(const std::optional<std::string>& callbackId) const;
    // The deferring rule. Any thread.
    void evalJsHelper(std::string js);
    // Evaluates now; called elsewhere than on the main thread, defers instead.
    void evalJsHelper2(const std::string& js);

  private:
    // Whether a statement sent now goes out with the run's: main thread, inside a run of the
    // queue, not delayed.
    bool sendsWithRun() const;
    // Adds a statement, with add(MLTPendingStatements&), for a later turn.
    void defer(const std::function<void(MLTPendingStatements&)>& add);
    // Hands the statements of the queue's run to the page: through the run's reply when it has
    // one and they are all callback results, else by evaluation.
    void sendRunStatements(MLTCommandQueue::RunReply* reply = nullptr);
    // Hands the deferred statements to the page. Main thread.
    void sendDeferredStatements();
    // Evaluates the statements in order, in one evaluation for each statement whose answer
    // counts together with the callbacks before it. Main thread.
    void evaluate(const MLTPendingStatements& statements);

    std::weak_ptr<MLTBridgeHost> viewController_;
    Platform platform_;
    std::weak_ptr<MLTCommandQueue> commandQueue_;
    bool delayResponses_ = false;
    // Sent during the queue's current run; sent when it ends. Main thread.
    MLTPendingStatements runStatements_;
    std::mutex deferredMutex_;
    // Sent for a later turn, from any thread, with one main-loop task to send them all.
    MLTPendingStatements deferredStatements_;
    bool deferredTaskPosted_ = false;
    mutable std::mutex urlTransformerMutex_;
    UrlTransformer urlTransformer_;
};

}  // namespace marlet
