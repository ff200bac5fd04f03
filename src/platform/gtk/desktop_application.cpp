/*
 * Moves one state between not running, inactive, active, background and terminated, and posts a
 * notification for the moves that follow launch. Launch, window events and terminate() chain four
 * small steps, each of which acts only from its own starting state. Ending is a relay: terminate()
 * waits for the root view controller or a timer, postTermination() announces the end, and
 * endIfTerminated() runs the handler once no background task is left. `terminating_` is set for
 * that whole stretch and makes window events count for nothing.
 */
#include "platform/gtk/desktop_application.h"

#include <gio/gio.h>

#include <utility>

#include "foundation/main_loop.h"
#include "foundation/notification_center.h"
#include "platform/application_delegate.h"
#include "platform/application_notifications.h"
#include "platform/view_controller.h"

namespace marlet {

DesktopApplication::DesktopApplication(NotificationCenter& center, MainLoop& mainLoop)
    : center_(center), mainLoop_(mainLoop), memoryMonitor_(g_memory_monitor_dup_default()) {
    g_signal_connect_swapped(
        memoryMonitor_, "low-memory-warning",
        G_CALLBACK(+[](DesktopApplication* self) { self->receiveMemoryWarning(); }), this);
}

DesktopApplication::~DesktopApplication() {
    // The default monitor is shared and can outlive this object, so the handler must go before the
    // reference is given up.
    g_signal_handlers_disconnect_by_data(memoryMonitor_, this);
    g_object_unref(memoryMonitor_);
}

bool DesktopApplication::launch(std::shared_ptr<ApplicationDelegate> delegate,
                                const Dictionary& launchOptions) {
    delegate_ = std::move(delegate);
    state_ = State::Inactive;
    const bool launched = delegate_->applicationDidFinishLaunchingWithOptions(launchOptions);
    // A phone's application is active once launched; a window without the focus (headless,
    // no window manager) would otherwise never be.
    becomeActive();
    return launched;
}

bool DesktopApplication::openURL(const std::optional<Url>& url,
                                 const std::optional<std::string>& sourceApplication,
                                 const std::optional<Value>& annotation) {
    return delegate_ && delegate_->applicationOpenURL(url, sourceApplication, annotation);
}

void DesktopApplication::windowFocusChanged(bool focused) {
    if (terminating_) {
        return;
    }
    if (focused) {
        // Focus may come back before the window is reported as restored. Leaving the background
        // first lets becomeActive() find the inactive state it needs.
        enterForeground();
        becomeActive();
    } else {
        resignActive();
    }
}

void DesktopApplication::windowMinimisedChanged(bool minimised) {
    if (terminating_) {
        return;
    }
    if (minimised) {
        // Does nothing if the loss of focus was reported first. enterBackground() acts only from
        // the inactive state, so this order matters.
        resignActive();
        enterBackground();
    } else {
        enterForeground();
        becomeActive();
    }
}

void DesktopApplication::terminate() {
    if (terminating_ || state_ == State::Terminated || state_ == State::NotRunning) {
        return;
    }
    // Set before the notifications below, so that window events their observers cause are already
    // ignored.
    terminating_ = true;
    resignActive();
    enterBackground();
    auto root = root_ ? root_() : nullptr;
    if (!root) {
        postTermination();
        return;
    }
    // Once, whichever comes first: the controller's answer or the end of the wait.
    auto settled = std::make_shared<bool>(false);
    auto settle = [this, settled] {
        if (!std::exchange(*settled, true)) {
            postTermination();
        }
    };
    mainLoop_.postAfter(kSettleTime, settle);
    root->settleBeforeTermination(settle);
}

void DesktopApplication::departWithoutDisplay() {
    // While background tasks still run after the terminate notification, the state is Terminated
    // but `terminating_` is still set. That does not count as ended, and the root view controller
    // is still asked.
    const bool ended = state_ == State::Terminated && !terminating_;
    if (state_ == State::NotRunning || ended) {
        return;
    }
    if (auto root = root_ ? root_() : nullptr) {
        root->departWithoutDisplay();
    }
}

void DesktopApplication::postTermination() {
    // Observers of the notification may begin background tasks. endIfTerminated() then finds them
    // and leaves the ending to the last one that finishes.
    state_ = State::Terminated;
    center_.post(UIApplicationWillTerminateNotification);
    endIfTerminated();
}

BackgroundTaskIdentifier DesktopApplication::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
    const BackgroundTaskIdentifier identifier = ++lastTask_;
    backgroundTasks_.emplace(identifier, std::move(handler));
    // Identifiers count up and are not used again, so the timer of a task that has already ended
    // finds nothing.
    mainLoop_.postAfter(kBackgroundTime, [this, identifier] {
        auto task = backgroundTasks_.find(identifier);
        if (task == backgroundTasks_.end()) {
            return;
        }
        // Moved out of the map before the call: the handler may end its own task, which erases the
        // entry while the handler is still running. The finishBackgroundTask() below then finds
        // nothing to erase.
        auto expired = std::move(task->second);
        if (expired) {
            expired();
        }
        finishBackgroundTask(identifier);
    });
    return identifier;
}

void DesktopApplication::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    if (mainLoop_.isMainThread()) {
        finishBackgroundTask(identifier);
    } else {
        // The map is used on the main thread only, so a call from another thread is handed over.
        mainLoop_.post([this, identifier] { finishBackgroundTask(identifier); });
    }
}

void DesktopApplication::finishBackgroundTask(BackgroundTaskIdentifier identifier) {
    // An unknown or already ended identifier erases nothing and so cannot bring about the end.
    if (backgroundTasks_.erase(identifier) > 0) {
        endIfTerminated();
    }
}

void DesktopApplication::endIfTerminated() {
    if (state_ == State::Terminated && backgroundTasks_.empty() && terminating_) {
        // Cleared before the handler runs, so a nested call stops at the condition above.
        terminating_ = false;
        // Once: the handler ends the host's loop.
        if (auto handler = std::exchange(terminationHandler_, nullptr)) {
            handler();
        }
    }
}

void DesktopApplication::receiveMemoryWarning() {
    // There is no delegate before launch or after releaseDelegate().
    if (delegate_) {
        delegate_->applicationDidReceiveMemoryWarning();
    }
    center_.post(UIApplicationDidReceiveMemoryWarningNotification);
    if (auto root = root_ ? root_() : nullptr) {
        root->didReceiveMemoryWarning();
    }
}

// Each step happens only from the state it leaves, so repeated or out-of-order window events
// never post a notification twice.
void DesktopApplication::becomeActive() {
    if (state_ == State::Inactive) {
        // In all four steps the state changes before the notification, so an observer that asks
        // for state() sees the new one.
        state_ = State::Active;
        center_.post(UIApplicationDidBecomeActiveNotification);
    }
}

void DesktopApplication::resignActive() {
    if (state_ == State::Active) {
        state_ = State::Inactive;
        center_.post(UIApplicationWillResignActiveNotification);
    }
}

void DesktopApplication::enterBackground() {
    if (state_ == State::Inactive) {
        state_ = State::Background;
        center_.post(UIApplicationDidEnterBackgroundNotification);
    }
}

void DesktopApplication::enterForeground() {
    if (state_ == State::Background) {
        state_ = State::Inactive;
        center_.post(UIApplicationWillEnterForegroundNotification);
    }
}

}  // namespace marlet
