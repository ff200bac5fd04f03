#pragma once

#include <filesystem>

namespace marlet {

// Where the application's files live.
struct SandboxFolders {
    // The application bundle (read-only).
    std::filesystem::path bundle;
    // The application's own data folder, which holds the three below.
    std::filesystem::path dataContainer;
    std::filesystem::path documents;
    std::filesystem::path library;
    std::filesystem::path tmp;
};

}  // namespace marlet
