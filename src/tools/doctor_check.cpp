/*
 * Examines the conditions for running and packaging applications and turns each into a finding
 * with an outcome and a line of advice. Some checks only judge facts the caller has gathered, such
 * as versions, display variables and which tools were found. checkPort, checkDataFolder and
 * programOnPath try the system itself. The checks share no state and can run in any order.
 */
#include "tools/doctor_check.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/text_rules.h"
#include "server/loopback_socket.h"

namespace marlet {
namespace {

using Outcome = DoctorCheck::Outcome;

// Takes a variable as getenv returns it: null when unset. An empty value counts as unset too.
bool present(const char* variable) {
    return variable != nullptr && *variable != '\0';
}

}  // namespace

DoctorCheck checkWebKitGtk(std::string_view runtimeVersion, std::string_view builtVersion) {
    // Only a strictly older library fails, so running with the very version marlet was built with
    // passes.
    if (compareVersions(runtimeVersion, builtVersion) == std::strong_ordering::less) {
        return {"WebKitGTK", Outcome::Failed,
                fmt::format("{} is older than {}, which marlet was built with: upgrade "
                            "libwebkit2gtk-4.1-0 or rebuild marlet",
                            runtimeVersion, builtVersion)};
    }
    return {"WebKitGTK", Outcome::Passed, fmt::format("{} (webkit2gtk-4.1)", runtimeVersion)};
}

// The first match decides: Wayland is reported even when an X11 display is set as well. Xvfb
// counts only when neither is there, and it still passes because a headless run can work with it.
DoctorCheck checkDisplay(const char* x11Display, const char* waylandDisplay, bool xvfbFound) {
    if (present(waylandDisplay)) {
        return {"display", Outcome::Passed, fmt::format("Wayland {}", waylandDisplay)};
    }
    if (present(x11Display)) {
        return {"display", Outcome::Passed, fmt::format("X11 {}", x11Display)};
    }
    if (xvfbFound) {
        return {"display", Outcome::Passed,
                "none, but Xvfb is installed: run with --headless (or start a desktop session)"};
    }
    return {"display", Outcome::Failed,
            "no display and no Xvfb: run in a desktop session, or install xvfb "
            "(apt install xvfb) and run with --headless"};
}

DoctorCheck checkPort(std::uint16_t port) {
    using Family = LoopbackSocket::Family;
    for (Family family : {Family::IPv4, Family::IPv6}) {
        // Opening the port is the test itself, so the answer holds for this moment only; another
        // program may take the port before a run starts.
        const LoopbackSocket::Opened opened = LoopbackSocket::open(family, port);
        // An opened socket is closed again at once, so the check does not occupy the port it
        // reports as free. A family whose loopback address is missing on this machine is passed
        // over; without that exception, a system with IPv6 turned off would be told its port is
        // taken.
        if (opened.fd >= 0) {
            ::close(opened.fd);
        } else if (!opened.addressMissing) {
            return {"port", Outcome::Advice,
                    fmt::format("{} on {} is taken ({}): runs use a port of the application's "
                                "own instead; free it, or choose one with --port N",
                                port, LoopbackSocket::address(family), opened.error)};
        }
    }
    return {"port", Outcome::Passed, fmt::format("{} is free on loopback", port)};
}

// The text is the reason no server answered; an empty optional means that one did.
DoctorCheck checkSoundServer(const std::optional<std::string>& problem) {
    if (problem) {
        return {"sound", Outcome::Advice,
                fmt::format("no sound server ({}): games are silent; start PulseAudio or "
                            "PipeWire's pipewire-pulse (apt install pulseaudio)",
                            *problem)};
    }
    return {"sound", Outcome::Passed, "a PulseAudio server answers"};
}

// Creates the folder and then a real file in it, since permission bits alone would not reveal a
// read-only file system or a full disk. The probe file is removed again, but a newly created
// folder stays.
DoctorCheck checkDataFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string probe = (folder / ".marlet-doctor-XXXXXX").string();
    // mkstemp is not tried when the folder could not be made. It writes the final name into probe,
    // which is the name to unlink later.
    const int fd = error ? -1 : ::mkstemp(probe.data());
    if (fd < 0) {
        // The reason comes from the step that failed: the error code for the folder, or errno as
        // mkstemp left it.
        const std::string reason = error ? error.message() : std::strerror(errno);
        return {"data folder", Outcome::Failed,
                fmt::format("{} cannot be written ({}): fix its permissions, or set "
                            "XDG_DATA_HOME or pass --data-dir to marlet run",
                            folder.string(), reason)};
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return {"data folder", Outcome::Passed, fmt::format("{} is writable", folder.string())};
}

// The tools a package cannot be built without are judged first, so a missing lintian is mentioned
// only when the other two are there.
DoctorCheck checkPackagingTools(bool dpkgDeb, bool dpkgShlibdeps, bool lintian) {
    if (!dpkgDeb || !dpkgShlibdeps) {
        return {"packaging", Outcome::Advice,
                "dpkg-deb or dpkg-shlibdeps is missing: install dpkg-dev to use marlet package"};
    }
    if (!lintian) {
        return {"packaging", Outcome::Advice,
                "dpkg-deb found; install lintian to have marlet package check its packages"};
    }
    return {"packaging", Outcome::Passed, "dpkg-deb, dpkg-shlibdeps and lintian found"};
}

// Walks PATH from left to right without starting a process. An unset PATH is replaced by two
// standard folders, while an empty one has no folders and finds nothing.
bool programOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // Cuts off the folder just taken: "/usr/bin:/bin" leaves "/bin", and after the last folder
        // the empty rest ends the loop.
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
        // An empty entry between two colons stands for the current folder, as it does in the
        // shell.
        const std::string candidate = fmt::format("{}/{}", folder.empty() ? "." : folder, name);
        struct stat facts {};
        // Folders usually have execute permission as well, so the test for a regular file keeps a
        // folder of that name from counting as a program. stat follows links, so a link to a
        // program is accepted.
        if (::stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace marlet
