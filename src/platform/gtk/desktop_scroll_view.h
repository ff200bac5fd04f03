#pragma once

#include "platform/gtk/desktop_view.h"
#include "platform/scroll_view.h"

namespace marlet {

// The part of a desktop web view its page scrolls in: the WebKit widget itself. WebKitGTK has
// no scroll view object, so scrolling off keeps the mouse wheel and touchpad scrolls from the
// page; WebKitGTK does not bounce past the content's edges and has no deceleration setting, so
// bounces() and decelerationRate() are only kept.
class DesktopScrollView final : public DesktopView, public ScrollView {
  public:
    DesktopScrollView(const Rect& frame, GtkWidget* webKitWidget);
    ~DesktopScrollView() override;

    bool isScrollEnabled() const override { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) override { scrollEnabled_ = enabled; }
    bool bounces() const override { return bounces_; }
    void setBounces(bool bounces) override { bounces_ = bounces; }
    bool isHidden() const override { return DesktopView::isHidden(); }
    double decelerationRate() const override { return decelerationRate_; }
    void setDecelerationRate(double rate) override { decelerationRate_ = rate; }

  private:
    GtkWidget* webKitWidget_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    double decelerationRate_ = kScrollViewDecelerationRateNormal;
};

}  // namespace marlet
