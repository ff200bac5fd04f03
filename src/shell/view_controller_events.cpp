// MLTViewController: application-state handlers and view life-cycle notifications.
#include <filesystem>
#include <system_error>

#include "bridge/command_delegate_impl.h"
#include "bridge/framework_notifications.h"
#include "foundation/log.h"
#include "foundation/notification_center.h"
#include "platform/pasteboard.h"
#include "platform/web_storage.h"
#include "plugins/storage/local_storage.h"
#include "shell/page_storage_barrier.h"
#include "shell/view_controller.h"

namespace marlet {

namespace {

// The page's document events for the application's state changes.
constexpr char kResignStatement[] = "marlet.fireDocumentEvent('resign');";
constexpr char kPauseStatement[] = "marlet.fireDocumentEvent('pause', null, true);";
constexpr char kResumeStatement[] = "marlet.fireDocumentEvent('resume');";
constexpr char kActiveStatement[] = "marlet.fireDocumentEvent('active');";
constexpr char kPlainTextType[] = "public.text";

}  // namespace

// Leaving the foreground: the page must hear it before the application is suspended, so the
// statements run at once.
void MLTViewController::onAppWillResignActive(const Notification& /*notification*/) {
    if (showsMissingStartPageMessage_) {
        return;
    }
    commandDelegate_->evalJsScheduledOnRunLoop(kResignStatement, false);
}

void MLTViewController::onAppDidEnterBackground(const Notification& /*notification*/) {
    if (showsMissingStartPageMessage_) {
        return;
    }
    commandDelegate_->evalJsScheduledOnRunLoop(kPauseStatement, false);
}

void MLTViewController::settleBeforeTermination(std::function<void()> done) {
    const std::filesystem::path localStorage =
        webDataFolder(platform_.folders, storesWebDataForBackup(platform_.standardUserDefaults)) /
        MLTLocalStorage::pageStoreNames(platform_, webViewEngine_).localStorage;
    PageStorageBarrier::start(platform_.mainLoop, webViewEngine_, {localStorage}, std::move(done));
}

// The page cannot hear "pause" now, nor can its last messages to the web view's storage be
// waited for: the copy holds what that storage had received (its open transaction is waited for).
void MLTViewController::departWithoutDisplay() {
    const auto plugin = pluginObjects_.find("MLTLocalStorage");
    if (plugin == pluginObjects_.end()) {
        return;
    }
    if (auto storage = std::dynamic_pointer_cast<MLTLocalStorage>(plugin->second)) {
        storage->backup();
    }
}

void MLTViewController::onAppWillEnterForeground(const Notification& /*notification*/) {
    if (!showsMissingStartPageMessage_) {
        commandDelegate_->evalJs(kResumeStatement);
    }
    // Written back as plain text, so that text another application left keeps working in the
    // page's paste.
    Pasteboard& pasteboard = platform_.generalPasteboard;
    if (auto text = pasteboard.string()) {
        pasteboard.setValue(std::move(*text), kPlainTextType);
    }
}

void MLTViewController::onAppDidBecomeActive(const Notification& /*notification*/) {
    if (!showsMissingStartPageMessage_) {
        commandDelegate_->evalJs(kActiveStatement);
    }
}

// Empties the temporary folder but keeps the folder itself. Only its direct entries are visited,
// because remove_all takes whatever lies below each of them.
void MLTViewController::onAppWillTerminate(const Notification& /*notification*/) {
    const std::filesystem::path& tmp = platform_.folders.tmp;
    std::error_code error;
    // A folder that is missing or cannot be read sets the error here instead of throwing, and the
    // loop is then skipped.
    std::filesystem::recursive_directory_iterator entries(tmp, error);
    const std::filesystem::recursive_directory_iterator end;
    while (!error && entries != end) {
        // The entry is taken relative to the folder and joined to it again: with /t as the folder,
        // /t/a becomes "a" and then /t/a.
        const std::filesystem::path path = tmp / entries->path().lexically_relative(tmp);
        std::error_code removal;
        // remove_all reports failure as the largest uintmax_t value, which is -1 converted. Its
        // error code is separate from the one the loop tests, so an entry that cannot be deleted
        // is logged and the walk goes on to the next.
        if (std::filesystem::remove_all(path, removal) == static_cast<std::uintmax_t>(-1) ||
            removal) {
            Log::line("Failed to delete: {} (error: {})", path.string(), removal.message());
        }
        // A removed folder has nothing left to visit.
        entries.disable_recursion_pending();
        // The overload with an error code is used because ++ would throw; an error here ends the
        // walk.
        entries.increment(error);
    }
}

// Posts without a sender, so observers get no controller pointer from the notification. User info
// stays absent unless the caller gives some.
void MLTViewController::postViewNotification(const char* name, std::optional<Value> userInfo) {
    platform_.notificationCenter.post(name, nullptr, std::move(userInfo));
}

void MLTViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    postViewNotification(MLTViewWillAppearNotification);
}

void MLTViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    postViewNotification(MLTViewDidAppearNotification);
}

void MLTViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    postViewNotification(MLTViewWillDisappearNotification);
}

void MLTViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    postViewNotification(MLTViewDidDisappearNotification);
}

void MLTViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    postViewNotification(MLTViewWillLayoutSubviewsNotification);
}

void MLTViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    postViewNotification(MLTViewDidLayoutSubviewsNotification);
}

// The one life-cycle notification here that carries user info: the size being changed to, not the
// current one. Turning a 400 by 800 view on its side posts width 800 and height 400.
void MLTViewController::viewWillTransitionToSize(Size size) {
    ViewController::viewWillTransitionToSize(size);
    postViewNotification(MLTViewWillTransitionToSizeNotification,
                         Dictionary{{"width", size.width}, {"height", size.height}});
}

}  // namespace marlet
