/*
 * Checks which URLs a page may load, which are handed to the system and which are refused,
 * according to the allow-navigation and allow-intent entries of config.xml. Some tests call the
 * filter class directly, with hand-built whitelists or a bare simulated platform. Others start a
 * simulated application, look up the navigation hook among the controller's plugins and pass it a
 * request. In those, the hook's return value says whether the page loads, the simulated URL opener
 * records hand-overs, and a log capture holds the rejection lines.
 */
#include "policy/intent_and_navigation_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/navigation_hook.h"
#include "foundation/url.h"
#include "foundation/xml_reader.h"
#include "platform/sim/sim_url_opener.h"
#include "shell/configuration_error.h"
#include "started_app.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::StartedApp;
using testing::startupFeature;

// Both texts must parse: the URL is dereferenced without a check. Without a main document,
// mainDocumentURL stays as the UrlRequest constructor leaves it, which the tables write as no
// value.
UrlRequest request(const std::string& url, std::optional<std::string> mainDocument = {}) {
    UrlRequest made(*Url::parse(url));
    if (mainDocument) {
        made.mainDocumentURL = Url::parse(*mainDocument);
    }
    return made;
}

// Turns the opener's recorded URLs into text, in recorded order, so a test can compare them with
// the strings it put into its requests.
std::vector<std::string> openedUrls(StartedApp& app) {
    std::vector<std::string> texts;
    for (const Url& url : app.sim.urlOpener().openedURLs()) {
        texts.push_back(url.absoluteString());
    }
    return texts;
}

// The navigation hook as the engines find it: among the controller's plugins, by interface.
MLTNavigationHook* hookOf(const StartedApp& app) {
    MLTNavigationHook* found = nullptr;
    for (const auto& [name, plugin] : app.controller->pluginObjects()) {
        if (auto* hook = dynamic_cast<MLTNavigationHook*>(plugin.get())) {
            // A second hook fails the test here but does not stop the search, so the last one
            // found is returned. With no hook the result is null, which is why callers assert on
            // it before use.
            EXPECT_EQ(found, nullptr) << "one hook";
            found = hook;
        }
    }
    return found;
}

// The onload parameter in this element has the plugin made at start-up, so it is already among the
// controller's plugins when the StartedApp constructor returns.
const std::string kFilterFeature =
    startupFeature("IntentAndNavigationFilter", "MLTIntentAndNavigationFilter");

// Of the seven elements, two navigations and two intents are kept. An entry without href is
// skipped, while an empty href is kept as an empty string. The prefixed x:allow-navigation and the
// access element add nothing. The file entry comes first although the configuration doesn't list
// it.
TEST(IntentAndNavigationFilter, ReadsTheEntriesInDocumentOrderAfterTheFileEntry) {
    StartedApp app(kFilterFeature + R"(
      <allow-intent href="tel:*"/>
      <allow-navigation href="https://a.example/*"/>
      <allow-navigation/>
      <allow-intent href=""/>
      <x:allow-navigation href="https://namespaced.example/*"/>
      <access origin="https://access.example"/>
      <allow-navigation href="*.b.example"/>)");
    auto filter = std::dynamic_pointer_cast<MLTIntentAndNavigationFilter>(
        app.controller->getCommandInstance("IntentAndNavigationFilter"));
    ASSERT_TRUE(filter);
    EXPECT_THAT(filter->allowNavigations(),
                ElementsAre("file://", "https://a.example/*", "*.b.example"));
    EXPECT_THAT(filter->allowIntents(), ElementsAre("tel:*", ""));
    ASSERT_TRUE(filter->allowNavigationsWhitelist() && filter->allowIntentsWhitelist());

    // Reading the file again starts the lists afresh.
    app.controller->parseSettingsWithParser(*filter);
    // Three is the file entry plus two from the configuration. Had the second reading appended to
    // the first, the lists would be longer than 3 and 2.
    EXPECT_EQ(filter->allowNavigations().size(), 3u);
    EXPECT_EQ(filter->allowIntents().size(), 2u);
}

TEST(IntentAndNavigationFilter, AParseErrorIsFatalWithItsPosition) {
    SimPlatform sim;
    MLTIntentAndNavigationFilter filter(sim.platform(), {});
    try {
        // The allow-intent element is still open when the closing widget tag arrives on the third
        // line. Column 3, counted from 1, is where the tag's name begins, after the two characters
        // that open it.
        readXml("<widget>\n  <allow-intent href='tel:*'>\n</widget>", filter);
        FAIL() << "no error";
    } catch (const ConfigurationError& error) {
        EXPECT_STREQ(error.what(), "config.xml parse error line 3 col 3: mismatched tag");
    }
}

