#pragma once

#include <optional>

#include "foundation/value.h"

typedef struct _JSCValue JSCValue;

namespace marlet {

// A page's JavaScript value as a Value: none for undefined (and for what JSON cannot carry,
// such as a function); null, booleans, strings and numbers directly (whole numbers as
// integers); arrays and objects through their JSON text.
std::optional<Value> valueFromJsc(JSCValue* value);

}  // namespace marlet
