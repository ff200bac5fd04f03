#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/preferences.h"
#include "platform/geometry.h"

namespace marlet {

class MLTPlugin;
class MLTWebViewEngineProtocol;
struct Platform;

// The classes the configuration names, by class name: plugins (made with initWithWebViewEngine:)
// and web view engines (made with initWithFrame:). A factory may give none when its class
// cannot work here. Process-wide, like the platform's class table; thread-safe.
class MLTClassRegistry {
  public:
    using PluginFactory = std::function<std::shared_ptr<MLTPlugin>(
        const Platform& platform, std::weak_ptr<MLTWebViewEngineProtocol> webViewEngine)>;
    using EngineFactory = std::function<std::shared_ptr<MLTWebViewEngineProtocol>(
        const Platform& platform, const Rect& frame)>;

    // What a plugin class requires of the preferences, checked at start-up for every class the
    // configuration names, whether or not it starts at launch: throws ConfigurationError for a
    // value the application cannot run with.
    using SettingsCheck = std::function<void(const Preferences& settings)>;

    // False, and nothing changes, when a class of that kind is already registered by that name.
    static bool registerPluginClass(std::string className, PluginFactory factory);
    static bool registerEngineClass(std::string className, EngineFactory factory);
    static bool registerSettingsCheck(std::string className, SettingsCheck check);

    // A class of that name exists, of either kind.
    static bool classExists(std::string_view className);
    // Marks a plugin class whose page side has a start step that the plugin takes itself at
    // every page: it starts at launch whenever its feature is configured.
    static bool registerPageStartClass(std::string className);
    static bool startsWithEveryPage(std::string_view className);
    // None when there is no such plugin class or its factory gives none.
    static std::shared_ptr<MLTPlugin> makePlugin(std::string_view className,
                                                 const Platform& platform,
                                                 std::weak_ptr<MLTWebViewEngineProtocol> engine);
    // Runs the class's settings check, when it has one.
    static void checkSettings(std::string_view className, const Preferences& settings);
    // None when there is no such engine class or its factory gives none.
    static std::shared_ptr<MLTWebViewEngineProtocol> makeEngine(std::string_view className,
                                                                const Platform& platform,
                                                                const Rect& frame);
};

}  // namespace marlet

// One line in a plugin's .cpp registers its class under its own name, made with the
// (platform, engine) constructor. The symbol it defines lets the build keep the object file
// (marlet_register_classes in cmake/ClassRegistry.cmake).
#define MARLET_REGISTER_PLUGIN(Class)                                                  \
    extern "C" const bool marlet_class_##Class;                                        \
    const bool marlet_class_##Class = ::marlet::MLTClassRegistry::registerPluginClass( \
        #Class, [](const ::marlet::Platform& platform,                                 \
                   std::weak_ptr<::marlet::MLTWebViewEngineProtocol> engine) {         \
            return std::shared_ptr<::marlet::MLTPlugin>(                               \
                std::make_shared<Class>(platform, std::move(engine)));                 \
        })

// A plugin class's settings check: a static Class::checkSettings(const Preferences&).
#define MARLET_REGISTER_SETTINGS_CHECK(Class)                                       \
    extern "C" const bool marlet_settings_check_##Class;                            \
    const bool marlet_settings_check_##Class =                                      \
        ::marlet::MLTClassRegistry::registerSettingsCheck(#Class, &Class::checkSettings)

// MARLET_REGISTER_PLUGIN for a plugin class that takes its page's start step itself at every
// page.
#define MARLET_REGISTER_PAGE_START_PLUGIN(Class)     \
    MARLET_REGISTER_PLUGIN(Class);                   \
    extern "C" const bool marlet_page_start_##Class; \
    const bool marlet_page_start_##Class =           \
        ::marlet::MLTClassRegistry::registerPageStartClass(#Class)

// The same for an engine class, made with a static Class::initWithFrame(platform, frame) that
// returns a shared_ptr to the engine, or none.
#define MARLET_REGISTER_ENGINE(Class)                                                  \
    extern "C" const bool marlet_class_##Class;                                        \
    const bool marlet_class_##Class = ::marlet::MLTClassRegistry::registerEngineClass( \
        #Class, [](const ::marlet::Platform& platform, const ::marlet::Rect& frame) {  \
            return std::shared_ptr<::marlet::MLTWebViewEngineProtocol>(                \
                Class::initWithFrame(platform, frame));                                \
        })
