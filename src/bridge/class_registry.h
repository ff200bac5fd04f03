#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

    // False, and nothing changes, when a class of that kind is already registered by that name.
    static bool registerPluginClass(std::string className, PluginFactory factory);
    static bool registerEngineClass(std::string className, EngineFactory factory);

    // A class of that name exists, of either kind.
    static bool classExists(std::string_view className);
    // None when there is no such plugin class or its factory gives none.
    static std::shared_ptr<MLTPlugin> makePlugin(std::string_view className,
                                                 const Platform& platform,
                                                 std::weak_ptr<MLTWebViewEngineProtocol> engine);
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

// The same for an engine class, made with a static Class::initWithFrame(platform, frame) that
// returns a shared_ptr to the engine, or none.
#define MARLET_REGISTER_ENGINE(Class)                                                  \
    extern "C" const bool marlet_class_##Class;                                        \
    const bool marlet_class_##Class = ::marlet::MLTClassRegistry::registerEngineClass( \
        #Class, [](const ::marlet::Platform& platform, const ::marlet::Rect& frame) {  \
            return std::shared_ptr<::marlet::MLTWebViewEngineProtocol>(                \
                Class::initWithFrame(platform, frame));                                \
        })
