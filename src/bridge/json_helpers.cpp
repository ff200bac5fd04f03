/*
 * Wraps the JSON reader and writers for the bridge: each function turns their error result into
 * one log line and nullopt, and moves a good result out without copying it. Callers thus learn
 * that a conversion failed, while the reason goes to the log alone.
 */
#include "bridge/json_helpers.h"

#include "foundation/json.h"
#include "foundation/log.h"

namespace marlet {

std::optional<std::string> mlt_JSONString(const List& list) {
    auto json = writeJson(list);
    if (!json) {
        Log::line("NSArray JSONString error: {}", json.error().message);
        return std::nullopt;
    }
    return std::move(*json);
}

std::optional<std::string> mlt_JSONString(const Dictionary& dictionary) {
    auto json = writePrettyJson(dictionary);
    if (!json) {
        Log::line("NSDictionary JSONString error: {}", json.error().message);
        return std::nullopt;
    }
    return std::move(*json);
}

std::optional<Value> mlt_JSONObject(std::string_view text) {
    auto value = readJson(text);
    // The parser also takes bare values, so the top level is checked here. Storing an Error in the
    // result sends it down the same path as a parse failure: 12 ends as nullopt, [12] passes.
    if (value && !value->isList() && !value->isDictionary()) {
        value = Error{"JSON text did not start with array or object"};
    }
    if (!value) {
        Log::line("NSString JSONObject error: {}, Malformed Data: {}", value.error().message, text);
        return std::nullopt;
    }
    return std::move(*value);
}

std::optional<Value> mlt_JSONFragment(std::string_view text) {
    auto value = readJson(text);
    if (!value) {
        Log::line("NSString JSONObject error: {}", value.error().message);
        return std::nullopt;
    }
    return std::move(*value);
}

}  // namespace marlet
