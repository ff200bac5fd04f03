/*
 * Attaches a long-press recogniser to the first content view of the web view's scroll view when a
 * preference asks for it. Initialisation does all the work: it reads the settings, builds and
 * tunes the recogniser, then looks for the place to attach it. From then on the recogniser calls
 * back into the plugin, which merely logs the start of a press.
 */
#include "policy/gesture_handler.h"

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "foundation/log.h"
#include "foundation/preferences.h"
#include "platform/gesture_recognizers.h"
#include "platform/long_press_gesture_recognizer.h"
#include "platform/scroll_view.h"
#include "platform/view.h"

namespace marlet {

MARLET_REGISTER_PLUGIN(MLTGestureHandler);

namespace {

// Single-precision values, widened, as the platform stores them.
constexpr double kMinimumPressDuration = static_cast<double>(0.45f);
constexpr double kShortMinimumPressDuration = static_cast<double>(0.05f);
constexpr double kAllowableMovement = 100.0;

}  // namespace

void MLTGestureHandler::pluginInitialize() {
    applyLongPressFix();
}

void MLTGestureHandler::applyLongPressFix() {
    const std::shared_ptr<MLTCommandDelegate> delegate = commandDelegate();
    if (!delegate) {
        return;
    }
    const Preferences& settings = delegate->settings();
    if (!marletBoolSettingForKey(settings, "suppresseslongpressgesture", false)) {
        return;
    }
    // The plugin owns the recogniser, which is given this callback, so a strong reference here
    // could keep both alive in a cycle. The weak one turns a call after the plugin's end into
    // nothing.
    lpgr_ = platform().gestureRecognizers.makeLongPressGestureRecognizer(
        [weak = weak_from_this()](LongPressGestureRecognizer& sender) {
            if (auto self = std::dynamic_pointer_cast<MLTGestureHandler>(weak.lock())) {
                self->handleLongPressGestures(sender);
            }
        });
    // With both settings on, the required press drops from 0.45 to 0.05, so the recogniser begins
    // much sooner.
    lpgr_->setMinimumPressDuration(
        marletBoolSettingForKey(settings, "suppresses3dtouchgesture", false)
            ? kShortMinimumPressDuration
            : kMinimumPressDuration);
    lpgr_->setAllowableMovement(kAllowableMovement);

    const std::shared_ptr<View> view = webView();
    const std::vector<std::shared_ptr<View>> subviews =
        view ? view->subviews() : std::vector<std::shared_ptr<View>>{};
    if (subviews.empty()) {
        Log::line("No webview subviews found, not applying the longpress fix.");
        return;
    }
    for (const std::shared_ptr<View>& subview : subviews) {
        if (dynamic_cast<const ScrollView*>(subview.get()) == nullptr) {
            continue;
        }
        const std::vector<std::shared_ptr<View>> content = subview->subviews();
        if (!content.empty()) {
            platform().gestureRecognizers.addGestureRecognizer(*content.front(), lpgr_);
        }
        // The first scroll view ends the search even when it has no content to attach to; later
        // ones are not tried.
        return;
    }
}

void MLTGestureHandler::handleLongPressGestures(LongPressGestureRecognizer& sender) {
    if (&sender == lpgr_.get() && sender.state() == LongPressGestureRecognizer::State::Began) {
        Log::line("Ignoring a longpress in order to suppress the magnifying glass.");
    }
}

}  // namespace marlet
