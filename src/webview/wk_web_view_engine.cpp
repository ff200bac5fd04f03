#include "webview/wk_web_view_engine.h"

#include <any>
#include <utility>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/text_rules.h"
#include "platform/application_notifications.h"
#include "platform/device.h"
#include "platform/scroll_view.h"
#include "platform/view.h"
#include "server/one_time_resources.h"
#include "server/server_log.h"
#include "server/web_server.h"
#include "shell/view_controller.h"
#include "webview/engine_info.h"
#include "webview/local_server_port_choice.h"
#include "webview/local_server_url.h"
#include "webview/wk_process_pool_factory.h"
#include "webview/wk_weak_script_message_handler.h"
#include "webview/wk_web_view_ui_delegate.h"

namespace marlet {

MARLET_REGISTER_ENGINE(MLTWKWebViewEngine);

namespace {

constexpr char kOldestSystem[] = "9.0";
// From this version no media type needs a user action to start playing.
constexpr char kFirstSystemWithMediaTypes[] = "10.0";
constexpr char kMarletMessage[] = "marlet";
constexpr char kStopScrollMessage[] = "stopScroll";
constexpr char kMarletBatchMessage[] = "marletBatch";
constexpr unsigned kServerThreadsPerAddress = 2;

// Gives an empty string when the bundle has no display name or the entry is not a string.
std::string displayName(const Bundle& bundle) {
    const Value* name = bundle.objectForInfoDictionaryKey("CFBundleDisplayName");
    return name != nullptr && name->string() != nullptr ? *name->string() : std::string();
}

}  // namespace

std::shared_ptr<MLTWKWebViewEngine> MLTWKWebViewEngine::initWithFrame(const Platform& platform,
                                                                      const Rect& frame) {
    // An older system gets a null pointer, before a server is started; callers have to check the
    // result. Version 9.0 itself is accepted.
    if (compareVersions(platform.device.systemVersion(), kOldestSystem) < 0) {
        return nullptr;
    }
    auto engine = std::make_shared<MLTWKWebViewEngine>(platform, frame);
    // The engine is registered as its own web view engine. This needs the finished shared pointer,
    // so it cannot move into the constructor.
    engine->setWebViewEngine(engine);
    return engine;
}

MLTWKWebViewEngine::MLTWKWebViewEngine(const Platform& platform, const Rect& frame)
    : MLTPlugin(platform, {}),
      frame_(frame),
      answerOrder_(platform.mainLoop,
                   [this](const std::string& script, EvaluationCompletion completion) {
                       // There is no null check here because evaluateJavaScript passes scripts to
                       // answerOrder_ only once webView_ exists.
                       webView_->evaluateJavaScript(script, std::move(completion));
                   }) {
    startWebServer();
}

MLTWKWebViewEngine::~MLTWKWebViewEngine() = default;

void MLTWKWebViewEngine::startWebServer() {
    // Warnings and errors only: per-connection chatter would drown the page's own lines.
    ServerLog::setLevel(ServerLogLevel::Warning);
    const SandboxFolders& folders = platform().folders;
    WebServerOptions options;
    // The application writes to its data container while it runs; a shipped bundle does not
    // change, unless it is being worked on.
    if (!folders.bundle.empty()) {
        options.roots.emplace_back(folders.bundle, platform().localServer.bundleChanges
                                                       ? Freshness::Changing
                                                       : Freshness::Shipped);
    }
    if (!folders.dataContainer.empty()) {
        options.roots.emplace_back(folders.dataContainer, Freshness::Changing);
    }
    portChoice_ = std::make_unique<LocalServerPortChoice>(platform().localServer,
                                                          platform().standardUserDefaults);
    options.port = portChoice_->firstPort();
    options.fallbackPorts = portChoice_->fallbackPorts();
    // One web view is the only client: a few connections at a time, each request a file opened
    // and sent without waiting. A thread per core on each address would only hold idle stacks.
    options.threads = kServerThreadsPerAddress;
    oneTimeResources_ = std::make_shared<OneTimeResources>();
    options.oneTimeResources = oneTimeResources_;
    webServer_ = std::make_unique<WebServer>(std::move(options));

    NotificationCenter& center = platform().notificationCenter;
    observers_.push_back(center.addObserver(
        UIApplicationDidEnterBackgroundNotification, nullptr,
        [this](const Notification&) { webServer_->applicationDidEnterBackground(); }));
    // A start asked for in the background chooses its port on return to the foreground.
    observers_.push_back(center.addObserver(UIApplicationWillEnterForegroundNotification, nullptr,
                                            [this](const Notification&) {
                                                webServer_->applicationWillEnterForeground();
                                                if (!portReported_) {
                                                    reportServerStart();
                                                }
                                            }));
    webServer_->start();
    reportServerStart();
}

void MLTWKWebViewEngine::reportServerStart() {
    if (webServer_->isRunning()) {
        portReported_ = true;
        originMovedFrom_ = portChoice_->originMovedFrom(webServer_->port());
        Log::tell("{}", portChoice_->listening(webServer_->port()));
    } else if (auto failure = webServer_->listenFailure()) {
        Log::tell("{}", portChoice_->failed(*failure));
    }
}

// Empty while the server is not running, so that callers don't build addresses on a port that
// nobody here answers.
std::optional<std::uint16_t> MLTWKWebViewEngine::listeningPort() const {
    return webServer_->isRunning() ? std::optional(webServer_->port()) : std::nullopt;
}

// An empty result does not prove that the server runs: it is also empty when no listening attempt
// has failed yet.
std::optional<std::string> MLTWKWebViewEngine::localServerFailure() const {
    if (webServer_->isRunning()) {
        return std::nullopt;
    }
    auto failure = webServer_->listenFailure();
    return failure ? std::optional(fmt::format("could not listen on {}", *failure)) : std::nullopt;
}

// True for a localhost URL that belongs neither to this server nor to the development start page.
// With the server on 8080, port 9000 is foreign unless the development page has that origin. While
// the server is down its port is empty and matches nothing, so port 8080 is foreign too.
bool MLTWKWebViewEngine::isForeignLocalhost(const Url& url) const {
    const std::optional<std::uint16_t> port = localhostPort(url);
    const std::optional<Url>& development = platform().developmentStartPage;
    return port && port != listeningPort() && !(development && development->isSameOrigin(url));
}

// Works only while a shared pointer owns the engine, which is not yet so in the constructor; that
// is one reason the handlers and delegates are connected in pluginInitialize.
std::shared_ptr<MLTWKWebViewEngine> MLTWKWebViewEngine::self() {
    return std::static_pointer_cast<MLTWKWebViewEngine>(shared_from_this());
}

void MLTWKWebViewEngine::pluginInitialize() {
    auto delegate = commandDelegate();
    // Without a command delegate the settings are empty, and each look-up below falls back to the
    // default given with it.
    const Preferences settings = delegate ? delegate->settings() : Preferences{};

    uiDelegate_ = std::make_shared<MLTWKWebViewUIDelegate>(platform().alerts,
                                                           displayName(platform().mainBundle));

    auto forwarder = std::make_shared<MLTWKWeakScriptMessageHandler>(
        std::weak_ptr<ScriptMessageHandler>(self()),
        std::weak_ptr<ScriptMessageHandlerWithReply>(self()));
    std::vector<UserScript> scripts;
    Log::line("MLTWKWebViewEngine: trying to inject XHR polyfill");
    if (auto script = wkPluginScript()) {
        scripts.push_back(std::move(*script));
    }
    if (auto script = configScript(settings)) {
        scripts.push_back(std::move(*script));
    }
    if (marletBoolSettingForKey(settings, "AutoInjectMarlet", false)) {
        Log::line("MLTWKWebViewEngine: trying to inject XHR polyfill");
        if (auto script = autoMarletify()) {
            scripts.push_back(std::move(*script));
        }
    }
    // "AudioCanMix" has no audio session to act on here: the desktop mixes every stream.

    WebViewConfiguration configuration = createConfigurationFromSettings(&settings);
    // Scripts and handlers have to be complete here, because the configuration is moved into the
    // new web view on creation.
    configuration.userScripts = std::move(scripts);
    configuration.scriptMessageHandlers = {{kMarletMessage, forwarder},
                                           {kStopScrollMessage, forwarder}};
    // Only the batch message has a handler that replies to the page; the two above are one-way.
    // All three go through the same forwarder.
    configuration.scriptMessageHandlersWithReply = {{kMarletBatchMessage, forwarder}};
    webView_ = platform().webViews.makeWebView(frame_, std::move(configuration));
    // This is the fallback: a view controller that implements the interface itself takes its place
    // a few lines below.
    webView_->setUIDelegate(uiDelegate_);

    auto controller = viewController();
    if (controller) {
        webView_->setCustomUserAgent(controller->userAgent());
    }
    if (auto controllerUI = std::dynamic_pointer_cast<WebViewUIDelegate>(controller)) {
        webView_->setUIDelegate(controllerUI);
    }
    if (auto controllerNavigation =
            std::dynamic_pointer_cast<WebViewNavigationDelegate>(controller)) {
        webView_->setNavigationDelegate(controllerNavigation);
    } else {
        // With no controller able to follow navigation, the engine does it itself, passed as a
        // weak pointer so that this call adds no ownership of the engine.
        webView_->setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate>(self()));
    }

