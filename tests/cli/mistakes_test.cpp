// The usual mistakes of someone new to marlet, typed as they would type them: each fails at
// once with one line on standard error that says what is wrong and what to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cli/marlet_command.h"
#include "e2e/marlet_process.h"
#include "support/file_edits.h"
#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// Each case compares the whole of standard error with the expected line, so a second message or a
// changed word fails it, and standard output must stay empty. The app made at the start is sound:
// where a case uses it, the mistake lies in the options or in pointing at its www folder.
TEST(Mistakes, EachIsOneLineSaidBeforeTheRuntimeStarts) {
    TempDir temp;
    const fs::path app = temp / "mygame";
    ASSERT_EQ(marlet({"create", app.string()}).exitCode, 0);
    fs::create_directory(temp / "empty");
    const std::string empty = (temp / "empty").string();
    const std::string www = (app / "www").string();
    // Three cases share this text. The one for www adds a hint after it, because the parent of
    // that folder is an application folder and was probably what the user meant.
    const std::string notAnApp =
        " has no config.xml: not an application folder ('marlet create' "
        "makes one)";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string line;
    };
    // The misspelt --headles appears twice, the second time with another option behind it, so that
    // what follows an unknown option neither changes the message nor adds a line. The screenshot
    // case names a folder that was never made, and must be refused before any page is run. It ends
    // with 1, not 2, because the option itself is well formed.
    const Case cases[] = {
        {{"run", empty}, 1, "marlet run: " + empty + notAnApp},
        {{"config", empty}, 1, "marlet config: " + empty + notAnApp},
        {{"run", www, "--headless"},
         1,
         "marlet run: " + www + notAnApp + "; " + app.string() + " is one"},
        {{"run", app.string(), "--headles"},
         2,
         "marlet run: unknown option '--headles'; see 'marlet run --help'"},
        {{"run", app.string(), "--headles", "--quiet"},
         2,
         "marlet run: unknown option '--headles'; see 'marlet run --help'"},
        {{"run", app.string(), "--timeout"},
         2,
         "marlet run: --timeout needs a value; see 'marlet run --help'"},
        {{"run", app.string(), "--headless", "--screenshot", (temp / "shots/a.png").string()},
         1,
         "marlet run: --screenshot " + (temp / "shots/a.png").string() + ": the folder " +
             (temp / "shots").string() + " does not exist"},
    };
    for (const Case& test : cases) {
        const ProcessResult result = marlet(test.args);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.line;
        EXPECT_EQ(result.err, test.line + "\n");
        // Nothing started: not even the framework's first line.
        EXPECT_EQ(result.out, "") << test.line;
    }
}

