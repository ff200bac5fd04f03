#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/action_table.h"
#include "foundation/notification_center.h"
#include "platform/platform.h"

namespace marlet {

class ApplicationDelegate;
class Image;
class MLTCommandDelegate;
class MLTInvokedUrlCommand;
class MLTPluginResult;
class MLTViewController;
class MLTWebViewEngineProtocol;
class View;

// The base of every plugin and of the web view engines. A plugin serves the page through the
// actions of its actionTable(), answers through its command delegate, and hears the framework's
// life-cycle notifications through the virtual handlers below. The view controller's registry
// makes plugins by class name (class_registry.h), gives them the controller and the command
// delegate, then calls pluginInitialize.
class MLTPlugin : public std::enable_shared_from_this<MLTPlugin> {
  public:
    // The text for the key in the strings table of the resource bundle named after the
    // plugin's class (<class>.bundle in the application bundle), for the current locale; the
    // key itself when the bundle has no text for it.
    std::string pluginLocalizedString(std::string_view key) const;
    // The image of that name in the plugin's resource bundle ("<class>.bundle/<name>"), or none.
    std::shared_ptr<Image> pluginImageResource(std::string_view imageName) const;

    // initWithWebViewEngine: subscribes to the terminate, memory-warning, open-URL and reset
    // notifications and keeps the engine. An engine that is itself a plugin passes none and
    // sets itself with setWebViewEngine once it is owned.
    MLTPlugin(const Platform& platform, std::weak_ptr<MLTWebViewEngineProtocol> webViewEngine);
    virtual ~MLTPlugin();
    MLTPlugin(const MLTPlugin&) = delete;
    MLTPlugin& operator=(const MLTPlugin&) = delete;

    // Set-up, run once the plugin has its view controller and command delegate.
    virtual void pluginInitialize() {}
    // Drops the references to the view controller and the command delegate.
    virtual void dispose();

    // The user info is the URL's absolute string.
    virtual void handleOpenURL(const Notification& /*notification*/) {}
    // The user info is {"url", and when given "sourceApplication" and "annotation"}.
    virtual void handleOpenURLWithApplicationSourceAndAnnotation(
        const Notification& /*notification*/) {}
    virtual void onAppTerminate() {}
    virtual void onMemoryWarning() {}
    // A new page starts loading in this plugin's engine.
    virtual void onReset() {}

    // The name of the plugin's class, without its namespace ("MLTLogger"): the name it is
    // registered under.
    std::string className() const;

    // Whether the class has a page-callable action of that name (no colon).
    bool hasAction(std::string_view action) const;
    // Calls the action with the command; false when there is none.
    bool callAction(std::string_view action, const MLTInvokedUrlCommand& command);

    // Runs the work on the background queue if the plugin still lives then, and keeps it
    // alive while the work runs. The work answers the page with sendPluginResult below.
    void runInBackground(std::function<void()> work);

    // Answers the page through the command delegate. Any thread; does nothing once the plugin
    // has been disposed (its controller gone), so late background work is safe.
    void sendPluginResult(const MLTPluginResult& result,
                          const std::optional<std::string>& callbackId) const;

    // The engine's view, or none without an engine.
    std::shared_ptr<View> webView() const;
    std::shared_ptr<ApplicationDelegate> appDelegate() const;
    const Platform& platform() const { return platform_; }

    // Any thread.
    bool hasPendingOperation() const { return hasPendingOperation_; }
    void setHasPendingOperation(bool pending) { hasPendingOperation_ = pending; }
    std::shared_ptr<MLTWebViewEngineProtocol> webViewEngine() const {
        return webViewEngine_.lock();
    }
    void setWebViewEngine(std::weak_ptr<MLTWebViewEngineProtocol> engine) {
        webViewEngine_ = std::move(engine);
    }
    // These four may be called from any thread; the references may be dropped meanwhile.
    std::shared_ptr<MLTViewController> viewController() const;
    void setViewController(std::weak_ptr<MLTViewController> controller);
    std::shared_ptr<MLTCommandDelegate> commandDelegate() const;
    void setCommandDelegate(std::weak_ptr<MLTCommandDelegate> delegate);

  protected:
    // The class's actions; the base class has none. Override with a function-local static:
    //   static const auto table = MLTActionTable::of<MyPlugin>({{"doIt", &MyPlugin::doIt}});
    virtual const MLTActionTable& actionTable() const;

  private:
    Platform platform_;
    std::atomic<bool> hasPendingOperation_ = false;
    std::weak_ptr<MLTWebViewEngineProtocol> webViewEngine_;
    // Guards the two back-references below: background work reads them while the main thread
    // disposes the plugin.
    mutable std::mutex referencesMutex_;
    std::weak_ptr<MLTViewController> viewController_;
    std::weak_ptr<MLTCommandDelegate> commandDelegate_;
    std::vector<NotificationCenter::Token> observers_;
};

}  // namespace marlet