    if (!marletBoolSettingForKey(settings, "KeyboardDisplayRequiresUserAction", true)) {
        keyboardDisplayDoesNotRequireUserAction();
    }
    // Has to follow the creation of the web view, since updateSettings returns at once without
    // one.
    updateSettings(settings);

    Log::line("{}", "MLTWKWebViewEngine will reload WKWebView if required on resume");
    // Added after the server's foreground observer from the constructor; onAppWillEnterForeground
    // relies on the server having already tried to listen.
    observers_.push_back(platform().notificationCenter.addObserver(
        UIApplicationWillEnterForegroundNotification, nullptr,
        [this](const Notification&) { onAppWillEnterForeground(); }));
    Log::line("Using Tazel WKWebView");
}

// A null settings pointer is allowed and leaves the three media and rendering options at the
// configuration's own values.
WebViewConfiguration MLTWKWebViewEngine::createConfigurationFromSettings(
    const Preferences* settings) const {
    WebViewConfiguration configuration;
    configuration.processPool = MLTWKProcessPoolFactory::sharedFactory().sharedProcessPool();
    // Depends on the system version and not on the settings: 9.3 compares below 10.0 and requires
    // a user action, while 10.0 and later do not.
    configuration.mediaPlaybackRequiresUserAction =
        compareVersions(platform().device.systemVersion(), kFirstSystemWithMediaTypes) < 0;
    if (settings != nullptr) {
        configuration.allowsInlineMediaPlayback =
            marletBoolSettingForKey(*settings, "AllowInlineMediaPlayback", true);
        configuration.suppressesIncrementalRendering =
            marletBoolSettingForKey(*settings, "SuppressesIncrementalRendering", false);
        configuration.allowsAirPlayForMediaPlayback =
            marletBoolSettingForKey(*settings, "MediaPlaybackAllowsAirPlay", true);
    }
    return configuration;
}

