/*
 * Builds the app's web view screen from the configuration file. viewDidLoad drives the start: it
 * reads the settings and the plugin table, prepares web storage, makes the engine, starts the
 * start-up plugins and then waits for the user-agent lock, whose callback loads the start page.
 * Plugins are found in two steps, from feature name to class name in pluginsMap_ and from class
 * name to instance in pluginObjects_. The engine goes into the same registry when it is also a
 * plugin. initialize must run before viewDidLoad, because page lookup and plugin registration use
 * the command delegate made there.
 */
#include "shell/view_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "bridge/class_registry.h"
#include "bridge/command_delegate_impl.h"
#include "bridge/command_queue.h"
#include "bridge/plugin.h"
#include "foundation/bundle.h"
#include "foundation/framework_version.h"
#include "foundation/log.h"
#include "foundation/text_rules.h"
#include "foundation/xml_reader.h"
#include "platform/application_notifications.h"
#include "platform/device.h"
#include "platform/url_request.h"
#include "platform/view.h"
#include "plugins/storage/local_storage.h"
#include "shell/config_file_path.h"
#include "shell/timer.h"
#include "webview/local_server_host.h"
#include "webview/user_agent_util.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

namespace {

// The last fallback, for when neither engine setting is present.
constexpr char kDefaultEngine[] = "MLTUIWebViewEngine";
constexpr char kLocalServerEngine[] = "MLTWKWebViewEngine";
// Given to the start page request only; the error page's request is made without it.
constexpr auto kStartPageTimeout = UrlRequest::Seconds(20);

}  // namespace

// The queue, the delegate and the observers wait for initialize, because weak_from_this gives an
// empty pointer until a shared_ptr owns the controller.
MLTViewController::MLTViewController(const Platform& platform)
    : ViewController(platform.views), platform_(platform) {}

MLTViewController::~MLTViewController() {
    // The observer callbacks hold a raw this, so they go before anything they could reach is torn
    // down.
    observers_.clear();
    // A token mismatch is a programming error; a destructor must not throw it.
    try {
        releaseUserAgentLock();
    } catch (const std::exception& error) {
        Log::line("{}", error.what());
    }
    // Null when initialize never ran.
    if (commandQueue_) {
        commandQueue_->dispose();
    }
    for (const auto& [name, plugin] : pluginObjects_) {
        plugin->dispose();
    }
}

void MLTViewController::initialize() {
    if (initialized_) {
        return;
    }
    // The delegate takes the queue when it is made, so the queue comes first.
    commandQueue_ = std::make_shared<MLTCommandQueue>(weak_from_this());
    // Both helpers get a weak pointer: the controller owns them, so a strong one back would be a
    // cycle and the destructor would never run.
    commandDelegate_ = std::make_shared<MLTCommandDelegateImpl>(weak_from_this());

    using Handler = void (MLTViewController::*)(const Notification&);
    const std::pair<const char*, Handler> observed[] = {
        {UIApplicationWillTerminateNotification, &MLTViewController::onAppWillTerminate},
        {UIApplicationWillResignActiveNotification, &MLTViewController::onAppWillResignActive},
        {UIApplicationDidBecomeActiveNotification, &MLTViewController::onAppDidBecomeActive},
        {UIApplicationWillEnterForegroundNotification,
         &MLTViewController::onAppWillEnterForeground},
        {UIApplicationDidEnterBackgroundNotification, &MLTViewController::onAppDidEnterBackground},
    };
    // Each callback copies the member pointer and keeps a raw this, which is valid only while the
    // tokens in observers_ are dropped before the controller goes.
    for (const auto& [name, handler] : observed) {
        observers_.push_back(platform_.notificationCenter.addObserver(
            name, nullptr, [this, handler = handler](const Notification& notification) {
                (this->*handler)(notification);
            }));
    }

    // A missing key comes in as null and gives portrait alone.
    supportedOrientations_ = parseInterfaceOrientations(
        platform_.mainBundle.objectForInfoDictionaryKey("UISupportedInterfaceOrientations"));
    printVersion();
    printMultitaskingInfo();
    printPlatformVersionWarning();
    initialized_ = true;
}

std::string MLTViewController::marletVersion() {
    return marletVersionString();
}

void MLTViewController::printVersion() const {
    Log::line("Belvane Marlet native platform version {} is starting.", marletVersion());
}

