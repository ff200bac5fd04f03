/*
 * Lets a test drive one plugin without a running game. PluginUnderTest makes the plugin through
 * the class registry, hands it a RecordingCommandDelegate and initializes it; the test then calls
 * actions on the plugin and reads what it sent from the delegate. Everything happens
 * synchronously, so the records are complete as soon as a call returns.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "platform/platform.h"

namespace marlet::testing {

// A command delegate that keeps what plugins send; the rest does nothing.
class RecordingCommandDelegate : public MLTCommandDelegate {
  public:
    struct Sent {
        MLTPluginResult result;
        std::optional<std::string> callbackId;
    };

    // Kept in the order of sending, as copies, so entries stay readable after the plugin's call
    // has ended.
    std::vector<Sent> sent;
    std::vector<std::string> statements;

    std::optional<std::string> pathForResource(std::string_view) override { return std::nullopt; }
    std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view) override { return nullptr; }
    void sendPluginResult(const MLTPluginResult& result,
                          const std::optional<std::string>& callbackId) override {
        sent.push_back({result, callbackId});
    }
    void evalJs(const std::string& js) override { statements.push_back(js); }
    // Goes into the same list as evalJs and drops the flag, so a test sees the order of statements
    // but not which way each one was sent.
    void evalJsScheduledOnRunLoop(const std::string& js, bool) override {
        statements.push_back(js);
    }
    // Runs the work at once on the calling thread, so results sent from it are already recorded
    // when this returns and tests need no waiting.
    void runInBackground(Work block) override { block(); }
    std::string userAgent() override { return {}; }
    const Preferences& settings() const override { return settings_; }
    void setSettings(Preferences settings) { settings_ = std::move(settings); }
    UrlTransformer urlTransformer() const override { return {}; }
    void setUrlTransformer(UrlTransformer) override {}

  private:
    Preferences settings_;
};

// A plugin made by class name, as the registry makes it, wired to a recording delegate.
template <typename P>
struct PluginUnderTest {
    // The cast leaves plugin null when the registry gives nothing or an object of another type, so
    // tests assert on it before use. Settings and delegate are both in place before
    // pluginInitialize, which may already need them.
    PluginUnderTest(const Platform& platform, std::string_view className, Preferences settings = {})
        : delegate(std::make_shared<RecordingCommandDelegate>()),
          plugin(
              std::dynamic_pointer_cast<P>(MLTClassRegistry::makePlugin(className, platform, {}))) {
        delegate->setSettings(std::move(settings));
        if (plugin) {
            plugin->setCommandDelegate(delegate);
            plugin->pluginInitialize();
        }
    }

    std::shared_ptr<RecordingCommandDelegate> delegate;
    std::shared_ptr<P> plugin;
};

}  // namespace marlet::testing