// Used both at start-up and for later changes. A key that is absent is set to the default named
// here and does not keep its present value: passing only MinimumFontSize also sets ScrollEnabled
// to false. The exception is DisallowOverscroll, which acts only when true.
void MLTWKWebViewEngine::updateSettings(const Preferences& settings) {
    if (!webView_) {
        return;
    }
    std::shared_ptr<View> scrollView = webView_->scrollView();
    auto* scrolling = dynamic_cast<ScrollView*>(scrollView.get());
    if (marletBoolSettingForKey(settings, "DisallowOverscroll", false)) {
        if (scrolling != nullptr) {
            scrolling->setBounces(false);
        } else {
            // When the web view offers no usable scroll view of its own, its direct subviews are
            // searched instead; deeper levels are not visited.
            for (const auto& subview : webView_->view().subviews()) {
                if (auto* subviewScrolling = dynamic_cast<ScrollView*>(subview.get())) {
                    subviewScrolling->setBounces(false);
                }
            }
        }
    }
    webView_->setMinimumFontSize(marletFloatSettingForKey(settings, "MinimumFontSize", 0.0));
    webView_->setAllowsLinkPreview(marletBoolSettingForKey(settings, "AllowLinkPreview", false));
    if (scrolling != nullptr) {
        scrolling->setScrollEnabled(marletBoolSettingForKey(settings, "ScrollEnabled", false));
    }
    webView_->setAllowsBackForwardNavigationGestures(
        marletBoolSettingForKey(settings, "AllowBackForwardNavigationGestures", false));
}

