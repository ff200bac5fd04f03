// The modern engine's set-up, configuration, user scripts, page loading and reloads, on the
// simulated platform with its real local server.
#include "webview/wk_web_view_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "foundation/bundle.h"
#include "foundation/json.h"
#include "platform/sim/sim_scroll_view.h"
#include "server/web_server.h"
#include "support/http_client.h"
#include "support/log_capture.h"
#include "webview/wk_web_view_ui_delegate.h"
#include "wk_app.h"

namespace marlet {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::LogCapture;
using testing::WKApp;

// The text goes into the attributes as it is, without escaping, so a name or value holding a
// quote, an ampersand or an angle bracket would break the XML. Results can be concatenated to give
// several preferences.
std::string preference(const char* name, const char* value) {
    return fmt::format(R"(<preference name="{}" value="{}"/>)", name, value);
}

// The expected values here are the baseline for AppliesThePreferences, which turns each preference
// the other way. A changed default therefore needs both tests looked at.
TEST(WKWebViewEngine, StartsWithDefaultsWhenNoPreferenceIsSet) {
    // The capture has to exist before the application is built, since the messages checked at the
    // end are logged while it is set up and started.
    LogCapture log;
    WKApp app;
    app.start();
    SimWebView& webView = app.webView();
    const WebViewConfiguration& configuration = webView.configuration();

    EXPECT_TRUE(configuration.allowsInlineMediaPlayback);
    EXPECT_TRUE(configuration.allowsAirPlayForMediaPlayback);
    EXPECT_FALSE(configuration.suppressesIncrementalRendering);
    // This value follows the system version. The simulated device's default version gives false,
    // while 9.3 in the next test gives true without any preference for it.
    EXPECT_FALSE(configuration.mediaPlaybackRequiresUserAction);
    EXPECT_FALSE(webView.allowsLinkPreview());
    EXPECT_FALSE(webView.allowsBackForwardNavigationGestures());
    EXPECT_FALSE(webView.simScrollView()->isScrollEnabled());
    EXPECT_TRUE(webView.simScrollView()->bounces());
    EXPECT_TRUE(webView.keyboardDisplayRequiresUserAction());
    EXPECT_EQ(webView.minimumFontSize(), 0.0);
    EXPECT_EQ(webView.customUserAgent(), app.controller->userAgent());

    // No script files in the bundle: no scripts, and the page's two channels.
    EXPECT_THAT(configuration.userScripts, IsEmpty());
    EXPECT_TRUE(webView.scriptMessageHandler("marlet"));
    EXPECT_TRUE(webView.scriptMessageHandler("stopScroll"));
    // The engine acts as navigation delegate itself, but hands UI callbacks to a separate delegate
    // object that it owns access to through uiDelegate().
    EXPECT_EQ(webView.navigationDelegate().get(), &app.engine());
    ASSERT_EQ(webView.uiDelegate(), app.engine().uiDelegate());
    EXPECT_EQ(app.engine().uiDelegate()->title(), WKApp::kDisplayName);
    EXPECT_EQ(app.engine().engineWebView().get(), &webView.view());

    EXPECT_TRUE(log.contains("MLTWKWebViewEngine: trying to inject XHR polyfill"));
    // The default bundle has no wk-plugin.js, so the engine logs the miss and carries on with its
    // set-up.
    EXPECT_TRUE(log.contains("MLTWKWebViewEngine: WK plugin was not found"));
    EXPECT_TRUE(log.contains("MLTWKWebViewEngine will reload WKWebView if required on resume"));
    EXPECT_TRUE(log.contains("Using Tazel WKWebView"));
}

// Each preference gets the opposite of its default, so a preference that is ignored shows up as a
// failure. "no" is read as false just like "false", and DisallowOverscroll is inverted: true there
// means bounces() is false.
TEST(WKWebViewEngine, AppliesThePreferences) {
    WKApp app(preference("AllowInlineMediaPlayback", "false") +
                  preference("SuppressesIncrementalRendering", "true") +
                  preference("MediaPlaybackAllowsAirPlay", "no") +
                  preference("DisallowOverscroll", "true") + preference("MinimumFontSize", "12.5") +
                  preference("AllowLinkPreview", "true") + preference("ScrollEnabled", "true") +
                  preference("AllowBackForwardNavigationGestures", "true") +
                  preference("KeyboardDisplayRequiresUserAction", "false"),
              "9.3");
    app.start();
    SimWebView& webView = app.webView();

    EXPECT_FALSE(webView.configuration().allowsInlineMediaPlayback);
    EXPECT_TRUE(webView.configuration().suppressesIncrementalRendering);
    EXPECT_FALSE(webView.configuration().allowsAirPlayForMediaPlayback);
    EXPECT_TRUE(webView.configuration().mediaPlaybackRequiresUserAction) << "below 10.0";
    EXPECT_FALSE(webView.simScrollView()->bounces());
    EXPECT_EQ(webView.minimumFontSize(), 12.5);
    EXPECT_TRUE(webView.allowsLinkPreview());
    EXPECT_TRUE(webView.simScrollView()->isScrollEnabled());
    EXPECT_TRUE(webView.allowsBackForwardNavigationGestures());
    EXPECT_FALSE(webView.keyboardDisplayRequiresUserAction());
}

// The version is read at each initWithFrame call, so one simulated device can serve both checks.
// The limit is inclusive: 8.4 gives null and 9.0 gives an engine, so callers have to test the
// result.
TEST(WKWebViewEngine, IsNotMadeBelowSystemNine) {
    SimPlatform sim;
    sim.device().setSystemVersion("8.4");
    EXPECT_EQ(MLTWKWebViewEngine::initWithFrame(sim.platform(), {}), nullptr);
    sim.device().setSystemVersion("9.0");
    EXPECT_NE(MLTWKWebViewEngine::initWithFrame(sim.platform(), {}), nullptr);
}

// Two separate applications are started to show that the pool belongs to the process and not to
// one engine or one configuration.
TEST(WKWebViewEngine, EveryWebViewSharesOneProcessPool) {
    WKApp first;
    WKApp second;
    first.start();
    second.start();
    // Without this check two null pools would compare equal and the test would pass with no pool
    // at all.
    ASSERT_TRUE(first.webView().configuration().processPool);
    EXPECT_EQ(first.webView().configuration().processPool,
              second.webView().configuration().processPool);
}

TEST(WKWebViewEngine, InjectsThePluginScriptThenMarletWithThePathOnTheLocalServer) {
    LogCapture log;
    WKApp app(preference("AutoInjectMarlet", "true"));
    // Both files are written before start(), because the user scripts are part of the
    // configuration that the web view is created with.
    app.sim.writeBundleFile("www/wk-plugin.js", "window.wk = 1;");
    // The call to findMarletPath() appears twice, once on a line of its own and once after another
    // statement, so that replacing just the first match or just whole lines fails the test.
    app.sim.writeBundleFile("www/marlet.js",
                            "var a = 1;\nvar pathPrefix = findMarletPath();\n"
                            "var again = 2; var pathPrefix = findMarletPath();\n");
    app.start();

    const auto& scripts = app.webView().configuration().userScripts;
    // The order matters: user scripts run in the order they were added, so the plugin script has
    // finished by the time the marlet script runs. The assertion also guards the indexing below.
    ASSERT_EQ(scripts.size(), 2u);
    for (const UserScript& script : scripts) {
        // At document start the scripts run before the page's own scripts, which can then rely on
        // them. Frames inside the page get neither script.
        EXPECT_EQ(script.injectionTime, UserScriptInjectionTime::AtDocumentStart);
        EXPECT_TRUE(script.forMainFrameOnly);
    }
    EXPECT_EQ(scripts[0].source, "window.wk = 1;");
    // The prefix is the server's origin, the percent-encoded bundle path and "/www/". A bundle at
    // /x/My App.app would give the origin followed by /x/My%20App.app/www/.
    const std::string prefix =
        fmt::format(R"(var pathPrefix = "{}{}/www/";)", app.origin(),
                    Url::percentEncodePath(app.sim.folders().bundle.string()));
    // Everything around the two replaced statements, line breaks included, has to come through
    // untouched.
    EXPECT_EQ(scripts[1].source,
              fmt::format("var a = 1;\n{}\nvar again = 2; {}\n", prefix, prefix));
    EXPECT_TRUE(log.contains("MLTWKWebViewEngine: auto injecting marlet"));
}

// The sim platform with another application bundle.
Platform withBundle(const Platform& base, Bundle& bundle) {
    // Only mainBundle differs from the base. Designated initialisers must follow the order of
    // declaration, so a field added to Platform has to be added here at the matching place.
    return Platform{
        .mainLoop = base.mainLoop,
        .backgroundQueue = base.backgroundQueue,
        .notificationCenter = base.notificationCenter,
        .application = base.application,
        .views = base.views,
        .device = base.device,
        .generalPasteboard = base.generalPasteboard,
        .storeReview = base.storeReview,
        .mainBundle = bundle,
        .standardUserDefaults = base.standardUserDefaults,
        .folders = base.folders,
        .legacyWebView = base.legacyWebView,
        .currentLocale = base.currentLocale,
        .userAgentState = base.userAgentState,
        .urlOpener = base.urlOpener,
        .urlCache = base.urlCache,
        .gestureRecognizers = base.gestureRecognizers,
        .webViews = base.webViews,
        .alerts = base.alerts,
        .photoLibrary = base.photoLibrary,
        .urlProtocols = base.urlProtocols,
        .statusBar = base.statusBar,
        .audioSession = base.audioSession,
        .localServer = base.localServer,
    };
}

TEST(WKWebViewEngine, WritesThePathPrefixAsOneStringLiteralWhateverTheFolderIsCalled) {
    SimPlatform sim;
    // The name combines what could end or distort a string literal or a URL: an apostrophe,
    // spaces, a backslash, double quotes and a two-byte UTF-8 letter.
    const auto folder = sim.folders().tmp / "it's \\ \"q\" \xC3\xA9.app";
    std::filesystem::create_directories(folder / "www");
    std::ofstream(folder / "www" / "marlet.js") << "var pathPrefix = findMarletPath();";
    Bundle bundle(folder.string());
    const Platform platform = withBundle(sim.platform(), bundle);
    auto engine = MLTWKWebViewEngine::initWithFrame(platform, {});

    // The script is asked for directly, without starting an application or setting
    // AutoInjectMarlet. The server's origin is already available at this point.
    auto script = engine->autoMarletify();
    ASSERT_TRUE(script);
    const std::string_view statement = script->source;
    ASSERT_TRUE(statement.starts_with("var pathPrefix = ") && statement.ends_with(";"));
    // "var pathPrefix = " is 17 characters long, and leaving out 18 in total also drops the
    // closing semicolon. What remains must parse as one JSON string, which fails if a quote or
    // backslash in the path got through unescaped.
    const auto literal = readJson(statement.substr(17, statement.size() - 18));
    ASSERT_TRUE(literal) << statement;
    // Comparing the parsed value, not the source text, leaves the writer free in how it escapes
    // characters.
    EXPECT_EQ(*literal, Value(engine->localServerOrigin() +
                              Url::percentEncodePath((folder / "www").string()) + "/"));
}

// Two different failures are covered, a plugin file that is not valid text and a marlet.js that
// does not exist. Each one is logged and skipped, and the application still starts.
TEST(WKWebViewEngine, LeavesOutScriptsItCannotRead) {
    LogCapture log;
    WKApp app(preference("AutoInjectMarlet", "true"));
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is an opening parenthesis and not a
    // continuation byte, so decoding fails there.
    app.sim.writeBundleFile("www/wk-plugin.js", "bad \xC3\x28 text");
    app.start();

    EXPECT_THAT(app.webView().configuration().userScripts, IsEmpty());
    const auto lines = log.lines();
    // Both parts must occur in the same log line, which ties the decoding reason to the plugin
    // file.
    EXPECT_THAT(lines,
                Contains(AllOf(HasSubstr("MLTWKWebViewEngine: WK plugin can not be loaded: "),
                               HasSubstr("not valid UTF-8"))));
    EXPECT_TRUE(log.contains("MLTWKWebViewEngine: marlet.js WAS NOT FOUND"));
}

TEST(WKWebViewEngine, LoadsFileURLsFromTheLocalServerAndOtherRequestsUnchanged) {
    WKApp app;
    app.start();
    SimWebView& webView = app.webView();

    // The start page, with only its URL.
    ASSERT_EQ(webView.loadedRequests().size(), 1u);
    const UrlRequest& start = webView.loadedRequests()[0];
    const std::string startPath = (app.sim.folders().bundle / "www" / "index.html").string();
    // The file's full path becomes the URL's path on the local server, so the page's relative
    // links resolve to that server too.
    EXPECT_EQ(start.url.absoluteString(), app.origin() + Url::percentEncodePath(startPath));
    EXPECT_EQ(start.cachePolicy, UrlRequest::CachePolicy::UseProtocolCachePolicy);
    EXPECT_EQ(start.timeoutInterval, UrlRequest::Seconds(60));

    // The cache policy and timeout differ from the defaults seen on the start request, so a
    // request rebuilt from its URL alone would be noticed. The query and fragment must survive as
    // well.
    const UrlRequest remote(*Url::parse("https://example.com/a?b#c"),
                            UrlRequest::CachePolicy::ReturnCacheDataDontLoad,
                            UrlRequest::Seconds(5));
    app.engine().loadRequest(remote);
    const UrlRequest& passed = webView.loadedRequests().back();
    EXPECT_EQ(passed.url, remote.url);
    EXPECT_EQ(passed.cachePolicy, remote.cachePolicy);
    EXPECT_EQ(passed.timeoutInterval, remote.timeoutInterval);
}

TEST(WKWebViewEngine, ItsServerServesTheStartPageOnlyInTheForeground) {
    WKApp app;
    app.start();
    const UrlRequest& start = app.webView().loadedRequests().at(0);
    // The port is noted before the application goes to the background, and the last request reuses
    // it. The loaded page's URL contains this port, so the server has to come back on the same
    // one.
    const std::uint16_t port = app.engine().webServer().port();
    // Cutting the origin off the absolute URL leaves the encoded path, which is the form a request
    // line needs.
    const std::string target = start.url.absoluteString().substr(app.origin().size());
    const std::string host = fmt::format("localhost:{}", port);

    auto answer = testing::exchange(port, testing::getRequest(target, host));
    EXPECT_EQ(answer.status, 200);
    EXPECT_THAT(answer.body, HasSubstr("<title>Lanes</title>"));
    // A missing header passes as well as a specific origin. What is ruled out is the wildcard,
    // which would let pages of any origin read the bundle's files.
    EXPECT_NE(answer.header("Access-Control-Allow-Origin"), "*");

    app.sim.enterBackground();
    EXPECT_FALSE(app.engine().webServer().isRunning());
    app.sim.enterForeground();
    EXPECT_EQ(testing::exchange(port, testing::getRequest(target, host)).status, 200);
}

// The data container changes while the application runs; the bundle only while it is being
// worked on.
TEST(WKWebViewEngine, ItsServerLetsTheWebViewKeepOnlyBundleFilesOfAShippedBundle) {
    for (bool bundleChanges : {false, true}) {
        SCOPED_TRACE(bundleChanges ? "bundle being worked on" : "shipped bundle");
        WKApp app;
        // Port 0 lets the system pick a free port, so the real number is read from listeningPort()
        // after the start.
        app.sim.setLocalServer({.port = 0, .portIsExplicit = true, .bundleChanges = bundleChanges});
        app.start();
        const std::filesystem::path saved = app.sim.folders().documents / "save.json";
        std::ofstream(saved) << "{}";
        const std::uint16_t port = *app.engine().listeningPort();
        auto cacheControl = [&](const std::filesystem::path& file) {
            return testing::exchange(port,
                                     testing::getRequest(Url::percentEncodePath(file.string()),
                                                         fmt::format("localhost:{}", port)))
                .header("Cache-Control");
        };
        // Bundle files may be cached for an hour only when the bundle does not change. Otherwise
        // "no-cache" makes the web view ask again before it reuses a copy.
        EXPECT_EQ(cacheControl(app.sim.folders().bundle / "www" / "index.html"),
                  bundleChanges ? "no-cache" : "max-age=3600, public");
        // Files in the documents folder get "no-cache" in both rounds, whatever bundleChanges
        // says.
        EXPECT_EQ(cacheControl(saved), "no-cache");
    }
}

// Either condition is enough alone: a missing title, or the URL about:blank even with a title. An
// empty title counts as a title, and having no URL does not count as a blank page.
TEST(WKWebViewEngine, ReloadsOnReturnToTheForegroundOnlyWithoutATitleOrOnABlankPage) {
    const struct {
        const char* what;
        std::optional<std::string> url;
        std::optional<std::string> title;
        bool reloads;
    } cases[] = {
        {"no title", "http://localhost/a", std::nullopt, true},
        {"empty title", "http://localhost/a", "", false},
        {"titled page", "http://localhost/a", "Lanes", false},
        {"blank page", "about:blank", "Lanes", true},
        {"nothing loaded, empty title", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WKApp app;
        app.start();
        app.webView().setURL(c.url ? Url::parse(*c.url) : std::nullopt);
        app.webView().setTitle(c.title);
        // The capture starts after the application has, so the reload message can only come from
        // the return to the foreground.
        LogCapture log;
        app.sim.enterForeground();
        EXPECT_EQ(app.webView().reloads(), c.reloads ? 1 : 0);
        EXPECT_EQ(log.contains("MLTWKWebViewEngine reloading!"), c.reloads);
    }
}

// The reload here comes straight from the process ending, with no return to the foreground needed.
TEST(WKWebViewEngine, ReloadsWhenTheWebContentProcessEnds) {
    WKApp app;
    app.start();
    app.webView().terminateWebContentProcess();
    EXPECT_EQ(app.webView().reloads(), 1);
}

// An engine made by initWithFrame alone has no web view yet. The callback still gets its answer,
// but later from the main loop, so callers see the same asynchronous order as with a real
// evaluation.
TEST(WKWebViewEngine, AnswersEvaluationsBeforeItHasAWebViewWithAnError) {
    SimPlatform sim;
    auto engine = MLTWKWebViewEngine::initWithFrame(sim.platform(), {});
    std::optional<std::string> error;
    engine->evaluateJavaScript(
        "1", [&](std::optional<Value>, std::optional<std::string> e) { error = std::move(e); });
    // Nothing may be reported until the main loop runs, otherwise a caller could be re-entered
    // before evaluateJavaScript returns.
    EXPECT_FALSE(error) << "not inside the call";
    sim.mainLoop().runPending();
    EXPECT_EQ(error, "MLTWKWebViewEngine: no web view");
}

// Keeps the names of the messages it receives in order of arrival, so a test can check both that a
// message came and that it came once.
class RecordingHandler final : public ScriptMessageHandler {
  public:
    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) override {
        names.push_back(message.name);
    }
    std::vector<std::string> names;
};

TEST(WKWebViewEngine, UpdatesWithInfoOfTheRightKindsOnly) {
    WKApp app;
    app.start();
    auto handler = std::make_shared<RecordingHandler>();
    // The handler is stored as a pointer to the interface, not to RecordingHandler, so the value
    // has the type that handlers are held as. The second entry is a string and must be skipped
    // without stopping the first.
    MLTWebViewEngineProtocol::Info handlers{
        {"extra", std::shared_ptr<ScriptMessageHandler>(handler)},
        {"wrongKind", std::string("not a handler")},
    };
    // The update is applied to a web view that already exists. "MINIMUMFONTSIZE" in capitals still
    // takes effect, so preference names are matched without regard to case.
    app.engine().updateWithInfo({
        {kMLTWebViewEngineScriptMessageHandlers, handlers},
        {kMLTWebViewEngineWKUIDelegate, std::string("not a delegate")},
        {kMLTWebViewEngineWebViewPreferences,
         Preferences{{"ScrollEnabled", "true"}, {"MINIMUMFONTSIZE", "9"}}},
    });

    EXPECT_TRUE(app.webView().postMessage("extra", Value(1)));
    EXPECT_THAT(handler->names, ElementsAre("extra"));
    EXPECT_FALSE(app.webView().scriptMessageHandler("wrongKind"));
    // The string given as UI delegate is ignored, and the engine's own delegate stays in place
    // instead of being cleared.
    EXPECT_EQ(app.webView().uiDelegate(), app.engine().uiDelegate());
    EXPECT_TRUE(app.webView().simScrollView()->isScrollEnabled());
    EXPECT_EQ(app.webView().minimumFontSize(), 9.0);
}

}  // namespace
}  // namespace marlet
