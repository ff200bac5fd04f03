#pragma once

#include <optional>
#include <string>

#include "foundation/value.h"

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;

namespace marlet {

// A page's JavaScript value as a Value: none for undefined and for what JSON refuses (a cyclic
// structure, a BigInt); null for what JSON leaves out (a function); null, booleans, strings and
// numbers directly (whole numbers as integers); arrays and objects through their JSON text.
std::optional<Value> valueFromJsc(JSCValue* value);

// A posted message's body, converted as above (undefined becomes null). A body that cannot be
// converted whole (a cyclic structure, a BigInt, a string with an unpaired surrogate) gives
// what can be: a list element by element, null for each element that cannot; error then says
// why, naming the first such element.
struct ScriptMessageBody {
    Value body;
    std::optional<std::string> error;
};
ScriptMessageBody scriptMessageBodyFromJsc(JSCValue* value);

// A Value as a JavaScript value of the context (owned by the caller): none becomes undefined,
// strings stay strings, the rest goes through its JSON text.
JSCValue* jscFromValue(JSCContext* context, const std::optional<Value>& value);

}  // namespace marlet
