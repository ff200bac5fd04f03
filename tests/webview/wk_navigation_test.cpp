// The modern engine's traffic with the page: script messages, navigation decisions, page
// start, finish and failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/framework_notifications.h"
#include "bridge/invoked_url_command.h"
#include "bridge/navigation_hook.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "echo_probe.h"
#include "platform/sim/sim_scroll_view.h"
#include "support/log_capture.h"
#include "wk_app.h"

namespace marlet {

// Plugins the configuration can name.
MARLET_REGISTER_PLUGIN(EchoProbe);

// A plugin that also judges navigations. It records each question before answering, so a test can
// tell a refusal by the plugin (a question was recorded) from one the engine made without asking.
class NavigationProbe : public MLTPlugin, public MLTNavigationHook {
  public:
    using MLTPlugin::MLTPlugin;

    bool shouldOverrideLoadWithRequest(const UrlRequest& request,
                                       NavigationType navigationType) override {
        asked.push_back({request.url.absoluteString(), navigationType});
        return allow;
    }

    // What the engine passed to the hook. The defaulted equality lets matchers compare a whole
    // record, URL and type together.
    struct Asked {
        std::string url;
        NavigationType type;
        friend bool operator==(const Asked&, const Asked&) = default;
    };
    std::vector<Asked> asked;
    // One answer for every URL. It starts as true, so a Cancel seen while it is untouched comes
    // from the engine itself and not from this plugin.
    bool allow = true;
};
MARLET_REGISTER_PLUGIN(NavigationProbe);

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testing::LogCapture;
using testing::WKApp;

// Builds the config.xml element that maps a service name to a plugin class; without a class name
// the service name serves as both. With onload the plugin is created at start-up, otherwise not
// before a command needs it. The texts are inserted unescaped, so they must already be valid in an
// XML attribute.
std::string feature(const char* name, bool onload, const char* className = nullptr) {
    return fmt::format(R"(<feature name="{}"><param name="ios-package" value="{}"/>{}</feature>)",
                       name, className != nullptr ? className : name,
                       onload ? R"(<param name="onload" value="true"/>)" : "");
}

// Builds what the web view asks the engine about. The text must parse as a URL, since the parse
// result is dereferenced unchecked. A top-level request is one whose main document is its own URL;
// otherwise that field is left unset.
NavigationAction action(const std::string& url, WebNavigationType type, bool topLevel = true) {
    UrlRequest request(*Url::parse(url));
    if (topLevel) {
        request.mainDocumentURL = request.url;
    }
    return {request, type};
}

// The addresses handed to the system so far, in order, as text that matchers can compare. The list
// covers the whole life of the application, so a test that wants one case's openings needs a fresh
// WKApp.
std::vector<std::string> opened(WKApp& app) {
    std::vector<std::string> urls;
    for (const Url& url : app.sim.urlOpener().openedURLs()) {
        urls.push_back(url.absoluteString());
    }
    return urls;
}

// Counts a notification and keeps what it carried.
struct Observed {
    // The handler captures this object's address, so an Observed must stay where it was built.
    // Notifications posted before its construction are not seen, which is why the tests create it
    // after start().
    Observed(SimPlatform& sim, const char* name)
        : token(sim.notificationCenter().addObserver(
              name, nullptr,
              [this](const Notification& notification) { seen.push_back(notification); })) {}
    NotificationCenter::Token token;
    std::vector<Notification> seen;
};

// Follows one command through the whole path: the posted list holds callback id, service, action
// and arguments; the plugin answers with its first argument; the result comes back as a script
// evaluated in the page.
TEST(WKScriptMessages, AMarletCommandReachesItsPluginAndTheCallbackReachesThePage) {
    WKApp app(feature("EchoProbe", false));
    app.start();
    app.webView().postMessage("marlet", Value(List{Value("Echo1"), Value("EchoProbe"),
                                                   Value("echo"), Value(List{Value("hi")})}));
    // Results are delivered by work queued on the main loop, so it has to be drained before
    // looking at the scripts.
    app.sim.mainLoop().runPending();

    ASSERT_FALSE(app.webView().evaluatedScripts().empty());
    // The callback carries the id from the message, status 1 for Ok and the argument as JSON, so
    // the string "hi" arrives with its quotes.
    EXPECT_THAT(app.webView().evaluatedScripts().back(),
                HasSubstr("nativeCallback('Echo1',1,\"hi\",0"));
}

// The bridge script's batch text: every command runs, in order; a page's own bridge script may
// still post single arrays between batches.
TEST(WKScriptMessages, ABatchTextRunsItsCommandsInOrderBesideSingleArrays) {
    WKApp app(feature("EchoProbe", false));
    app.start();
    // Both messages are posted before the loop runs, so their results belong to one run and the
    // order between a batch text and a single list is put to the test as well.
    app.webView().postMessage(
        "marlet",
        Value(R"([["Echo1","EchoProbe","echo",["a"]],["Echo2","EchoProbe","echo",["b"]]])"));
    app.webView().postMessage("marlet", Value(List{Value("Echo3"), Value("EchoProbe"),
                                                   Value("echo"), Value(List{Value("c")})}));
    app.sim.mainLoop().runPending();

    // Callbacks of one run reach the page joined in one evaluation.
    std::vector<std::string> callbacks;
    // One script may hold several callbacks, so the calls are cut out of the text instead of
    // counting scripts. Searching again from one past the last hit finds the next call in the same
    // script.
    for (const std::string& script : app.webView().evaluatedScripts()) {
        for (auto at = script.find("nativeCallback("); at != std::string::npos;
             at = script.find("nativeCallback(", at + 1)) {
            // The cut ends at the first closing parenthesis after the name, so the echoed values
            // in this test must not contain one.
            callbacks.push_back(script.substr(at, script.find(')', at) + 1 - at));
        }
    }
    EXPECT_THAT(callbacks, ElementsAre("nativeCallback('Echo1',1,\"a\",0, 0)",
                                       "nativeCallback('Echo2',1,\"b\",0, 0)",
                                       "nativeCallback('Echo3',1,\"c\",0, 0)"));
}

// The bridge script posts its batches on the answering channel: the results of the run a batch
// starts come back as the answer when they are all callback results; otherwise the answer is
// empty and everything reaches the page by evaluation, in order, as on the plain channel.
TEST(WKScriptMessages, TheAnsweringChannelAnswersWithTheResultsOfTheRun) {
    WKApp app(feature("EchoProbe", false));
    app.start();
    const struct {
        const char* name;
        Value body;
        const char* reply;
        std::vector<std::string> evaluated;  // the callbacks and statements, in order
    } cases[] = {
        {"callbacks only",
         Value(R"(doc 0 [["Echo1","EchoProbe","echo",["a"]],)"
               R"(["Echo2","EchoProbe","echo",[{"k":[1]}]],["Echo3","Nobody","echo",[]]])"),
         R"([["Echo1",1,"a",0],["Echo2",1,{"k":[1]},0],)"
         R"(["Echo3",2,"Class not found: no plugin for service 'Nobody' (action 'echo'); )"
         R"(check the plugin mapping in config.xml",0]])",
         {}},
        {"a statement of a plugin's own",
         Value(R"(doc 1 [["Echo4","EchoProbe","echo",["b"]],["Echo5","EchoProbe","say",["c"]]])"),
         "",
         {"nativeCallback('Echo4',1,\"b\",0, 0)", "said()", "nativeCallback('Echo5',1,\"c\",0, 0)"}},
        {"a single command array",
         Value(List{Value("Echo6"), Value("EchoProbe"), Value("echo"), Value(List{Value("d")})}),
         "", {"nativeCallback('Echo6',1,\"d\",0, 0)"}},
        {"a batch without the page's count",
         Value(R"([["Echo7","EchoProbe","echo",["e"]]])"), "",
         {"nativeCallback('Echo7',1,\"e\",0, 0)"}},
    };
    // The cases share one application and their order matters. The first is answered with results,
    // and the count in the second one's "doc 1" tells the engine that the page has handled that
    // answer. With "doc 0" there, the evaluations of the second case would still be waiting when
    // they are compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts pile up over the cases; this mark separates the ones the current case adds.
        const std::size_t before = app.webView().evaluatedScripts().size();
        std::vector<std::string> replies;
        EXPECT_TRUE(app.webView().postMessageWithReply(
            "marletBatch", c.body,
            [&replies](std::optional<Value> reply, std::optional<std::string> error) {
                EXPECT_FALSE(error);
                // An empty text is a valid answer here, so a reply that is missing or is not a
                // string gets a marker of its own instead of looking like one.
                const std::string* text = reply ? reply->string() : nullptr;
                replies.push_back(text != nullptr ? *text : "(no text)");
            }));
        app.sim.mainLoop().runPending();
        // A single expected element also proves that the reply handler ran exactly once.
        EXPECT_THAT(replies, ElementsAre(c.reply));
        std::vector<std::string> evaluated;
        for (auto script = app.webView().evaluatedScripts().begin() +
                           static_cast<std::ptrdiff_t>(before);
             script != app.webView().evaluatedScripts().end(); ++script) {
            for (std::size_t at = 0;; ++at) {
                // find() returns npos, the largest value, for a text that is absent, so the
                // minimum is the nearer of the two hits and is npos only when neither is left.
                // That keeps the statement and the callbacks in the order they have in the script.
                at = std::min(script->find("nativeCallback(", at), script->find("said()", at));
                if (at == std::string::npos) {
                    break;
                }
                // Both texts end at their first closing parenthesis: for "said()" found at 0 it is
                // at 5, so 6 characters are taken.
                evaluated.push_back(script->substr(at, script->find(')', at) + 1 - at));
            }
        }
        EXPECT_EQ(evaluated, c.evaluated);
    }
}

