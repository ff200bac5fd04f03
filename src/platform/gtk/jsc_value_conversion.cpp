#include "platform/gtk/jsc_value_conversion.h"

#include <jsc/jsc.h>

#include <cmath>
#include <cstdint>

#include "foundation/json.h"

namespace marlet {
namespace {

std::string takeString(char* text) {
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

Value number(double value) {
    // Exactly representable whole numbers are integers, as the page's JSON would read; -0 stays
    // a double.
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    const bool negativeZero = value == 0.0 && std::signbit(value);
    if (std::trunc(value) == value && std::fabs(value) <= kLimit && !negativeZero) {
        return Value(static_cast<std::int64_t>(value));
    }
    return Value(value);
}

}  // namespace

std::optional<Value> valueFromJsc(JSCValue* value) {
    if (value == nullptr || jsc_value_is_undefined(value)) {
        return std::nullopt;
    }
    if (jsc_value_is_null(value)) {
        return Value(null);
    }
    if (jsc_value_is_boolean(value)) {
        return Value(jsc_value_to_boolean(value) != FALSE);
    }
    if (jsc_value_is_number(value)) {
        return number(jsc_value_to_double(value));
    }
    if (jsc_value_is_string(value)) {
        return Value(takeString(jsc_value_to_string(value)));
    }
    char* json = jsc_value_to_json(value, 0);
    if (json == nullptr) {
        return std::nullopt;
    }
    auto read = readJson(takeString(json));
    if (!read) {
        return std::nullopt;
    }
    return std::move(read.value());
}

}  // namespace marlet
