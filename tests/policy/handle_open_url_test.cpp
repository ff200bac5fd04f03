/*
 * Checks how a URL handed to the app reaches the page's handleOpenURL function. The tests post the
 * two notifications the plugin listens for, one carrying a URL and one saying a page has loaded,
 * and then read the scripts the simulated engine was asked to evaluate. Before the first page load
 * a URL is held in the plugin; that load delivers it, and later URLs go out at once. The order of
 * the two posts is therefore what each scenario is about.
 */
#include "policy/handle_open_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bridge/framework_notifications.h"
#include "started_app.h"

namespace marlet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::StartedApp;
using testing::startupFeature;

std::string delivery(const std::string& quotedUrl) {
    return "document.addEventListener('deviceready',function(){if (typeof handleOpenURL === "
           "'function') { handleOpenURL(" +
           quotedUrl + ");}});";
}

class HandleOpenURLTest : public ::testing::Test {
  protected:
    // The URL travels as plain text and is not parsed here, so a test can also send text that is
    // no URL.
    void openURL(const std::string& url) {
        app.sim.notificationCenter().post(MLTPluginHandleOpenURLNotification, nullptr, Value(url));
    }
    void pageDidLoad() {
        app.sim.notificationCenter().post(MLTPageDidLoadNotification,
                                          app.engine().engineWebView().get());
    }
    // Keeps only the scripts that mention handleOpenURL, in order of evaluation, so anything else
    // the engine evaluates does not disturb the comparisons.
    std::vector<std::string> deliveries() {
        std::vector<std::string> found;
        for (const std::string& script : app.engine().evaluatedScripts()) {
            if (script.find("handleOpenURL") != std::string::npos) {
                found.push_back(script);
            }
        }
        return found;
    }

    // Must stay declared before plugin, whose initialiser asks this app's controller for the
    // instance. The cast gives null if the class is not the expected one.
    StartedApp app{startupFeature("HandleOpenUrl", "MLTHandleOpenURL")};
    std::shared_ptr<MLTHandleOpenURL> plugin = std::dynamic_pointer_cast<MLTHandleOpenURL>(
        app.controller->getCommandInstance("HandleOpenUrl"));
};

TEST_F(HandleOpenURLTest, AUrlWaitsForTheFirstPageAndIsDeliveredOnce) {
    ASSERT_TRUE(plugin);
    openURL("mygame://invite?code=A1");
    EXPECT_THAT(deliveries(), IsEmpty());
    EXPECT_TRUE(plugin->url().has_value());

    pageDidLoad();
    // The second load must add nothing: delivery has already emptied the held URL.
    pageDidLoad();
    EXPECT_THAT(deliveries(), ElementsAre(delivery("\"mygame://invite?code=A1\"")));
    EXPECT_FALSE(plugin->url().has_value());
}

TEST_F(HandleOpenURLTest, OnlyTheLatestWaitingUrlIsDelivered) {
    openURL("mygame://first");
    openURL("mygame://second");
    pageDidLoad();
    // There is one waiting place and no queue, so the second URL has overwritten the first.
    EXPECT_THAT(deliveries(), ElementsAre(delivery("\"mygame://second\"")));
}

TEST_F(HandleOpenURLTest, AfterTheFirstPageUrlsAreDeliveredAtOnce) {
    // Nothing is waiting, so nothing is delivered, but this load still switches the plugin to
    // immediate delivery.
    pageDidLoad();
    EXPECT_THAT(deliveries(), IsEmpty());
    openURL("mygame://a");
    EXPECT_FALSE(plugin->url().has_value());
    openURL("https://game.example/it's?q=%22%5C%0A");
    EXPECT_THAT(deliveries(), ElementsAre(delivery("\"mygame://a\""),
                                          delivery("\"https://game.example/it's?q=%22%5C%0A\"")));
}

TEST_F(HandleOpenURLTest, NotificationsWithoutAUrlLeaveTheWaitingOne) {
    openURL("mygame://kept");
    // Three posts that carry no usable URL follow: no value, a number, and text that does not
    // parse. None may clear or replace the one held.
    app.sim.notificationCenter().post(MLTPluginHandleOpenURLNotification);
    app.sim.notificationCenter().post(MLTPluginHandleOpenURLNotification, nullptr, Value(42));
    openURL("not a \"url\"");
    pageDidLoad();
    EXPECT_THAT(deliveries(), ElementsAre(delivery("\"mygame://kept\"")));
}

// The statement carries the URL as a string literal that nothing in it can end.
TEST_F(HandleOpenURLTest, TheUrlIsAQuotedLiteral) {
    const auto script = [&](const std::string& url) {
        // Drops earlier scripts so that at(0) is the one from this call. Passing true delivers
        // without a page load having been posted.
        app.engine().clearRecords();
        plugin->processOpenUrl(*Url::parse(url), true);
        return app.engine().evaluatedScripts().at(0);
    };
    EXPECT_EQ(script("mygame://x/');alert(1);//"), delivery("\"mygame://x/');alert(1);//\""));
    EXPECT_EQ(script("mygame://x/%22);alert(1);//"), delivery("\"mygame://x/%22);alert(1);//\""));
}

}  // namespace
}  // namespace marlet