// An evaluation sent after an answer with results waits until the page says it handled the
// answer: the page receives an answer a task later than an evaluation arriving after it.
TEST(WKScriptMessages, AnEvaluationWaitsUntilThePageHandledTheAnswersBeforeIt) {
    // The number after "doc" is how many answers with results the page has handled. The test sends
    // one such answer, leaves it unacknowledged over two steps, and then acknowledges it with an
    // otherwise empty batch.
    WKApp app(feature("EchoProbe", false));
    app.start();
    std::vector<std::string> replies;
    const auto post = [&](const char* body) {
        EXPECT_TRUE(app.webView().postMessageWithReply(
            "marletBatch", Value(body),
            [&replies](std::optional<Value> reply, std::optional<std::string>) {
                replies.push_back(reply && reply->string() ? *reply->string() : "(no text)");
            }));
        app.sim.mainLoop().runPending();
    };
    post(R"(doc 0 [["Echo1","EchoProbe","echo",["a"]]])");
    const std::size_t before = app.webView().evaluatedScripts().size();
    app.engine().evaluateJavaScript("routeChanged()", nullptr);
    app.sim.mainLoop().runPending();
    // The answer for Echo1 is still unacknowledged, so the statement stays queued even though the
    // loop has run. Evaluated now, it could overtake that answer in the page.
    EXPECT_EQ(app.webView().evaluatedScripts().size(), before);
    // A result while the statement waits goes by evaluation, behind it.
    post(R"(doc 0 [["Echo2","EchoProbe","echo",["b"]]])");
    // This batch repeated the count 0, so nothing is released. Its own result could have gone back
    // as the answer, but that would put it ahead of the waiting statement.
    EXPECT_EQ(app.webView().evaluatedScripts().size(), before);
    // The count 1 matches the one answer that carried results, so both waiting scripts may go. The
    // batch has no commands of its own.
    post("doc 1 []");
    // Only the first batch is answered with results. The second gets an empty text because its
    // result takes the evaluation path, the third because it ran nothing.
    EXPECT_THAT(replies, ElementsAre(R"([["Echo1",1,"a",0]])", "", ""));
    // An assertion instead of an expectation, because the lines below index into the two new
    // scripts.
    ASSERT_EQ(app.webView().evaluatedScripts().size(), before + 2);
    EXPECT_EQ(app.webView().evaluatedScripts()[before], "routeChanged()");
    EXPECT_THAT(app.webView().evaluatedScripts()[before + 1],
                HasSubstr("nativeCallback('Echo2',1,\"b\",0, 0)"));
}

