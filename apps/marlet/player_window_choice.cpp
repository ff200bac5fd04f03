/*
 * Decides the size and full-screen state of the player's window. choosePlayerWindow starts from a
 * size that suits the application's orientations, overwrites it with usable settings from
 * config.xml, and passes the result as defaults to rememberedPlayerWindow. The caller's
 * full-screen request is applied last.
 */
#include "player_window_choice.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "foundation/bundle.h"
#include "foundation/preferences.h"
#include "foundation/value.h"
#include "foundation/xml_reader.h"
#include "platform/interface_orientation.h"
#include "shell/config_parser.h"
#include "shell/view_controller.h"

namespace marlet {
namespace {

// Both have the same proportions, 16:9 lying and 9:16 standing.
constexpr Size kLandscapeWindow{1280, 720};
constexpr Size kPortraitWindow{450, 800};

// "1280x720": both within what a screen can show.
std::optional<Size> parseSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    const auto [widthEnd, widthError] = std::from_chars(text.data(), text.data() + x, width);
    const auto [heightEnd, heightError] =
        std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    // Each number must fill its side of the 'x' completely: "1280x720px" fails because the height
    // stops at 'p', and "x720" because the width is empty. A minus sign does parse, so the range
    // is left to isPlayerWindowSize.
    if (widthError != std::errc() || heightError != std::errc() || widthEnd != text.data() + x ||
        heightEnd != text.data() + text.size()) {
        return std::nullopt;
    }
    const Size size{static_cast<double>(width), static_cast<double>(height)};
    return isPlayerWindowSize(size) ? std::optional(size) : std::nullopt;
}

// As the application is run: orientations it does not list (or none at all) mean portrait only.
bool supportsOnlyPortrait(const std::filesystem::path& appDir) {
    const Bundle bundle(appDir.string());
    // One landscape entry among portrait ones is enough to make this false and give the wide
    // window.
    return std::ranges::none_of(
        MLTViewController::parseInterfaceOrientations(
            bundle.objectForInfoDictionaryKey("UISupportedInterfaceOrientations")),
        isLandscapeOrientation);
}

}  // namespace

PlayerWindowSettings choosePlayerWindow(const std::filesystem::path& appDir,
                                        const std::filesystem::path& dataContainer,
                                        bool fullscreen) {
    // rememberedPlayerWindow gets nothing but this object, so stateFile has to be set before that
    // call.
    PlayerWindowSettings defaults{
        .size = supportsOnlyPortrait(appDir) ? kPortraitWindow : kLandscapeWindow,
        .fullscreen = false,
        .stateFile = dataContainer / "Library/Preferences/player-window.json",
    };
    // A config.xml that cannot be read stops the run later, with the reason.
    MLTConfigParser config;
    // After a failure the lookups below use whatever the parser had collected by then, and fall
    // back where a key is absent.
    try {
        readXmlFile(appDir / "config.xml", config);
    } catch (const std::exception&) {
    }
    if (auto size = marletSettingForKey(config.settings(), "PlayerWindowSize")) {
        // A malformed size keeps the one chosen by orientation.
        defaults.size = parseSize(*size).value_or(defaults.size);
    }
    defaults.fullscreen = marletBoolSettingForKey(config.settings(), "PlayerFullscreen", false);
    PlayerWindowSettings settings = rememberedPlayerWindow(defaults);
    // The argument can only switch full screen on; when it is false, a remembered full screen
    // stays.
    settings.fullscreen = settings.fullscreen || fullscreen;
    return settings;
}

}  // namespace marlet
