#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/command_delegate.h"
#include "platform/platform.h"

namespace re2 {
class RE2;
}

namespace marlet {

class MLTBridgeHost;
class MLTCommandQueue;

// The command delegate the view controller hands its plugins. Statements reach the page on the
// main thread only: at once when that is safe (main thread, inside a run of the command queue,
// not delayed), otherwise in a later turn of the main loop, in the order they were sent. What
// the page answers with a string is a batch of its queued commands, which goes to the queue.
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
    std::weak_ptr<MLTBridgeHost> viewController_;
    Platform platform_;
    std::weak_ptr<MLTCommandQueue> commandQueue_;
    std::unique_ptr<re2::RE2> callbackIdPattern_;
    bool delayResponses_ = false;
    mutable std::mutex urlTransformerMutex_;
    UrlTransformer urlTransformer_;
};

}  // namespace marlet
