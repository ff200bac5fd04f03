#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/navigation_hook.h"
#include "bridge/plugin.h"
#include "foundation/url.h"
#include "foundation/xml_reader.h"
#include "policy/whitelist.h"

namespace marlet {

class UrlOpener;

// What becomes of a URL the page is about to load.
enum class MLTFilterValue : int {
    // Refused by allow-navigation, allowed by allow-intent: another application opens it.
    FilterHandToSystem = 0,
    // Allowed by allow-navigation, whatever allow-intent says.
    FilterLoadInWebView = 1,
    // Refused by both.
    FilterRefuse = 2,
};

// Decides for every load of the page whether the web view may load the URL, whether the
// system opens it in another application, or whether it is refused, from the configuration
// file's allow-navigation and allow-intent entries. Main thread only.
class MLTIntentAndNavigationFilter : public MLTPlugin,
                                     public MLTNavigationHook,
                                     public XmlParserDelegate {
  public:
    using MLTPlugin::MLTPlugin;

    // Reads the configuration file again through the view controller; without one the plugin
    // keeps no whitelists and lets nothing load. A malformed file throws ConfigurationError.
    void pluginInitialize() override;

    // The configuration file's events.
    void didStartDocument() override;
    void didStartElement(std::string_view name, const XmlAttributes& attributes) override;
    void didEndDocument() override;
    void parseErrorOccurred(std::uint64_t line, std::uint64_t column,
                            std::string_view reason) override;

    MLTFilterValue filterUrl(const Url& url) const;
    // True lets the web view load the request; false cancels it (after handing it to the system
    // where the filter says so).
    bool shouldOverrideLoadWithRequest(const UrlRequest& request,
                                       NavigationType navigationType) override;

    // The decision without an instance. A missing whitelist allows nothing.
    static MLTFilterValue filterUrlIntentsWhitelist(const Url& url,
                                                    const MLTWhitelist* intentsWhitelist,
                                                    const MLTWhitelist* navigationsWhitelist);
    // Whether a URL that may go to the system goes now: link clicks, and other loads of the
    // top-level document.
    static bool shouldOpenURLRequest(const UrlRequest& request, NavigationType navigationType);
    // The load decision for a filter value; hands the URL to the opener when it is to go to the
    // system, and logs refusals.
    static bool shouldOverrideLoadWithRequestFilterValue(const UrlRequest& request,
                                                         NavigationType navigationType,
                                                         MLTFilterValue filterValue,
                                                         UrlOpener& urlOpener);

    const std::vector<std::string>& allowIntents() const { return allowIntents_; }
    const std::vector<std::string>& allowNavigations() const { return allowNavigations_; }
    // None until the configuration file has been read to its end.
    const MLTWhitelist* allowIntentsWhitelist() const { return allowIntentsWhitelist_.get(); }
    const MLTWhitelist* allowNavigationsWhitelist() const {
        return allowNavigationsWhitelist_.get();
    }

  private:
    // A URL on the local server's real origin, moved to the origin the configuration knows;
    // none for every other URL, or when the two are the same.
    std::optional<Url> asConfiguredLocalOrigin(const Url& url) const;

    std::vector<std::string> allowIntents_;
    std::vector<std::string> allowNavigations_;
    std::unique_ptr<MLTWhitelist> allowIntentsWhitelist_;
    std::unique_ptr<MLTWhitelist> allowNavigationsWhitelist_;
};

}  // namespace marlet
