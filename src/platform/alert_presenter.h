#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace marlet {

// A native alert: title, message, buttons in the default style, and at most one text field.
struct Alert {
    std::string title;
    std::string message;
    // In order; the user presses exactly one.
    std::vector<std::string> buttonTitles;
    // One text field filled with this text; none for an alert without a field.
    std::optional<std::string> textField;
};

// Shows alerts over the application's window (presented and dismissed animated).
class AlertPresenter {
  public:
    // The pressed button's index, and the field's text when the alert has a field. Called once,
    // on the main thread, before the alert is dismissed.
    using ButtonHandler =
        std::function<void(std::size_t buttonIndex, std::optional<std::string> textFieldText)>;

    virtual ~AlertPresenter() = default;

    virtual void presentAlert(Alert alert, ButtonHandler onButton) = 0;
};

}  // namespace marlet
