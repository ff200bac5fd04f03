#include "platform/gtk/jsc_value_conversion.h"

#include <fmt/format.h>
#include <jsc/jsc.h>

#include <cmath>
#include <cstdint>

#include "foundation/json.h"
#include "foundation/result.h"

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

// None for undefined and what JSON leaves out (a function); an error for what it refuses.
Result<std::optional<Value>> convert(JSCValue* value) {
    if (value == nullptr || jsc_value_is_undefined(value)) {
        return std::optional<Value>();
    }
    if (jsc_value_is_null(value)) {
        return std::optional<Value>(Value(null));
    }
    if (jsc_value_is_boolean(value)) {
        return std::optional<Value>(Value(jsc_value_to_boolean(value) != FALSE));
    }
    if (jsc_value_is_number(value)) {
        return std::optional<Value>(number(jsc_value_to_double(value)));
    }
    if (jsc_value_is_string(value)) {
        return std::optional<Value>(Value(takeString(jsc_value_to_string(value))));
    }
    char* json = jsc_value_to_json(value, 0);
    if (json == nullptr) {
        // Either JSON leaves the value out, or it raised an exception saying why not.
        JSCContext* context = jsc_value_get_context(value);
        JSCException* exception = jsc_context_get_exception(context);
        if (exception == nullptr) {
            return std::optional<Value>();
        }
        const char* message = jsc_exception_get_message(exception);
        Error error{message != nullptr ? message : "it has no JSON form"};
        jsc_context_clear_exception(context);
        return error;
    }
    auto read = readJson(takeString(json));
    if (!read) {
        return Error{read.error().message};
    }
    return std::optional<Value>(std::move(read.value()));
}

}  // namespace

std::optional<Value> valueFromJsc(JSCValue* value) {
    auto converted = convert(value);
    return converted ? std::move(converted.value()) : std::nullopt;
}

ScriptMessageBody scriptMessageBodyFromJsc(JSCValue* value) {
    auto whole = convert(value);
    if (whole) {
        return {std::move(whole.value()).value_or(Value(null)), std::nullopt};
    }
    if (!jsc_value_is_array(value)) {
        return {Value(null), fmt::format("the message cannot be converted: {}",
                                         whole.error().message)};
    }
    ScriptMessageBody result{List(), std::nullopt};
    List& elements = result.body.asList();
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const std::int32_t count = jsc_value_to_int32(length);
    g_object_unref(length);
    for (std::int32_t index = 0; index < count; ++index) {
        JSCValue* element =
            jsc_value_object_get_property_at_index(value, static_cast<guint>(index));
        auto converted = convert(element);
        g_object_unref(element);
        if (converted) {
            elements.push_back(std::move(converted.value()).value_or(Value(null)));
            continue;
        }
        elements.push_back(Value(null));
        if (!result.error) {
            result.error = fmt::format("element {} cannot be converted: {}", index,
                                       converted.error().message);
        }
    }
    return result;
}

}  // namespace marlet
