/*
 * Translates the signals of a GTK long-press gesture into the recogniser's states and runs the
 * action on each change. attach() makes the gesture; a duration set earlier is just stored and
 * then applied there. "pressed" begins a press, and "end" or "cancelled" finishes it.
 */
#include "platform/gtk/desktop_long_press_gesture_recognizer.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace marlet {

DesktopLongPressGestureRecognizer::DesktopLongPressGestureRecognizer(Action action)
    : action_(std::move(action)) {}

DesktopLongPressGestureRecognizer::~DesktopLongPressGestureRecognizer() {
    if (gesture_ != nullptr) {
        // The handlers hold a plain pointer to this object, so they go first in case the gesture
        // outlives the unref.
        g_signal_handlers_disconnect_by_data(gesture_, this);
        g_object_unref(gesture_);
    }
}

void DesktopLongPressGestureRecognizer::setMinimumPressDuration(double seconds) {
    minimumPressDuration_ = seconds;
    applyDuration();
}

void DesktopLongPressGestureRecognizer::applyDuration() {
    if (gesture_ == nullptr) {
        return;
    }
    gint longPressMilliseconds = 500;
    g_object_get(
        gtk_widget_get_settings(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture_))),
        "gtk-long-press-time", &longPressMilliseconds, nullptr);
    // With GTK's time at 500 ms, 0.5 s gives a factor of 1, while 3 s gives 6, which is cut to 2
    // and so takes effect as 1 s. The lower limit of 1 ms avoids a division by zero.
    const double factor = minimumPressDuration_ * 1000.0 / std::max(longPressMilliseconds, 1);
    g_object_set(gesture_, "delay-factor", std::clamp(factor, 0.5, 2.0), nullptr);
}

void DesktopLongPressGestureRecognizer::attach(GtkWidget* widget) {
    // A second call changes nothing: the first widget stays the one served.
    if (gesture_ != nullptr) {
        return;
    }
    // GTK 3 widgets do not own their gestures: this recogniser does.
    gesture_ = gtk_gesture_long_press_new(widget);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture_), GTK_PHASE_CAPTURE);
    applyDuration();
    g_signal_connect(gesture_, "pressed",
                     G_CALLBACK(+[](GtkGestureLongPress* gesture, gdouble, gdouble,
                                    DesktopLongPressGestureRecognizer* self) {
                         gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
                         self->change(State::Began);
                     }),
                     this);
    g_signal_connect(
        gesture_, "end",
        G_CALLBACK(+[](GtkGesture*, GdkEventSequence*, DesktopLongPressGestureRecognizer* self) {
            // A press released too early ends without having begun; the action hears nothing of
            // it.
            if (self->state_ == State::Began) {
                self->change(State::Ended);
            }
        }),
        this);
    g_signal_connect(gesture_, "cancelled",
                     G_CALLBACK(+[](GtkGestureLongPress*, DesktopLongPressGestureRecognizer* self) {
                         if (self->state_ == State::Began) {
                             self->change(State::Cancelled);
                         }
                     }),
                     this);
}

// The action reads the new state from the recogniser itself, so the reset to Possible must come
// after the call, and the action must not destroy the recogniser.
void DesktopLongPressGestureRecognizer::change(State state) {
    state_ = state;
    if (action_) {
        action_(*this);
    }
    // Ready for the next press.
    if (state != State::Began) {
        state_ = State::Possible;
    }
}

}  // namespace marlet