// Here pluginInitialize is called by hand on a filter that has no controller to read settings
// from. The whitelist stays null and even a file URL is refused, so the usual permission for files
// depends on the settings having been read.
TEST(IntentAndNavigationFilter, WithoutAViewControllerNothingLoads) {
    SimPlatform sim;
    MLTIntentAndNavigationFilter filter(sim.platform(), {});
    filter.pluginInitialize();
    EXPECT_EQ(filter.allowNavigationsWhitelist(), nullptr);
    for (const char* url : {"file:///app/www/index.html", "https://a.example/", "tel:1"}) {
        EXPECT_EQ(filter.filterUrl(*Url::parse(url)), MLTFilterValue::FilterRefuse) << url;
        EXPECT_FALSE(filter.shouldOverrideLoadWithRequest(request(url), NavigationType::Other));
    }
}

// One row for shouldOpenURLRequest: the navigation type, the request's main document if it has
// one, and the expected answer.
struct OpenCase {
    NavigationType type;
    std::optional<std::string> mainDocument;
    bool open;
};

// A link click opens whatever the main document is. Type Other opens only when the main document
// equals the requested URL, which marks a top-level load; a different or absent one gives false.
// The remaining types give false even when the two are equal.
TEST(IntentAndNavigationFilter, ShouldOpenLinksAndTopLevelLoadsOnly) {
    const std::string url = "tel:+15551234";
    const OpenCase cases[] = {
        {NavigationType::LinkClicked, std::nullopt, true},
        {NavigationType::LinkClicked, "https://game.example/", true},
        {NavigationType::Other, url, true},
        {NavigationType::Other, "https://game.example/", false},
        {NavigationType::Other, std::nullopt, false},
        {NavigationType::FormSubmitted, url, false},
        {NavigationType::BackForward, url, false},
        {NavigationType::Reload, url, false},
        {NavigationType::FormResubmitted, url, false},
    };
    for (const OpenCase& c : cases) {
        EXPECT_EQ(MLTIntentAndNavigationFilter::shouldOpenURLRequest(request(url, c.mainDocument),
                                                                     c.type),
                  c.open)
            << static_cast<int>(c.type) << " " << c.mainDocument.value_or("(none)");
    }
}

// Navigation takes precedence over intents: both.example is in both lists and loads in the web
// view, whereas tel:1 matches only the intents and goes to the system.
TEST(IntentAndNavigationFilter, FilterValueByWhatEachListAllows) {
    const MLTWhitelist navigations({"https://both.example/*", "https://nav.example/*"});
    const MLTWhitelist intents({"https://both.example/*", "tel:*"});
    const auto value = [&](const char* url) {
        return MLTIntentAndNavigationFilter::filterUrlIntentsWhitelist(*Url::parse(url), &intents,
                                                                       &navigations);
    };
    EXPECT_EQ(value("https://both.example/x"), MLTFilterValue::FilterLoadInWebView);
    EXPECT_EQ(value("https://nav.example/x"), MLTFilterValue::FilterLoadInWebView);
    EXPECT_EQ(value("tel:1"), MLTFilterValue::FilterHandToSystem);
    EXPECT_EQ(value("https://other.example/"), MLTFilterValue::FilterRefuse);
    // A null navigation list allows nothing and does not block the intents from being consulted.
    EXPECT_EQ(MLTIntentAndNavigationFilter::filterUrlIntentsWhitelist(*Url::parse("tel:1"),
                                                                      &intents, nullptr),
              MLTFilterValue::FilterHandToSystem);
}

