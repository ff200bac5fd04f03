#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "platform/alert_presenter.h"
#include "platform/gtk/dialog_answer.h"

typedef struct _GtkWindow GtkWindow;

namespace marlet {

class MainLoop;

// Shows alerts as modal GTK dialogs over the application's window: the alert's title as the
// window title, its message, its buttons in order and its text field. Closing the dialog with
// the window manager presses the last button. With answers given in advance (unattended runs),
// no dialog is shown: each alert takes the next answer, the last one being used again once they
// run out, in a later turn of the main loop, and the answer is logged.
class DesktopAlertPresenter final : public AlertPresenter {
  public:
    using ParentWindow = std::function<GtkWindow*()>;

    DesktopAlertPresenter(MainLoop& mainLoop, ParentWindow parent,
                          std::deque<DialogAnswer> answers);

    void presentAlert(Alert alert, ButtonHandler onButton) override;

  private:
    void answer(Alert alert, ButtonHandler onButton);
    void show(Alert alert, ButtonHandler onButton);

    MainLoop& mainLoop_;
    ParentWindow parent_;
    std::deque<DialogAnswer> answers_;
};

}  // namespace marlet
