/*
 * Reports whether this machine, and optionally one application, is ready for a run. Every test
 * yields a DoctorCheck; runDoctorCommand gathers those of the machine, appends those of
 * checkApplication, and only then prints them all and counts the failures. Problems found in the
 * application therefore become lines of the report instead of ending it. Advice is printed but
 * does not change the exit status.
 */
#include "doctor_command.h"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/xml_reader.h"
#include "platform/gtk/system_probe.h"
#include "run_options.h"
#include "shell/config_check.h"
#include "shell/config_parser.h"
#include "shell/configuration_error.h"
#include "tools/app_folder.h"
#include "tools/bridge_script_check.h"
#include "tools/doctor_check.h"
#include "usage_error.h"

namespace marlet {
namespace {

constexpr std::string_view kUsage =
    "usage: marlet doctor [APP_DIR]\n"
    "\n"
    "Checks what 'marlet run' needs and prints one line for each: the WebKitGTK library, a\n"
    "display (or Xvfb for --headless), the local server's port 8080, a sound server, the\n"
    "folder of the applications' data containers, and the tools 'marlet package' uses.\n"
    "With APP_DIR, also the application: its config.xml, and each thing in it the runtime\n"
    "would ignore or read otherwise than meant (unknown elements and preferences, values a\n"
    "preference cannot take, a missing navigation filter).\n"
    "Each line starts with ok, advice (a run works, but not fully) or FAILED (a run cannot\n"
    "work), and says what to fix. The exit status is 0 when nothing FAILED, 1 otherwise.\n";

// The doctor takes no port option, so this is the one port it tests. kUsage names the number too,
// and a run without --port takes its own from LocalServerSettings::kDefaultPort: keep the three in
// step.
constexpr std::uint16_t kDefaultPort = 8080;

// There is no default case, so compilers that check switches over enums can warn when an Outcome
// is added. A value that matches no case would be shown as FAILED.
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

// The application folder and what its config.xml gives the runtime.
std::vector<DoctorCheck> checkApplication(const std::filesystem::path& folder) {
    // Each early return gives a single Failed line, because the later checks need a folder and a
    // config.xml that parses.
    if (auto problem = notAnApplicationFolder(folder)) {
        return {{"application", DoctorCheck::Outcome::Failed, *problem}};
    }
    const std::filesystem::path file = folder / "config.xml";
    // This parse only shows whether the file can be read; its result is dropped. The exception has
    // to be caught here: if it reached main, the checks of the machine, not yet printed at this
    // point, would be lost.
    try {
        MLTConfigParser parser;
        if (readXmlFile(file, parser) == XmlReadResult::Unreadable) {
            return {{"config.xml", DoctorCheck::Outcome::Failed, "it cannot be read"}};
        }
    } catch (const ConfigurationError& error) {
        return {{"config.xml", DoctorCheck::Outcome::Failed, error.what()}};
    }
    std::vector<DoctorCheck> checks;
    // The subject already shows the file name, so the prefix is cut. In "config.xml: WHAT" the
    // separator is found at 10, and the text from 12 on is kept. This relies on each finding
    // containing ": ".
    for (const std::string& finding : checkConfigFile(file)) {
        // "config.xml: WHAT" as the run prints it.
        checks.push_back(
            {"config.xml", DoctorCheck::Outcome::Advice, finding.substr(finding.find(": ") + 2)});
    }
    // Tested before the bridge script is looked at, so that an outdated marlet.js does not
    // suppress the ok line for config.xml.
    if (checks.empty()) {
        checks.push_back(
            {"config.xml", DoctorCheck::Outcome::Passed,
             "every element and preference is one Marlet reads, with a value it takes"});
    }
    if (auto outdated = outdatedBridgeScript(folder)) {
        checks.push_back({"www/marlet.js", DoctorCheck::Outcome::Advice,
                          outdated->substr(outdated->find(": ") + 2)});
    }
    return checks;
}

}  // namespace

int runDoctorCommand(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", kUsage);
        return 0;
    }
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
        // The condition above guarantees args[0]. args[1] is read only if args[0] is no option,
        // and then there are at least two arguments: "game --fast" reports the unknown option
        // '--fast'.
        const std::string_view wrong = args[0].starts_with("-") ? args[0] : args[1];
        const std::string_view what =
            wrong.starts_with("-") ? "unknown option" : "unexpected argument";
        return reportUsageError("marlet doctor", fmt::format("{} '{}'", what, wrong));
    }
    // A braced list is evaluated from left to right, and the report keeps this order. getenv gives
    // null for an unset variable, and checkDisplay receives it as it is. "doctor" merely fills the
    // place of an application's identifier: parent_path drops it again, leaving the folder that
    // holds the data containers.
    std::vector<DoctorCheck> checks = {
        checkWebKitGtk(system_probe::webKitGtkRuntimeVersion(),
                       system_probe::webKitGtkBuildVersion()),
        checkDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), programOnPath("Xvfb")),
        checkPort(kDefaultPort),
        checkSoundServer(system_probe::soundServerProblem()),
        checkDataFolder(defaultDataDir("doctor").parent_path()),
        checkPackagingTools(programOnPath("dpkg-deb"), programOnPath("dpkg-shlibdeps"),
                            programOnPath("lintian")),
    };
    if (!args.empty()) {
        const std::vector<DoctorCheck> app = checkApplication(std::filesystem::path(args[0]));
        checks.insert(checks.end(), app.begin(), app.end());
    }
    int failed = 0;
    for (const DoctorCheck& check : checks) {
        // The longest label has six characters, so a width of seven lines up the subjects.
        fmt::print("{:<7} {}: {}\n", label(check.outcome), check.subject, check.message);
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
