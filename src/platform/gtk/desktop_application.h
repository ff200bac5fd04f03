#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/url.h"
#include "foundation/value.h"
#include "platform/application.h"

typedef struct _GMemoryMonitor GMemoryMonitor;

namespace marlet {

class MainLoop;
class NotificationCenter;
class ViewController;

// The running application on the desktop. It turns the window's events into the application's
// life cycle, as a phone would see them: focus lost and regained are resign active and become
// active; minimising is entering the background (after resigning), restoring is entering the
// foreground (then becoming active); closing terminates. GIO's memory monitor brings memory
// warnings. Notifications are posted at once, on the main thread.
//
// Every way the application ends goes through terminate(): it leaves the foreground (resign,
// background), lets the root view controller settle what its page saved on leaving (for at
// most kSettleTime), posts terminate, and ends (the termination handler runs) when the
// background tasks begun meanwhile (backups) have ended or their time is up.
class DesktopApplication final : public Application {
  public:
    enum class State { NotRunning, Inactive, Active, Background, Terminated };
    using RootViewController = std::function<std::shared_ptr<ViewController>()>;

    // How long a background task may run (about what a phone allows).
    static constexpr std::chrono::seconds kBackgroundTime{30};
    // How long terminating waits for the root view controller to settle.
    static constexpr std::chrono::seconds kSettleTime{3};

    DesktopApplication(NotificationCenter& center, MainLoop& mainLoop);
    ~DesktopApplication() override;
    DesktopApplication(const DesktopApplication&) = delete;
    DesktopApplication& operator=(const DesktopApplication&) = delete;

    std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_; }
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        std::function<void()> handler) override;
    void endBackgroundTask(BackgroundTaskIdentifier identifier) override;
    void attemptRotationToDeviceOrientation() override {
        if (rotationAttempt_) {
            rotationAttempt_();
        }
    }
    // What turns the interface (the host's window) on an attempt.
    void setRotationHandler(std::function<void()> handler) {
        rotationAttempt_ = std::move(handler);
    }
    // Lets the delegate go (the platform is shutting down).
    void releaseDelegate() { delegate_.reset(); }
    State state() const { return state_; }
    // Between terminate() and the termination handler.
    bool isTerminating() const { return terminating_; }

    // Where memory warnings find the key window's root view controller.
    void setRootViewController(RootViewController root) { root_ = std::move(root); }
    // Runs once the application has terminated and its background tasks are over (the host
    // ends its main loop there).
    void setTerminationHandler(std::function<void()> handler) {
        terminationHandler_ = std::move(handler);
    }

    // Finishes launching with the delegate and becomes active. Returns the delegate's answer.
    bool launch(std::shared_ptr<ApplicationDelegate> delegate, const Dictionary& launchOptions);
    // Another application asks this one to open a URL.
    bool openURL(const std::optional<Url>& url,
                 const std::optional<std::string>& sourceApplication = std::nullopt,
                 const std::optional<Value>& annotation = std::nullopt);

    void windowFocusChanged(bool focused);
    void windowMinimisedChanged(bool minimised);
    // The one way out, once (see the class comment); window events that come meanwhile change
    // nothing. Does nothing before launch.
    void terminate();
    // The display is gone and the process ends (DisplayLoss): the root view controller keeps,
    // on this thread, what it can without the main loop and the page. No notification is
    // posted: its observers would wait on both. Nothing before launch or once terminated.
    void departWithoutDisplay();
    // The delegate, the notification and the root view controller, in that order.
    void receiveMemoryWarning();

  private:
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void postTermination();
    // Main thread.
    void finishBackgroundTask(BackgroundTaskIdentifier identifier);
    void endIfTerminated();

    NotificationCenter& center_;
    MainLoop& mainLoop_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    State state_ = State::NotRunning;
    bool terminating_ = false;
    RootViewController root_;
    std::function<void()> terminationHandler_;
    // Main thread only.
    std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    BackgroundTaskIdentifier lastTask_ = UIBackgroundTaskInvalid;
    std::function<void()> rotationAttempt_;
    GMemoryMonitor* memoryMonitor_;
};

}  // namespace marlet
