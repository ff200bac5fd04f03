/*
 * Prints the page's log calls: logLevel turns its two arguments into text and passes them to
 * Log::tell, sending no result back to the page.
 */
#include "bridge/logger.h"

#include "bridge/class_registry.h"
#include "bridge/invoked_url_command.h"
#include "foundation/json.h"
#include "foundation/log.h"

namespace marlet {

MARLET_REGISTER_PLUGIN(MLTLogger);

namespace {

// The page sends strings; anything else is logged as its JSON text.
std::string text(const std::optional<Value>& value) {
    // A missing argument and a null one both arrive as nullopt, so both print as (null).
    if (!value) {
        return "(null)";
    }
    if (const std::string* string = value->string()) {
        return *string;
    }
    auto json = writeJson(*value);
    return json ? *json : "(null)";
}

}  // namespace

void MLTLogger::logLevel(const MLTInvokedUrlCommand& command) {
    const std::optional<Value> level = command.argumentAtIndex(0);
    const std::optional<Value> message = command.argumentAtIndex(1);
    // A level that is not a string, such as 3, fails the middle test and prints as "3: message".
    if (level && level->string() && *level->string() == "LOG") {
        Log::tell("{}", text(message));
    } else {
        Log::tell("{}: {}", text(level), text(message));
    }
}

const MLTActionTable& MLTLogger::actionTable() const {
    static const auto table = MLTActionTable::of<MLTLogger>({{"logLevel", &MLTLogger::logLevel}});
    return table;
}

}  // namespace marlet
