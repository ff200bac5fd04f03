// MLTViewController: supported orientations, the status bar's appearance and the background
// colour.
#include <re2/re2.h>

#include <algorithm>
#include <string>

#include "foundation/text_rules.h"
#include "platform/status_bar.h"
#include "shell/view_controller.h"

namespace marlet {

namespace {

// One row of the table that parseInterfaceOrientations searches by name and
// supportedInterfaceOrientations walks by number.
struct OrientationName {
    const char* name;
    int number;
};

// The information dictionary's names, with the platform's numbers; each number's mask bit is
// 1 << number.
constexpr OrientationName kOrientations[] = {
    {"UIInterfaceOrientationPortrait", 1},
    {"UIInterfaceOrientationPortraitUpsideDown", 2},
    {"UIInterfaceOrientationLandscapeRight", 3},
    {"UIInterfaceOrientationLandscapeLeft", 4},
};
// Used when the list yields nothing, so a parsed result is not empty.
constexpr int kPortrait = 1;

}  // namespace

// Keeps the list's order and any duplicates, and skips unknown names and values that are not text.
// A list of LandscapeLeft's full name and an unknown one gives {4}; null gives {1}.
std::vector<int> MLTViewController::parseInterfaceOrientations(const Value* orientations) {
    std::vector<int> numbers;
    if (orientations && orientations->list()) {
        for (const Value& name : *orientations->list()) {
            const std::string* text = name.string();
            if (!text) {
                continue;
            }
            auto known = std::find_if(std::begin(kOrientations), std::end(kOrientations),
                                      [text](const auto& entry) { return *text == entry.name; });
            if (known != std::end(kOrientations)) {
                numbers.push_back(known->number);
            }
        }
    }
    if (numbers.empty()) {
        numbers.push_back(kPortrait);
    }
    return numbers;
}

bool MLTViewController::supportsOrientation(int orientation) const {
    return std::find(supportedOrientations_.begin(), supportedOrientations_.end(), orientation) !=
           supportedOrientations_.end();
}

// Orientations {1, 3} give 2 | 8 = 10. Numbers outside the table, which setSupportedOrientations
// accepts, add no bit.
std::uint32_t MLTViewController::supportedInterfaceOrientations() const {
    std::uint32_t mask = 0;
    for (const auto& orientation : kOrientations) {
        if (supportsOrientation(orientation.number)) {
            mask |= 1U << orientation.number;
        }
    }
    return mask;
}

// The platform's default is asked at each call, not stored.
bool MLTViewController::prefersStatusBarHidden() const {
    return sb_hideStatusBar_.value_or(platform_.statusBar.hiddenUnlessShown());
}

void MLTViewController::setNeedsStatusBarAppearanceUpdate() {
    platform_.statusBar.updateAppearance(*this);
}

std::optional<Color> MLTViewController::colorFromColorString(
    const std::optional<std::string>& colorString) {
    if (!colorString) {
        return std::nullopt;
    }
    // Accepts three digits after #, or six or eight after # or 0x; with eight, the first two are
    // alpha. Static, so the pattern is compiled once.
    static const re2::RE2 pattern("(?i)^(#[0-9A-F]{3}|(0x|#)([0-9A-F]{2})?[0-9A-F]{6})$");
    if (!re2::RE2::FullMatch(*colorString, pattern)) {
        return std::nullopt;
    }
    std::string text = *colorString;
    // Doubles each digit of the short form: #F80 becomes #FF8800.
    if (text.size() == 4 && text[0] == '#') {
        text = {'#', text[1], text[1], text[2], text[2], text[3], text[3]};
    }
    for (std::size_t hash = text.find('#'); hash != std::string::npos; hash = text.find('#')) {
        text.replace(hash, 1, "0x");
    }
    // Two prefix characters and six digits mean no alpha was given, so full alpha goes in front:
    // 0xFF8800 becomes 0xFFFF8800.
    if (text.size() == 8 && text.starts_with("0x")) {
        text.insert(2, "FF");
    }
    auto argb = scanHexInt(text);
    if (!argb) {
        return std::nullopt;
    }
    // Picks one byte and scales it to 0..1: in 0xFFFF8800 the shift 8 gives 0x88, 136 / 255, about
    // 0.53 for green.
    const auto component = [value = *argb](int shift) {
        return static_cast<double>((value >> shift) & 0xFFU) / 255.0;
    };
    return Color{
        .red = component(16), .green = component(8), .blue = component(0), .alpha = component(24)};
}

}  // namespace marlet
