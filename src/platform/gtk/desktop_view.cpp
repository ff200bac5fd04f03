/*
 * Keeps a tree of views in step with GTK's widget tree: each view owns one GtkFixed, and a child
 * is tied to its parent both by widget containment and by the superview pointer and subview list.
 * Adding and removing a view change both links. Frames stay in doubles and are rounded only on
 * their way to GTK, so repeated resizing does not pile up rounding errors. A new size travels down
 * the tree, as each subview's frame is worked out from its mask and set by the same method, which
 * then does its own subviews.
 */
#include "platform/gtk/desktop_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/subview_list.h"

namespace marlet {
namespace {

// Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11.
int points(double value) {
    return static_cast<int>(std::lround(value));
}

// Negative lengths become 0, because GTK reads a request of -1 as "use the natural size".
void setSize(GtkWidget* widget, Size size) {
    gtk_widget_set_size_request(widget, std::max(points(size.width), 0),
                                std::max(points(size.height), 0));
}

// One axis of autoresizing: the margin before, the length and the margin after, each flexible
// or not, take up the change of the parent's length.
struct Axis {
    double before;
    double length;
    double after;
};

// With 20 before, 60 long and 20 after, a parent growing by 50 and a flexible length and end, the
// flexible total is 80: the length gains 50 * 60 / 80 = 37.5 and becomes 97.5.
Axis resizeAxis(Axis axis, bool flexibleBefore, bool flexibleLength, bool flexibleAfter,
                double change) {
    const double flexibleTotal = (flexibleBefore ? axis.before : 0) +
                                 (flexibleLength ? axis.length : 0) +
                                 (flexibleAfter ? axis.after : 0);
    const int flexibleParts = int(flexibleBefore) + int(flexibleLength) + int(flexibleAfter);
    if (flexibleParts == 0) {
        return axis;
    }
    // With no positive flexible total there are no proportions to follow, so the flexible parts
    // split the change equally; this also avoids dividing by zero when a view starts out empty.
    auto share = [&](double part) {
        return flexibleTotal > 0 ? change * part / flexibleTotal : change / flexibleParts;
    };
    if (flexibleBefore) {
        axis.before += share(axis.before);
    }
    if (flexibleLength) {
        axis.length += share(axis.length);
    }
    // The margin after is left as it was: callers read only the start and the length, and the
    // parent's new length implies the rest.
    return axis;
}

}  // namespace

DesktopView::DesktopView(const Rect& frame) : DesktopView(frame, nullptr) {}

// Sinking the floating reference makes this view an owner of its widget, which therefore survives
// being taken out of a container.
DesktopView::DesktopView(const Rect& frame, GtkWidget* content)
    : fixed_(GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()))), content_(content), frame_(frame) {
    setSize(fixed_, frame.size());
    if (content_ != nullptr) {
        setSize(content_, frame.size());
        gtk_fixed_put(GTK_FIXED(fixed_), content_, 0, 0);
    }
    g_signal_connect(
        fixed_, "draw",
        G_CALLBACK(+[](GtkWidget* widget, cairo_t* cairo, DesktopView* self) -> gboolean {
            if (const auto& color = self->backgroundColor_) {
                cairo_set_source_rgba(cairo, color->red, color->green, color->blue, color->alpha);
                cairo_rectangle(cairo, 0, 0, gtk_widget_get_allocated_width(widget),
                                gtk_widget_get_allocated_height(widget));
                cairo_fill(cairo);
            }
            // FALSE lets GTK go on to draw the content and subviews over the colour; TRUE would
            // end the drawing here.
            return FALSE;
        }),
        this);
    gtk_widget_show_all(fixed_);
}

DesktopView::~DesktopView() {
    // The subviews leave this widget as they go; they must not edit the list being cleared.
    for (const auto& subview : subviews_) {
        // A subview that is also held elsewhere outlives this view and must not keep a pointer to
        // it.
        subview->superview_ = nullptr;
    }
    subviews_.clear();
    // Recognisers let go of the widget before it goes.
    gestureRecognizers_.clear();
    g_signal_handlers_disconnect_by_data(fixed_, this);
    removeFromSuperview();
    g_object_unref(fixed_);
}

void DesktopView::removeFromSuperview() {
    // The widget's container is asked for separately, since it can be there without a superview.
    if (GtkWidget* parent = gtk_widget_get_parent(fixed_)) {
        gtk_container_remove(GTK_CONTAINER(parent), fixed_);
    }
    if (superview_ == nullptr) {
        return;
    }
    auto& siblings = superview_->subviews_;
    // Cleared before the list is edited: erasing the entry may release the last owner and destroy
    // this view, so no member is touched afterwards.
    superview_ = nullptr;
    eraseSubview(siblings, this);
}