void MLTWKWebViewEngine::keyboardDisplayDoesNotRequireUserAction() {
    if (webView_) {
        webView_->setKeyboardDisplayRequiresUserAction(false);
    }
}

// Applies whichever entries are present and leaves the rest of the web view alone. Before
// pluginInitialize has made the web view the call has no effect, and nothing is kept for later.
void MLTWKWebViewEngine::updateWithInfo(const Info& info) {
    if (!webView_) {
        return;
    }
    if (const auto* handlers = infoValue<Info>(info, kMLTWebViewEngineScriptMessageHandlers)) {
        for (const auto& [name, value] : *handlers) {
            // The cast matches the exact type: a handler has to be stored as a shared pointer to
            // ScriptMessageHandler, and one stored as a pointer to a derived class is skipped, as
            // is a null one.
            if (const auto* handler = std::any_cast<std::shared_ptr<ScriptMessageHandler>>(&value);
                handler != nullptr && *handler) {
                webView_->addScriptMessageHandler(*handler, name);
            }
        }
    }
    if (const auto* navigation = infoValue<std::shared_ptr<WebViewNavigationDelegate>>(
            info, kMLTWebViewEngineWKNavigationDelegate)) {
        // A null pointer stored under this key is passed on too, unlike a null message handler
        // above.
        webView_->setNavigationDelegate(*navigation);
    }
    if (const auto* ui =
            infoValue<std::shared_ptr<WebViewUIDelegate>>(info, kMLTWebViewEngineWKUIDelegate)) {
        webView_->setUIDelegate(*ui);
    }
    if (const auto* preferences =
            infoValue<Preferences>(info, kMLTWebViewEngineWebViewPreferences)) {
        updateSettings(lowerCaseKeys(*preferences));
    }
}

std::optional<NavigationId> MLTWKWebViewEngine::loadRequest(const UrlRequest& request) {
    if (!webView_) {
        return std::nullopt;
    }
    if (!request.url.isFileUrl()) {
        requestedUrl_ = request.url.absoluteString();
        return webView_->loadRequest(request);
    }
    const std::optional<std::uint16_t> port = listeningPort();
    if (!port) {
        Log::line("MLTWKWebViewEngine: cannot load '{}': the local server is not listening",
                  request.url.absoluteString());
        return std::nullopt;
    }
    std::optional<Url> url = localServerURLForFileURL(request.url, *port);
    if (!url) {
        Log::line("MLTWKWebViewEngine: cannot load '{}': it names no file",
                  request.url.absoluteString());
        return std::nullopt;
    }
    // Only the URL: the file request's cache policy and time-out are not carried over.
    requestedUrl_ = url->absoluteString();
    return webView_->loadRequest(UrlRequest(std::move(*url)));
}