// The key says that the app exits on suspend, so its value is turned round for the log: true
// prints App: NO, while false or a missing key prints App: YES. A device that gives no answer
// counts as NO.
void MLTViewController::printMultitaskingInfo() const {
    const bool device = platform_.device.isMultitaskingSupported().value_or(false);
    const bool exitsOnSuspend =
        platform_.mainBundle.boolForInfoDictionaryKey("UIApplicationExitsOnSuspend")
            .value_or(false);
    Log::line("Multi-tasking -> Device: {}, App: {}", device ? "YES" : "NO",
              exitsOnSuspend ? "NO" : "YES");
}

// Only logs; start-up goes on. Version 7.1 compares below 8.0 and is reported, 8.0 itself is not.
void MLTViewController::printPlatformVersionWarning() const {
    const std::string version = platform_.device.systemVersion();
    if (compareVersions(version, "8.0") < 0) {
        Log::line(
            "CRITICAL: For Marlet 4.0.0 and above, you will need to upgrade to at least iOS 8.0 "
            "or greater. Your current version of iOS is {}.",
            version);
    }
}

// The marlet:: prefix is needed: inside the class the plain name finds this method, not the free
// function.
std::string MLTViewController::configFilePath() const {
    return marlet::configFilePath(platform_.mainBundle.bundlePath(), configFile_).string();
}

// An unreadable file is logged and not thrown, so loadSettings goes on with whatever the delegate
// holds and fills in its own defaults.
void MLTViewController::parseSettingsWithParser(XmlParserDelegate& delegate) {
    const std::string path = configFilePath();
    if (readXmlFile(path, delegate) == XmlReadResult::Unreadable) {
        Log::line("Failed to initialize XML parser.");
    }
}

void MLTViewController::loadSettings() {
    MLTConfigParser delegate;
    parseSettingsWithParser(delegate);
    pluginsMap_ = std::move(delegate.pluginsDict());
    startupPluginNames_ = std::move(delegate.startupPluginNames());
    settings_ = std::move(delegate.settings());
    // A folder name set before start-up is kept; the configuration file does not supply one here.
    if (wwwFolderName_.empty()) {
        wwwFolderName_ = "www";
    }
    // A start page the application set before start-up wins over the configuration file.
    if (delegate.startPage() && !startPage_) {
        startPage_ = delegate.startPage();
    }
    if (!startPage_) {
        startPage_ = "index.html";
    }
    // The page being worked on, from a development server, comes before all of them.
    if (platform_.developmentStartPage) {
        startPage_ = platform_.developmentStartPage->absoluteString();
    }
    // Instances belong to the table they were made from; after this, getCommandInstance makes them
    // anew from the new one.
    pluginObjects_.clear();
}

// Parsing first splits off a query or fragment, so only the path is looked up among the resources.
// Gives nothing when the text does not parse or no such resource is found.
std::optional<Url> MLTViewController::webContentUrl(std::string_view relativeUrl) {
    auto parsed = Url::parse(relativeUrl);
    if (!parsed) {
        return std::nullopt;
    }
    auto path = commandDelegate_->pathForResource(parsed->path());
    if (!path) {
        return std::nullopt;
    }
    return Url::fileUrl(*path);
}

// An application at /app and the folder site.bundle give /app/site.bundle. A changed folder name
// replaces the bundle on the next call, so don't keep the returned reference across
// setWwwFolderName.
const Bundle& MLTViewController::resourceBundle() {
    const std::string path =
        (std::filesystem::path(platform_.mainBundle.bundlePath()) / wwwFolderName_).string();
    if (!resourceBundle_ || resourceBundle_->bundlePath() != path) {
        resourceBundle_ = std::make_unique<Bundle>(path, Bundle::Kind::Resources);
    }
    return *resourceBundle_;
}

// The first case that fits wins: a page that is a full URL, a web folder that is a URL, a folder
// inside a bundle or framework, then a file in the web content. An empty result means that the
// page was not found or its URL did not parse, and loadStartPage then turns to the error page.
std::optional<Url> MLTViewController::appUrl() {
    const std::string& page = startPage_.value_or("index.html");
    if (page.find("://") != std::string::npos) {
        return Url::parse(page);
    }
    if (wwwFolderName_.find("://") != std::string::npos) {
        return Url::parse(fmt::format("{}/{}", wwwFolderName_, page));
    }
    if (wwwFolderName_.find(".bundle") != std::string::npos ||
        wwwFolderName_.find(".framework") != std::string::npos) {
        auto path = resourceBundle().pathForResource(page);
        return path ? std::optional<Url>(Url::fileUrl(*path)) : std::nullopt;
    }
    auto url = webContentUrl(page);
    // For index.html?x=1#top the file is looked up as index.html, and ?x=1#top is then resolved
    // against its file URL.
    const std::size_t suffix = page.find_first_of("?#");
    if (url && suffix != std::string::npos) {
        // Query and fragment carry over to the file URL.
        return url->resolve(std::string_view(page).substr(suffix));
    }
    return url;
}

