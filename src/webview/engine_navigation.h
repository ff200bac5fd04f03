#pragma once

#include <optional>
#include <string>

#include "bridge/navigation_hook.h"
#include "foundation/url.h"
#include "platform/url_request.h"
#include "platform/web_view_delegates.h"

namespace marlet {

class MLTViewController;

// What both engines do alike with navigations and failed loads.

// Asks the controller's plugins that implement the navigation hook, in the registry's order,
// until one refuses: false then, true when every one asked allowed it, none when no plugin
// implements the hook.
std::optional<bool> askNavigationHooks(const MLTViewController& controller,
                                       const UrlRequest& request, NavigationType navigationType);

// Whether a URL loads when no plugin judges it: file URLs only.
bool defaultResourcePolicyForURL(const Url& url);

// "Failed to load webpage with error: <description>".
std::string failedLoadMessage(const WebError& error);

// The error page with the message as its "error" query value, or none when the page cannot be
// built, or when it is the error page itself that failed (loading it again would never end;
// that case is logged).
std::optional<Url> errorPageURL(const Url& errorURL, const std::string& message,
                                const WebError& error, const char* engineName);

}  // namespace marlet
