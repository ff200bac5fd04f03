/*
 * Converts between JavaScriptCore values and Value in both directions. Towards Value, convert does
 * the work: simple types are read directly and the rest goes through JSON text, with the engine's
 * exception turned into an Error. valueFromJsc drops that error, while scriptMessageBodyFromJsc
 * keeps it and tries to save the elements of a list.
 */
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
    // 3.0 becomes the integer 3 and 0.5 stays a double. NaN fails the first test, as it equals
    // nothing, and infinity fails the limit, so the cast below only sees values that fit.
    if (std::trunc(value) == value && std::fabs(value) <= kLimit && !negativeZero) {
        return Value(static_cast<std::int64_t>(value));
    }
    return Value(value);
}

// Null for what JSON leaves out (undefined, a function); an error for what it refuses.
Result<Value> convert(JSCValue* value) {
    // Text first: the bridge script's messages are text, and each test takes the engine's lock.
    if (value != nullptr && jsc_value_is_string(value)) {
        return Value(takeString(jsc_value_to_string(value)));
    }
    if (value == nullptr || jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
        return Value(null);
    }
    if (jsc_value_is_boolean(value)) {
        return Value(jsc_value_to_boolean(value) != FALSE);
    }
    if (jsc_value_is_number(value)) {
        return number(jsc_value_to_double(value));
    }
    char* json = jsc_value_to_json(value, 0);
    if (json == nullptr) {
        // Either JSON leaves the value out, or it raised an exception saying why not.
        JSCContext* context = jsc_value_get_context(value);
        // The context and the exception are both borrowed from the engine, so neither is
        // unreferenced here.
        JSCException* exception = jsc_context_get_exception(context);
        if (exception == nullptr) {
            return Value(null);
        }
        const char* message = jsc_exception_get_message(exception);
        Error error{message != nullptr ? message : "it has no JSON form"};
        // Left in place, the exception would make the next value that JSON merely leaves out, such
        // as a function, look refused too.
        jsc_context_clear_exception(context);
        return error;
    }
    return readJson(takeString(json));
}

}  // namespace

std::optional<Value> valueFromJsc(JSCValue* value) {
    // convert turns undefined into null, so it has to be told apart before the call.
    if (value == nullptr || jsc_value_is_undefined(value)) {
        return std::nullopt;
    }
    Result<Value> converted = convert(value);
    if (!converted) {
        return std::nullopt;
    }
    return std::move(converted.value());
}

ScriptMessageBody scriptMessageBodyFromJsc(JSCValue* value) {
    Result<Value> whole = convert(value);
    if (whole) {
        return {std::move(whole.value()), std::nullopt};
    }
    // The value is not null here, because convert answers a null pointer with a null Value and no
    // error.
    if (!jsc_value_is_array(value)) {
        return {Value(null),
                fmt::format("the message cannot be converted: {}", whole.error().message)};
    }
    ScriptMessageBody result{List(), std::nullopt};
    List& elements = result.body.asList();
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const std::int32_t count = jsc_value_to_int32(length);
    g_object_unref(length);
    for (std::int32_t index = 0; index < count; ++index) {
        JSCValue* element =
            jsc_value_object_get_property_at_index(value, static_cast<guint>(index));
        Result<Value> converted = convert(element);
        g_object_unref(element);
        // Only the first failure is kept, but the loop goes on so that positions stay the same:
        // [1, cyclic, "a", 2n] gives [1, null, "a", null] and an error naming element 1, counted
        // from 0.
        if (!converted && !result.error) {
            result.error =
                fmt::format("element {} cannot be converted: {}", index, converted.error().message);
        }
        elements.emplace_back(converted ? std::move(converted.value()) : Value(null));
    }
    return result;
}

JSCValue* jscFromValue(JSCContext* context, const std::optional<Value>& value) {
    if (!value) {
        return jsc_value_new_undefined(context);
    }
    if (const std::string* text = value->string()) {
        // Copied into the JavaScript string; the length keeps NUL characters.
        GBytes* bytes = g_bytes_new_static(text->data(), text->size());
        JSCValue* string = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        return string;
    }
    Result<std::string> json = writeJson(*value);
    // A value that writeJson refuses arrives in the page as undefined, just like no value.
    return json ? jsc_value_new_from_json(context, json->c_str()) : jsc_value_new_undefined(context);
}

}  // namespace marlet
