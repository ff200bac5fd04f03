/*
 * Draws a spinner on a GTK drawing area and keeps it turning through the widget's frame clock.
 * Starting adds a tick callback that does nothing but request redraws; the draw handler works out
 * the leading spoke from the frame time, so no animation position is stored. The tick id doubles
 * as the running flag, with 0 meaning stopped.
 */
#include "platform/gtk/desktop_activity_indicator_view.h"

#include <gtk/gtk.h>

#include <cmath>
#include <numbers>

namespace marlet {
namespace {

constexpr int kSpokes = 12;
constexpr double kMicrosecondsPerTurn = 1e6;

// Spoke 0 points up and the numbers run clockwise, because cairo's y axis grows downward: spoke 3
// has dx 1 and dy 0, to the right.
void drawSpokes(cairo_t* cairo, double side, double grey, int lead) {
    const double centre = side / 2;
    cairo_set_line_width(cairo, side * 0.09);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The lead spoke is brightest; those behind it fade.
        const int behind = (lead - spoke + kSpokes) % kSpokes;
        // With lead 2, spoke 11 is 3 behind and gets alpha 0.8125; the faintest, 11 behind, still
        // gets 0.3125.
        cairo_set_source_rgba(cairo, grey, grey, grey, 1.0 - 0.75 * behind / kSpokes);
        const double angle = 2 * std::numbers::pi * spoke / kSpokes;
        const double dx = std::sin(angle);
        const double dy = -std::cos(angle);
        cairo_move_to(cairo, centre + dx * side * 0.24, centre + dy * side * 0.24);
        cairo_line_to(cairo, centre + dx * side * 0.44, centre + dy * side * 0.44);
        cairo_stroke(cairo);
    }
}

}  // namespace

double DesktopActivityIndicatorView::side(ActivityIndicatorStyle style) {
    return style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
}

DesktopActivityIndicatorView::DesktopActivityIndicatorView(ActivityIndicatorStyle style)
    : DesktopActivityIndicatorView(style, gtk_drawing_area_new()) {}

// Takes the canvas as a parameter so that the base and canvas_ get the same widget. The extra
// reference keeps the pointer valid until the destructor gives it back.
DesktopActivityIndicatorView::DesktopActivityIndicatorView(ActivityIndicatorStyle style,
                                                           GtkWidget* canvas)
    : DesktopView({0, 0, side(style), side(style)}, canvas),
      style_(style),
      canvas_(GTK_WIDGET(g_object_ref(canvas))) {
    g_signal_connect(
        canvas_, "draw",
        G_CALLBACK(
            +[](GtkWidget* widget, cairo_t* cairo, DesktopActivityIndicatorView* self) -> gboolean {
                const double grey = self->style_ == ActivityIndicatorStyle::Gray ? 0.5 : 1.0;
                int lead = 0;
                if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
                    const auto time = static_cast<double>(gdk_frame_clock_get_frame_time(clock));
                    // A frame time of 2,250,000 leaves 250,000 of the current turn, a quarter, so
                    // lead is 3. The remainder stays below a full turn, which keeps lead under
                    // kSpokes.
                    lead = static_cast<int>(std::fmod(time, kMicrosecondsPerTurn) /
                                            kMicrosecondsPerTurn * kSpokes);
                }
                drawSpokes(cairo,
                           std::min(gtk_widget_get_allocated_width(widget),
                                    gtk_widget_get_allocated_height(widget)),
                           grey, lead);
                return TRUE;
            }),
        this);
}

DesktopActivityIndicatorView::~DesktopActivityIndicatorView() {
    // The tick and the draw handler, which holds a raw pointer to this object, must go while the
    // canvas reference is still held.
    stopAnimating();
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_object_unref(canvas_);
}

void DesktopActivityIndicatorView::startAnimating() {
    // A second start would overwrite the id and leave the first callback with no way to remove it.
    if (tick_ != 0) {
        return;
    }
    tick_ = gtk_widget_add_tick_callback(
        canvas_,
        [](GtkWidget* widget, GdkFrameClock*, gpointer) -> gboolean {
            gtk_widget_queue_draw(widget);
            return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
}

void DesktopActivityIndicatorView::stopAnimating() {
    if (tick_ != 0) {
        gtk_widget_remove_tick_callback(canvas_, tick_);
        tick_ = 0;
    }
}

}  // namespace marlet
