#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/plugin_result.h"
#include "foundation/preferences.h"
#include "foundation/url.h"

namespace marlet {

class MLTPlugin;

// The plugins' way back to the page and to the rest of the system.
class MLTCommandDelegate {
  public:
    using UrlTransformer = std::function<Url(const Url&)>;
    using Work = std::function<void()>;

    virtual ~MLTCommandDelegate() = default;

    // The file at a path relative to the web content folder, or none.
    virtual std::optional<std::string> pathForResource(std::string_view resourcepath) = 0;
    // The plugin for a feature name, made on first use; none when there is no such plugin.
    virtual std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view pluginName) = 0;
    // Sends the result to the page's callback. Any thread; results reach the page on the main
    // thread in the order they were sent.
    virtual void sendPluginResult(const MLTPluginResult& result,
                                  const std::optional<std::string>& callbackId) = 0;
    // Evaluates the statement in the page in a later turn of the main loop (unless it is safe to
    // do now). Any thread.
    virtual void evalJs(const std::string& js) = 0;
    // With false: evaluates now (from another thread: in a later turn of the main loop). With
    // true: as evalJs.
    virtual void evalJsScheduledOnRunLoop(const std::string& js, bool scheduledOnRunLoop) = 0;
    // Runs the work on the background queue. MLTPlugin::runInBackground holds the plugin
    // weakly around it.
    virtual void runInBackground(Work block) = 0;
    virtual std::string userAgent() = 0;
    // The preferences dictionary; main thread.
    virtual const Preferences& settings() const = 0;
    virtual UrlTransformer urlTransformer() const = 0;
    virtual void setUrlTransformer(UrlTransformer urlTransformer) = 0;
};

}  // namespace marlet