// One row of the decision table: the request, then what is expected of the hook, the opener and
// the log.
struct NavigationCase {
    std::string url;
    NavigationType type;
    std::optional<std::string> mainDocument;
    bool loads;
    bool handedToSystem;
    // Complete expected lines in order; empty means the decision must be silent.
    std::vector<std::string> log;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// NavigationCase. It makes a failing row readable.
void PrintTo(const NavigationCase& c, std::ostream* out) {
    *out << c.url << " type " << static_cast<int>(c.type) << " main document "
         << c.mainDocument.value_or("(none)");
}

// Compared with whole captured lines, so the level prefix and quotes must match exactly.
std::string internal(const std::string& url) {
    return "ERROR Internal navigation rejected - <allow-navigation> not set for url='" + url + "'";
}
std::string external(const std::string& url) {
    return "ERROR External navigation rejected - <allow-intent> not set for url='" + url + "'";
}

class NavigationDecisions : public ::testing::TestWithParam<NavigationCase> {};

// The decision table end to end: config.xml read at start-up, the hook found as the engines
// find it, the hand-over recorded by the simulated system.
TEST_P(NavigationDecisions, LoadHandOverAndLogAsConfigured) {
    StartedApp app(kFilterFeature + R"(
      <allow-navigation href="https://game.example/*"/>
      <allow-intent href="https://game.example/*"/>
      <allow-intent href="tel:*"/>
      <allow-intent href="mailto:*"/>)");
    MLTNavigationHook* hook = hookOf(app);
    ASSERT_NE(hook, nullptr);
    const NavigationCase& c = GetParam();
    // Created after start-up and just before the decision, so that the comparison is about the
    // hook's own lines.
    testing::LogCapture log;
    EXPECT_EQ(hook->shouldOverrideLoadWithRequest(request(c.url, c.mainDocument), c.type), c.loads);
    // The opener must hold exactly this one URL, or none at all, so a duplicate hand-over fails
    // too.
    EXPECT_EQ(openedUrls(app), c.handedToSystem ? std::vector{c.url} : std::vector<std::string>{});
    EXPECT_EQ(log.lines(), c.log);
}

const std::string kTel = "tel:+15551234";
const std::string kEvil = "https://evil.example/phish";

// Each row runs as its own test with a freshly started application. The external line depends on
// the link click, not on the load being top-level: kEvil with type Other and itself as main
// document logs only the internal line.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigationDecisions,
    ::testing::Values(
        // Allowed by allow-navigation (and by allow-intent too): loads, whatever the type.
        NavigationCase{
            "https://game.example/level/2", NavigationType::LinkClicked, {}, true, false, {}},
        NavigationCase{"https://game.example/level/2", NavigationType::Reload, {}, true, false, {}},
        // The application's own files always load.
        NavigationCase{
            "file:///var/app/www/index.html", NavigationType::Other, {}, true, false, {}},
        // Allowed by allow-intent only: links and top-level loads go to the system.
        NavigationCase{kTel, NavigationType::LinkClicked, {}, false, true, {}},
        NavigationCase{"mailto:a@b.example", NavigationType::LinkClicked, {}, false, true, {}},
        NavigationCase{kTel, NavigationType::Other, kTel, false, true, {}},
        // ... a frame's load or any other type is cancelled silently.
        NavigationCase{kTel, NavigationType::Other, "https://game.example/", false, false, {}},
        NavigationCase{kTel, NavigationType::FormSubmitted, kTel, false, false, {}},
        NavigationCase{kTel, NavigationType::BackForward, {}, false, false, {}},
        NavigationCase{kTel, NavigationType::Reload, {}, false, false, {}},
        NavigationCase{kTel, NavigationType::FormResubmitted, {}, false, false, {}},
        // Refused by both: the internal line, and after a link click the external one too.
        NavigationCase{kEvil,
                       NavigationType::LinkClicked,
                       {},
                       false,
                       false,
                       {internal(kEvil), external(kEvil)}},
        NavigationCase{kEvil, NavigationType::FormSubmitted, {}, false, false, {internal(kEvil)}},
        NavigationCase{kEvil, NavigationType::Other, kEvil, false, false, {internal(kEvil)}},
        // The local server is no exception.
        NavigationCase{"http://localhost:8080/index.html",
                       NavigationType::Other,
                       {},
                       false,
                       false,
                       {internal("http://localhost:8080/index.html")}},
        NavigationCase{"sms:123",
                       NavigationType::LinkClicked,
                       {},
                       false,
                       false,
                       {internal("sms:123"), external("sms:123")}}));

// The lone asterisk matches every scheme tried here. Although tel:1 also matches an allow-intent
// entry and comes from a link click, it loads in the page and the opener stays empty.
TEST(IntentAndNavigationFilter, UnrestrictedNavigationNeverHandsOver) {
    StartedApp app(kFilterFeature + R"(
      <allow-navigation href="*"/>
      <allow-intent href="tel:*"/>)");
    MLTNavigationHook* hook = hookOf(app);
    ASSERT_NE(hook, nullptr);
    for (const char* url : {"tel:1", "https://anywhere.example/", "gopher://x/"}) {
        EXPECT_TRUE(hook->shouldOverrideLoadWithRequest(request(url), NavigationType::LinkClicked))
            << url;
    }
    EXPECT_THAT(openedUrls(app), IsEmpty());
}

TEST(IntentAndNavigationFilter, WithoutEntriesOnlyFilesLoad) {
    StartedApp app(kFilterFeature);
    MLTNavigationHook* hook = hookOf(app);
    ASSERT_NE(hook, nullptr);
    testing::LogCapture log;
    EXPECT_TRUE(hook->shouldOverrideLoadWithRequest(request("file:///a/www/index.html"),
                                                    NavigationType::Other));
    EXPECT_FALSE(
        hook->shouldOverrideLoadWithRequest(request("https://a.example/"), NavigationType::Other));
    EXPECT_FALSE(
        hook->shouldOverrideLoadWithRequest(request("tel:1"), NavigationType::LinkClicked));
    EXPECT_THAT(openedUrls(app), IsEmpty());
    // The file load logs nothing, the https load one internal line, and the clicked tel link an
    // internal and an external one: 0 + 1 + 2 = 3.
    EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
}  // namespace marlet
