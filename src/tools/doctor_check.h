#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// One finding of `marlet doctor`: what was checked, how it went, and in one line what was
// found or what to do about it.
struct DoctorCheck {
    enum class Outcome {
        Passed,
        Advice,  // not as it should be, but a run still works
        Failed,  // a run cannot work until it is fixed
    };
    std::string subject;
    Outcome outcome = Outcome::Passed;
    std::string message;
};

// The web view library: at least the version the program was built against.
DoctorCheck checkWebKitGtk(std::string_view runtimeVersion, std::string_view builtVersion);

// A display to open a window on (X11 or Wayland), or Xvfb for `marlet run --headless`.
DoctorCheck checkDisplay(const char* x11Display, const char* waylandDisplay, bool xvfbFound);

// The local server's usual port on both loopback addresses; when it is taken a run uses a
// port of the application's own, so this is advice.
DoctorCheck checkPort(std::uint16_t port);

// A sound server; without one the game is silent: advice.
DoctorCheck checkSoundServer(const std::optional<std::string>& problem);

// The folder the applications' data containers go in can be created and written.
DoctorCheck checkDataFolder(const std::filesystem::path& folder);

// What `marlet package` runs: dpkg-deb and dpkg-shlibdeps (dpkg-dev) are needed for it, lintian
// is used when there. Advice: running games does not need them.
DoctorCheck checkPackagingTools(bool dpkgDeb, bool dpkgShlibdeps, bool lintian);

// A program of that name in one of PATH's folders, executable.
bool programOnPath(std::string_view name);

}  // namespace marlet
