/*
 * Turns an application's config.xml into JSON on stdout. runConfigCommand checks the arguments and
 * the folder, has readXmlFile feed the file to an MLTConfigParser, and passes the filled parser to
 * toJson, whose Value writePrettyJson turns into text. Findings and errors go to stderr, so stdout
 * can be piped into another program. An unreadable file leaves as a ConfigurationError, which main
 * prints before returning 1.
 */
#include "config_command.h"

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/json.h"
#include "foundation/value.h"
#include "foundation/xml_reader.h"
#include "shell/config_check.h"
#include "shell/config_file_path.h"
#include "shell/config_parser.h"
#include "shell/configuration_error.h"
#include "tools/app_folder.h"
#include "usage_error.h"

namespace marlet {
namespace {

constexpr std::string_view kUsage =
    "usage: marlet config APP_DIR\n"
    "\n"
    "Reads APP_DIR/config.xml and prints its preferences, its plugin table (feature name to\n"
    "class), the plugins started at launch and the start page (null when none) as JSON.\n";

Value toJson(const MLTConfigParser& parser) {
    Dictionary preferences;
    for (const auto& [key, value] : parser.settings()) preferences.set(key, value);
    Dictionary plugins;
    for (const auto& [feature, className] : parser.pluginsDict()) plugins.set(feature, className);
    List startup(parser.startupPluginNames().begin(), parser.startupPluginNames().end());
    // The startPage key is present even without a start page, as null, so a reader of the JSON
    // need not test for it.
    return Dictionary{
        {"preferences", std::move(preferences)},
        {"plugins", std::move(plugins)},
        {"startupPlugins", std::move(startup)},
        {"startPage", parser.startPage() ? Value(*parser.startPage()) : Value(null)},
    };
}

}  // namespace

int runConfigCommand(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", kUsage);
        return 0;
    }
    // An empty list stops at the size test, before args[0] is touched. Below, args[1] is read only
    // once the empty and option cases are ruled out, which leaves two or more arguments: "game
    // extra" reports 'extra'.
    if (args.size() != 1 || args[0].starts_with("-")) {
        const std::string problem = args.empty() ? std::string("APP_DIR is missing")
                                    : args[0].starts_with("-")
                                        ? fmt::format("unknown option '{}'", args[0])
                                        : fmt::format("unexpected argument '{}'", args[1]);
        return reportUsageError("marlet config", problem);
    }

    if (auto problem = notAnApplicationFolder(std::filesystem::path(args[0]))) {
        fmt::print(stderr, "marlet config: {}\n", *problem);
        return 1;
    }
    const auto path = configFilePath(std::string(args[0]), std::nullopt);
    MLTConfigParser parser;
    if (readXmlFile(path, parser) == XmlReadResult::Unreadable) {
        throw ConfigurationError(fmt::format("ERROR: {} could not be read.", path.string()));
    }
    // Beside the JSON, for the person reading it.
    for (const std::string& finding : checkConfigFile(path)) {
        fmt::print(stderr, "{}\n", finding);
    }
    // The whole text is made before any of it is printed, so a failure here leaves stdout empty.
    const auto json = writePrettyJson(toJson(parser));
    if (!json) {
        fmt::print(stderr, "marlet config: {}\n", json.error().message);
        return 1;
    }
    fmt::print("{}\n", *json);
    return 0;
}

}  // namespace marlet
