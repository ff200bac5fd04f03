#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_host.h"
#include "foundation/notification_center.h"
#include "foundation/preferences.h"
#include "foundation/url.h"
#include "foundation/value.h"
#include "platform/color.h"
#include "platform/platform.h"
#include "platform/view_controller.h"
#include "shell/config_parser.h"
#include "shell/screen_orientation_delegate.h"

namespace marlet {

class Bundle;
class MLTCommandDelegateImpl;
class MLTCommandQueue;
class MLTPlugin;
class MLTWebViewEngineProtocol;
class XmlParserDelegate;

// The root view controller and the hub of the framework: reads the configuration, owns the
// command queue, the command delegate, the web view engine and every plugin (the registry),
// loads the start page and turns application events into page events. Main thread only.
// Always made through init(), which runs the one-time set-up once the controller is owned.
class MLTViewController : public ViewController,
                          public MLTBridgeHost,
                          public MLTScreenOrientationDelegate,
                          public std::enable_shared_from_this<MLTViewController> {
  public:
    using PluginObjects = std::map<std::string, std::shared_ptr<MLTPlugin>, std::less<>>;

    // Framework version.

    // Makes a controller (or a subclass made from the platform alone) and runs its set-up.
    template <typename Controller = MLTViewController>
    static std::shared_ptr<Controller> init(const Platform& platform) {
        auto controller = std::make_shared<Controller>(platform);
        controller->initialize();
        return controller;
    }

    explicit MLTViewController(const Platform& platform);
    ~MLTViewController() override;

    // The version text, "4.5.3".
    static std::string marletVersion();

    void printVersion() const;
    void printMultitaskingInfo() const;
    void printPlatformVersionWarning() const;

    // Configuration. configFilePath throws ConfigurationError when the file is missing.
    std::string configFilePath() const;
    // Runs the configuration file through the reader to its end.
    void parseSettingsWithParser(XmlParserDelegate& delegate);
    void loadSettings();
    std::optional<Url> appUrl();
    std::optional<Url> errorURL();
    std::optional<std::string> appURLScheme() const;

    // Plugin registry.
    std::shared_ptr<MLTPlugin> getCommandInstance(std::string_view pluginName) override;
    void registerPluginWithClassName(const std::shared_ptr<MLTPlugin>& plugin,
                                     const std::string& className);
    // Keyed by the plugin's own class name; the plugin table also gains the feature.
    void registerPluginWithPluginName(const std::shared_ptr<MLTPlugin>& plugin,
                                      std::string_view pluginName);

    // Web view and page.
    void viewDidLoad() override;
    std::shared_ptr<View> newMarletViewWithFrame(const Rect& bounds);
    void createGapView();
    std::shared_ptr<View> webView() const;
    void setLockToken(std::int64_t lockToken);
    std::string userAgent() override;
    static std::optional<Color> colorFromColorString(const std::optional<std::string>& colorString);

    // Tear-down and memory.
    void didReceiveMemoryWarning() override;
    void viewDidUnload() override;

    // Application state (Notification handlers).
    void onAppWillResignActive(const Notification& notification);
    void onAppDidEnterBackground(const Notification& notification);
    void onAppWillEnterForeground(const Notification& notification);
    void onAppDidBecomeActive(const Notification& notification);
    void onAppWillTerminate(const Notification& notification);
    // What the page saved on leaving the foreground has reached the web view's stores
    // (PageStorageBarrier).
    void settleBeforeTermination(std::function<void()> done) override;
    // The web storage backup, at once, of the stores as the web view left them.
    void departWithoutDisplay() override;

    // View life cycle: the base handling, then the framework notification.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(Size size) override;

    // Orientations, numbered as the platform does (1 portrait ... 4 landscape left).
    static std::vector<int> parseInterfaceOrientations(const Value* orientations);
    bool supportsOrientation(int orientation) const;
    std::uint32_t supportedInterfaceOrientations() const override;
    // The platform's question is answered by the splash screen's switch (below).
    bool shouldAutorotate() const override { return enabledAutorotation(); }
    const std::vector<int>& supportedOrientations() const { return supportedOrientations_; }
    void setSupportedOrientations(std::vector<int> orientations) {
        supportedOrientations_ = std::move(orientations);
    }

    // SplashScreen extension: the splash screen turns autorotation off while it shows on
    // devices whose launch image does not turn with them. Never set, it reads true.
    bool enabledAutorotation() const { return enabledAutorotation_.value_or(true); }
    void setEnabledAutorotation(bool enabled) { enabledAutorotation_ = enabled; }
    // The controller's own answer to the should-autorotate question.
    bool shouldAutorotateDefaultValue() const { return true; }

    // StatusBar extension: the status bar plugin's wishes, which the controller gives the
    // platform when the application lets view controllers decide the bar's appearance.
    // Absent until set; absent reads as the bar's own default (shown, except in a player's window)
    // and style 0.
    const std::optional<bool>& sb_hideStatusBar() const { return sb_hideStatusBar_; }
    void setSb_hideStatusBar(std::optional<bool> hide) { sb_hideStatusBar_ = hide; }
    const std::optional<int>& sb_statusBarStyle() const { return sb_statusBarStyle_; }
    void setSb_statusBarStyle(std::optional<int> style) { sb_statusBarStyle_ = style; }
    bool prefersStatusBarHidden() const override;
    int preferredStatusBarStyle() const override { return sb_statusBarStyle_.value_or(0); }
    // The platform asks the two questions above again.
    void setNeedsStatusBarAppearanceUpdate();

    // MLTBridgeHost and properties.
    const Platform& platform() const override { return platform_; }
    std::shared_ptr<MLTWebViewEngineProtocol> webViewEngine() const override {
        return webViewEngine_;
    }
    std::shared_ptr<MLTCommandDelegate> commandDelegate() const override;
    std::shared_ptr<MLTCommandQueue> commandQueue() const override { return commandQueue_; }
    const std::string& wwwFolderName() const override { return wwwFolderName_; }
    void setWwwFolderName(std::string name) { wwwFolderName_ = std::move(name); }
    const Preferences& settings() const override { return settings_; }
    Preferences& settings() { return settings_; }
    const PluginObjects& pluginObjects() const { return pluginObjects_; }
    const PluginTable& pluginsMap() const { return pluginsMap_; }
    const std::vector<std::string>& startupPluginNames() const { return startupPluginNames_; }
    const std::optional<std::string>& startPage() const { return startPage_; }
    void setStartPage(std::optional<std::string> page) { startPage_ = std::move(page); }
    const std::optional<std::string>& configFile() const { return configFile_; }
    void setConfigFile(std::optional<std::string> file) { configFile_ = std::move(file); }
    const std::optional<std::string>& baseUserAgent() const { return baseUserAgent_; }
    void setBaseUserAgent(std::optional<std::string> agent) { baseUserAgent_ = std::move(agent); }
    // The engines release the user-agent lock through this.
    std::int64_t& userAgentLockToken() { return userAgentLockToken_; }
    bool initialized() const { return initialized_; }

  protected:
    // The one-time set-up (queue, delegate, observers, orientations, start-up lines); does
    // nothing when it has run.
    void initialize();

  private:
    void loadStartPage(std::int64_t lockToken);
    // Whether the engine to be made loads the pages from files (the file origin), not from
    // its local server.
    bool pagesLoadFromFiles() const;
    // pluginInitialize of a plugin just stored under className. If it throws, the plugin
    // leaves the registry again (the next lookup makes a new one) and the exception goes on.
    void initializeRegisteredPlugin(const std::shared_ptr<MLTPlugin>& plugin,
                                    const std::string& className);
    void releaseUserAgentLock();
    std::optional<Url> webContentUrl(std::string_view relativeUrl);
    // The bundle named by the web content folder, inside the application bundle unless the
    // name is an absolute path; made once for each folder name.
    const Bundle& resourceBundle();
    void postViewNotification(const char* name, std::optional<Value> userInfo = std::nullopt);

    Platform platform_;
    std::shared_ptr<MLTWebViewEngineProtocol> webViewEngine_;
    std::shared_ptr<MLTCommandDelegateImpl> commandDelegate_;
    std::shared_ptr<MLTCommandQueue> commandQueue_;
    std::optional<std::string> userAgent_;
    std::int64_t userAgentLockToken_ = 0;
    bool initialized_ = false;
    // The short page said in place of a start page that is missing: it has no bridge script, so
    // the life-cycle statements could only fail there.
    bool showsMissingStartPageMessage_ = false;
    std::vector<int> supportedOrientations_;
    PluginObjects pluginObjects_;
    PluginTable pluginsMap_;
    std::vector<std::string> startupPluginNames_;
    Preferences settings_;
    std::string wwwFolderName_;
    std::unique_ptr<Bundle> resourceBundle_;
    std::optional<std::string> startPage_;
    std::optional<std::string> baseUserAgent_;
    std::optional<std::string> configFile_;
    std::vector<NotificationCenter::Token> observers_;
    std::optional<bool> enabledAutorotation_;
    std::optional<bool> sb_hideStatusBar_;
    std::optional<int> sb_statusBarStyle_;
};

}  // namespace marlet
