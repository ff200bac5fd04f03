#pragma once

#include <filesystem>

#include "platform/gtk/player_window_settings.h"

namespace marlet {

// The player's window for the application in `appDir`: as the last run left it (remembered in
// the data container), else config.xml's "PlayerWindowSize" (WIDTHxHEIGHT in points) and
// "PlayerFullscreen", else 450x800 for an application that supports only portrait orientations
// (Info.plist; none listed means portrait) and 1280x720 for others. `fullscreen` asks for full screen whatever was
// remembered.
PlayerWindowSettings choosePlayerWindow(const std::filesystem::path& appDir,
                                        const std::filesystem::path& dataContainer,
                                        bool fullscreen);

}  // namespace marlet
