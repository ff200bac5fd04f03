#pragma once

#include "platform/status_bar.h"

typedef struct _GtkWidget GtkWidget;

namespace marlet {

// The status bar as a strip across the top of the window, over the application's view: a
// clock and a battery in the style's content colour (dark by default, light for the light
// style) on a transparent ground, so that what lies under the bar shows through. A click on
// the strip is a tap on the bar.
class DesktopStatusBar final : public StatusBar {
  public:
    DesktopStatusBar(NotificationCenter& center, double width, double height, bool hidden);
    ~DesktopStatusBar() override;

    // The strip; the window lays it over its content.
    GtkWidget* widget() const { return strip_; }

  protected:
    void appearanceChanged() override;

  private:
    GtkWidget* strip_;
    unsigned clockSource_;
};

}  // namespace marlet
