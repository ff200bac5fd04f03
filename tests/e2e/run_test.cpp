// The system running for real: `marlet run --headless` on fixture applications (apps/) and on
// the example game, in WebKitGTK on a private Xvfb server. Pages report through the logger
// plugin with lines that start with "E2E "; the tests read what the program printed.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "marlet_run_fixture.h"
#include "png.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_P(EngineRunTest, ExampleGameLoadsAndIsDrawn) {
    const fs::path screenshot = temp_ / "game.png";
    // The game's configuration allows only http://localhost:8080/*, which stands for the
    // server's real origin, here on a free port, besides the game's own files. A system older
    // than the modern engine's minimum falls back to the legacy web view, which loads the files
    // directly. "Game ready" comes after the device information came back over the bridge.
    std::vector<std::string> options{"--until", "^Game ready$", "--screenshot",
                                     screenshot.string()};
    if (engine().fallback) {
        options.insert(options.end(), {"--system-version", "8.4"});
    }
    const ProcessResult result = run(EXAMPLE_GAME, options);
    EXPECT_EQ(result.exitCode, 0);
    const std::string startPage =
        (fs::path(EXAMPLE_GAME) / "www" / "index.html").lexically_normal();
    const std::string origin = engine().fallback ? "file://" : "http://localhost:[0-9]+";
    EXPECT_TRUE(RE2::PartialMatch(result.out,
                                  "(?m)^Page loaded: " + origin + RE2::QuoteMeta(startPage) + "$"));
    EXPECT_EQ(result.printed("Using UIWebView"), engine().fallback);
    EXPECT_TRUE(result.printed("Game ready"));
    EXPECT_EQ(result.out.find("Internal navigation rejected"), std::string::npos);

    // A phone at scale 2, and a drawn page, not one colour.
    const Png png(screenshot);
    EXPECT_EQ(png.width(), 750);
    EXPECT_EQ(png.height(), 1334);
    EXPECT_GT(png.colours(), 16u);
}