std::optional<NavigationId> MLTWKWebViewEngine::loadHTMLString(const std::string& string,
                                                               const std::optional<Url>& baseURL) {
    if (!webView_) {
        return std::nullopt;
    }
    loadingOwnDocument_ = !baseURL.has_value();
    return webView_->loadHTMLString(string, baseURL);
}

void MLTWKWebViewEngine::evaluateJavaScript(const std::string& javaScriptString,
                                            EvaluationCompletion completionHandler) {
    if (webView_) {
        answerOrder_.evaluate(javaScriptString, std::move(completionHandler));
        return;
    }
    // No page to run it in yet: say so rather than drop it.
    if (completionHandler) {
        // Posted and not called directly, since the protocol promises the answer in a later turn
        // than the call; a caller may not expect its completion to run while it is still inside
        // this method.
        platform().mainLoop.post([completion = std::move(completionHandler)] {
            completion(std::nullopt, "MLTWKWebViewEngine: no web view");
        });
    }
}

std::optional<Url> MLTWKWebViewEngine::URL() const {
    return webView_ ? webView_->URL() : std::nullopt;
}

bool MLTWKWebViewEngine::canLoadRequest(const UrlRequest& /*request*/) const {
    // Accepts file requests even while the server is down; that refusal shows only in loadRequest,
    // as a missing navigation id.
    return true;
}

std::shared_ptr<View> MLTWKWebViewEngine::engineWebView() const {
    // The result points at the inner view but shares ownership of the whole web view, so the view
    // stays valid for as long as the caller holds it.
    return webView_ ? std::shared_ptr<View>(webView_, &webView_->view()) : nullptr;
}

std::string MLTWKWebViewEngine::localServerOrigin() const {
    // Uses the server's port without checking that it is running, so unlike listeningPort this
    // does not tell whether anyone answers there.
    return marlet::localServerOrigin(webServer_->port());
}

std::optional<std::string> MLTWKWebViewEngine::offerOnce(SharedBytesSource bytes) {
    if (!pageOfOwnOrigin_ || !webServer_->isRunning()) {
        return std::nullopt;
    }
    auto path = oneTimeResources_->add(std::move(bytes));
    if (!path) {
        return std::nullopt;
    }
    // A page that never fetches it holds no memory past the lifetime.
    platform().mainLoop.postAfter(OneTimeResources::kLifetime,
                                  [resources = std::weak_ptr<OneTimeResources>(oneTimeResources_)] {
                                      if (auto held = resources.lock()) {
                                          held->forgetExpired();
                                      }
                                  });
    return localServerOrigin() + *path;
}

bool MLTWKWebViewEngine::showsOwnOrigin() const {
    const std::optional<Url> url = URL();
    return url && localhostPort(*url) == webServer_->port() && webServer_->isRunning();
}

void MLTWKWebViewEngine::onAppWillEnterForeground() {
    // The server tried to listen again just before; whoever holds its port now is not to serve
    // the page.
    if (!webServer_->isRunning()) {
        Log::line(
            "MLTWKWebViewEngine: the local server could not listen again on port {}; the page "
            "stays as it is until the next return to the foreground",
            webServer_->port());
        return;
    }
    // A page that still looks alive is left alone, so that its state survives a trip to the
    // background.
    if (shouldReloadWebView()) {
        Log::line("{}", "MLTWKWebViewEngine reloading!");
        webView_->reload();
    }
}

bool MLTWKWebViewEngine::shouldReloadWebView() const {
    return webView_ && shouldReloadWebView(webView_->URL(), webView_->title());
}

// Reloads when the title is missing or the page is about:blank. An empty title still counts as
// one: a title of "" on an ordinary page gives false, and so does a title with no location at all.
bool MLTWKWebViewEngine::shouldReloadWebView(const std::optional<Url>& location,
                                             const std::optional<std::string>& title) {
    return !title || (location && location->absoluteString() == "about:blank");
}

}  // namespace marlet