bool DesktopView::isHidden() const {
    return !gtk_widget_get_visible(fixed_);
}

void DesktopView::setHidden(bool hidden) {
    // Showing the whole window must not show a hidden view again.
    gtk_widget_set_no_show_all(fixed_, hidden ? TRUE : FALSE);
    gtk_widget_set_visible(fixed_, hidden ? FALSE : TRUE);
}

double DesktopView::alpha() const {
    return gtk_widget_get_opacity(fixed_);
}

void DesktopView::setAlpha(double alpha) {
    gtk_widget_set_opacity(fixed_, std::clamp(alpha, 0.0, 1.0));
}

bool DesktopView::isUserInteractionEnabled() const {
    return gtk_widget_get_sensitive(fixed_) != FALSE;
}

// An insensitive widget and everything in it takes no input; WebKit draws the same either way.
void DesktopView::setUserInteractionEnabled(bool enabled) {
    gtk_widget_set_sensitive(fixed_, enabled ? TRUE : FALSE);
}

void DesktopView::setFrame(const Rect& frame) {
    const Size oldSize = frame_.size();
    frame_ = frame;
    setSize(fixed_, frame.size());
    if (content_ != nullptr) {
        setSize(content_, frame.size());
    }
    // Without a superview the position is only stored; adding the view to a parent applies it.
    if (superview_ != nullptr) {
        gtk_fixed_move(GTK_FIXED(superview_->fixed_), fixed_, points(frame.x), points(frame.y));
    }
    // A mere move leaves the subviews alone, as their frames are relative to this view.
    if (oldSize != frame.size()) {
        for (const auto& subview : subviews_) {
            subview->setFrame(autoresizedFrame(subview->frame_, subview->autoresizingMask_, oldSize,
                                               frame.size()));
        }
    }
    frameWasSet();
}

void DesktopView::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    gtk_widget_queue_draw(fixed_);
}

std::vector<std::shared_ptr<View>> DesktopView::subviews() const {
    return {subviews_.begin(), subviews_.end()};
}

void DesktopView::addSubview(std::shared_ptr<View> view) {
    // This shared pointer keeps the view alive while it leaves its old parent's list.
    auto subview = std::dynamic_pointer_cast<DesktopView>(view);
    if (!subview || subview.get() == this) {
        return;
    }
    // Adding a subview again moves it to the front.
    subview->removeFromSuperview();
    subview->superview_ = this;
    subviews_.push_back(subview);
    place(*subview);
}

void DesktopView::place(DesktopView& subview) {
    gtk_fixed_put(GTK_FIXED(fixed_), subview.fixed_, points(subview.frame_.x),
                  points(subview.frame_.y));
}

void DesktopView::sendSubviewToBack(const View& view) {
    auto found = std::find_if(subviews_.begin(), subviews_.end(),
                              [&view](const auto& subview) { return subview.get() == &view; });
    if (found == subviews_.end()) {
        return;
    }
    // Sending C back in [A, B, C] gives [C, A, B]; the others keep their order.
    std::rotate(subviews_.begin(), found, found + 1);
    // A GtkFixed draws its children in the order they were put: put them all again.
    for (const auto& subview : subviews_) {
        g_object_ref(subview->fixed_);
        gtk_container_remove(GTK_CONTAINER(fixed_), subview->fixed_);
    }
    // The content widget was never taken out, so it stays below the subviews put back here.
    for (const auto& subview : subviews_) {
        place(*subview);
        g_object_unref(subview->fixed_);
    }
}

Rect DesktopView::autoresizedFrame(const Rect& frame, std::uint32_t mask, Size oldParent,
                                   Size newParent) {
    // The margin after is what the old parent's length leaves over, and is negative when the view
    // sticks out.
    const Axis x = resizeAxis(
        {frame.x, frame.width, oldParent.width - frame.x - frame.width},
        (mask & kAutoresizingFlexibleLeftMargin) != 0, (mask & kAutoresizingFlexibleWidth) != 0,
        (mask & kAutoresizingFlexibleRightMargin) != 0, newParent.width - oldParent.width);
    const Axis y = resizeAxis(
        {frame.y, frame.height, oldParent.height - frame.y - frame.height},
        (mask & kAutoresizingFlexibleTopMargin) != 0, (mask & kAutoresizingFlexibleHeight) != 0,
        (mask & kAutoresizingFlexibleBottomMargin) != 0, newParent.height - oldParent.height);
    return {x.before, y.before, x.length, y.length};
}

}  // namespace marlet
