#include "bridge/plugin.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <typeinfo>

#include "bridge/command_delegate.h"
#include "bridge/framework_notifications.h"
#include "foundation/bundle.h"
#include "foundation/localized_strings.h"
#include "platform/application.h"
#include "platform/application_notifications.h"
#include "platform/locale.h"
#include "platform/view_factory.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

// Each observer captures this and calls a virtual handler, so a subclass's override runs without
// subscribing itself. The captured pointer also means the object must stay at one address.
MLTPlugin::MLTPlugin(const Platform& platform,
                     std::weak_ptr<MLTWebViewEngineProtocol> webViewEngine)
    : platform_(platform) {
    NotificationCenter& center = platform_.notificationCenter;
    observers_.push_back(center.addObserver(UIApplicationWillTerminateNotification, nullptr,
                                            [this](const Notification&) { onAppTerminate(); }));
    observers_.push_back(center.addObserver(UIApplicationDidReceiveMemoryWarningNotification,
                                            nullptr,
                                            [this](const Notification&) { onMemoryWarning(); }));
    observers_.push_back(center.addObserver(
        MLTPluginHandleOpenURLNotification, nullptr,
        [this](const Notification& notification) { handleOpenURL(notification); }));
    observers_.push_back(
        center.addObserver(MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification, nullptr,
                           [this](const Notification& notification) {
                               handleOpenURLWithApplicationSourceAndAnnotation(notification);
                           }));
    // The engine's web view may be replaced, so the sender is checked at delivery.
    observers_.push_back(center.addObserver(MLTPluginResetNotification, nullptr,
                                            [this](const Notification& notification) {
                                                auto view = webView();
                                                // The null test matters: without it, a reset with no
                                                // sender would match a plugin that has no web view.
                                                if (view && notification.sender == view.get()) {
                                                    onReset();
                                                }
                                            }));
    webViewEngine_ = std::move(webViewEngine);
}

MLTPlugin::~MLTPlugin() = default;

std::string MLTPlugin::pluginLocalizedString(std::string_view key) const {
    const auto folder = platform_.mainBundle.pathForResource(className(), "bundle");
    if (!folder) {
        return std::string(key);
    }
    // The application's development language is the last resort before Base.lproj.
    const Value* region =
        platform_.mainBundle.objectForInfoDictionaryKey("CFBundleDevelopmentRegion");
    const std::string* developmentLanguage = region != nullptr ? region->string() : nullptr;
    return localizedStringForKey(*folder, key, platform_.currentLocale.preferredLanguages(),
                                 developmentLanguage != nullptr ? *developmentLanguage : "en");
}

std::shared_ptr<Image> MLTPlugin::pluginImageResource(std::string_view imageName) const {
    return platform_.views.imageNamed(fmt::format("{}.bundle/{}", className(), imageName));
}

void MLTPlugin::dispose() {
    // Both references go under one lock. A shared_ptr that a caller already obtained keeps its
    // object alive past this point, and the notification observers and engine reference are left
    // as they are.
    std::lock_guard lock(referencesMutex_);
    viewController_.reset();
    commandDelegate_.reset();
}

std::shared_ptr<MLTViewController> MLTPlugin::viewController() const {
    std::lock_guard lock(referencesMutex_);
    return viewController_.lock();
}

void MLTPlugin::setViewController(std::weak_ptr<MLTViewController> controller) {
    std::lock_guard lock(referencesMutex_);
    viewController_ = std::move(controller);
}

std::shared_ptr<MLTCommandDelegate> MLTPlugin::commandDelegate() const {
    std::lock_guard lock(referencesMutex_);
    return commandDelegate_.lock();
}

void MLTPlugin::setCommandDelegate(std::weak_ptr<MLTCommandDelegate> delegate) {
    std::lock_guard lock(referencesMutex_);
    commandDelegate_ = std::move(delegate);
}

void MLTPlugin::sendPluginResult(const MLTPluginResult& result,
                                 const std::optional<std::string>& callbackId) const {
    // commandDelegate() has released the mutex by the time the delegate is called. Holding it here
    // would deadlock if the delegate called back into one of the locked accessors, as the mutex is
    // not recursive.
    if (auto delegate = commandDelegate()) {
        delegate->sendPluginResult(result, callbackId);
    }
}

std::string MLTPlugin::className() const {
    // typeid sees the dynamic type because the class is polymorphic. During the base constructor
    // that type is still MLTPlugin, so the name is right only once the subclass is constructed.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below, which also accepts
    // null. If demangling fails, the mangled name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    // For "marlet::MLTLogger" the last "::" is at 6, so the name starts at 8: "MLTLogger". A class
    // outside any namespace keeps its whole name.
    const std::size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

bool MLTPlugin::hasAction(std::string_view action) const {
    return actionTable().find(action) != nullptr;
}

bool MLTPlugin::callAction(std::string_view action, const MLTInvokedUrlCommand& command) {
    // The lookup goes through the virtual actionTable(), so this base method finds the subclass's
    // actions. An unknown name returns false and runs nothing.
    const MLTActionTable::Action* found = actionTable().find(action);
    if (found == nullptr) {
        return false;
    }
    (*found)(*this, command);
    return true;
}

void MLTPlugin::runInBackground(std::function<void()> work) {
    auto delegate = commandDelegate();
    if (!delegate) {
        return;
    }
    // The weak pointer keeps queued work from prolonging the plugin's life; locking it holds the
    // plugin until work() returns. It needs a plugin owned by a shared_ptr: in a constructor
    // weak_from_this() is still empty, and the work would be skipped.
    delegate->runInBackground([plugin = weak_from_this(), work = std::move(work)] {
        if (auto alive = plugin.lock()) {
            work();
        }
    });
}

std::shared_ptr<View> MLTPlugin::webView() const {
    auto engine = webViewEngine();
    return engine ? engine->engineWebView() : nullptr;
}

std::shared_ptr<ApplicationDelegate> MLTPlugin::appDelegate() const {
    return platform_.application.delegate();
}

const MLTActionTable& MLTPlugin::actionTable() const {
    // Static because a reference is returned; it also lets every class without actions share one
    // empty table.
    static const MLTActionTable none;
    return none;
}

}  // namespace marlet
