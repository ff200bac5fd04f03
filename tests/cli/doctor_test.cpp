// `marlet doctor`: one line per check, FAILED only for what a run cannot do without, and the
// exit status follows. Holds port 8080, so it runs alone (resource lock).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/marlet_process.h"
#include "support/held_port.h"
#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

// Entries have the form NAME=value. The tests use them to move the data folder and to hide sound,
// display and tools, so the outcome does not hang on the machine.
ProcessResult doctor(const std::vector<std::string>& environment) {
    return runProcess({MARLET_PROGRAM, "doctor"}, std::chrono::seconds(60), {}, environment);
}

bool has(const ProcessResult& result, const std::string& text) {
    return result.out.find(text) != std::string::npos;
}

TEST(DoctorCommand, AdviceLeavesTheExitStatusAtZero) {
    TempDir temp;
    // The port stays held until the test ends, so the check is sure to find it taken. If something
    // else already has it, the test stops here with its own message.
    HeldPort port(HeldPort::On::IPv4, 8080);
    ASSERT_TRUE(port.held()) << "port 8080 is in use";
    // The sound server's address names a socket that does not exist in the temporary folder, which
    // forces the sound advice even on a desktop with sound.
    auto result = doctor({"XDG_DATA_HOME=" + temp.path().string(),
                          "PULSE_SERVER=unix:" + (temp / "no-sound-server").string()});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_TRUE(has(result, "ok      WebKitGTK: 2.")) << result.out;
    EXPECT_TRUE(has(result, "advice  port: 8080 on 127.0.0.1 is taken")) << result.out;
    EXPECT_TRUE(has(result, "advice  sound: no sound server (")) << result.out;
    EXPECT_TRUE(has(result, "ok      data folder: " + (temp / "marlet").string() + " is writable"))
        << result.out;
    EXPECT_TRUE(has(result, "Everything marlet run needs is in place.\n")) << result.out;
}

TEST(DoctorCommand, WhatARunCannotDoWithoutFailsWithWhatToDo) {
    TempDir temp;
    // A plain file stands where a parent folder is needed, so the data folder cannot be created
    // whatever rights the user has.
    temp.write("a-file", "");
    // The empty display variables take away both kinds of session, and the PATH names a folder
    // that was not created, which hides Xvfb and the dpkg tools alike.
    auto result = doctor({"XDG_DATA_HOME=" + (temp / "a-file/data").string(),
                          "DISPLAY=", "WAYLAND_DISPLAY=", "PATH=" + (temp / "bin").string()});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(has(result,
                    "FAILED  display: no display and no Xvfb: run in a desktop session, "
                    "or install xvfb"))
        << result.out;
    EXPECT_TRUE(has(result, "FAILED  data folder: " + (temp / "a-file/data/marlet").string() +
                                " cannot be written ("))
        << result.out;
    EXPECT_TRUE(has(result, "advice  packaging: dpkg-deb or dpkg-shlibdeps is missing"));
    // The missing dpkg tools count as advice, so the two failures are the display and the data
    // folder.
    EXPECT_TRUE(has(result, "2 of the checks FAILED")) << result.out;
}

}  // namespace
}  // namespace marlet::testing
