// What `marlet run` prints, typed as a developer types it: the page's console (its sources below
// www/), its errors and marlet's own lines on the terminal; the framework's own log in the data
// container, and on the terminal too with --verbose. On both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/marlet_command.h"
#include "e2e/marlet_process.h"
#include "support/file_edits.h"
#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class RunOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(RunOutput, TerminalShowsThePageAndMarletAndTheLogFileHoldsTheFramework) {
    TempDir temp;
    const fs::path app = temp / "mygame";
    ASSERT_EQ(marlet({"create", app.string()}).exitCode, 0);
    replaceIn(app / "config.xml", "value=\"MLTWKWebViewEngine\"",
              std::string("value=\"") + GetParam() + "\"");
    fs::create_directory(app / "www/js");
    std::ofstream(app / "www/js/extra.js")
        << "console.warn('from extra');\n"
           "marlet.exec(null, null, 'Nowhere', 'go', []);\n"
           "setTimeout(() => { throw new Error('boom'); }, 0);\n";
    replaceIn(app / "www/index.html", "<script src=\"starter.js\">",
              "<script src=\"js/extra.js\"></script><script src=\"starter.js\">");
    const fs::path data = temp / "data";
    const std::vector<std::string> run{"run",      app.string(), "--headless",  "--port",
                                       "0",        "--data-dir", data.string(), "--until",
                                       "^Ready: ", "--timeout",  "60"};

    const ProcessResult quiet = marlet(run);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out << quiet.err;
    const std::string shown[] = {
        "js/extra.js:1: console.warn: from extra\n",
        "ERROR: Plugin 'Nowhere' not found",
        "js/extra.js:3: uncaught error: Error: boom\n",
        "/mygame/www/index.html\n",
        "Ready: mygame on iOS ",
    };
    const std::string framework[] = {
        "is starting.",
        "Multi-tasking -> Device: ",
        "[MLTTimer][TotalPluginStartup] ",
    };
    const std::string log = fileContents(data / "Library/Logs/marlet.log");
    for (const std::string& line : shown) {
        EXPECT_TRUE(has(quiet.out, line)) << line << "\n" << quiet.out;
        EXPECT_TRUE(has(log, line)) << line << "\n" << log;
    }
    for (const std::string& line : framework) {
        EXPECT_FALSE(has(quiet.out, line)) << line << "\n" << quiet.out;
        EXPECT_TRUE(has(log, line)) << line << "\n" << log;
    }
    // The modern engine's server says where it listens.
    EXPECT_EQ(has("\n" + quiet.out, "\nLocal server on port "),
              GetParam() == std::string("MLTWKWebViewEngine"))
        << quiet.out;
    // Not the machine's path to the game.
    EXPECT_FALSE(has(quiet.out, app.string() + "/www/js/")) << quiet.out;

    std::vector<std::string> verboseRun = run;
    verboseRun.emplace_back("--verbose");
    const ProcessResult verbose = marlet(verboseRun);
    ASSERT_EQ(verbose.exitCode, 0) << verbose.out << verbose.err;
    for (const std::string& line : framework) {
        EXPECT_TRUE(has(verbose.out, line)) << line << "\n" << verbose.out;
    }
    // The run before is kept beside this one's.
    EXPECT_EQ(fileContents(data / "Library/Logs/marlet.log.1"), log);
}

INSTANTIATE_TEST_SUITE_P(Engines, RunOutput,
                         ::testing::Values("MLTWKWebViewEngine", "MLTUIWebViewEngine"),
                         [](const ::testing::TestParamInfo<const char*>& engine) {
                             return std::string(engine.param);
                         });

}  // namespace
}  // namespace marlet::testing