// A body that makes no command runs nothing; it is logged in words, and answered with a JSON
// error when it still names a callback.
TEST(WKScriptMessages, ABodyThatIsNoCommandIsLoggedAndItsCallbackAnswered) {
    // The plugin is not loaded at start-up, so its absence at the end shows that none of these
    // bodies got as far as creating it. A callback id can be answered only when position 0 holds a
    // usable string; the other cases expect a log line and no script.
    WKApp app(feature("EchoProbe", false));
    app.start();
    const struct {
        Value body;
        std::optional<std::string> bodyError;  // the web view could not convert the body whole
        const char* line;
        const char* answer;
    } cases[] = {
        {Value("Echo1,EchoProbe,echo"), std::nullopt,
         "Invalid command message: it is not a list [callback id, service, action, arguments]; "
         "received \"Echo1,EchoProbe,echo\"",
         nullptr},
        {Value(Dictionary{}), std::nullopt,
         "Invalid command message: it is not a list [callback id, service, action, arguments]; "
         "received {}",
         nullptr},
        {Value(List{Value(1), Value("EchoProbe"), Value("echo"), Value(List{})}), std::nullopt,
         "Invalid command message: the callback id (position 0) is not a string or null; "
         "received [1,\"EchoProbe\",\"echo\",[]]",
         nullptr},
        {Value(List{Value("Echo1"), Value("EchoProbe"), Value("echo"), Value("not a list")}),
         std::nullopt,
         "Invalid command message: the arguments (position 3) are not a list; "
         "received [\"Echo1\",\"EchoProbe\",\"echo\",\"not a list\"]",
         "nativeCallback('Echo1',8,\"JSON error: Invalid command message: the arguments "
         "(position 3) are not a list\",0, 0)"},
        {Value(List{Value("Echo2"), Value("EchoProbe"), Value("echo"), Value(null)}),
         "element 3 cannot be converted: JSON.stringify cannot serialize cyclic structures.",
         "Invalid command message: element 3 cannot be converted: JSON.stringify cannot "
         "serialize cyclic structures.; received [\"Echo2\",\"EchoProbe\",\"echo\",null]",
         "nativeCallback('Echo2',8,\"JSON error: Invalid command message: element 3 cannot be "
         "converted: JSON.stringify cannot serialize cyclic structures.\",0, 0)"},
        {Value(null), "the message cannot be converted: Out of memory",
         "Invalid command message: the message cannot be converted: Out of memory; received null",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        const std::size_t before = app.webView().evaluatedScripts().size();
        // True means that the web view had a handler for the name, not that the body was good:
        // malformed bodies are taken and then reported by the engine.
        EXPECT_TRUE(app.webView().postMessage("marlet", c.body, c.bodyError));
        app.sim.mainLoop().runPending();
        // Exactly one line per body, so an error is not reported a second time further down the
        // path.
        EXPECT_THAT(log.lines(), ElementsAre(c.line));
        const std::vector<std::string> answers(
            app.webView().evaluatedScripts().begin() + static_cast<std::ptrdiff_t>(before),
            app.webView().evaluatedScripts().end());
        if (c.answer) {
            // The whole script is compared, not a part of it: one evaluation with the JSON error
            // status 8, and nothing else beside it.
            EXPECT_THAT(answers,
                        ElementsAre(std::string("marlet.require('marlet/exec').") + c.answer));
        } else {
            EXPECT_THAT(answers, IsEmpty());
        }
    }
    EXPECT_FALSE(app.controller->pluginObjects().contains("EchoProbe"));
}

TEST(WKScriptMessages, AMessageOfAnotherNameIsIgnored) {
    WKApp app(feature("EchoProbe", false));
    app.start();
    LogCapture log;
    // The message goes straight to the engine's handler instead of through the web view. Its body
    // is a well-formed command for a plugin that exists, so the name is the only reason left to
    // ignore it.
    app.engine().userContentControllerDidReceiveScriptMessage(
        {"other", Value(List{Value("Echo1"), Value("EchoProbe"), Value("echo"), Value(List{})})});
    app.sim.mainLoop().runPending();
    EXPECT_THAT(log.lines(), IsEmpty());
    EXPECT_THAT(app.webView().evaluatedScripts(), IsEmpty());
    EXPECT_FALSE(app.controller->pluginObjects().contains("EchoProbe"));
}

// Builds a small tree under the web view's scroll view: a scroll view inside a plain view, a
// hidden one and one with scrolling already off. Switching scrolling off and on again is what
// stops a movement, so each view's recorded changes show whether it was touched.
TEST(WKScriptMessages, StopScrollStopsEveryVisibleScrollingViewThenTellsThePage) {
    WKApp app(R"(<preference name="ScrollEnabled" value="true"/>)");
    app.start();
    auto main = app.webView().simScrollView();
    auto nested = std::make_shared<SimScrollView>(Rect{});
    auto hidden = std::make_shared<SimScrollView>(Rect{});
    hidden->setHidden(true);
    auto disabled = std::make_shared<SimScrollView>(Rect{});
    disabled->setScrollEnabled(false);
    auto plain = std::make_shared<SimView>(Rect{});
    // The plain view does not scroll itself; the nested one is reached only if the search goes on
    // through such views.
    plain->addSubview(nested);
    main->addSubview(plain);
    main->addSubview(hidden);
    main->addSubview(disabled);
    // Start-up may already have changed this view's setting, so the expectation is its record so
    // far plus one off and on.
    std::vector<bool> mainExpected = main->scrollEnabledChanges();
    mainExpected.insert(mainExpected.end(), {false, true});

    LogCapture log;
    EXPECT_TRUE(app.webView().postMessage("stopScroll", Value("any body")));

    EXPECT_THAT(log.lines(), ElementsAre("MLTWKWebViewEngine: handleStopScroll"));
    EXPECT_EQ(main->scrollEnabledChanges(), mainExpected);
    EXPECT_THAT(nested->scrollEnabledChanges(), ElementsAre(false, true));
    EXPECT_THAT(hidden->scrollEnabledChanges(), IsEmpty());
    // The single false is the one set up above. Touching this view would have ended by switching
    // on scrolling that had been off on purpose.
    EXPECT_THAT(disabled->scrollEnabledChanges(), ElementsAre(false));
    // The body is irrelevant to this message, and the page is told by one fixed script.
    EXPECT_THAT(app.webView().evaluatedScripts(), ElementsAre("window.TazelStopScroll.fire()"));
}

// The engine is built without a controller, so the only strong reference the test knows of is its
// own. If the message handlers registered with the web view held another, the engine would outlive
// the reset.
TEST(WKScriptMessages, TheWebViewDoesNotKeepTheEngineAlive) {
    SimPlatform sim;
    auto engine = MLTWKWebViewEngine::initWithFrame(sim.platform(), {});
    engine->pluginInitialize();
    std::weak_ptr<MLTWKWebViewEngine> weak = engine;
    engine.reset();
    EXPECT_TRUE(weak.expired());
    // The simulated platform still has the web view after the engine is gone, so a late message
    // must still be accepted without reaching for the engine.
    EXPECT_TRUE(sim.webViews().last()->postMessage("stopScroll", Value()));
}

// Even the page's own server origin is refused when no plugin judges navigations; the file URL is
// the one that passes.
TEST(WKNavigation, WithoutAPluginToJudgeOnlyFileURLsLoad) {
    WKApp app;
    app.start();
    Observed handedOver(app.sim, MLTPluginHandleOpenURLNotification);
    const std::string local = app.origin() + "/index.html";
    const struct {
        std::string url;
        NavigationActionPolicy policy;
    } cases[] = {
        {"file:///var/app/www/index.html", NavigationActionPolicy::Allow},
        {local, NavigationActionPolicy::Cancel},
        {"tel:123", NavigationActionPolicy::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(app.webView().decidePolicy(action(c.url, WebNavigationType::LinkActivated)),
                  c.policy);
    }
    // Two notifications for three URLs: the refused ones are announced to plugins with the address
    // as payload, the allowed file URL is not. Announcing is not opening, so the system is handed
    // nothing.
    ASSERT_EQ(handedOver.seen.size(), 2u);
    EXPECT_EQ(handedOver.seen[0].userInfo, Value(local));
    EXPECT_EQ(handedOver.seen[1].userInfo, Value("tel:123"));
    EXPECT_THAT(opened(app), IsEmpty());
}

TEST(WKNavigation, PluginsJudgeWithTheirNavigationTypes) {
    WKApp app(feature("NavigationProbe", true));
    app.start();
    // The cast to a reference throws if the configuration produced another class, so a wrong
    // mapping ends the test here.
    auto& probe =
        dynamic_cast<NavigationProbe&>(*app.controller->getCommandInstance("NavigationProbe"));
    const struct {
        WebNavigationType web;
        NavigationType plugins;
    } types[] = {
        {WebNavigationType::LinkActivated, NavigationType::LinkClicked},
        {WebNavigationType::FormSubmitted, NavigationType::FormSubmitted},
        {WebNavigationType::BackForward, NavigationType::BackForward},
        {WebNavigationType::Reload, NavigationType::Reload},
        {WebNavigationType::FormResubmitted, NavigationType::FormResubmitted},
        {WebNavigationType::Other, NavigationType::Other},
    };
    for (const auto& t : types) {
        // Cleared for each type, so the matcher below also proves that the plugin is asked exactly
        // once per decision.
        probe.asked.clear();
        EXPECT_EQ(app.webView().decidePolicy(action("https://a.example/", t.web)),
                  NavigationActionPolicy::Allow);
        EXPECT_THAT(probe.asked,
                    ElementsAre(NavigationProbe::Asked{"https://a.example/", t.plugins}));
    }

    // The same URL and type were allowed in the loop above, so the changed answer of the plugin is
    // what decides.
    probe.allow = false;
    EXPECT_EQ(app.webView().decidePolicy(action("https://a.example/", WebNavigationType::Other)),
              NavigationActionPolicy::Cancel);
}

TEST(WKNavigation, AllowedURLsOfTheSystemsSchemesGoToTheSystem) {
    WKApp app(feature("NavigationProbe", true));
    app.start();
    // The plugin allows all of these, yet the web view is told to cancel: allowed here means that
    // the system opens the address in place of the page.
    for (const char* url : {"tel:123", "mailto:a@b.example", "facetime:a", "sms:1", "maps:q=x",
                            "itms-services:?action=x"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(app.webView().decidePolicy(action(url, WebNavigationType::LinkActivated)),
                  NavigationActionPolicy::Cancel);
    }
    // The scheme is compared as written.
    EXPECT_EQ(app.webView().decidePolicy(action("TEL:123", WebNavigationType::LinkActivated)),
              NavigationActionPolicy::Allow);
    // Six entries for seven decisions: the upper-case address was left to the web view and is not
    // among them.
    EXPECT_THAT(opened(app), ElementsAre("tel:123", "mailto:a@b.example", "facetime:a", "sms:1",
                                         "maps:q=x", "itms-services:?action=x"));
}

// The server's port is not the configuration's 8080 here: an entry for
// http://localhost:8080 stands for the server's real origin.
TEST(WKNavigation, TheNavigationFilterDecidesTheStartPageAndHandsIntentsToTheSystem) {
    // The service name and the class name differ, hence the third argument. The tel entry allows
    // handing such links to the system and says nothing about what may load in the web view.
    const std::string withFilter =
        feature("IntentAndNavigationFilter", true, "MLTIntentAndNavigationFilter") +
        R"(<allow-intent href="tel:*"/>)";
    const struct {
        const char* allowNavigation;
        bool allowed;
    } cases[] = {
        {"", false},
        {R"(<allow-navigation href="http://localhost/*"/>)", true},
        {R"(<allow-navigation href="http://localhost:8080/*"/>)", true},
        {R"(<allow-navigation href="http://localhost:8080/elsewhere/*"/>)", false},
        {R"(<allow-navigation href="http://localhost:8081/*"/>)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allowNavigation);
        WKApp app(withFilter + c.allowNavigation);
        app.start();
        // Uses the request the engine really made, whatever port it got; at(0) throws if nothing
        // was loaded.
        UrlRequest start = app.webView().loadedRequests().at(0);
        // Marks the request as top-level, as action() does for the addresses it builds.
        start.mainDocumentURL = start.url;
        EXPECT_EQ(app.webView().decidePolicy({start, WebNavigationType::Other}),
                  c.allowed ? NavigationActionPolicy::Allow : NavigationActionPolicy::Cancel);

        EXPECT_EQ(app.webView().decidePolicy(action("tel:123", WebNavigationType::LinkActivated)),
                  NavigationActionPolicy::Cancel);
        // The phone link reaches the system in every case, including those that refuse the start
        // page, so the two kinds of entry are judged apart. Each case has its own application, so
        // one opening is the full list.
        EXPECT_THAT(opened(app), ElementsAre("tel:123"));
    }
}

// The page the engine was asked to load, cancelled, is told of with what to do; the page's own
// navigations are cancelled as quietly as ever.
TEST(WKNavigation, AStartPageThatCannotLoadIsToldOfWithWhatToAdd) {
    // Two reasons for the same refusal: no plugin that judges at all, and a filter without a
    // fitting entry. The advice differs, because the first configuration lacks the feature and the
    // second lacks an entry in it.
    const struct {
        std::string config;
        const char* says;
    } cases[] = {
        {"", "no plugin judges navigations, and without one only file URLs load. Add the "
             "navigation filter to config.xml: <feature name=\"IntentAndNavigationFilter\">"},
        {feature("IntentAndNavigationFilter", true, "MLTIntentAndNavigationFilter"),
         "a plugin refused it. The IntentAndNavigationFilter feature loads only what "
         "config.xml's <allow-navigation> entries allow: add <allow-navigation "
         "href=\"http://localhost:8080/*\" />"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        WKApp app(c.config);
        app.start();
        LogCapture log;
        // The link comes before the start page on purpose of the checks: it must neither log the
        // advice nor use up the one meant for the engine's own request.
        EXPECT_EQ(app.webView().decidePolicy(
                      action(app.origin() + "/elsewhere.html", WebNavigationType::LinkActivated)),
                  NavigationActionPolicy::Cancel);
        EXPECT_THAT(log.lines(), Not(Contains(HasSubstr("was not loaded"))));

        UrlRequest start = app.webView().loadedRequests().at(0);
        start.mainDocumentURL = start.url;
        EXPECT_EQ(app.webView().decidePolicy({start, WebNavigationType::Other}),
                  NavigationActionPolicy::Cancel);
        // The address in the line carries the server's real port, while the suggested entry names
        // 8080: that is the port to write in config.xml, and the filter translates it. Contains
        // allows for other lines beside this one.
        EXPECT_THAT(log.lines(),
                    Contains(AllOf(StartsWith("MLTWKWebViewEngine: the page " +
                                              start.url.absoluteString() + " was not loaded: "),
                                   HasSubstr(c.says))));
    }
}

// The short page that says the start page is missing is the engine's own: shown whatever the
// navigation filter allows, and only that once.
TEST(WKNavigation, TheEnginesOwnDocumentIsNotJudgedByThePlugins) {
    WKApp app(feature("NavigationProbe", true));
    app.start();
    auto& probe =
        dynamic_cast<NavigationProbe&>(*app.controller->getCommandInstance("NavigationProbe"));
    probe.allow = false;
    // With the plugin refusing everything, only an exemption for the engine's own document can let
    // it through.
    app.engine().loadHTMLString("<html><body> missing </body></html>", std::nullopt);
    EXPECT_EQ(app.webView().decidePolicy(action("about:blank", WebNavigationType::Other)),
              NavigationActionPolicy::Allow);
    // The exemption is spent by the first decision, so the same address is now judged like any
    // other and refused.
    EXPECT_EQ(app.webView().decidePolicy(action("about:blank", WebNavigationType::Other)),
              NavigationActionPolicy::Cancel);
    // One question for two decisions: the engine's own document was let through without asking,
    // the second about:blank was not.
    EXPECT_EQ(probe.asked.size(), 1u);
}

// Another program's server on localhost would get the bridge: whatever the plugins say.
TEST(WKNavigation, NothingLoadsFromALocalhostPortWhereItsOwnServerDoesNotListen) {
    WKApp app(feature("NavigationProbe", true));
    app.start();
    auto& probe =
        dynamic_cast<NavigationProbe&>(*app.controller->getCommandInstance("NavigationProbe"));
    const std::uint16_t own = *app.engine().listeningPort();
    // Picks a port that differs from the server's whichever one it got: 8081 if it has 8080,
    // otherwise 8080.
    const std::uint16_t other = own == 8080 ? 8081 : 8080;
    // The host is compared without regard to case, and a trailing dot still means localhost. An
    // address without a port means port 80, which is not the server's. The https address and
    // localhost.example fall outside the rule, so the plugin's permission stands.
    const struct {
        std::string url;
        NavigationActionPolicy policy;
    } cases[] = {
        {fmt::format("http://localhost:{}/index.html", own), NavigationActionPolicy::Allow},
        {fmt::format("http://LocalHost:{}/x?y#z", own), NavigationActionPolicy::Allow},
        {fmt::format("http://localhost:{}/index.html", other), NavigationActionPolicy::Cancel},
        {fmt::format("http://localhost.:{}/", other), NavigationActionPolicy::Cancel},
        {fmt::format("HTTP://LOCALHOST:{}/", other), NavigationActionPolicy::Cancel},
        {"http://localhost/", NavigationActionPolicy::Cancel},
        {fmt::format("https://localhost:{}/", other), NavigationActionPolicy::Allow},
        {fmt::format("http://localhost.example:{}/", other), NavigationActionPolicy::Allow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        probe.asked.clear();
        LogCapture log;
        EXPECT_EQ(app.webView().decidePolicy(action(c.url, WebNavigationType::LinkActivated)),
                  c.policy);
        const bool refused = c.policy == NavigationActionPolicy::Cancel;
        // A refusal by this rule comes before the plugins are asked; otherwise the plugin must
        // have been asked. Its answer is true throughout, so it cannot be the source of a Cancel.
        EXPECT_EQ(probe.asked.empty(), refused);
        // The log quotes the address as it was written, including upper case and the trailing dot.
        EXPECT_EQ(log.contains("MLTWKWebViewEngine: not loading '" + c.url +
                               "': the application's local server is not listening on that port"),
                  refused);
    }

    // Nor from its own port while its server is away.
    app.sim.enterBackground();
    // The address that was allowed in the loop is refused now: the server stops listening in the
    // background, and another program could take its port.
    EXPECT_EQ(app.webView().decidePolicy(action(cases[0].url, WebNavigationType::Reload)),
              NavigationActionPolicy::Cancel);
    app.sim.enterForeground();
    // Allowed again because the return to the foreground made the server listen on the same port.
    EXPECT_EQ(app.webView().decidePolicy(action(cases[0].url, WebNavigationType::Reload)),
              NavigationActionPolicy::Allow);
}

// The plugin is loaded at start-up so that it exists to be reset, and the observers are added
// after start() so that they count only what the two simulated page events cause.
TEST(WKPageLoad, AStartResetsThePluginsAndAFinishReleasesTheLockAndAnnouncesThePage) {
    WKApp app(feature("EchoProbe", true));
    app.start();
    auto& probe = dynamic_cast<EchoProbe&>(*app.controller->getCommandInstance("EchoProbe"));
    Observed reset(app.sim, MLTPluginResetNotification);
    Observed loaded(app.sim, MLTPageDidLoadNotification);
    // Used for its address only: both notifications must name the web view as their sender.
    const void* webView = app.engine().engineWebView().get();
    // The lock is taken during start-up and has to last until the page is done; 0 means that it is
    // not held.
    ASSERT_NE(app.controller->userAgentLockToken(), 0);

    app.webView().startProvisionalNavigation();
    ASSERT_EQ(reset.seen.size(), 1u);
    EXPECT_EQ(reset.seen[0].sender, webView);
    EXPECT_EQ(probe.resets, 1);
    // Beginning a load must not give the lock up; that is left to the finish or a failure.
    EXPECT_NE(app.controller->userAgentLockToken(), 0);

    app.webView().finishNavigation();
    EXPECT_EQ(app.controller->userAgentLockToken(), 0);
    ASSERT_EQ(loaded.seen.size(), 1u);
    EXPECT_EQ(loaded.seen[0].sender, webView);
}

TEST(WKPageLoad, AFailedLoadWithoutAnErrorPageIsLoggedAndTheViewKeepsItsPage) {
    WKApp app;
    app.start();
    const auto loadsBefore = app.webView().loadedRequests().size();
    LogCapture log;
    app.webView().failNavigation({-1009, "offline", std::nullopt});
    EXPECT_THAT(log.lines(), ElementsAre("Failed to load webpage with error: offline"));
    // A failure has to release the lock just as a finish does, or it would stay held with no page
    // event left to free it.
    EXPECT_EQ(app.controller->userAgentLockToken(), 0);
    // Without an ErrorUrl nothing is loaded in place of the failed page.
    EXPECT_EQ(app.webView().loadedRequests().size(), loadsBefore);
}

TEST(WKPageLoad, AFailedLoadShowsTheErrorPageWithTheMessage) {
    // A failure before and one after the page began to arrive lead to the same error page. The
    // message is percent-encoded as a query value: a space becomes %20 and the colon stays, while
    // "a&b" becomes a%26b, because a bare & would start a new parameter.
    const struct {
        const char* description;
        bool provisional;
        const char* expected;
    } cases[] = {
        {"offline", false,
         "file:///x/err.html?error=Failed%20to%20load%20webpage%20with%20error:%20offline"},
        {"offline", true,
         "file:///x/err.html?error=Failed%20to%20load%20webpage%20with%20error:%20offline"},
        // Nothing of the message may end or split the value.
        {"a&b=c+d#e?f%", false,
         "file:///x/err.html?error=Failed%20to%20load%20webpage%20with%20error:%20"
         "a%26b%3Dc%2Bd%23e%3Ff%25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // The configured address has a query of its own to show that it is replaced by the error
        // and not added to.
        WKApp app(R"(<preference name="ErrorUrl" value="file:///x/err.html?old=1"/>)");
        app.start();
        LogCapture log;
        const WebError error{-1009, c.description, std::nullopt};
        if (c.provisional) {
            app.webView().failProvisionalNavigation(error);
        } else {
            app.webView().failNavigation(error);
        }
        // Loaded as it is, not from the local server.
        EXPECT_EQ(app.webView().loadedRequests().back().url.absoluteString(), c.expected);
        // Two lines in this order: the failure, then the address of the error page that is loaded
        // for it.
        EXPECT_THAT(log.lines(),
                    ElementsAre(std::string("Failed to load webpage with error: ") + c.description,
                                c.expected));
        EXPECT_EQ(app.controller->userAgentLockToken(), 0);
    }
}

// Without this rule a missing error page would fail, be loaded again and fail again without end.
TEST(WKPageLoad, AnErrorPageThatFailsItselfIsNotLoadedAgain) {
    WKApp app(R"(<preference name="ErrorUrl" value="file:///x/err.html"/>)");
    app.start();
    app.webView().failNavigation({-1009, "offline", Url::parse("http://localhost/")});
    const auto loads = app.webView().loadedRequests().size();
    // The address is taken from the request itself, so it includes the error query the engine
    // added.
    const Url errorPage = app.webView().loadedRequests().back().url;

    LogCapture log;
    app.webView().failProvisionalNavigation({-1100, "missing", errorPage});
    EXPECT_EQ(app.webView().loadedRequests().size(), loads);
    // The error page is recognised although the failed address carries a query; the line names the
    // configured address without it.
    EXPECT_THAT(
        log.lines(),
        ElementsAre("Failed to load webpage with error: missing",
                    "MLTWKWebViewEngine: the error page 'file:///x/err.html' failed to load"));
}

}  // namespace
}  // namespace marlet