// A plain substring search, so the dots, quotes and question marks in the expected messages need
// no escaping. An empty part is found in every text, which is why callers with an optional part
// must test for that first.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A created game with one mistake made in it, run headless as the guide shows: never a silent
// wait, and never "the page did not load" alone.
TEST(Mistakes, ARunThatCannotWorkSaysWhyAndEndsWithoutATimeout) {
    TempDir temp;
    // One mistake and what must follow from it. The function edits a freshly created app, the
    // options are added to the common ones, out may stand anywhere in standard output, and err
    // must begin standard error. An empty absent means that there is nothing to rule out.
    struct Case {
        const char* name;
        std::function<void(const fs::path& app)> mistake;
        std::vector<std::string> options;
        int exitCode;
        std::string out;
        std::string err;
        std::string absent = {};
    };
    const Case cases[] = {
        {"missing start page",
         [](const fs::path& app) {
             replaceIn(app / "config.xml", "<content src=\"index.html\"",
                       "<content src=\"game.html\"");
         },
         {},
         1,
         "Page loaded: ",
         "marlet run: the start page www/game.html was not found (config.xml's <content "
         "src=\"...\"> names it, below www/)\n",
         // Marlet's own page is not spoken to as if it were the game's.
         "exception nativeEvalAndFetch"},
        {"no navigation filter",
         [](const fs::path& app) {
             const std::string text = fileContents(app / "config.xml");
             const auto start = text.find("<feature name=\"IntentAndNavigationFilter\">");
             const auto end = text.find("</feature>", start);
             // One check covers both searches: if the opening tag is not found, start is npos, and
             // a search from there yields npos as well. A failure leaves only this lambda, so the
             // test itself goes on with the unedited file.
             ASSERT_NE(end, std::string::npos);
             // The 10 is the length of </feature>, so the piece cut out runs from the opening tag
             // through the end of the closing one. With start at 100 and end at 250 it is 160
             // characters long.
             replaceIn(app / "config.xml", text.substr(start, end + 10 - start), "");
         },
         {},
         1,
         "/www/index.html was not loaded: no plugin judges navigations, and without one only file "
         "URLs load. Add the navigation filter to config.xml: <feature "
         "name=\"IntentAndNavigationFilter\"><param name=\"ios-package\" "
         "value=\"MLTIntentAndNavigationFilter\" /><param name=\"onload\" value=\"true\" "
         "/></feature> and <allow-navigation href=\"http://localhost:8080/*\" />\n",
         "marlet run: the page did not load (the page http://localhost:"},
        {"no marlet.js",
         [](const fs::path& app) {
             // This is the one case that expects status 0: the page itself loads, so the advice in
             // standard output is what tells the developer that the bridge is absent.
             replaceIn(app / "www/index.html", "<script src=\"marlet.js\"></script>", "");
         },
         {"--timeout", "8"},
         0,
         "The page has not loaded marlet.js: without it the page gets no deviceready and no "
         "service answers. Add <script src=\"marlet.js\"></script> before the page's own "
         "scripts\n",
         ""},
        {"unanswered alert",
         [](const fs::path& app) {
             // The alert is placed ahead of starter.js because alert() blocks the page's scripts:
             // until it is answered the starter cannot run, and the Ready line that --until waits
             // for cannot come.
             replaceIn(app / "www/index.html", "<script src=\"starter.js\">",
                       "<script>alert('Welcome');</script><script src=\"starter.js\">");
         },
         {"--until", "^Ready: ", "--timeout", "5"},
         1,
         "\" waits for an answer (--dialog-answer OK answers the page's dialogs without showing "
         "them)\n",
         "marlet run: the page did not finish loading: Alert \"game\": \"Welcome\" was never "
         "answered (--dialog-answer OK answers it)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // All cases use the same path, so the app is removed and created anew each time; otherwise
        // the mistakes would add up.
        const fs::path app = temp / "game";
        fs::remove_all(app);
        ASSERT_EQ(marlet({"create", app.string()}).exitCode, 0);
        test.mistake(app);
        std::vector<std::string> args{"run",
                                      app.string(),
                                      "--headless",
                                      "--port",
                                      "0",
                                      "--data-dir",
                                      (temp / "data").string()};
        args.insert(args.end(), test.options.begin(), test.options.end());
        const ProcessResult result = marlet(args);
        EXPECT_EQ(result.exitCode, test.exitCode) << result.out << result.err;
        EXPECT_TRUE(has(result.out, test.out)) << result.out;
        EXPECT_TRUE(result.err.starts_with(test.err)) << result.err;
        EXPECT_FALSE(has(result.out, "navigation rejected")) << result.out;
        // Without this condition an empty absent would be found in any output and fail the case.
        if (!test.absent.empty()) {
            EXPECT_FALSE(has(result.out, test.absent)) << result.out;
        }
    }
}

// Typos the runtime would accept silently: each named, with the nearest known name, wherever
// config.xml is read for the developer.
TEST(Mistakes, ConfigTyposAreWarnedByRunConfigAndDoctor) {
    TempDir temp;
    const fs::path app = temp / "game";
    ASSERT_EQ(marlet({"create", app.string()}).exitCode, 0);
    // The three typos sit in different places: an element's name, a preference's name and a
    // preference's value. The app must still reach its Ready line, so the start page has to be
    // found even though no <content> element is left to name it.
    replaceIn(app / "config.xml", "<content src=", "<contnet src=");
    replaceIn(app / "config.xml", "name=\"SplashScreenDelay\"", "name=\"SplashScreenDelya\"");
    replaceIn(app / "config.xml", "value=\"lightcontent\"", "value=\"lightcontnet\"");
    const std::string findings[] = {
        "config.xml: unknown element <contnet>, ignored (did you mean content?)\n",
        "config.xml: unknown preference 'SplashScreenDelya', ignored (did you mean "
        "SplashScreenDelay?)\n",
        "config.xml: StatusBarStyle=\"lightcontnet\" is not default, lightcontent, "
        "blacktranslucent or blackopaque (did you mean lightcontent?)\n",
    };
    const ProcessResult config = marlet({"config", app.string()});
    EXPECT_EQ(config.exitCode, 0);
    // Only the output of doctor is examined below, not its exit status.
    const ProcessResult doctor = marlet({"doctor", app.string()});
    const ProcessResult run =
        marlet({"run", app.string(), "--headless", "--port", "0", "--data-dir",
                (temp / "data").string(), "--until", "^Ready: ", "--timeout", "30"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The wording is the same for all three commands but the place differs: config writes it to
    // standard error, doctor puts "advice" and two spaces before it, and run has it in standard
    // output. Each finding ends with a line break, so nothing may follow the suggestion on its
    // line.
    for (const std::string& finding : findings) {
        EXPECT_TRUE(has(config.err, finding)) << config.err;
        EXPECT_TRUE(has(doctor.out, "advice  " + finding)) << doctor.out;
        EXPECT_TRUE(has(run.out, finding)) << run.out;
    }

    // A malformed file says what is wrong, not only where.
    replaceIn(app / "config.xml", "</widget>", "</wigdet>");
    const ProcessResult broken = marlet({"config", app.string()});
    EXPECT_EQ(broken.exitCode, 1);
    // Beginning and end are checked separately, which leaves the line number between them open.
    EXPECT_TRUE(broken.err.starts_with("config.xml parse error line ")) << broken.err;
    EXPECT_TRUE(broken.err.ends_with(": mismatched tag\n")) << broken.err;
}

// A game made with an older marlet keeps that marlet's bridge script: run and doctor name it,
// and say nothing of the copy a new game gets.
TEST(Mistakes, ABridgeScriptOfAnotherMarletIsNamedByRunAndDoctor) {
    TempDir temp;
    const fs::path app = temp / "game";
    ASSERT_EQ(marlet({"create", app.string()}).exitCode, 0);
    const std::vector<std::string> run = {"run",
                                          app.string(),
                                          "--headless",
                                          "--port",
                                          "0",
                                          "--data-dir",
                                          (temp / "data").string(),
                                          "--until",
                                          "^Ready: ",
                                          "--timeout",
                                          "30"};
    const std::string named = "www/marlet.js: not the bridge script of this marlet";
    // The unchanged app goes first as a control: if the warning were printed for every app, the
    // second half of the test would pass without proving anything.
    const ProcessResult current = marlet(run);
    EXPECT_EQ(current.exitCode, 0) << current.err;
    EXPECT_FALSE(has(current.out, named)) << current.out;
    EXPECT_FALSE(has(marlet({"doctor", app.string()}).out, named));

    // The edit only adds a comment, so the script works as before and the run still ends with 0.
    // The warning must therefore come from the script's text and not from a failure while it runs.
    replaceIn(app / "www/marlet.js", "'use strict';", "'use strict'; // an older copy");
    const ProcessResult older = marlet(run);
    EXPECT_EQ(older.exitCode, 0) << older.err;
    EXPECT_TRUE(has(older.out, named)) << older.out;
    EXPECT_TRUE(has(marlet({"doctor", app.string()}).out, "advice  " + named));
}

}  // namespace
}  // namespace marlet::testing