// Empty both when the setting is absent and when its file cannot be found; loadStartPage then
// shows its built-in message. A value without :// is looked up in the web content like a start
// page.
std::optional<Url> MLTViewController::errorURL() {
    auto errorUrl = marletSettingForKey(settings_, "ErrorUrl");
    if (!errorUrl) {
        return std::nullopt;
    }
    if (errorUrl->find("://") != std::string::npos) {
        return Url::parse(*errorUrl);
    }
    return webContentUrl(*errorUrl);
}

// Takes the first scheme of the first URL type and ignores the rest. Each level is checked for its
// kind, so an entry of another shape gives an empty result.
std::optional<std::string> MLTViewController::appURLScheme() const {
    const Value* types = platform_.mainBundle.objectForInfoDictionaryKey("CFBundleURLTypes");
    if (!types || !types->list() || types->list()->empty()) {
        return std::nullopt;
    }
    const Dictionary* first = types->list()->front().dictionary();
    const Value* schemes = first ? first->find("CFBundleURLSchemes") : nullptr;
    if (!schemes || !schemes->list() || schemes->list()->empty()) {
        return std::nullopt;
    }
    const std::string* scheme = schemes->list()->front().string();
    return scheme ? std::optional<std::string>(*scheme) : std::nullopt;
}

// Makes the plugin at its first use and returns the same instance afterwards. Two features mapped
// to one class share one instance, since instances are keyed by class name. Null means an unknown
// feature or a class the registry cannot make.
std::shared_ptr<MLTPlugin> MLTViewController::getCommandInstance(std::string_view pluginName) {
    auto entry = pluginsMap_.find(lowercaseString(pluginName));
    if (entry == pluginsMap_.end()) {
        return nullptr;
    }
    const std::string& className = entry->second;
    if (auto existing = pluginObjects_.find(className); existing != pluginObjects_.end()) {
        return existing->second;
    }
    // The engine is passed as it stands now, so a plugin made before the web view gets a null one.
    auto plugin = MLTClassRegistry::makePlugin(className, platform_, webViewEngine_);
    if (!plugin) {
        Log::line("MLTPlugin class {} (pluginName: {}) does not exist.", className, pluginName);
        return nullptr;
    }
    // The class name may go away with the table entry if the plugin registers more features.
    const std::string key = className;
    registerPluginWithClassName(plugin, key);
    return plugin;
}

void MLTViewController::registerPluginWithClassName(const std::shared_ptr<MLTPlugin>& plugin,
                                                    const std::string& className) {
    plugin->setViewController(weak_from_this());
    plugin->setCommandDelegate(commandDelegate_);
    // Stored before pluginInitialize runs, so a lookup of this class during set-up finds this
    // instance and does not make a second.
    pluginObjects_[className] = plugin;
    initializeRegisteredPlugin(plugin, className);
}

void MLTViewController::registerPluginWithPluginName(const std::shared_ptr<MLTPlugin>& plugin,
                                                     std::string_view pluginName) {
    const std::string className = plugin->className();
    plugin->setViewController(weak_from_this());
    plugin->setCommandDelegate(commandDelegate_);
    pluginObjects_[className] = plugin;
    // Lower-cased because getCommandInstance lower-cases the name it looks up.
    pluginsMap_[lowercaseString(pluginName)] = className;
    initializeRegisteredPlugin(plugin, className);
}

void MLTViewController::initializeRegisteredPlugin(const std::shared_ptr<MLTPlugin>& plugin,
                                                   const std::string& className) {
    try {
        plugin->pluginInitialize();
    } catch (...) {
        // The set-up may itself have registered another plugin under this class name; only the
        // failed instance is taken out. The row in pluginsMap_ stays, which is what lets a later
        // lookup try again.
        if (auto stored = pluginObjects_.find(className);
            stored != pluginObjects_.end() && stored->second == plugin) {
            pluginObjects_.erase(stored);
        }
        plugin->dispose();
        throw;
    }
}

// Defined here because turning the Impl pointer into its base needs the full class, which the
// header only declares.
std::shared_ptr<MLTCommandDelegate> MLTViewController::commandDelegate() const {
    return commandDelegate_;
}

