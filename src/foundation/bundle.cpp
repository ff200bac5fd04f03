/*
 * Reads a folder's Info.plist into a dictionary at construction, then answers lookups from that
 * copy, so later changes to the file are not seen. Resource lookups instead check the disk on each
 * call, after a purely textual check that the requested path stays below the bundle folder.
 */
#include "foundation/bundle.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/log.h"
#include "foundation/property_list.h"
#include "foundation/text_rules.h"

namespace marlet {
namespace {

Dictionary readInfoDictionary(const std::filesystem::path& bundle, Bundle::Kind kind) {
    const std::filesystem::path file = bundle / "Info.plist";
    std::error_code ec;
    // With an error code passed, exists does not throw; a failed check gives false and is handled
    // like a missing file.
    if (!std::filesystem::exists(file, ec)) {
        if (kind == Bundle::Kind::Resources) {
            return {};
        }
        Log::line("No Info.plist in the bundle {}; its information dictionary is empty.",
                  bundle.string());
        return {};
    }
    Result<Value> info = readPropertyListFile(file);
    if (!info) {
        Log::line(
            "Info.plist of the bundle {} is unreadable ({}); its information dictionary is "
            "empty.",
            bundle.string(), info.error().message);
        return {};
    }
    if (!info->isDictionary()) {
        Log::line(
            "Info.plist of the bundle {} does not hold a dictionary; its information "
            "dictionary is empty.",
            bundle.string());
        return {};
    }
    return std::move(info->asDictionary());
}

}  // namespace

// The dictionary is read from bundlePath_, not from the moved-from parameter. This relies on
// bundlePath_ being declared before infoDictionary_ in the class, since members are initialised in
// declaration order.
Bundle::Bundle(std::string bundlePath, Kind kind)
    : bundlePath_(std::move(bundlePath)), infoDictionary_(readInfoDictionary(bundlePath_, kind)) {}

const Value* Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    return infoDictionary_.find(key);
}

std::optional<bool> Bundle::boolForInfoDictionaryKey(std::string_view key) const {
    const Value* value = objectForInfoDictionaryKey(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (auto flag = value->boolean()) {
        return flag;
    }
    if (auto number = value->number()) {
        return *number != 0;
    }
    if (const std::string* text = value->string()) {
        return boolValue(*text);
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view directory) const {
    // "png" and ".png" therefore name the same resource.
    if (type.starts_with('.')) {
        type.remove_prefix(1);
    }
    std::string fileName(name);
    if (!type.empty()) {
        fileName += '.';
        fileName += type;
    }
    if (fileName.empty()) {
        return std::nullopt;
    }
    // Normalising first leaves a ".." that climbs out only at the front, so testing the first
    // component is enough: "a/../b.txt" becomes "b.txt" and passes, while "a/../../b.txt" becomes
    // "../b.txt" and is refused. Absolute paths must go too, because joining one to the bundle
    // path would discard the bundle path.
    const std::filesystem::path relative =
        (std::filesystem::path(directory) / fileName).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    const std::filesystem::path full = std::filesystem::path(bundlePath_) / relative;
    std::error_code ec;
    if (!std::filesystem::exists(full, ec)) {
        return std::nullopt;
    }
    return full.string();
}

}  // namespace marlet
