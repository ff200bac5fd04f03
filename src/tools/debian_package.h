#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "foundation/result.h"

namespace marlet {

// What `marlet package` is asked to build.
struct DebianPackageRequest {
    std::filesystem::path appFolder;
    // The .deb goes here, named PACKAGE_VERSION_ARCH.deb (the runtime's architecture).
    std::filesystem::path outputFolder;
    // The marlet program whose libraries the package depends on (dpkg-shlibdeps).
    std::filesystem::path runtimeProgram;
    // The folder of the modules the runtime's web processes load (its file confinement), which
    // the package carries beside the runtime; none when the runtime has none (no package then).
    std::optional<std::filesystem::path> runtimeModules;
    // Writes a square PNG icon of the size from the image; false when it cannot.
    std::function<bool(const std::filesystem::path& image, const std::filesystem::path& icon,
                       int size)>
        makeIcon;
    // One line for each step, as it starts.
    std::function<void(std::string_view line)> progress;
};

// Builds a Debian package of the application: its folder under /usr/share/PACKAGE, a launcher
// /usr/games/PACKAGE that runs it with marlet, a .desktop file and an icon from the launch image,
// a dependency on the runtime's libraries; built with dpkg-deb, checked with lintian when it is
// installed (each finding a progress line). PACKAGE is the bundle identifier in lower case. The
// package is written under a temporary name and renamed when complete, so a failure leaves
// nothing behind. The .deb's path, or one line saying what went wrong.
Result<std::filesystem::path> buildDebianPackage(const DebianPackageRequest& request);

}  // namespace marlet