// The order of the steps matters: settings come first, storage is arranged before the engine
// exists, plugins start after it so that they receive it, and the page load is asked for last.
void MLTViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    loadSettings();
    // A setting a plugin cannot run with stops start-up here, not at the plugin's first use.
    for (const auto& [feature, className] : pluginsMap_) {
        MLTClassRegistry::checkSettings(className, settings_);
    }

    const std::string backupType =
        marletSettingForKey(settings_, "BackupWebStorage").value_or("cloud");
    // Written back so that later readers of the settings see the default cloud too, not a missing
    // value.
    setMarletSetting(settings_, backupType, "BackupWebStorage");
    MLTLocalStorage::fixupDatabaseLocationsWithBackupType(platform_, backupType,
                                                          pagesLoadFromFiles());

    // On a repeated load the existing web view is kept.
    if (!webView()) {
        createGapView();
    }
    // Before any page of the new origin opens them.
    if (auto host = std::dynamic_pointer_cast<LocalServerHost>(webViewEngine_)) {
        const auto movedFrom = host->originMovedFrom();
        const auto port = host->listeningPort();
        // Both are needed: the origin the stores come from and the port that names the new one.
        if (movedFrom && port) {
            MLTLocalStorage::carryStoresOver(platform_, *movedFrom, *port);
        }
    }
    // The name may already be in the list; a second lookup then just returns the instance made by
    // the first.
    if (backupType == "local" && pluginsMap_.contains("localstorage")) {
        startupPluginNames_.push_back("localstorage");
    }
    // A plugin whose page side has a start step takes it itself at every page, so a page that
    // never calls it still gets its configured settings.
    for (const auto& [feature, className] : pluginsMap_) {
        if (MLTClassRegistry::startsWithEveryPage(className) &&
            std::find(startupPluginNames_.begin(), startupPluginNames_.end(), feature) ==
                startupPluginNames_.end()) {
            startupPluginNames_.push_back(feature);
        }
    }
    if (!startupPluginNames_.empty()) {
        MLTTimer::start("TotalPluginStartup");
        // A plugin's set-up may register features; iterate over a copy.
        const std::vector<std::string> names = startupPluginNames_;
        for (const std::string& name : names) {
            MLTTimer::start(name);
            getCommandInstance(name);
            MLTTimer::stop(name);
        }
        MLTTimer::stop("TotalPluginStartup");
    }

    appUrl();
    // The callback may run after the controller is gone, so it holds a weak pointer and its own
    // copy of the platform, with which it can still release the token.
    MLTUserAgentUtil::acquireLock(
        platform_, [weak = weak_from_this(), platform = platform_](std::int64_t lockToken) {
            if (auto self = weak.lock()) {
                self->loadStartPage(lockToken);
                return;
            }
            // Gone while it waited: the token is passed on, or every later controller waits.
            MLTUserAgentUtil::releaseLock(platform, &lockToken);
        });

    if (auto view = webView()) {
        view->setBackgroundColor(
            colorFromColorString(marletSettingForKey(settings_, "BackgroundColor")));
    }
}

// Runs once the user-agent lock is held. Tries the start page, then the configured error page,
// then a short built-in page.
void MLTViewController::loadStartPage(std::int64_t lockToken) {
    // Sets the user agent before any request goes out.
    setLockToken(lockToken);
    showsMissingStartPageMessage_ = false;
    // Nothing can load without an engine; the token stays stored for releaseUserAgentLock.
    if (!webViewEngine_) {
        return;
    }
    if (auto url = appUrl()) {
        webViewEngine_->loadRequest(
            UrlRequest(*url, UrlRequest::CachePolicy::UseProtocolCachePolicy, kStartPageTimeout));
        return;
    }
    // With the default names this reads: ERROR: Start Page at 'www/index.html' was not found. The
    // same text goes to the log and to the error page's query.
    const std::string message = fmt::format("ERROR: Start Page at '{}/{}' was not found.",
                                            wwwFolderName_, startPage_.value_or(""));
    Log::line("{}", message);
    if (auto errorUrl = errorURL()) {
        if (auto url = errorUrl->resolve("?error=" + Url::percentEncodePath(message))) {
            Log::line("{}", url->absoluteString());
            webViewEngine_->loadRequest(UrlRequest(*url));
        }
        return;
    }
    showsMissingStartPageMessage_ = true;
    webViewEngine_->loadHTMLString(fmt::format("<html><body> {} </body></html>", message),
                                   std::nullopt);
}

