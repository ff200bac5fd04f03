#pragma once

#include <filesystem>

#include "platform/geometry.h"

namespace marlet {

// The window a player sees: the game's own, resizable, windowed or full screen, in place of the
// developer's simulated phone.
struct PlayerWindowSettings {
    // The windowed size, in points.
    Size size;
    bool fullscreen = false;
    // Where the size and the full-screen state are remembered between runs.
    std::filesystem::path stateFile;
};

// The settings as the last run left them in the state file, else the defaults given. A size
// smaller than the smallest window, or unreadable state, counts as none.
PlayerWindowSettings rememberedPlayerWindow(const PlayerWindowSettings& defaults);
// Writes the size and state to the settings' state file (replaced whole); false when it cannot.
bool rememberPlayerWindow(const PlayerWindowSettings& settings);

// The smallest window a player can make.
inline constexpr Size kSmallestPlayerWindow{320, 240};

// A size a player's window can take: at least the smallest, at most a few screens' worth.
inline constexpr bool isPlayerWindowSize(Size size) {
    constexpr double kLargest = 16384;
    return size.width >= kSmallestPlayerWindow.width &&
           size.height >= kSmallestPlayerWindow.height && size.width <= kLargest &&
           size.height <= kLargest;
}

}  // namespace marlet
