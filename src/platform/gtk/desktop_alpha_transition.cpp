/*
 * Fades views by noting the opacity of a root's descendants, letting a callback change them,
 * putting the old values back and then moving to the new ones from a GLib timer. `running` counts
 * the fades whose timer has not finished, and whenAlphaTransitionsEnd() polls it. The count has no
 * lock, so everything here belongs on the main thread.
 */
#include "platform/gtk/desktop_alpha_transition.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/view.h"

namespace marlet {
namespace {

// About one frame.
constexpr double kStepMilliseconds = 16;
// Opacity has this many steps: a long fade needs no more frames than that.
constexpr double kAlphaSteps = 255;

// A 2 s fade gives 2000 / 255 = 7.8 ms, so the 16 ms frame is used; a 10 s fade gives 39.2 and
// steps every 39 ms. The cap keeps the cast within guint.
guint stepInterval(double seconds) {
    const double milliseconds = seconds * 1000 / kAlphaSteps;
    return static_cast<guint>(milliseconds > kStepMilliseconds
                                  ? std::min(milliseconds, static_cast<double>(G_MAXUINT))
                                  : kStepMilliseconds);
}

// Transitions under way: they all run on the main thread.
int running = 0;

struct Change {
    std::weak_ptr<View> view;
    double from;
    double to;
};

struct Transition {
    std::vector<Change> changes;
    gint64 start;
    double seconds;
    ViewFactory::Completion completion;
};

// Depth first. The root itself is not recorded, so a change to its own alpha is not faded.
void collect(const View& root, std::vector<std::pair<std::weak_ptr<View>, double>>& found) {
    for (const auto& subview : root.subviews()) {
        found.emplace_back(subview, subview->alpha());
        collect(*subview, found);
    }
}

gboolean step(gpointer data) {
    auto* transition = static_cast<Transition*>(data);
    const double elapsed =
        static_cast<double>(g_get_monotonic_time() - transition->start) / G_USEC_PER_SEC;
    // Taken from the clock, not from a count of steps, so a late step catches up. A quarter of the
    // way from 1 to 0.2, the alpha is 0.8. A duration of zero ends at the first step without a
    // division.
    const double progress =
        transition->seconds > 0 ? std::min(elapsed / transition->seconds, 1.0) : 1.0;
    for (const Change& change : transition->changes) {
        if (auto view = change.view.lock()) {
            view->setAlpha(change.from + (change.to - change.from) * progress);
        }
    }
    if (progress < 1.0) {
        return G_SOURCE_CONTINUE;
    }
    // Counted down before the completion runs, so that the completion no longer finds this fade
    // under way.
    --running;
    if (transition->completion) {
        transition->completion(true);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void transitionAlpha(View& root, double seconds, ViewFactory::Animations animations,
                     ViewFactory::Completion completion) {
    std::vector<std::pair<std::weak_ptr<View>, double>> before;
    collect(root, before);
    if (animations) {
        animations();
    }
    auto transition = std::make_unique<Transition>();
    // Views added by the animations are not in `before` and appear with their final alpha at once.
    for (const auto& [weak, alpha] : before) {
        auto view = weak.lock();
        if (view && view->alpha() != alpha) {
            transition->changes.push_back({weak, alpha, view->alpha()});
            view->setAlpha(alpha);
        }
    }
    transition->start = g_get_monotonic_time();
    transition->seconds = seconds;
    transition->completion = std::move(completion);
    ++running;
    g_timeout_add_full(G_PRIORITY_DEFAULT, stepInterval(seconds), &step, transition.release(),
                       [](gpointer data) { delete static_cast<Transition*>(data); });
}

// Polls about once a frame. The limit shrinks by 16 ms a turn, whatever time has really passed: 40
// goes to 24, 8 and -8, then the task runs. With no fade under way the task runs inside this call.
void whenAlphaTransitionsEnd(MainLoop& mainLoop, MainLoop::Duration limit, MainLoop::Task task) {
    if (running == 0 || limit <= MainLoop::Duration::zero()) {
        task();
        return;
    }
    const auto step = std::chrono::milliseconds(static_cast<int>(kStepMilliseconds));
    mainLoop.postAfter(step, [&mainLoop, limit, step, task = std::move(task)]() mutable {
        whenAlphaTransitionsEnd(mainLoop, limit - step, std::move(task));
    });
}

}  // namespace marlet