// Decides by class name alone, because viewDidLoad needs the answer before an engine is made. The
// names are chosen as in newMarletViewWithFrame, so keep the two in step.
bool MLTViewController::pagesLoadFromFiles() const {
    const std::string defaultName =
        marletSettingForKey(settings_, "MarletDefaultWebViewEngine").value_or(kDefaultEngine);
    const std::string requestedName =
        marletSettingForKey(settings_, "MarletWebViewEngine").value_or(defaultName);
    // Only the engine with the local server gives its pages an http origin.
    return (MLTClassRegistry::classExists(requestedName) ? requestedName : defaultName) !=
           kLocalServerEngine;
}

// MarletWebViewEngine names the wanted engine and MarletDefaultWebViewEngine the one to fall back
// on. The fallback serves an unknown class, a failed creation and a start page the wanted engine
// refuses. Returns null when no engine could be made.
std::shared_ptr<View> MLTViewController::newMarletViewWithFrame(const Rect& bounds) {
    const std::string defaultName =
        marletSettingForKey(settings_, "MarletDefaultWebViewEngine").value_or(kDefaultEngine);
    const std::string requestedName =
        marletSettingForKey(settings_, "MarletWebViewEngine").value_or(defaultName);

    std::shared_ptr<MLTWebViewEngineProtocol> engine;
    if (MLTClassRegistry::classExists(requestedName)) {
        engine = MLTClassRegistry::makeEngine(requestedName, platform_, bounds);
        // A start page the engine cannot load sends us to the default engine; with no start
        // page there is nothing to refuse.
        auto url = appUrl();
        if (!engine || (url && !engine->canLoadRequest(UrlRequest(*url)))) {
            engine = MLTClassRegistry::makeEngine(defaultName, platform_, bounds);
        }
    } else {
        engine = MLTClassRegistry::makeEngine(defaultName, platform_, bounds);
    }
    // Set before the registration below, so that webViewEngine() already answers while the
    // engine's pluginInitialize runs.
    webViewEngine_ = engine;
    if (auto plugin = std::dynamic_pointer_cast<MLTPlugin>(engine)) {
        registerPluginWithClassName(plugin, requestedName);
    }
    return engine ? engine->engineWebView() : nullptr;
}

void MLTViewController::createGapView() {
    auto controllerView = view();
    auto webView = newMarletViewWithFrame(controllerView->bounds());
    if (!webView) {
        return;
    }
    webView->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    controllerView->addSubview(webView);
    // Keeps views that the controller's view already holds in front of the page.
    controllerView->sendSubviewToBack(*webView);
}

std::shared_ptr<View> MLTViewController::webView() const {
    return webViewEngine_ ? webViewEngine_->engineWebView() : nullptr;
}

// The token is stored first, so releaseUserAgentLock can still give it back if setting the user
// agent throws.
void MLTViewController::setLockToken(std::int64_t lockToken) {
    userAgentLockToken_ = lockToken;
    MLTUserAgentUtil::setUserAgent(platform_, userAgent(), lockToken);
}

// The base comes from baseUserAgent_, else the OverrideUserAgent setting, else the platform's own
// text. Base A with AppendUserAgent B gives "A B". The result is kept, so a base or setting
// changed after the first call has no effect.
std::string MLTViewController::userAgent() {
    if (userAgent_) {
        return *userAgent_;
    }
    std::string base;
    if (baseUserAgent_) {
        base = *baseUserAgent_;
    } else if (auto override = marletSettingForKey(settings_, "OverrideUserAgent")) {
        base = std::move(*override);
    } else {
        base = MLTUserAgentUtil::originalUserAgent(platform_);
    }
    auto append = marletSettingForKey(settings_, "AppendUserAgent");
    userAgent_ = append ? fmt::format("{} {}", base, *append) : base;
    return *userAgent_;
}

// Called from viewDidUnload and from the destructor, so it can run twice for one controller, the
// second time with whatever the first left in the token.
void MLTViewController::releaseUserAgentLock() {
    MLTUserAgentUtil::releaseLock(platform_, &userAgentLockToken_);
}

// One plugin with a pending operation is enough to hold back the base class's purge. The loop does
// not stop at the first, so each of them is logged.
void MLTViewController::didReceiveMemoryWarning() {
    bool pending = false;
    for (const auto& [name, plugin] : pluginObjects_) {
        if (plugin->hasPendingOperation()) {
            Log::line(
                "Plugin '{}' has a pending operation, memory purge is delayed for "
                "didReceiveMemoryWarning.",
                plugin->className());
            pending = true;
        }
    }
    if (!pending) {
        ViewController::didReceiveMemoryWarning();
    }
}

void MLTViewController::viewDidUnload() {
    releaseUserAgentLock();
    ViewController::viewDidUnload();
}

}  // namespace marlet
