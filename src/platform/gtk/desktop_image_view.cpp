/*
 * Paints an image into a GTK drawing area with cairo. The setters store the new image, transform
 * or content mode and queue a redraw; the canvas's "draw" handler later reads all three and passes
 * them to drawImage with the widget's allocated size. drawImage changes the cairo matrix step by
 * step, the turn first, then the placement and the scale, so the order of its calls decides where
 * the pixels land.
 */
#include "platform/gtk/desktop_image_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/desktop_image.h"

namespace marlet {
namespace {

// The scale from the image's points to the bounds' points, and where the image's top left
// goes, for the content mode.
struct Placement {
    double scaleX;
    double scaleY;
    double x;
    double y;
};

// Divides by the image's sides, so neither may be zero; drawImage returns before it gets here for
// such an image.
Placement place(ContentMode mode, Size image, Size bounds) {
    const double fitX = bounds.width / image.width;
    const double fitY = bounds.height / image.height;
    if (mode == ContentMode::ScaleToFill) {
        return {fitX, fitY, 0, 0};
    }
    // A 200x100 image in 100x100 bounds has fits of 0.5 and 1. Fitting takes 0.5 and leaves y = 25
    // above the image; filling takes 1 and gives x = -50, so 50 points hang out on each side.
    const double scale =
        mode == ContentMode::ScaleAspectFill ? std::max(fitX, fitY) : std::min(fitX, fitY);
    return {scale, scale, (bounds.width - image.width * scale) / 2,
            (bounds.height - image.height * scale) / 2};
}

void drawImage(cairo_t* cairo, const DesktopImage& image, const AffineTransform& transform,
               ContentMode mode, Size frame) {
    const Size size = image.size();
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    // The content lies in the bounds, turned about the frame's centre; a quarter turn swaps
    // the bounds' sides within the frame.
    const bool quarterTurn = std::abs(transform.b) > std::abs(transform.a);
    // With a quarter turn, a 300x200 frame gives 200x300 bounds, which cover the frame again once
    // turned.
    const Size bounds = quarterTurn ? Size{frame.height, frame.width} : frame;
    cairo_translate(cairo, frame.width / 2, frame.height / 2);
    cairo_matrix_t matrix;
    // The transform's translation is left out: only its turning and scaling part applies.
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, 0, 0);
    cairo_transform(cairo, &matrix);
    cairo_translate(cairo, -bounds.width / 2, -bounds.height / 2);
    // Clipped before the placement moves the origin, so the parts that hang out when filling are
    // cut at the bounds.
    cairo_rectangle(cairo, 0, 0, bounds.width, bounds.height);
    cairo_clip(cairo);
    const Placement placement = place(mode, size, bounds);
    cairo_translate(cairo, placement.x, placement.y);
    // The pixbuf is measured in pixels, the placement in points: at 2 pixels per point and a
    // placement scale of 1, 200 pixels cover 100 points.
    cairo_scale(cairo, placement.scaleX / image.scale(), placement.scaleY / image.scale());
    gdk_cairo_set_source_pixbuf(cairo, image.pixbuf(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    cairo_paint(cairo);
}

}  // namespace

DesktopImageView::DesktopImageView(const Rect& frame)
    : DesktopImageView(frame, gtk_drawing_area_new()) {}

// Holds a reference of its own, so the canvas is still there when the destructor disconnects the
// handler.
DesktopImageView::DesktopImageView(const Rect& frame, GtkWidget* canvas)
    : DesktopView(frame, canvas), canvas_(GTK_WIDGET(g_object_ref(canvas))) {
    g_signal_connect(
        canvas_, "draw",
        G_CALLBACK(+[](GtkWidget* widget, cairo_t* cairo, DesktopImageView* self) -> gboolean {
            // Null both when no image is set and when the image is of another class; nothing is
            // painted then.
            auto* image = dynamic_cast<const DesktopImage*>(self->image_.get());
            if (image != nullptr) {
                drawImage(cairo, *image, self->transform_, self->contentMode_,
                          {static_cast<double>(gtk_widget_get_allocated_width(widget)),
                           static_cast<double>(gtk_widget_get_allocated_height(widget))});
            }
            return TRUE;
        }),
        this);
}

DesktopImageView::~DesktopImageView() {
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_object_unref(canvas_);
}

void DesktopImageView::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    gtk_widget_queue_draw(canvas_);
}

void DesktopImageView::setTransform(const AffineTransform& transform) {
    transform_ = transform;
    gtk_widget_queue_draw(canvas_);
}

void DesktopImageView::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    gtk_widget_queue_draw(canvas_);
}

}  // namespace marlet