TEST_P(EngineRunTest, CommandsReachPluginsAndEveryCallbackComesBackInOrder) {
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#bridge\"");
    const ProcessResult result = run(appDir, {"--until", "^E2E burst", "--system-version", "13.2"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(std::string("E2E ready ") + engine().origin + " #bridge"));
    // The web view sends the composed user agent.
    EXPECT_TRUE(result.printed("E2E user agent ends MarletE2E/1.0"));
    EXPECT_TRUE(result.printed("E2E device iOS 13.2"));
    EXPECT_TRUE(result.printed("E2E burst 500 in order"));
}

TEST_P(EngineRunTest, DialogsReturnTheAnswersGiven) {
    const ProcessResult result =
        run(app("dialogs"), {"--until", "^E2E answers", "--dialog-answer", "OK", "--dialog-answer",
                             "Cancel", "--dialog-answer", "OK:Ada", "--dialog-answer", "Cancel"});
    EXPECT_EQ(result.exitCode, 0);
    // Titled with the application's display name (the legacy web view: the page's file name),
    // in the page's order.
    const std::string alert = fmt::format("Alert \"{}\": ", engine().dialogTitle);
    EXPECT_TRUE(result.printed(alert + "\"Hi\" answered with OK"));
    EXPECT_TRUE(result.printed(alert + "\"Sure?\" answered with Cancel"));
    EXPECT_TRUE(result.printed(alert + "\"Name?\" answered with OK \"Ada\""));
    EXPECT_TRUE(result.printed("E2E answers [false,\"Ada\",null]"));
}

TEST_P(EngineRunTest, FailedLoadShowsTheErrorPageWithTheError) {
    const ProcessResult result = run(app("error_page"), {"--until", "^E2E error page"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("Failed to load webpage with error: "), std::string::npos);
    EXPECT_NE(result.out.find("E2E error page error.html?error=Failed%20to%20load%20webpage%20with"
                              "%20error:"),
              std::string::npos);
}

// On the modern engine the start page is on the local server: without an allow-navigation
// entry for it, the navigation filter cancels it; with one, it loads. On the fallback engine it
// is the application's own file, which the filter always allows.
struct NavigationCase {
    const char* name;
    const char* entry;
    bool loads;
};

void PrintTo(const NavigationCase& navigationCase, std::ostream* out) {
    *out << navigationCase.name;
}

class StartPageNavigationTest
    : public MarletRunTest,
      public ::testing::WithParamInterface<std::tuple<Engine, NavigationCase>> {};

TEST_P(StartPageNavigationTest, LoadsOnlyWithAnAllowNavigationEntryUnlessItIsAFile) {
    const auto& [engine, navigation] = GetParam();
    const bool loads = navigation.loads || engine.fallback;
    const fs::path appDir = onEngine(app("navigation"), engine);
    replaceIn(appDir / "config.xml", "<!-- allow-navigation -->", navigation.entry);
    const ProcessResult result = run(appDir, {"--until", "^E2E loaded", "--timeout", "5"});
    const bool rejected =
        result.out.find("ERROR Internal navigation rejected") != std::string::npos;
    EXPECT_EQ(rejected, !loads);
    EXPECT_EQ(result.printed("E2E loaded"), loads);
    EXPECT_EQ(result.exitCode, loads ? 0 : 1);
    if (!loads) {
        // At once, with what to add, rather than after the time allowed.
        EXPECT_NE(result.err.find("marlet run: the page did not load (the page http://localhost:"),
                  std::string::npos);
        EXPECT_NE(result.err.find(" was not loaded: a plugin refused it. The "
                                  "IntentAndNavigationFilter feature loads only what config.xml's "
                                  "<allow-navigation> entries allow: add <allow-navigation "
                                  "href=\"http://localhost:8080/*\" />"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, StartPageNavigationTest,
    ::testing::Combine(
        ::testing::Values(kModern, kFallback),
        ::testing::Values(
            NavigationCase{"none", "", false},
            NavigationCase{"otherOrigin", "<allow-navigation href=\"https://example.com/*\" />",
                           false},
            NavigationCase{"localOrigin", "<allow-navigation href=\"http://localhost/*\" />",
                           true})),
    [](const ::testing::TestParamInfo<std::tuple<Engine, NavigationCase>>& entry) {
        return std::string(std::get<0>(entry.param).name) + "_" + std::get<1>(entry.param).name;
    });

TEST_P(EngineRunTest, TelLinkAllowedAsIntentGoesToTheSystemAndThePageStays) {
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#dial\"");
    const ProcessResult result = run(appDir, {"--until", "^E2E still on", "--log-external-urls"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(
        "Not opening tel:+15551234 in another application (external URLs are only logged)"));
    EXPECT_TRUE(result.printed(std::string("E2E still on ") + engine().origin));
}

// WebKitGTK does not tell a frame's load from the page's own: a script's load without a gesture
// could be either, and a URL allowed only as an intent is then not handed to the system.
TEST_F(MarletRunTest, AFrameLoadingAnIntentUrlIsNotHandedToTheSystem) {
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#frames\"");
    const ProcessResult result = run(appDir, {"--until", "^E2E still on", "--log-external-urls"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.find("tel:+15550001"), std::string::npos);
    // A link the page follows still is.
    EXPECT_TRUE(result.printed(
        "Not opening tel:+15551234 in another application (external URLs are only logged)"));
}

TEST_F(MarletRunTest, AddressesBrowsersAcceptLoadAndAreReported) {
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#odd\"");
    const ProcessResult result = run(appDir, {"--until", "^E2E arrived"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E arrived ?cfg={%22l%22:2}&ids[]=1&family=A|B"));
    // The engine's URL() has the page's address, encoded where RFC 3986 asks for it.
    EXPECT_NE(
        result.out.find("index.html?cfg=%7B%22l%22:2%7D&ids%5B%5D=1&family=A%7CB#arrived%5B2%5D\n"),
        std::string::npos);
}

// The shared URL cache the application sets up is where the web view keeps its HTTP cache.
TEST_F(MarletRunTest, TheHttpCacheIsInTheSharedUrlCacheFolder) {
    const ProcessResult result = run(app("bridge"), {"--until", "^E2E ready"});
    EXPECT_EQ(result.exitCode, 0);
    const fs::path caches = dataDir() / "Library" / "Caches";
    EXPECT_TRUE(fs::is_directory(caches / "nsurlcache" / "WebKitCache"));
    EXPECT_FALSE(fs::exists(caches / "WebKit" / "WebKitCache"));
}

// The error page fails to load itself: it is not loaded again and again.
TEST_F(MarletRunTest, AnErrorPageThatFailsIsTriedOnce) {
    const fs::path appDir = app("error_page");
    replaceIn(appDir / "config.xml", "value=\"error.html\"",
              "value=\"http://127.0.0.1:4/error.html\"");
    const ProcessResult result = run(
        appDir,
        {"--until", "^MLTWKWebViewEngine: the error page .* failed to load", "--timeout", "10"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(countOf(result.out, "Failed to load webpage with error: "), 2u);
    EXPECT_TRUE(result.printed(
        "MLTWKWebViewEngine: the error page 'http://127.0.0.1:4/error.html' failed to load"));
}

// Minimising and restoring the window of a page without a title element: the page goes to the
// background and comes back as it was, not reloaded.
TEST_F(MarletRunTest, ATitleLessPageSurvivesMinimiseAndRestore) {
    const auto xvfb = XvfbServer::start(800, 1400);
    XDisplay display(xvfb->display());
    std::optional<Window> window;
    const ProcessResult result = run(app("lifecycle"), {"--until", "^E2E (settled|ready loads=2)"},
                                     xvfb->display(), [&](std::string_view line) {
                                         if (line == "E2E ready loads=1") {
                                             window = display.findWindow("Marlet E2E");
                                             ASSERT_TRUE(window.has_value());
                                             display.minimise(*window);
                                         } else if (line == "E2E pause loads=1" && window) {
                                             display.restore(*window);
                                         }
                                     });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E pause loads=1"));
    EXPECT_TRUE(result.printed("E2E settled loads=1"));
    EXPECT_EQ(result.out.find("MLTWKWebViewEngine reloading!"), std::string::npos);
    EXPECT_FALSE(result.printed("E2E ready loads=2"));
}

// Game sound starts at load where the system needs no user action for it (10.0 and later) and
// waits for a tap below that, headless too (GStreamer plays into a fake sink without a sound
// card).
struct SoundCase {
    const char* name;
    const char* systemVersion;
    const char* line;
};

void PrintTo(const SoundCase& soundCase, std::ostream* out) {
    *out << soundCase.name;
}

class SoundAtLoadTest : public MarletRunTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundAtLoadTest, PlaysWithoutAGestureOnlyWhereAllowed) {
    const ProcessResult result =
        run(app("sound"), {"--until", "^E2E sound", "--system-version", GetParam().systemVersion});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    SystemVersions, SoundAtLoadTest,
    ::testing::Values(SoundCase{"system12", "12.4", "E2E sound play=played context=running"},
                      SoundCase{"system9", "9.3",
                                "E2E sound play=NotAllowedError context=suspended"}),
    [](const ::testing::TestParamInfo<SoundCase>& entry) { return std::string(entry.param.name); });

TEST_P(EngineRunTest, OpenUrlReachesHandleOpenUrlAsDataNeverAsCode) {
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#open\"");
    // A quote and parentheses that would end a string literal built without encoding.
    const std::string url = "marlete2e://open?x=');window.injected=true;('";
    const ProcessResult result = run(appDir, {"--until", "^E2E opened", "--open-url", url});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E opened " + url + " injected=false"));
}

// What each page value becomes on its way to a plugin, on both transports: the probe answers
// with the arguments as the native side read them, and values that cannot travel are refused
// in the page at once. Every row is answered one way or the other.
TEST_F(MarletRunTest, EveryPageValueIsAnsweredOnBothTransports) {
    const fs::path appDir = app("values");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#values\"");
    program_ = MARLET_PROBE_HOST;
    const ProcessResult result = run(appDir, {"--until", "^E2E values done"});
    EXPECT_EQ(result.exitCode, 0);

    const std::string refused = " refused 8 marlet.exec(Probe.echo): args[0]";
    const std::string cannot = ", which cannot be sent to native code";
    const std::pair<const char*, std::string> rows[] = {
        {"text", " arrived \"abc\""},
        {"pair", " arrived \"a\U0001F600b\""},
        // Unpaired surrogates become U+FFFD.
        {"lone", " arrived \"abc\uFFFD\""},
        {"half", " arrived \"\U0001F600\uFFFD\""},
        {"NaN", " arrived null"},
        {"holes", " arrived [null,1]"},
        {"date", " arrived \"1970-01-01T00:00:00.000Z\""},
        {"big", " arrived 18446744073709552000"},
        {"deep", " arrived " + std::string(500, '[') + "0" + std::string(500, ']')},
        {"function", refused + " is a function" + cannot},
        {"symbol", refused + " is a symbol" + cannot},
        {"bigint", refused + " is a BigInt" + cannot},
        {"cyclic",
         refused + ".self is a reference back to an enclosing value (a cyclic structure)" + cannot},
        {"node", refused + " is an HTMLBodyElement" + cannot},
        {"window", refused + " is a Window" + cannot},
        {"map", refused + " is a Map" + cannot},
    };
    for (const char* transport : {"message", "queued"}) {
        for (const auto& [name, outcome] : rows) {
            const std::string line = fmt::format("E2E {} {}{}", transport, name, outcome);
            EXPECT_TRUE(result.printed(line)) << line;
        }
    }
    EXPECT_EQ(result.out.find("Invalid command message"), std::string::npos);
}

// A command to a missing service or action, or to an action that throws, is logged as before
// and answered with its status; so is a posted body that is no command but names a callback.
TEST_F(MarletRunTest, CommandsThatFailInTheBridgeAreAnsweredWithTheirStatus) {
    const fs::path appDir = app("values");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#answers\"");
    program_ = MARLET_PROBE_HOST;
    const ProcessResult result = run(appDir, {"--until", "^E2E answers done"});
    EXPECT_EQ(result.exitCode, 0);

    const std::string service =
        "Class not found: no plugin for service 'Camera' (action 'takePicture'); check the "
        "plugin mapping in config.xml";
    const std::string action = "Invalid action: service 'Device' has no action 'getInfo'";
    const std::string thrown = "Error: action 'fail' of service 'Probe' failed: the probe failed";
    const std::string lines[] = {
        "ERROR: Plugin 'Camera' not found, or is not a MLTPlugin. Check your plugin mapping in "
        "config.xml. It needs: <feature name=\"Camera\"><param name=\"ios-package\" "
        "value=\"YOUR_PLUGIN_CLASS\" /></feature> (Marlet has no plugin of that name)",
        "E2E missing service refused 2 " + service,
        "E2E call service rejected " + service,
        "ERROR: Method 'getInfo:' not defined in Plugin 'Device'",
        "E2E missing action refused 7 " + action,
        "E2E call action rejected " + action,
        "ERROR: Method 'fail:' of Plugin 'Probe' failed: the probe failed",
        "E2E missing throws refused 9 " + thrown,
        "E2E call throws rejected " + thrown,
        "E2E body action refused 8 JSON error: Invalid command message: the action (position 2) "
        "is not a string",
    };
    for (const std::string& line : lines) {
        EXPECT_TRUE(result.printed(line)) << line;
    }
    // Bodies the web view cannot convert whole: the reason in words, the callback answered.
    for (const char* body : {"lone", "cyclic"}) {
        const std::string start = fmt::format(
            "E2E body {} refused 8 JSON error: Invalid command message: element 3 cannot be "
            "converted: ",
            body);
        EXPECT_NE(result.out.find(start), std::string::npos) << start;
    }
    EXPECT_NE(result.out.find("Invalid command message: element 3 cannot be converted: "
                              "JSON.stringify cannot serialize cyclic structures.; received "),
              std::string::npos);
}

// What a page may do to the bridge: junk and floods of "gap:" signals, callbacks that throw,
// a navigation while commands are still queued. Nothing is lost or reordered, nothing crashes.
TEST_P(EngineRunTest, JunkSignalsFloodsFaultyCallbacksAndNavigationsCostTheBridgeNothing) {
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#faults\"");
    const ProcessResult result = run(appDir, {"--until", "^E2E arrived"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("E2E faults survived 300 in order injected=false"));
    EXPECT_TRUE(result.printed("E2E arrived"));
}

// A callback that never returns blocks the page for good; on the legacy web view, whose
// evaluations wait for the page, the wait ends after its time limit and the app goes on.
TEST_P(EngineRunTest, AScriptThatNeverReturnsDoesNotHangTheApplication) {
    if (!engine().fallback) {
        GTEST_SKIP() << "the modern engine does not wait for the page's answers";
    }
    const fs::path appDir = app("bridge");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#never\"");
    const ProcessResult result =
        run(appDir, {"--until", "^Legacy web view: a script did not finish", "--timeout", "40"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed("Legacy web view: a script did not finish within 10 s; its value "
                               "is handed on once it has"));
}

// Three calls, then the page busy past the legacy web view's wait: made in a callback, whose
// statement then runs out of time with the calls taken from the queue, or made by the page
// itself, whose signal is taken up once the page is free. Either way they run, their callbacks
// come back in order, and the bridge goes on as before.
TEST_P(EngineRunTest, CommandsTakenByAScriptThatRanPastTheWaitStillRun) {
    if (!engine().fallback) {
        GTEST_SKIP() << "the modern engine does not wait for the page's answers";
    }
    struct Case {
        std::string task;
        bool outlastsTheWait;
    };
    for (const Case& entry : {Case{"slow", true}, Case{"busy", false}}) {
        SCOPED_TRACE(entry.task);
        const fs::path appDir =
            onEngine(MarletRunTest::app("bridge", "app-" + entry.task), engine());
        replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#" + entry.task + "\"");
        const ProcessResult result =
            run(appDir, {"--until", "^E2E " + entry.task + " ", "--timeout", "40"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.printed("E2E " + entry.task + " callbacks 1,2,3 then 4"));
        if (entry.outlastsTheWait) {
            EXPECT_TRUE(
                result.printed("Legacy web view: a script did not finish within 10 s; "
                               "its value is handed on once it has"));
            EXPECT_TRUE(result.printed("Legacy web view: the page answers again"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineRunTest, ::testing::Values(kModern, kFallback),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return std::string(engine.param.name);
                         });

TEST_F(MarletRunTest, FilesAreSavedReadInEveryFormConfinedAndFoundAgainOnTheNextRun) {
    const fs::path appDir = app("files");
    // A link in the game's documents that leads out of its data container.
    fs::create_directories(temp_ / "data/Documents");
    fs::create_directory_symlink("/etc", temp_ / "data/Documents/escape");
    replaceIn(appDir / "config.xml", "\"index.html\"", "\"index.html#save\"");
    const ProcessResult saved = run(appDir, {"--until", "^E2E files done"});
    EXPECT_EQ(saved.exitCode, 0);
    EXPECT_TRUE(saved.printed("E2E files done 0 failures"));
    EXPECT_EQ(readFile(temp_ / "data/Documents/saves/state.json"),
              "{\"level\":7,\"name\":\"Zo\u00EB\",\"coins\":[1,2,3]}");
    EXPECT_EQ(fs::file_size(temp_ / "data/Documents/saves/state.bin"), 256u);
    EXPECT_EQ(readFile(appDir / "www/index.html"),
              readFile(fs::path(E2E_APPS) / "files/www/index.html"));

    replaceIn(appDir / "config.xml", "\"index.html#save\"", "\"index.html#load\"");
    const ProcessResult loaded = run(appDir, {"--until", "^E2E loaded"});
    EXPECT_EQ(loaded.exitCode, 0);
    EXPECT_TRUE(loaded.printed("E2E loaded level 7 bytes intact"));
}

}  // namespace
}  // namespace marlet::testing
