#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "foundation/result.h"
#include "foundation/url.h"
#include "platform/gtk/device_profile.h"
#include "platform/gtk/dialog_answer.h"

namespace marlet {

// What `marlet run` was asked to do.
struct RunOptions {
    std::filesystem::path appDir;
    DeviceProfile device = deviceProfiles().front();
    std::string systemVersion = "12.4";
    // None: the user's data folder, one folder per bundle identifier.
    std::optional<std::filesystem::path> dataDir;
    bool headless = false;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> until;
    std::deque<DialogAnswer> dialogAnswers;
    std::optional<std::string> openUrl;
    // None: 8080, or when another program holds it a port of the application's own.
    std::optional<std::uint16_t> port;
    bool logExternalUrls = false;
    // The bundle is being worked on: the web view asks for its files again at each use.
    bool noCache = false;
    std::optional<std::filesystem::path> photos;
    std::set<std::string, std::less<>> deniedPhotos;
    // An http(s) page of a development server, loaded in place of the bundled start page.
    std::optional<Url> startPage;
    // Reload the page when a file under www/ changes.
    bool watch = false;
    // Turn on the web inspector.
    bool inspect = false;
    // The player's window in place of the simulated phone; full screen at start.
    bool player = false;
    bool fullscreen = false;
    // Keep the page's console messages and uncaught errors off the terminal.
    bool quiet = false;
    // Print the framework's own log lines beside the page's and marlet's.
    bool verbose = false;
    bool help = false;
};

extern const std::string_view kRunUsage;

// The options, or why the arguments are not usable (one line).
Result<RunOptions> parseRunOptions(std::span<const std::string_view> args);

// $XDG_DATA_HOME/marlet/<bundle id>, with ~/.local/share when XDG_DATA_HOME is not set.
std::filesystem::path defaultDataDir(std::string_view bundleIdentifier);

}  // namespace marlet
