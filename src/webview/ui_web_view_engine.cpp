#include "webview/ui_web_view_engine.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "foundation/log.h"
#include "foundation/text_rules.h"
#include "platform/legacy_web_view.h"
#include "platform/scroll_view.h"
#include "platform/view.h"
#include "server/root_policy.h"
#include "shell/view_controller.h"
#include "webview/engine_info.h"
#include "webview/ui_web_view_delegate.h"
#include "webview/ui_web_view_navigation_delegate.h"

namespace marlet {

MARLET_REGISTER_ENGINE(MLTUIWebViewEngine);

namespace {

// Values of the two pagination preferences, in lower case, at the index of their mode.
constexpr std::array<std::string_view, 2> kPaginationBreakingModes = {"page", "column"};
constexpr std::array<std::string_view, 5> kPaginationModes = {
    "unpaginated", "lefttoright", "toptobottom", "bottomtotop", "righttoleft"};

// The index of the preference's value (in lower case) in the list; 0 when absent or not there.
template <std::size_t N>
int indexOfSetting(const Preferences& settings, std::string_view key,
                   const std::array<std::string_view, N>& values) {
    const auto value = marletSettingForKey(settings, key);
    if (!value) {
        return 0;
    }
    // The value is lowered to match the lists, so "LeftToRight" gives index 1 of the pagination
    // modes.
    const std::string lowered = lowercaseString(*value);
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == lowered) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::vector<std::filesystem::path> applicationFolders(const SandboxFolders& folders) {
    std::vector<std::filesystem::path> roots;
    for (const auto& root : {folders.bundle, folders.dataContainer}) {
        // An empty folder must not become a root: the prefix test in allowsFileURL() would then
        // compare with "/", which every absolute path starts with.
        if (!root.empty()) {
            roots.push_back(root);
        }
    }
    return roots;
}

// The application's files, or a missing file of its folders, which then fails to load as any
// missing page does. Logged when refused.
bool allowsFileURL(const RootPolicy& roots, const Url& fileURL) {
    const std::optional<std::string> path = fileURL.filePath();
    const RootPolicy::Resolution found =
        path ? roots.open(Url::percentEncodePath(*path)) : RootPolicy::Resolution{};
    if (found.outcome == RootPolicy::Outcome::Served) {
        return true;
    }
    if (path && found.outcome == RootPolicy::Outcome::NotFound) {
        for (const std::string& root : roots.roots()) {
            if (path->starts_with(root + "/")) {
                return true;
            }
        }
    }
    Log::tell("MLTUIWebViewEngine: not loading '{}': it is outside the application's folders",
              fileURL.absoluteString());
    return false;
}

}  // namespace

std::shared_ptr<MLTUIWebViewEngine> MLTUIWebViewEngine::initWithFrame(const Platform& platform,
                                                                      const Rect& frame) {
    auto engine = std::make_shared<MLTUIWebViewEngine>(platform, frame);
    // This needs the finished shared pointer, which the constructor cannot supply, so engines
    // should be made through this function.
    engine->setWebViewEngine(engine);
    return engine;
}

MLTUIWebViewEngine::MLTUIWebViewEngine(const Platform& platform, const Rect& frame)
    : MLTPlugin(platform, {}),
      roots_(std::make_shared<RootPolicy>(applicationFolders(platform.folders))) {
    // The check holds its own share of the folder policy and no pointer to the engine, so it stays
    // valid for as long as the web view keeps it.
    webView_ = platform.legacyWebView.makeWebView(
        frame, [roots = roots_](const Url& fileURL) { return allowsFileURL(*roots, fileURL); });
    Log::line("Using UIWebView");
}

MLTUIWebViewEngine::~MLTUIWebViewEngine() = default;

void MLTUIWebViewEngine::pluginInitialize() {
    auto controller = viewController();
    // Without a controller the cast also gives null, and the engine's own navigation delegate
    // takes over.
    if (auto controllerDelegate = std::dynamic_pointer_cast<UIWebViewDelegate>(controller)) {
        trackLoadsFor(controllerDelegate);
    } else {
        // The member is what keeps this delegate alive, since the load tracker holds it weakly.
        // Its pointer back to the engine is weak too, which avoids an ownership cycle.
        navWebViewDelegate_ = std::make_shared<MLTUIWebViewNavigationDelegate>(
            std::weak_ptr<MLTPlugin>(shared_from_this()));
        trackLoadsFor(navWebViewDelegate_);
    }
    auto delegate = commandDelegate();
    // Without a command delegate the empty preferences still run through, so the fallback values
    // below are applied.
    updateSettings(delegate ? delegate->settings() : Preferences{});
}

void MLTUIWebViewEngine::trackLoadsFor(std::weak_ptr<UIWebViewDelegate> delegate) {
    // A new tracker begins in Idle, so reports of a load already under way are ignored until the
    // next page load is allowed.
    uiWebViewDelegate_ = std::make_shared<MLTUIWebViewDelegate>(std::move(delegate));
    webView_->setDelegate(uiWebViewDelegate_);
}

void MLTUIWebViewEngine::updateSettings(const Preferences& settings) {
    // Works on a copy that is written back at the end, so fields not touched here keep their
    // values. A preference missing from the map goes back to the fallback given here, not to its
    // earlier value.
    UIWebViewSettings webViewSettings = webView_->settings();
    webViewSettings.scalesPageToFit =
        marletBoolSettingForKey(settings, "EnableViewportScale", false);
    webViewSettings.allowsInlineMediaPlayback =
        marletBoolSettingForKey(settings, "AllowInlineMediaPlayback", false);
    webViewSettings.mediaPlaybackRequiresUserAction =
        marletBoolSettingForKey(settings, "MediaPlaybackRequiresUserAction", true);
    webViewSettings.mediaPlaybackAllowsAirPlay =
        marletBoolSettingForKey(settings, "MediaPlaybackAllowsAirPlay", true);
    webViewSettings.keyboardDisplayRequiresUserAction =
        marletBoolSettingForKey(settings, "KeyboardDisplayRequiresUserAction", true);
    webViewSettings.suppressesIncrementalRendering =
        marletBoolSettingForKey(settings, "SuppressesIncrementalRendering", false);
    webViewSettings.gapBetweenPages = marletFloatSettingForKey(settings, "GapBetweenPages", 0.0);
    webViewSettings.pageLength = marletFloatSettingForKey(settings, "PageLength", 0.0);

    std::shared_ptr<View> scrollView = webView_->scrollView();
    // Null when the scroll view is missing or of another type; both uses below check for it.
    auto* scrolling = dynamic_cast<ScrollView*>(scrollView.get());
    if (marletBoolSettingForKey(settings, "DisallowOverscroll", false)) {
        if (scrolling != nullptr) {
            scrolling->setBounces(false);
        } else {
            // Without a usable scroll view, the direct subviews are searched instead; deeper ones
            // are not visited.
            for (const auto& subview : webView_->view().subviews()) {
                if (auto* subviewScrolling = dynamic_cast<ScrollView*>(subview.get())) {
                    subviewScrolling->setBounces(false);
                }
            }
        }
    }
    // An absent preference also differs from "fast", so the normal rate is the default and "fast"
    // merely leaves the current rate alone.
    if (marletSettingForKey(settings, "UIWebViewDecelerationSpeed") != "fast" &&
        scrolling != nullptr) {
        scrolling->setDecelerationRate(kScrollViewDecelerationRateNormal);
    }
    // The casts rely on the enumerators having the same order as the value lists, starting at 0.
    webViewSettings.paginationBreakingMode = static_cast<PaginationBreakingMode>(
        indexOfSetting(settings, "PaginationBreakingMode", kPaginationBreakingModes));
    webViewSettings.paginationMode =
        static_cast<PaginationMode>(indexOfSetting(settings, "PaginationMode", kPaginationModes));
    webView_->setSettings(webViewSettings);
}

void MLTUIWebViewEngine::updateWithInfo(const Info& info) {
    // A null delegate in the info is ignored and the present tracker stays. A new one is held
    // weakly, so whoever passes it must keep it alive.
    if (const auto* delegate =
            infoValue<std::shared_ptr<UIWebViewDelegate>>(info, kMLTWebViewEngineUIWebViewDelegate);
        delegate != nullptr && *delegate) {
        trackLoadsFor(*delegate);
    }
    if (const auto* preferences =
            infoValue<Preferences>(info, kMLTWebViewEngineWebViewPreferences)) {
        // The keys are lowered first because this map comes from the caller as written.
        updateSettings(lowerCaseKeys(*preferences));
    }
}

std::optional<NavigationId> MLTUIWebViewEngine::loadRequest(const UrlRequest& request) {
    webView_->loadRequest(request);
    return std::nullopt;
}

std::optional<NavigationId> MLTUIWebViewEngine::loadHTMLString(const std::string& string,
                                                               const std::optional<Url>& baseURL) {
    webView_->loadHTMLString(string, baseURL);
    return std::nullopt;
}

void MLTUIWebViewEngine::evaluateJavaScript(const std::string& javaScriptString,
                                            EvaluationCompletion completionHandler) {
    // A page busy past the web view's time limit answers later: its answer (commands a fetch
    // took from the page's queue, say) still reaches the completion then.
    UIWebView::LateAnswer late;
    if (completionHandler) {
        late = [completionHandler](std::string value) {
            completionHandler(Value(std::move(value)), std::nullopt);
        };
    }
    std::optional<std::string> result =
        webView_->evaluateAnsweringLate(javaScriptString, std::move(late));
    if (result && completionHandler) {
        completionHandler(Value(std::move(*result)), std::nullopt);
    }
}

std::optional<Url> MLTUIWebViewEngine::URL() const {
    const UrlRequest* request = webView_->request();
    // The address is that of the web view's current request, and none while it has no request.
    return request != nullptr ? std::optional<Url>(request->url) : std::nullopt;
}

bool MLTUIWebViewEngine::canLoadRequest(const UrlRequest& /*request*/) const {
    // Nothing is ruled out in advance; the file check and the delegates decide once the load is
    // under way.
    return true;
}

std::shared_ptr<View> MLTUIWebViewEngine::engineWebView() const {
    // The returned pointer refers to the view but shares ownership of the whole web view, so a
    // caller holding it keeps both alive.
    return std::shared_ptr<View>(webView_, &webView_->view());
}

}  // namespace marlet
