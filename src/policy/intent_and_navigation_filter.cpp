/*
 * Turns the configuration file's allow-navigation and allow-intent entries into two whitelists and
 * uses them to decide each load. Parser events fill two lists of strings, and the end of the
 * document builds the whitelists from them, so decisions rest on the last file read to its end.
 * For a load, filterUrl sorts the URL into load, hand over or refuse, with extra allowance for the
 * application's own development and local servers. The static methods then turn that value into
 * the answer for the web view, opening the URL elsewhere or logging a refusal on the way.
 */
#include "policy/intent_and_navigation_filter.h"

#include <fmt/format.h>

#include <string_view>

#include "bridge/class_registry.h"
#include "foundation/log.h"
#include "foundation/url.h"
#include "platform/local_server_settings.h"
#include "platform/url_opener.h"
#include "shell/configuration_error.h"
#include "shell/view_controller.h"
#include "webview/local_server_host.h"
#include "webview/local_server_url.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

MARLET_REGISTER_PLUGIN(MLTIntentAndNavigationFilter);

namespace {

// The web view itself may always load the application's own files.
constexpr char kFileEntry[] = "file://";

// Configuration elements and the list each one's href joins.
struct ElementRow {
    // Names the element as it stands in the file, compared exactly.
    std::string_view element;
    // A pointer to member, so that one static table serves every instance.
    std::vector<std::string> MLTIntentAndNavigationFilter::*list;
};

}  // namespace

void MLTIntentAndNavigationFilter::pluginInitialize() {
    if (const std::shared_ptr<MLTViewController> controller = viewController()) {
        controller->parseSettingsWithParser(*this);
    }
}

// Starting afresh keeps a second reading from adding to the entries of the first. The whitelists
// are not touched here: filterUrl goes on using the earlier ones until didEndDocument.
void MLTIntentAndNavigationFilter::didStartDocument() {
    allowNavigations_ = {kFileEntry};
    allowIntents_.clear();
}

// Elements outside the table are ignored, and so is a listed element without an href. Repeated
// entries are kept, in file order.
void MLTIntentAndNavigationFilter::didStartElement(std::string_view name,
                                                   const XmlAttributes& attributes) {
    static const ElementRow kElements[] = {
        {"allow-navigation", &MLTIntentAndNavigationFilter::allowNavigations_},
        {"allow-intent", &MLTIntentAndNavigationFilter::allowIntents_},
    };
    for (const ElementRow& row : kElements) {
        if (row.element == name) {
            if (const std::optional<std::string_view> href = attributes.find("href")) {
                (this->*row.list).emplace_back(*href);
            }
            return;
        }
    }
}

// Built only now because each whitelist is made from the complete list; entries added to the lists
// later would not reach it.
void MLTIntentAndNavigationFilter::didEndDocument() {
    allowIntentsWhitelist_ = std::make_unique<MLTWhitelist>(allowIntents_);
    allowNavigationsWhitelist_ = std::make_unique<MLTWhitelist>(allowNavigations_);
}

void MLTIntentAndNavigationFilter::parseErrorOccurred(std::uint64_t line, std::uint64_t column,
                                    std::string_view reason) {
    // The fixed message, then what is wrong there.
    throw ConfigurationError(
        fmt::format("config.xml parse error line {} col {}: {}", line, column, reason));
}

// The steps after the whitelists can only raise the answer to loading in the web view. When none
// of them applies, the first answer stands, be it hand over or refuse.
MLTFilterValue MLTIntentAndNavigationFilter::filterUrl(const Url& url) const {
    const MLTFilterValue value = filterUrlIntentsWhitelist(url, allowIntentsWhitelist_.get(),
                                                           allowNavigationsWhitelist_.get());
    if (value == MLTFilterValue::FilterLoadInWebView) {
        return value;
    }
    // The development server the page comes from is the application's own while it runs so.
    if (const std::optional<Url>& development = platform().developmentStartPage;
        development && development->isSameOrigin(url)) {
        return MLTFilterValue::FilterLoadInWebView;
    }
    // The application's own pages may be served from another port than the origin its
    // configuration knows, "http://localhost:8080": entries for that origin stand for the one
    // its server really listens on. (The engine loads nothing from a localhost port where its
    // server does not listen.)
    if (const std::optional<Url> configured = asConfiguredLocalOrigin(url)) {
        if (filterUrlIntentsWhitelist(*configured, allowIntentsWhitelist_.get(),
                                      allowNavigationsWhitelist_.get()) ==
            MLTFilterValue::FilterLoadInWebView) {
            return MLTFilterValue::FilterLoadInWebView;
        }
    }
    return value;
}

