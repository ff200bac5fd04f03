// The page's dialogs, from the web view through the engine's UI delegate to native alerts.
#include "webview/wk_web_view_ui_delegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wk_app.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using testing::WKApp;

// Google Test builds a new fixture for each test, so every case begins with its own freshly
// started app.
class WKDialogs : public ::testing::Test {
  protected:
    WKDialogs() { app.start(); }

    // Calling back() on an empty list is undefined, so a dialog must have been presented before
    // this is used.
    const Alert& shown() { return app.sim.alerts().presented().back(); }

    WKApp app;
};

TEST_F(WKDialogs, AlertShowsTheMessageUnderTheApplicationsNameWithOK) {
    bool returned = false;
    ASSERT_TRUE(app.webView().alert("Hi", [&] { returned = true; }));
    EXPECT_EQ(shown().title, WKApp::kDisplayName);
    EXPECT_EQ(shown().message, "Hi");
    EXPECT_THAT(shown().buttonTitles, ElementsAre("OK"));
    EXPECT_EQ(shown().textField, std::nullopt);
    EXPECT_FALSE(returned) << "the page waits for the user";

    ASSERT_TRUE(app.sim.alerts().press(0));
    EXPECT_TRUE(returned);
    EXPECT_EQ(app.sim.alerts().shownCount(), 0u);
}

TEST_F(WKDialogs, ConfirmAnswersTrueForOKAndFalseForCancel) {
    for (std::size_t button : {0u, 1u}) {
        std::optional<bool> answer;
        app.webView().confirm("Quit?", [&](bool ok) { answer = ok; });
        EXPECT_THAT(shown().buttonTitles, ElementsAre("OK", "Cancel"));
        app.sim.alerts().press(button);
        // Button 0 is OK and must give true, button 1 is Cancel and must give false. An empty
        // optional equals neither, so a callback that never ran fails here too.
        EXPECT_EQ(answer, button == 0);
    }
}

TEST_F(WKDialogs, PromptOffersTheDefaultAndAnswersTheFieldOrNull) {
    // An unset typed value leaves "Bob" in the field, an empty one must come back as "" and not as
    // null, and Cancel must drop the typed "Ann".
    const struct {
        std::size_t button;
        std::optional<std::string> typed;
        std::optional<std::string> expected;
    } cases[] = {
        {0, std::nullopt, "Bob"},
        {0, "", ""},
        {1, "Ann", std::nullopt},
    };
    for (const auto& c : cases) {
        // The outer optional records that the callback ran, the inner one holds its answer, so a
        // null answer differs from none.
        std::optional<std::optional<std::string>> answer;
        app.webView().prompt("Name?", "Bob",
                             [&](std::optional<std::string> text) { answer = std::move(text); });
        EXPECT_EQ(shown().message, "Name?");
        EXPECT_EQ(shown().textField, "Bob");
        EXPECT_THAT(shown().buttonTitles, ElementsAre("OK", "Cancel"));
        app.sim.alerts().press(c.button, c.typed);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
    }
    // Without a default the field starts empty.
    app.webView().prompt("Name?", std::nullopt, [](std::optional<std::string>) {});
    // An empty string still means a field is present, whereas a plain alert has nullopt.
    EXPECT_EQ(shown().textField, "");
}

}  // namespace
}  // namespace marlet
