#pragma once

#include <any>

#include "foundation/preferences.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

// Reading the dictionary given to updateWithInfo:.

// The value under the key when it is of that kind, or none.
template <typename T>
const T* infoValue(const MLTWebViewEngineProtocol::Info& info, const char* key) {
    auto found = info.find(key);
    return found == info.end() ? nullptr : std::any_cast<T>(&found->second);
}

// Preferences given there may come with keys in any case; the lookups want them in lower case.
inline Preferences lowerCaseKeys(const Preferences& preferences) {
    Preferences lowered;
    for (const auto& [key, value] : preferences) {
        setMarletSetting(lowered, value, key);
    }
    return lowered;
}

}  // namespace marlet
