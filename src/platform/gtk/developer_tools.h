#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace marlet {

// What the web views offer a person working on the game.
struct DeveloperTools {
    // The page's console messages and uncaught errors are logged, with source and line.
    bool pageConsole = false;
    // The bundle's www/: console sources below it are shown relative to it.
    std::filesystem::path pageFolder;
    // WebKit's developer extras (the inspector, "Inspect Element" in the context menu).
    bool inspector = false;
    // The inspector's window opens with the page (needs a display a person sees).
    bool showInspector = false;
    // The page is reloaded when a file below this folder changes.
    std::optional<std::filesystem::path> watchedFolder;
};

}  // namespace marlet
