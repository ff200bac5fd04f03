#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/bundle.h"
#include "foundation/manual_main_loop.h"
#include "foundation/notification_center.h"
#include "foundation/url.h"
#include "foundation/user_defaults.h"
#include "foundation/value.h"
#include "platform/platform.h"
#include "platform/sim/sim_alert_presenter.h"
#include "platform/sim/sim_application.h"
#include "platform/sim/sim_audio_session.h"
#include "platform/sim/sim_background_queue.h"
#include "platform/sim/sim_device.h"
#include "platform/sim/sim_gesture_recognizers.h"
#include "platform/sim/sim_legacy_web_view.h"
#include "platform/sim/sim_locale.h"
#include "platform/sim/sim_pasteboard.h"
#include "platform/sim/sim_photo_library.h"
#include "platform/sim/sim_store_review.h"
#include "platform/sim/sim_url_cache.h"
#include "platform/sim/sim_url_opener.h"
#include "platform/sim/sim_view_factory.h"
#include "platform/sim/sim_web_view.h"
#include "platform/url_loading_system.h"
#include "platform/status_bar.h"
#include "platform/user_agent_state.h"

namespace marlet {

class ApplicationDelegate;
class SimWindow;

// A whole device in the test process: a fresh notification center, a manual main loop, a
// sandbox in a temporary folder of its own (removed on destruction) and settable devices.
// Application events happen only when a test asks for them.
class SimPlatform {
  public:
    SimPlatform();
    ~SimPlatform();
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    const Platform& platform() const { return platform_; }
    const SandboxFolders& folders() const { return platform_.folders; }

    ManualMainLoop& mainLoop() { return mainLoop_; }
    NotificationCenter& notificationCenter() { return notificationCenter_; }
    SimApplication& application() { return application_; }
    SimViewFactory& views() { return views_; }
    SimDevice& device() { return device_; }
    SimPasteboard& pasteboard() { return pasteboard_; }
    SimStoreReview& storeReview() { return storeReview_; }
    SimBackgroundQueue& backgroundQueue() { return backgroundQueue_; }
    Bundle& bundle() { return bundle_; }
    UserDefaults& userDefaults() { return userDefaults_; }
    SimLegacyWebView& legacyWebView() { return legacyWebView_; }
    SimLocale& locale() { return locale_; }
    SimUrlOpener& urlOpener() { return urlOpener_; }
    SimUrlCache& urlCache() { return urlCache_; }
    SimGestureRecognizers& gestureRecognizers() { return gestureRecognizers_; }
    UserAgentState& userAgentState() { return userAgentState_; }
    SimWebViewFactory& webViews() { return webViews_; }
    SimAlertPresenter& alerts() { return alerts_; }
    SimPhotoLibrary& photoLibrary() { return photoLibrary_; }
    // Loads through it report to a SimUrlLoad (sim_url_load.h).
    UrlLoadingSystem& urlLoading() { return urlLoading_; }
    // 20 points high across the screen's width, shown.
    StatusBar& statusBar() { return statusBar_; }
    SimAudioSession& audioSession() { return audioSession_; }
    // What engines made after the call ask of their local server (at first: any free port).
    void setLocalServer(LocalServerSettings settings) { platform_.localServer = settings; }

    // Writes a file into the bundle, making its folders. Call reloadBundle() after changing
    // Info.plist.
    void writeBundleFile(std::string_view relativePath, std::string_view contents);
    // Reads the bundle's Info.plist again.
    void reloadBundle();

    // The first window made, or none.
    std::shared_ptr<SimWindow> keyWindow() const;

    // Launches the application with the delegate, as the platform's application main does.
    bool launch(std::shared_ptr<ApplicationDelegate> delegate,
                const Dictionary& launchOptions = {});
    // Resign active, then enter background.
    void enterBackground();
    // Enter foreground, then become active.
    void enterForeground();
    void terminate();
    // The delegate, the notification and the key window's root view controller, in that order.
    void receiveMemoryWarning();
    // Sets the locale identifier and posts NSCurrentLocaleDidChangeNotification.
    void changeLocale(std::string identifier);
    bool openURL(const std::optional<Url>& url,
                 const std::optional<std::string>& sourceApplication = std::nullopt,
                 const std::optional<Value>& annotation = std::nullopt);

  private:
    static SandboxFolders makeSandbox();

    ManualMainLoop mainLoop_;
    NotificationCenter notificationCenter_;
    SimApplication application_;
    SimViewFactory views_{mainLoop_};
    SimDevice device_;
    SimPasteboard pasteboard_;
    SimStoreReview storeReview_;
    SandboxFolders folders_;
    Bundle bundle_;
    UserDefaults userDefaults_;
    SimLegacyWebView legacyWebView_;
    SimLocale locale_;
    SimUrlOpener urlOpener_;
    SimUrlCache urlCache_;
    SimGestureRecognizers gestureRecognizers_;
    UserAgentState userAgentState_;
    SimWebViewFactory webViews_{mainLoop_};
    SimAlertPresenter alerts_;
    SimPhotoLibrary photoLibrary_{mainLoop_};
    // Its loads start on the background queue, made after it (used only once a load starts).
    UrlLoadingSystem urlLoading_{backgroundQueue_};
    StatusBar statusBar_;
    SimAudioSession audioSession_{notificationCenter_};
    Platform platform_;
    // Last: joined first on destruction, while everything its tasks may touch still exists.
    SimBackgroundQueue backgroundQueue_;
};

}  // namespace marlet
