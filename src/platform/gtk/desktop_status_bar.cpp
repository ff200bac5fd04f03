/*
 * Draws the status bar into a GTK drawing area and turns presses on it into taps. The constructor
 * makes the strip, connects its draw and press handlers and starts a timer that asks for redraws,
 * so the clock moves on without any event. Each draw reads the style and the strip's allocated
 * size afresh, so a change of either needs no more than a redraw. The height and the hidden state
 * reach the widget through appearanceChanged().
 */
#include "platform/gtk/desktop_status_bar.h"

#include <gtk/gtk.h>

#include <cmath>

namespace marlet {
namespace {

// The clock shows minutes: redrawing twice a minute keeps it right.
constexpr unsigned kClockRedrawSeconds = 30;

// Any style other than the light one, known or not, draws in black.
void setSourceForStyle(cairo_t* cairo, int style) {
    const double level = style == StatusBar::kStyleLightContent ? 1.0 : 0.0;
    cairo_set_source_rgb(cairo, level, level, level);
}

// Where a text stands from the x it is drawn at.
enum class Align { Start, Centre, End };

// The text is measured before it is placed: 30 pixels wide at x 100, it starts at 100, 85 or 70
// for Start, Centre and End.
void drawText(GtkWidget* widget, cairo_t* cairo, const char* text, double x, double height,
              Align align) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold 9");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    int width = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &width, &textHeight);
    const double left = align == Align::Centre ? x - width / 2.0
                        : align == Align::End  ? x - width
                                               : x;
    cairo_move_to(cairo, left, (height - textHeight) / 2.0);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

// Four signal bars of rising height at the left.
void drawSignal(cairo_t* cairo, double height) {
    for (int bar = 0; bar < 4; ++bar) {
        // The bars are 3, 5, 7 and 9 high and share one bottom edge: in a strip 20 high that is y
        // 14.5, with the tallest bar's top at 5.5.
        const double barHeight = 3.0 + 2.0 * bar;
        cairo_rectangle(cairo, 6.0 + 4.5 * bar, (height + 9.0) / 2.0 - barHeight, 3.0, barHeight);
    }
    cairo_fill(cairo);
}

constexpr double kBatteryWidth = 22;
// From the battery's left edge to the right edge of the bar.
constexpr double kBatteryInset = 8 + kBatteryWidth + 2;
// Between the charge's text and the battery.
constexpr double kBatteryGap = 4;

// A full battery at the right edge: outline, charge and terminal.
void drawBattery(cairo_t* cairo, double width, double height) {
    const double bodyWidth = kBatteryWidth;
    const double bodyHeight = 10.5;
    const double x = width - kBatteryInset;
    const double y = (height - bodyHeight) / 2.0;
    cairo_set_line_width(cairo, 1);
    // The path runs half a unit inside the body, so the outline, one unit wide, stays within the
    // body's 22 by 10.5.
    cairo_rectangle(cairo, x + 0.5, y + 0.5, bodyWidth - 1, bodyHeight - 1);
    cairo_stroke(cairo);
    cairo_rectangle(cairo, x + 2, y + 2, bodyWidth - 4, bodyHeight - 4);
    cairo_rectangle(cairo, x + bodyWidth, y + bodyHeight / 2 - 2, 1.5, 4);
    cairo_fill(cairo);
}

}  // namespace

DesktopStatusBar::DesktopStatusBar(NotificationCenter& center, double width, double height,
                                   bool hidden)
    : StatusBar(center, width, height, hidden),
      strip_(GTK_WIDGET(g_object_ref_sink(gtk_drawing_area_new()))) {
    gtk_widget_set_halign(strip_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(strip_, GTK_ALIGN_START);
    // A drawing area gets no button presses unless it asks for them.
    gtk_widget_add_events(strip_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(
        strip_, "draw",
        G_CALLBACK(+[](GtkWidget* widget, cairo_t* cairo, DesktopStatusBar* self) -> gboolean {
            const double stripWidth = gtk_widget_get_allocated_width(widget);
            const double stripHeight = gtk_widget_get_allocated_height(widget);
            setSourceForStyle(cairo, self->style());
            drawSignal(cairo, stripHeight);
            drawText(widget, cairo, "Marlet", 26, stripHeight, Align::Start);
            GDateTime* now = g_date_time_new_now_local();
            gchar* clock = g_date_time_format(now, "%H:%M");
            drawText(widget, cairo, clock, stripWidth / 2, stripHeight, Align::Centre);
            g_free(clock);
            g_date_time_unref(now);
            drawText(widget, cairo, "100%", stripWidth - kBatteryInset - kBatteryGap, stripHeight,
                     Align::End);
            drawBattery(cairo, stripWidth, stripHeight);
            return TRUE;
        }),
        this);
    g_signal_connect(
        strip_, "button-press-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, DesktopStatusBar* self) -> gboolean {
            // GTK reports a double click as two presses and an extra event of another type; the
            // type test keeps that extra one from counting as a third tap.
            if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
                self->tap();
            }
            // Other buttons end here too, so that no press on the strip goes on to the widgets
            // that contain it.
            return TRUE;
        }),
        this);
    clockSource_ = g_timeout_add_seconds(
        kClockRedrawSeconds,
        [](gpointer strip) -> gboolean {
            gtk_widget_queue_draw(GTK_WIDGET(strip));
            return G_SOURCE_CONTINUE;
        },
        strip_);
    // A call from the base class's constructor could not reach this override, so the first state
    // is applied here, once the strip exists.
    appearanceChanged();
}

DesktopStatusBar::~DesktopStatusBar() {
    // The timer holds a bare pointer to the strip and the handlers one to this object. Both go
    // before the reference is given up, as the window may keep the strip alive longer.
    g_source_remove(clockSource_);
    g_signal_handlers_disconnect_by_data(strip_, this);
    g_object_unref(strip_);
}

void DesktopStatusBar::appearanceChanged() {
    gtk_widget_set_size_request(strip_, -1, static_cast<int>(std::lround(frame().height)));
    // Without this, a gtk_widget_show_all() on the window would bring a hidden bar back.
    gtk_widget_set_no_show_all(strip_, isHidden() ? TRUE : FALSE);
    gtk_widget_set_visible(strip_, isHidden() ? FALSE : TRUE);
    gtk_widget_queue_draw(strip_);
}

}  // namespace marlet