std::optional<Url> MLTIntentAndNavigationFilter::asConfiguredLocalOrigin(const Url& url) const {
    const std::shared_ptr<MLTWebViewEngineProtocol> engine = webViewEngine();
    // The cast gives null for a missing engine as well as for one that hosts no local server; both
    // end as having no port.
    const auto* host = dynamic_cast<const LocalServerHost*>(engine.get());
    const std::optional<std::uint16_t> port = host ? host->listeningPort() : std::nullopt;
    // Comparing the optionals also turns away a URL for which localhostPort gives none, since an
    // empty value never equals the port that is known to be set here.
    if (!port || *port == LocalServerSettings::kDefaultPort || localhostPort(url) != port) {
        return std::nullopt;
    }
    return onLocalhostPort(url, LocalServerSettings::kDefaultPort);
}

bool MLTIntentAndNavigationFilter::shouldOverrideLoadWithRequest(const UrlRequest& request,
                                                                 NavigationType navigationType) {
    return shouldOverrideLoadWithRequestFilterValue(request, navigationType, filterUrl(request.url),
                                                    platform().urlOpener);
}

MLTFilterValue MLTIntentAndNavigationFilter::filterUrlIntentsWhitelist(
    const Url& url, const MLTWhitelist* intentsWhitelist,
    const MLTWhitelist* navigationsWhitelist) {
    // Both lists are always asked.
    const bool navigationAllowed =
        navigationsWhitelist != nullptr && navigationsWhitelist->URLIsAllowedLogFailure(url, false);
    const bool intentAllowed =
        intentsWhitelist != nullptr && intentsWhitelist->URLIsAllowedLogFailure(url, false);
    // Navigation is looked at first, so a URL on both lists loads in the web view and is not
    // handed over.
    if (navigationAllowed) {
        return MLTFilterValue::FilterLoadInWebView;
    }
    return intentAllowed ? MLTFilterValue::FilterHandToSystem : MLTFilterValue::FilterRefuse;
}

bool MLTIntentAndNavigationFilter::shouldOpenURLRequest(const UrlRequest& request,
                                                        NavigationType navigationType) {
    switch (navigationType) {
        case NavigationType::LinkClicked:
            return true;
        case NavigationType::Other:
            // A load of the top-level document, not of a frame inside it.
            return request.mainDocumentURL &&
                   request.mainDocumentURL->absoluteString() == request.url.absoluteString();
        default:
            return false;
    }
}

bool MLTIntentAndNavigationFilter::shouldOverrideLoadWithRequestFilterValue(
    const UrlRequest& request, NavigationType navigationType, MLTFilterValue filterValue,
    UrlOpener& urlOpener) {
    switch (filterValue) {
        case MLTFilterValue::FilterLoadInWebView:
            return true;
        // The web view is told not to load in either case. When shouldOpenURLRequest says no, the
        // request is dropped without opening anything and without a message.
        case MLTFilterValue::FilterHandToSystem:
            if (shouldOpenURLRequest(request, navigationType)) {
                urlOpener.openURL(request.url);
            }
            return false;
        case MLTFilterValue::FilterRefuse:
            break;
    }
    const std::string& url = request.url.absoluteString();
    Log::tell("ERROR Internal navigation rejected - <allow-navigation> not set for url='{}'", url);
    // Only a clicked link gets the second message, as an allow-intent entry would have let the
    // click open elsewhere.
    if (navigationType == NavigationType::LinkClicked) {
        Log::tell("ERROR External navigation rejected - <allow-intent> not set for url='{}'", url);
    }
    return false;
}

}  // namespace marlet
