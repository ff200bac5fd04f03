#pragma once

#include <filesystem>
#include <optional>

namespace marlet {

// The file name of the module that confines the legacy web view's file pages
// (file_page_confinement.h), which WebKit loads into its web processes.
inline constexpr char kFileConfinementModule[] = "marlet_file_confinement.so";

// The user message the module sends the web context once it confines the folders it was given:
// WebKit goes on without a module it finds but cannot load or initialise, so only this proves
// that the module runs.
inline constexpr char kFileConfinementReadyMessage[] = "marlet-file-confinement-ready";

// The folder of the module that belongs to the running program, or none when it is missing:
// the build tree's for a program built there, the "web-extensions" folder beside a program
// that carries its own (a game's package), else the installed one.
std::optional<std::filesystem::path> fileConfinementModuleFolder();

}  // namespace marlet
