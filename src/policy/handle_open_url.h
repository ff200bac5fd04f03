#pragma once

#include <optional>
#include <vector>

#include "bridge/plugin.h"
#include "foundation/notification_center.h"
#include "foundation/url.h"

namespace marlet {

// Hands URLs the application is asked to open to the page's global handleOpenURL function,
// once the first page has loaded. Until then the latest URL waits. Main thread only.
class MLTHandleOpenURL : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Observes the open-URL and page-did-load notifications.
    void pluginInitialize() override;

    // The notification's user info is the URL's absolute string; anything else is ignored.
    void applicationLaunchedWithUrl(const Notification& notification);
    void applicationPageDidLoad(const Notification& notification);
    // Gives the page the statement that calls handleOpenURL with the URL once "deviceready"
    // reaches it, if the page defines that function.
    void processOpenUrl(const Url& url, bool pageLoaded);

    const std::optional<Url>& url() const { return url_; }
    bool pageLoaded() const { return pageLoaded_; }

  private:
    void deliverWaitingUrl();

    std::optional<Url> url_;
    bool pageLoaded_ = false;
    std::vector<NotificationCenter::Token> observers_;
};

}  // namespace marlet
