#include "webview/engine_navigation.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <vector>

#include "bridge/plugin.h"
#include "foundation/log.h"
#include "shell/view_controller.h"

namespace marlet {

namespace {

// The URL without query and fragment: the document it names.
std::string_view documentOf(const Url& url) {
    const std::string& text = url.absoluteString();
    return std::string_view(text).substr(0, text.find_first_of("?#"));
}

// The message as a query value that the page reads back whole: besides what a URL cannot
// hold, the characters that would end or split the value are escaped.
std::string queryValue(std::string_view text) {
    std::string escaped;
    for (char c : Url::percentEncodePath(text)) {
        switch (c) {
            case '&':
                escaped += "%26";
                break;
            case '+':
                escaped += "%2B";
                break;
            case '=':
                escaped += "%3D";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::optional<bool> askNavigationHooks(const MLTViewController& controller,
                                       const UrlRequest& request, NavigationType navigationType) {
    // A plugin may register others while it judges; ask the ones there now.
    std::vector<std::shared_ptr<MLTPlugin>> plugins;
    for (const auto& [name, plugin] : controller.pluginObjects()) {
        plugins.push_back(plugin);
    }
    bool anyPluginAsked = false;
    for (const auto& plugin : plugins) {
        if (auto* hook = dynamic_cast<MLTNavigationHook*>(plugin.get())) {
            anyPluginAsked = true;
            if (!hook->shouldOverrideLoadWithRequest(request, navigationType)) {
                return false;
            }
        }
    }
    return anyPluginAsked ? std::optional<bool>(true) : std::nullopt;
}

bool defaultResourcePolicyForURL(const Url& url) {
    return url.isFileUrl();
}

std::string failedLoadMessage(const WebError& error) {
    return fmt::format("Failed to load webpage with error: {}", error.localizedDescription);
}

std::optional<Url> errorPageURL(const Url& errorURL, const std::string& message,
                                const WebError& error, const char* engineName) {
    if (error.failingURL && documentOf(*error.failingURL) == documentOf(errorURL)) {
        Log::tell("{}: the error page '{}' failed to load", engineName, errorURL.absoluteString());
        return std::nullopt;
    }
    return errorURL.resolve("?error=" + queryValue(message));
}

}  // namespace marlet
