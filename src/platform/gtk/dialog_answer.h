#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// An answer given in advance to a native alert: the button to press (its title, in any case)
// and, for an alert with a text field, the text to leave in it (the field keeps the text it was
// shown with when none is given).
struct DialogAnswer {
    std::string button;
    std::optional<std::string> text;

    // "BUTTON" or "BUTTON:TEXT", e.g. "OK", "Cancel", "OK:Ada".
    static DialogAnswer parse(std::string_view text);
};

inline DialogAnswer DialogAnswer::parse(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return {std::string(text), std::nullopt};
    }
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

}  // namespace marlet
