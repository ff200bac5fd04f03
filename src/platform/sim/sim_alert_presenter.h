#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/alert_presenter.h"

namespace marlet {

// Keeps every alert shown; a test presses their buttons.
class SimAlertPresenter final : public AlertPresenter {
  public:
    void presentAlert(Alert alert, ButtonHandler onButton) override {
        presented_.push_back(alert);
        shown_.push_back({std::move(alert), std::move(onButton)});
    }

    // Every alert presented so far, oldest first.
    const std::vector<Alert>& presented() const { return presented_; }
    // Alerts still on screen.
    std::size_t shownCount() const { return shown_.size(); }

    // Presses a button of the front-most alert, with the field's text as the user left it
    // (the text it was shown with unless typedText is given). False when no alert is shown or
    // it has no such button.
    bool press(std::size_t buttonIndex, std::optional<std::string> typedText = std::nullopt) {
        if (shown_.empty() || buttonIndex >= shown_.back().alert.buttonTitles.size()) {
            return false;
        }
        Shown shown = std::move(shown_.back());
        shown_.pop_back();
        std::optional<std::string> text = shown.alert.textField;
        if (text && typedText) {
            text = std::move(typedText);
        }
        shown.onButton(buttonIndex, std::move(text));
        return true;
    }

  private:
    struct Shown {
        Alert alert;
        ButtonHandler onButton;
    };
    std::vector<Alert> presented_;
    std::vector<Shown> shown_;
};

}  // namespace marlet
