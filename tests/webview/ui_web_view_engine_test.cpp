// The fallback engine on the simulated legacy web view: its choice, settings, the page's "gap"
// signals, navigation decisions, page starts, finishes and failures, synchronous evaluation.
#include "webview/ui_web_view_engine.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/class_registry.h"
#include "bridge/framework_notifications.h"
#include "bridge/invoked_url_command.h"
#include "bridge/navigation_hook.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "echo_probe.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_scroll_view.h"
#include "platform/sim/sim_ui_web_view.h"
#include "shell/view_controller.h"
#include "support/log_capture.h"
#include "webview/ui_web_view_delegate.h"
#include "webview/ui_web_view_navigation_delegate.h"

namespace marlet {

// A plugin that also takes part in navigation decisions: it notes what it was asked and answers
// with allow, which a test can change between requests.
class LegacyNavigationProbe : public MLTPlugin, public MLTNavigationHook {
  public:
    using MLTPlugin::MLTPlugin;

    bool shouldOverrideLoadWithRequest(const UrlRequest& request,
                                       NavigationType navigationType) override {
        // The navigation type is noted as its number, so that a test can compare the values that
        // arrive, 0 to 5, in plain text.
        asked.push_back(
            fmt::format("{} {}", request.url.absoluteString(), static_cast<int>(navigationType)));
        return allow;
    }

    std::vector<std::string> asked;
    bool allow = true;
};
// Makes the class available under its name, which is how the feature elements in config.xml refer
// to it.
MARLET_REGISTER_PLUGIN(LegacyNavigationProbe);

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::LogCapture;

// The responders below compare scripts with this text exactly; any change to what the engine
// evaluates for a fetch has to be made here too.
constexpr char kFetch[] = "marlet.require('marlet/exec').nativeFetchMessages()";

// The onload parameter is written only on request. Tests that look at a plugin before a command
// has named it pass true.
std::string feature(const char* name, bool onload) {
    return fmt::format(R"(<feature name="{}"><param name="ios-package" value="{}"/>{}</feature>)",
                       name, name, onload ? R"(<param name="onload" value="true"/>)" : "");
}

// A game started on the simulated device with the fallback engine named in config.xml.
class UIApp {
  public:
    // Only prepares the device and its bundle; nothing runs until start(). A test can therefore
    // still change the simulated platform in between.
    explicit UIApp(std::string_view configElements = {},
                   std::string_view engine = "MLTUIWebViewEngine",
                   std::string_view systemVersion = "12.4") {
        sim.device().setSystemVersion(std::string(systemVersion));
        sim.writeBundleFile("www/index.html", "<html><title>Lanes</title></html>");
        sim.writeBundleFile("www/error.html", "<html></html>");
        sim.writeBundleFile("config.xml", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<widget id="org.marlet.lanes" version="1.0.0">
  <content src="index.html"/>
  <preference name="MarletWebViewEngine" value="{}"/>
  {}
</widget>
)",
                                                      engine, configElements));
    }

    // Creates the controller and asks for its view. engine() reads the controller, which is empty
    // before this, so start() has to come first.
    UIApp& start() {
        controller = MLTViewController::init(sim.platform());
        controller->view();
        return *this;
    }

    // The cast is to a reference, so it throws std::bad_cast if the controller ended up with a
    // different engine.
    MLTUIWebViewEngine& engine() const {
        return dynamic_cast<MLTUIWebViewEngine&>(*controller->webViewEngine());
    }
    SimUIWebView& webView() { return *sim.legacyWebView().last(); }
    std::string indexURL() const {
        return Url::fileUrl((sim.folders().bundle / "www" / "index.html").string())
            .absoluteString();
    }
    // A page load as the web view reports it.
    void loadPage(const std::string& url) {
        UrlRequest request(*Url::parse(url));
        request.mainDocumentURL = request.url;
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(webView().shouldStartLoad(request, UIWebViewNavigationType::LinkClicked), true);
        // Made current only after the decision, because the tracker compares a new request with
        // the current one. Set earlier, each load would look like the current page loading again.
        webView().setRequest(request);
        webView().startLoad();
        webView().finishLoad();
    }

    // Declared before the controller and so destroyed after it: the controller is built on this
    // platform and must not outlive it.
    SimPlatform sim;
    std::shared_ptr<MLTViewController> controller;
};

