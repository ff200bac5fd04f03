/*
 * Diagnoses whether this machine can run applications, printing one line per check and a closing
 * verdict. The probes gather facts from the system and environment, the check functions turn them
 * into outcomes with messages, and the command prints these and derives its exit status. Every
 * check is done before the first line is printed, and a failed one does not stop the rest.
 */
#include "doctor_command.h"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gtk/system_probe.h"
#include "run_options.h"
#include "tools/doctor_check.h"
#include "usage_error.h"

namespace marlet {
namespace {

constexpr std::string_view kUsage =
    "usage: marlet doctor\n"
    "\n"
    "Checks what 'marlet run' needs and prints one line for each: the WebKitGTK library, a\n"
    "display (or Xvfb for --headless), the local server's port 8080, a sound server, the\n"
    "folder of the applications' data containers, and the tools 'marlet package' uses.\n"
    "Each line starts with ok, advice (a run works, but not fully) or FAILED (a run cannot\n"
    "work), and says what to fix. The exit status is 0 when nothing FAILED, 1 otherwise.\n";

// The usage text spells this number out as well, so the two have to change together.
constexpr std::uint16_t kDefaultPort = 8080;

// Failed leaves the switch for the shared return at the end, so a value outside the listed
// outcomes also reads as FAILED rather than passing unnoticed.
std::string_view label(DoctorCheck::Outcome outcome) {
    switch (outcome) {
        case DoctorCheck::Outcome::Passed:
            return "ok";
        case DoctorCheck::Outcome::Advice:
            return "advice";
        case DoctorCheck::Outcome::Failed:
            break;
    }
    return "FAILED";
}

}  // namespace

int runDoctorCommand(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", kUsage);
        return 0;
    }
    if (!args.empty()) {
        const std::string_view what =
            args[0].starts_with("-") ? "unknown option" : "unexpected argument";
        return reportUsageError("marlet doctor", fmt::format("{} '{}'", what, args[0]));
    }
    // A braced list is evaluated from left to right, so this order is both the order of probing
    // and that of the printed lines. An unset display variable reaches checkDisplay as a null
    // pointer. The name "doctor" serves only to form a data directory path, whose parent is the
    // folder checked.
    const std::vector<DoctorCheck> checks = {
        checkWebKitGtk(system_probe::webKitGtkRuntimeVersion(),
                       system_probe::webKitGtkBuildVersion()),
        checkDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), programOnPath("Xvfb")),
        checkPort(kDefaultPort),
        checkSoundServer(system_probe::soundServerProblem()),
        checkDataFolder(defaultDataDir("doctor").parent_path()),
        checkPackagingTools(programOnPath("dpkg-deb"), programOnPath("dpkg-shlibdeps"),
                            programOnPath("lintian")),
    };
    int failed = 0;
    for (const DoctorCheck& check : checks) {
        // Labels are padded to seven columns, so subjects line up: "ok" gets five spaces of
        // padding, "advice" and "FAILED" one.
        fmt::print("{:<7} {}: {}\n", label(check.outcome), check.subject, check.message);
        // Advice is not counted, so a run with nothing but advice still ends with status 0.
        failed += check.outcome == DoctorCheck::Outcome::Failed ? 1 : 0;
    }
    if (failed > 0) {
        fmt::print("{} of the checks FAILED: marlet run cannot work until they are fixed.\n",
                   failed);
        return 1;
    }
    fmt::print("Everything marlet run needs is in place.\n");
    return 0;
}

}  // namespace marlet
