#pragma once

#include "platform/activity_indicator_view.h"
#include "platform/gtk/desktop_view.h"

namespace marlet {

// The platform's spinner drawn with cairo: twelve spokes whose brightness runs round once a
// second while it animates, white or gray by style.
class DesktopActivityIndicatorView final : public DesktopView, public ActivityIndicatorView {
  public:
    explicit DesktopActivityIndicatorView(ActivityIndicatorStyle style);
    ~DesktopActivityIndicatorView() override;

    ActivityIndicatorStyle style() const override { return style_; }
    void startAnimating() override;
    void stopAnimating() override;
    bool isAnimating() const override { return tick_ != 0; }

    // The style's side in points.
    static double side(ActivityIndicatorStyle style);

  private:
    DesktopActivityIndicatorView(ActivityIndicatorStyle style, GtkWidget* canvas);

    ActivityIndicatorStyle style_;
    GtkWidget* canvas_;
    unsigned tick_ = 0;
};

}  // namespace marlet