// Collects the notifications of one name from its creation on. The observer captures this, so an
// Observed must stay where it was made.
struct Observed {
    Observed(SimPlatform& sim, const char* name)
        : token(sim.notificationCenter().addObserver(
              name, nullptr,
              [this](const Notification& notification) { seen.push_back(notification); })) {}
    NotificationCenter::Token token;
    std::vector<Notification> seen;
};

// With its own URL as main document the request counts as a page load, so it gets past the
// tracker's frame rule to the engine's navigation decision.
UrlRequest topLevel(const std::string& url) {
    UrlRequest request(*Url::parse(url));
    request.mainDocumentURL = request.url;
    return request;
}

// The second case asks for the modern engine on system version 8.4 and still gets the legacy one,
// so the name in the configuration is not the last word.
TEST(UIEngine, ChosenByNameOrWhenTheSystemIsTooOldForTheModernEngine) {
    const struct {
        const char* name;
        const char* engine;
        const char* systemVersion;
    } cases[] = {
        {"named", "MLTUIWebViewEngine", "12.4"},
        {"fallback", "MLTWKWebViewEngine", "8.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        UIApp app({}, c.engine, c.systemVersion);
        app.start();
        ASSERT_NE(dynamic_cast<MLTUIWebViewEngine*>(app.controller->webViewEngine().get()),
                  nullptr);
        EXPECT_TRUE(log.contains("Using UIWebView"));
        // The start page loads directly from its file: no server.
        ASSERT_EQ(app.webView().loadedRequests().size(), 1u);
        EXPECT_EQ(app.webView().loadedRequests()[0].url.absoluteString(), app.indexURL());
        EXPECT_EQ(app.engine().URL()->absoluteString(), app.indexURL());
        // Load tracking in front of the engine's own navigation delegate.
        EXPECT_EQ(app.webView().delegate(), app.engine().uiWebViewDelegate());
        EXPECT_EQ(app.engine().webView()->view().subviews().size(), 1u);
    }
}

TEST(UIEngine, PreferencesSetTheWebViewAndItsScrollView) {
    UIApp app(R"(
  <preference name="EnableViewportScale" value="true"/>
  <preference name="AllowInlineMediaPlayback" value="true"/>
  <preference name="MediaPlaybackRequiresUserAction" value="false"/>
  <preference name="MediaPlaybackAllowsAirPlay" value="false"/>
  <preference name="KeyboardDisplayRequiresUserAction" value="false"/>
  <preference name="SuppressesIncrementalRendering" value="true"/>
  <preference name="GapBetweenPages" value="12.5"/>
  <preference name="PageLength" value="300"/>
  <preference name="DisallowOverscroll" value="true"/>
  <preference name="PaginationBreakingMode" value="Column"/>
  <preference name="PaginationMode" value="TopToBottom"/>)");
    app.start();
    // Settings are compared as a whole. Members not listed here keep their defaults, so a
    // preference that changed one of them by mistake would fail the test as well.
    const UIWebViewSettings expected{
        .scalesPageToFit = true,
        .allowsInlineMediaPlayback = true,
        .mediaPlaybackRequiresUserAction = false,
        .mediaPlaybackAllowsAirPlay = false,
        .keyboardDisplayRequiresUserAction = false,
        .suppressesIncrementalRendering = true,
        .gapBetweenPages = 12.5,
        .pageLength = 300,
        .paginationBreakingMode = PaginationBreakingMode::Column,
        .paginationMode = PaginationMode::TopToBottom,
    };
    EXPECT_EQ(app.webView().settings(), expected);
    // DisallowOverscroll acts on the scroll view and not on the settings, so it needs a check of
    // its own.
    EXPECT_FALSE(app.webView().simScrollView()->bounces());

    // Without preferences: the legacy web view's defaults (inline playback off, unlike the
    // modern engine).
    UIApp plain;
    plain.start();
    EXPECT_EQ(plain.webView().settings(), UIWebViewSettings{});
    EXPECT_TRUE(plain.webView().simScrollView()->bounces());
}

// Pagination names are matched without regard to case, and an unknown or missing one means
// Unpaginated. The speed is matched exactly: "fast" leaves the rate as it is, while "Fast" and no
// value at all set the normal rate.
TEST(UIEngine, PaginationValuesOutsideTheirListAndTheDecelerationSpeed) {
    UIApp app;
    app.start();
    MLTUIWebViewEngine& engine = app.engine();
    const struct {
        const char* paginationMode;
        PaginationMode mode;
        const char* deceleration;
        double rate;
    } cases[] = {
        {"sideways", PaginationMode::Unpaginated, "fast", 0.5},
        {"RIGHTTOLEFT", PaginationMode::RightToLeft, "Fast", kScrollViewDecelerationRateNormal},
        {nullptr, PaginationMode::Unpaginated, nullptr, kScrollViewDecelerationRateNormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paginationMode ? c.paginationMode : "none");
        Preferences settings;
        if (c.paginationMode) {
            setMarletSetting(settings, c.paginationMode, "PaginationMode");
        }
        if (c.deceleration) {
            setMarletSetting(settings, c.deceleration, "UIWebViewDecelerationSpeed");
        }
        // A marker put back before each update, to tell a rate left alone from one that was set.
        app.webView().simScrollView()->setDecelerationRate(0.5);
        engine.updateSettings(settings);
        EXPECT_EQ(app.webView().settings().paginationMode, c.mode);
        EXPECT_EQ(app.webView().simScrollView()->decelerationRate(), c.rate);
    }
}

TEST(UIEngineGap, AGapNavigationFetchesAndRunsThePagesCommandsAtOnceAndIsCancelled) {
    UIApp app(feature("EchoProbe", false) + feature("LegacyNavigationProbe", true));
    app.start();
    auto& probe = dynamic_cast<LegacyNavigationProbe&>(
        *app.controller->getCommandInstance("LegacyNavigationProbe"));
    // Drops what was recorded during the start, so that the scripts counted below come from the
    // gap navigation alone.
    app.webView().clearRecords();
    // Plays the page: a fetch is answered with two queued commands, each made of callback id,
    // plugin, method and arguments. Other scripts, such as the ones delivering results, get an
    // empty answer.
    app.webView().setResponder([](const std::string& script) -> SimUIWebView::Answer {
        if (script == kFetch) {
            return {Value(R"([["Echo1","EchoProbe","echo",["hi"]],)"
                          R"(["Echo2","EchoProbe","echo",[2]]])"),
                    std::nullopt};
        }
        return {};
    });
    UrlRequest gap(*Url::parse("gap://ready"));
    gap.mainDocumentURL = Url::parse(app.indexURL());

    EXPECT_EQ(app.webView().shouldStartLoad(gap, UIWebViewNavigationType::Other), false);

    // Both answers reached the page before the decision returned: nothing waits on the loop.
    // The answers of one run travel together, in order, in one evaluation.
    const auto& scripts = app.webView().evaluatedScripts();
    // One script fetches the commands and one delivers both results; a separate delivery for each
    // command would make three.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], kFetch);
    const std::size_t first = scripts[1].find("nativeCallback('Echo1',1,\"hi\",0");
    const std::size_t second = scripts[1].find("nativeCallback('Echo2',1,2,0");
    // Must come before the comparison: npos is the largest size_t, so a missing second answer
    // would let it pass.
    ASSERT_NE(second, std::string::npos);
    // This also covers a missing first answer, whose npos is not less than second.
    EXPECT_LT(first, second);
    // The gap scheme is handled before plugins are asked, so a navigation hook never sees the
    // page's signals here.
    EXPECT_THAT(probe.asked, IsEmpty());
    // The refused gap request must not count as a page load, or the next real one would find the
    // tracker waiting for a start.
    EXPECT_EQ(app.engine().uiWebViewDelegate()->state(), MLTUIWebViewDelegate::State::Idle);
}

// Four URLs, 50 times each, make 200 fetches. The answers rotate through an empty string, text
// that is not JSON, a script error and a valid batch, so 200 / 4 = 50 commands run.
TEST(UIEngineGap, JunkFloodsAndAnswersThatAreNoBatchCostNothingButTheirFetch) {
    UIApp app(feature("EchoProbe", false));
    app.start();
    app.webView().clearRecords();
    int fetches = 0;
    app.webView().setResponder([&fetches](const std::string& script) -> SimUIWebView::Answer {
        if (script != kFetch) {
            return {};
        }
        // The counter is raised before the switch body runs. The fourth fetch selects case 3 with
        // fetches already at 4, so the first command is E4 and the last is E200.
        switch (fetches++ % 4) {
            case 0:
                return {Value(""), std::nullopt};
            case 1:
                return {Value("not json"), std::nullopt};
            case 2:
                return {std::nullopt, std::string("ReferenceError: marlet is not defined")};
            default:
                return {
                    Value(fmt::format(R"([["E{}","EchoProbe","echo",[{}]]])", fetches, fetches)),
                    std::nullopt};
        }
    });
    LogCapture log;
    // Only the scheme is shared by these URLs. The rest must neither change the decision nor find
    // its way into a script.
    for (const char* url : {"gap://ready", "gap:", "gap:junk');alert(1);('", "gap://ready?x=1#y"}) {
        SCOPED_TRACE(url);
        const UrlRequest request(*Url::parse(url));
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(app.webView().shouldStartLoad(request, UIWebViewNavigationType::Other),
                      false);
        }
    }
    EXPECT_EQ(fetches, 200);
    // Every fourth fetch brought one command; their answers came back in order.
    std::vector<std::string> answered;
    for (const std::string& script : app.webView().evaluatedScripts()) {
        if (script.find("nativeCallback") != std::string::npos) {
            // 16 is the length of "nativeCallback('", so from points at the first character of the
            // callback id, which runs to the next quote.
            const auto from = script.find("nativeCallback('") + 16;
            answered.push_back(script.substr(from, script.find('\'', from) - from));
        }
    }
    ASSERT_EQ(answered.size(), 50u);
    EXPECT_EQ(answered.front(), "E4");
    EXPECT_EQ(answered.back(), "E200");
    // Nothing was put off to the main loop, even after 200 signals in a row.
    EXPECT_EQ(app.sim.mainLoop().pendingCount(), 0u);
}

