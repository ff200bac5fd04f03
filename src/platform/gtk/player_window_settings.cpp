/*
 * Keeps the player's window size and full-screen state in a small JSON file between runs. Reading
 * starts from the defaults and replaces only what the file holds in usable form.
 */
#include "platform/gtk/player_window_settings.h"

#include <fstream>
#include <sstream>

#include "foundation/atomic_file.h"
#include "foundation/json.h"
#include "foundation/value.h"

namespace marlet {

PlayerWindowSettings rememberedPlayerWindow(const PlayerWindowSettings& defaults) {
    std::ifstream in(defaults.stateFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto state = readJson(text.str());
    const Dictionary* saved = state ? state->dictionary() : nullptr;
    if (saved == nullptr) {
        return defaults;
    }
    // A missing or non-numeric side becomes 0, which isPlayerWindowSize rejects. Width and height
    // stand or fall together: a saved 800 x 100 keeps the default size, while a saved fullscreen
    // value still applies.
    const auto number = [saved](std::string_view key) {
        const Value* value = saved->find(key);
        return value != nullptr ? value->number().value_or(0) : 0;
    };
    PlayerWindowSettings settings = defaults;
    if (const Size size{number("width"), number("height")}; isPlayerWindowSize(size)) {
        settings.size = size;
    }
    if (const Value* fullscreen = saved->find("fullscreen")) {
        settings.fullscreen = fullscreen->boolean().value_or(defaults.fullscreen);
    }
    return settings;
}

bool rememberPlayerWindow(const PlayerWindowSettings& settings) {
    // The casts drop fractions, so a width of 800.5 is remembered as 800.
    const Dictionary state{{"width", Value(static_cast<std::int64_t>(settings.size.width))},
                           {"height", Value(static_cast<std::int64_t>(settings.size.height))},
                           {"fullscreen", Value(settings.fullscreen)}};
    auto text = writeJson(state);
    return text && !writeFileAtomically(settings.stateFile, *text);
}

}  // namespace marlet
