/*
 * Maps class names to the functions that build plugins and engines, and keeps per-class settings
 * checks and the set of page-start names. Registration writes to one process-wide table and
 * lookups read it, both under the table's mutex. Calls that run a stored function copy it out
 * under the lock and run it after release. An unregistered name gives null, false or no action,
 * not an error.
 */
#include "bridge/class_registry.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace marlet {

namespace {

struct ClassTable {
    std::mutex mutex;
    // The transparent std::less<> lets a string_view be looked up without building a std::string.
    std::map<std::string, MLTClassRegistry::PluginFactory, std::less<>> plugins;
    std::map<std::string, MLTClassRegistry::EngineFactory, std::less<>> engines;
    std::map<std::string, MLTClassRegistry::SettingsCheck, std::less<>> settingsChecks;
    std::set<std::string, std::less<>> pageStart;
};

// Made on first use: classes register themselves during static initialisation.
ClassTable& table() {
    static ClassTable instance;
    return instance;
}

// The caller must hold the table's mutex. Returns a copy, which stays usable after unlocking; an
// unknown name gives an empty function, so test it before calling.
template <typename Factory>
Factory factoryOf(const std::map<std::string, Factory, std::less<>>& factories,
                  std::string_view className) {
    auto found = factories.find(className);
    return found == factories.end() ? Factory() : found->second;
}

}  // namespace

bool MLTClassRegistry::registerPluginClass(std::string className, PluginFactory factory) {
    std::lock_guard lock(table().mutex);
    // emplace keeps the first entry: registering a name twice returns false and leaves the earlier
    // factory in place.
    return table().plugins.emplace(std::move(className), std::move(factory)).second;
}

bool MLTClassRegistry::registerEngineClass(std::string className, EngineFactory factory) {
    std::lock_guard lock(table().mutex);
    return table().engines.emplace(std::move(className), std::move(factory)).second;
}

bool MLTClassRegistry::registerSettingsCheck(std::string className, SettingsCheck check) {
    std::lock_guard lock(table().mutex);
    return table().settingsChecks.emplace(std::move(className), std::move(check)).second;
}

void MLTClassRegistry::checkSettings(std::string_view className, const Preferences& settings) {
    SettingsCheck check;
    {
        // This scope ends before the check runs, because std::mutex is not recursive and a check
        // that consulted the registry would deadlock.
        std::lock_guard lock(table().mutex);
        check = factoryOf(table().settingsChecks, className);
    }
    if (check) {
        check(settings);
    }
}

bool MLTClassRegistry::classExists(std::string_view className) {
    std::lock_guard lock(table().mutex);
    // A name known only through a settings check or page-start entry does not count as existing.
    return table().plugins.contains(className) || table().engines.contains(className);
}

bool MLTClassRegistry::registerPageStartClass(std::string className) {
    std::lock_guard lock(table().mutex);
    // Needs no factory under that name, so the two registrations may come in either order.
    return table().pageStart.insert(std::move(className)).second;
}

bool MLTClassRegistry::startsWithEveryPage(std::string_view className) {
    std::lock_guard lock(table().mutex);
    return table().pageStart.contains(className);
}

std::shared_ptr<MLTPlugin> MLTClassRegistry::makePlugin(
    std::string_view className, const Platform& platform,
    std::weak_ptr<MLTWebViewEngineProtocol> engine) {
    PluginFactory factory;
    {
        std::lock_guard lock(table().mutex);
        factory = factoryOf(table().plugins, className);
    }
    // Made outside the lock: a plugin's constructor may consult the registry.
    return factory ? factory(platform, std::move(engine)) : nullptr;
}

std::shared_ptr<MLTWebViewEngineProtocol> MLTClassRegistry::makeEngine(std::string_view className,
                                                                       const Platform& platform,
                                                                       const Rect& frame) {
    EngineFactory factory;
    {
        std::lock_guard lock(table().mutex);
        factory = factoryOf(table().engines, className);
    }
    return factory ? factory(platform, frame) : nullptr;
}

}  // namespace marlet