// With no plugin to give an opinion the scheme decides. Even http on localhost is refused, because
// this engine loads its pages from files and not from a server.
TEST(UIEngineNavigation, WithoutAPluginToJudgeOnlyFileURLsLoadAndOthersGoToTheOpenURLHandlers) {
    UIApp app;
    app.start();
    // Observing begins after the start, so only the requests made below are counted.
    Observed handedOver(app.sim, MLTPluginHandleOpenURLNotification);
    const struct {
        std::string url;
        bool loads;
    } cases[] = {
        {app.indexURL(), true},
        {"http://localhost:8080/index.html", false},
        {"tel:123", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(
            app.webView().shouldStartLoad(topLevel(c.url), UIWebViewNavigationType::LinkClicked),
            c.loads);
    }
    // Two notifications for three requests: the file URL was loaded and not announced. Each
    // carries the refused URL as a string.
    ASSERT_EQ(handedOver.seen.size(), 2u);
    EXPECT_EQ(handedOver.seen[0].userInfo, Value("http://localhost:8080/index.html"));
    EXPECT_EQ(handedOver.seen[1].userInfo, Value("tel:123"));
}

TEST(UIEngineNavigation, PluginsJudgeWithTheWebViewsNavigationTypeAndTheFirstRefusalEnds) {
    UIApp app(feature("LegacyNavigationProbe", true));
    app.start();
    auto& probe = dynamic_cast<LegacyNavigationProbe&>(
        *app.controller->getCommandInstance("LegacyNavigationProbe"));
    // Forgets anything the probe was asked while the application started.
    probe.asked.clear();
    for (auto type : {UIWebViewNavigationType::LinkClicked, UIWebViewNavigationType::FormSubmitted,
                      UIWebViewNavigationType::BackForward, UIWebViewNavigationType::Reload,
                      UIWebViewNavigationType::FormResubmitted, UIWebViewNavigationType::Other}) {
        // An https page loads here because the plugin says so; without one it would be refused and
        // handed to the open-URL handlers.
        EXPECT_EQ(app.webView().shouldStartLoad(topLevel("https://a.example/"), type), true);
    }
    EXPECT_THAT(probe.asked, ElementsAre("https://a.example/ 0", "https://a.example/ 1",
                                         "https://a.example/ 2", "https://a.example/ 3",
                                         "https://a.example/ 4", "https://a.example/ 5"));
    // The same URL as before with only the plugin's answer changed, so the refusal can come from
    // nowhere else.
    probe.allow = false;
    EXPECT_EQ(app.webView().shouldStartLoad(topLevel("https://a.example/"),
                                            UIWebViewNavigationType::Other),
              false);
}

TEST(UIEngineNavigation, FileURLsLoadOnlyFromTheApplicationsFolders) {
    UIApp app;
    app.start();
    // This policy is set on the web view itself and is called here directly, without going through
    // the navigation decision.
    const auto& policy = app.webView().fileURLPolicy();
    ASSERT_TRUE(policy);
    const auto bundle = app.sim.folders().bundle;
    const struct {
        std::string url;
        bool loads;
    } cases[] = {
        {app.indexURL(), true},
        // Missing pages of the application fail to load as missing pages do.
        {Url::fileUrl((bundle / "www" / "missing.html").string()).absoluteString(), true},
        {Url::fileUrl((app.sim.folders().documents / "save.html").string()).absoluteString(), true},
        {"file:///etc/passwd", false},
        {"file:///", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        LogCapture log;
        EXPECT_EQ(policy(*Url::parse(c.url)), c.loads);
        // A refusal leaves exactly one line in the log and a permitted URL leaves none. The
        // missing page counts as permitted, because the policy judges where a file lies and not
        // whether it exists.
        EXPECT_EQ(log.lines().size(), c.loads ? 0u : 1u);
    }
}

// Follows one page load step by step. The start sends the reset that reaches the plugin's onReset,
// and the user agent lock is held until the finish.
TEST(UIEnginePageLoad, AStartResetsThePluginsAndAFinishReleasesTheLockAndAnnouncesThePage) {
    UIApp app(feature("EchoProbe", true));
    app.start();
    auto& probe = dynamic_cast<EchoProbe&>(*app.controller->getCommandInstance("EchoProbe"));
    Observed reset(app.sim, MLTPluginResetNotification);
    Observed loaded(app.sim, MLTPageDidLoadNotification);
    // Notifications name the view as their sender, and it is compared by address.
    const void* webView = &app.webView().view();
    // The start page has been requested but not reported as finished, so the lock taken for it is
    // still held.
    ASSERT_NE(app.controller->userAgentLockToken(), 0);

    LogCapture log;
    // The query makes this a different URL from the start page, so the tracker takes it for a new
    // load.
    ASSERT_EQ(app.webView().shouldStartLoad(topLevel(app.indexURL() + "?level=2"),
                                            UIWebViewNavigationType::LinkClicked),
              true);
    app.webView().startLoad();
    ASSERT_EQ(reset.seen.size(), 1u);
    EXPECT_EQ(reset.seen[0].sender, webView);
    EXPECT_EQ(probe.resets, 1);
    // The start alone must not release the lock; that is left to the finish or the failure.
    EXPECT_NE(app.controller->userAgentLockToken(), 0);

    app.webView().finishLoad();
    EXPECT_EQ(app.controller->userAgentLockToken(), 0);
    ASSERT_EQ(loaded.seen.size(), 1u);
    EXPECT_EQ(loaded.seen[0].sender, webView);
    // The finished URL is logged without "?level=2" because it is read from the web view's current
    // request, and this test never calls setRequest for the new one.
    EXPECT_THAT(log.lines(), ElementsAre("Resetting plugins due to page load.",
                                         "Finished load of: " + app.indexURL()));
}

// A failure normally leads to the error page. A cancellation does not, since another load may have
// replaced the cancelled one, and neither does a failure of the error page itself, which would
// otherwise keep loading itself.
TEST(UIEnginePageLoad, AFailedLoadShowsTheErrorPageUnlessItWasCancelledOrWasTheErrorPage) {
    enum class Expect { ErrorPage, LoggedOnly, LoopGuard };
    const struct {
        const char* name;
        long code;
        bool errorPageFails;
        Expect expect;
    } cases[] = {
        {"failed", -1009, false, Expect::ErrorPage},
        {"cancelled", kWebErrorCancelled, false, Expect::LoggedOnly},
        {"error page failed", -1009, true, Expect::LoopGuard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIApp app(R"(<preference name="ErrorUrl" value="error.html"/>)");
        app.start();
        const std::string errorPage =
            Url::fileUrl((app.sim.folders().bundle / "www" / "error.html").string())
                .absoluteString();
        const std::string failed = "Failed to load webpage with error: offline";
        // The message travels in the query of the error page's URL, with spaces written as %20 and
        // the colon left as it is.
        const std::string shown =
            errorPage + "?error=Failed%20to%20load%20webpage%20with%20error:%20offline";
        ASSERT_EQ(app.webView().shouldStartLoad(topLevel(app.indexURL() + "?level=2"),
                                                UIWebViewNavigationType::LinkClicked),
                  true);
        app.webView().startLoad();
        // Counted after the start page has been requested, so a difference of one means the error
        // page alone.
        const auto loadsBefore = app.webView().loadedRequests().size();
        LogCapture log;
        WebError error{c.code, "offline", std::nullopt};
        if (c.errorPageFails) {
            // The query differs from the one the engine would build now, so the error page has to
            // be recognised by its address without the query.
            error.failingURL = Url::parse(errorPage + "?error=earlier");
        }
        app.webView().failLoad(error);
        // Checked in all three cases: a lock kept after a failure would never be released, as no
        // finish follows.
        EXPECT_EQ(app.controller->userAgentLockToken(), 0);
        switch (c.expect) {
            case Expect::ErrorPage:
                EXPECT_THAT(log.lines(), ElementsAre(failed, shown));
                ASSERT_EQ(app.webView().loadedRequests().size(), loadsBefore + 1);
                EXPECT_EQ(app.webView().loadedRequests().back().url.absoluteString(), shown);
                break;
            case Expect::LoggedOnly:
                // The error page's URL is logged here as well, but the unchanged number of
                // requests shows that it was not loaded.
                EXPECT_THAT(log.lines(), ElementsAre(failed, shown));
                EXPECT_EQ(app.webView().loadedRequests().size(), loadsBefore);
                break;
            case Expect::LoopGuard:
                EXPECT_THAT(log.lines(),
                            ElementsAre(failed, "MLTUIWebViewEngine: the error page '" + errorPage +
                                                    "' failed to load"));
                EXPECT_EQ(app.webView().loadedRequests().size(), loadsBefore);
                break;
        }
    }
}

// The legacy web view answers with a string and has no way to report an error. The number 42
// arrives as "42", and a script that throws gives an empty string with no error set.
TEST(UIEngine, EvaluationAnswersWithTheStringBeforeItReturns) {
    UIApp app;
    app.start();
    app.webView().queueAnswer({Value(42), std::nullopt});
    app.webView().queueAnswer({std::nullopt, std::string("TypeError")});
    std::vector<std::string> answers;
    for (int i = 0; i < 2; ++i) {
        app.engine().evaluateJavaScript(
            "x", [&answers](std::optional<Value> result, std::optional<std::string> error) {
                EXPECT_FALSE(error);
                answers.push_back(result && result->string() ? *result->string() : "(none)");
            });
    }
    // Read straight after the loop without running the main loop, so both callbacks must have been
    // called inside evaluateJavaScript.
    EXPECT_THAT(answers, ElementsAre("42", ""));
    EXPECT_EQ(app.sim.mainLoop().pendingCount(), 0u);
}

TEST(UIEngine, UpdateWithInfoPutsLoadTrackingAroundAnotherDelegateAndAppliesPreferences) {
    UIApp app;
    app.start();
    class Counting : public UIWebViewDelegate {
      public:
        // Allows everything, including a file URL outside the application's folders such as the
        // one loaded below.
        bool webViewShouldStartLoadWithRequest(UIWebView&, const UrlRequest&,
                                               UIWebViewNavigationType) override {
            return true;
        }
        void webViewDidStartLoad(UIWebView&) override { ++starts; }
        void webViewDidFinishLoad(UIWebView&) override {}
        void webViewDidFailLoadWithError(UIWebView&, const WebError&) override {}
        int starts = 0;
    };
    auto counting = std::make_shared<Counting>();
    Preferences preferences{{"PaginationMode", "LeftToRight"}};
    // The delegate is passed as a pointer to the base class UIWebViewDelegate, not to Counting, so
    // that the engine receives the type it looks for under this key.
    app.engine().updateWithInfo({
        {kMLTWebViewEngineUIWebViewDelegate, std::shared_ptr<UIWebViewDelegate>(counting)},
        {kMLTWebViewEngineWebViewPreferences, preferences},
    });
    EXPECT_EQ(app.webView().settings().paginationMode, PaginationMode::LeftToRight);
    // Runs a whole page load through the web view. The new delegate must hear of it exactly once,
    // through the tracker that now stands in front of it.
    app.loadPage("file:///other.html");
    EXPECT_EQ(counting->starts, 1);
    // Values of the wrong kind are ignored.
    app.engine().updateWithInfo({{kMLTWebViewEngineUIWebViewDelegate, std::string("no")},
                                 {kMLTWebViewEngineWebViewPreferences, 3}});
    // The 3 given in place of preferences must not reset the mode to its default either.
    EXPECT_EQ(app.webView().settings().paginationMode, PaginationMode::LeftToRight);
}

}  // namespace
}  // namespace marlet
