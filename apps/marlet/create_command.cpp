/*
 * Creates a new application folder from a template. parse turns the arguments into CreateOptions
 * or a message saying what is wrong; runCreateCommand then derives the values not given from the
 * folder's name and hands them to createAppFolder. Unusable arguments or names end the command
 * before createAppFolder is called, with a status different from the 1 of a failed creation.
 */
#include "create_command.h"

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/app_identifier.h"
#include "tools/app_template.h"
#include "usage_error.h"

namespace marlet {
namespace {

constexpr std::string_view kUsage =
    "usage: marlet create DIR [--id ID] [--name NAME]\n"
    "\n"
    "Makes a new application folder DIR that runs at once with 'marlet run DIR': config.xml\n"
    "listing every plugin Marlet has (each preference with a comment saying what it does),\n"
    "Info.plist, launch images, and www/ with index.html, the page bridge script marlet.js,\n"
    "the service modules services/*.js (plain scripts) and *.mjs (ES modules) with their\n"
    "TypeScript declarations (marlet.d.ts, services/*.d.ts), and starter.js, which asks the\n"
    "device for its details through the Device module and prints \"Ready: NAME on ...\".\n"
    "DIR must not exist or be empty; its parent folder must exist.\n"
    "\n"
    "options:\n"
    "  --id ID        the bundle identifier, reverse-DNS (default org.example.DIRNAME)\n"
    "  --name NAME    the name shown as the title (default DIR's name)\n"
    "  --help         show this text\n";

// An identifier or name left empty means the option was not given, and runCreateCommand derives it
// from the folder. When help is set, parse leaves folder empty and checks no values.
struct CreateOptions {
    std::filesystem::path folder;
    std::optional<std::string> identifier;
    std::optional<std::string> name;
    bool help = false;
};

// Fills `options`; returns what is wrong with the arguments, if anything.
std::optional<std::string> parse(std::span<const std::string_view> args, CreateOptions& options) {
    std::optional<std::string_view> folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // The loop goes on after --help, so "--help --bogus" is still reported as an unknown
            // option.
            options.help = true;
        } else if ((arg == "--id" || arg == "--name") && i + 1 < args.size()) {
            (arg == "--id" ? options.identifier : options.name) = std::string(args[++i]);
        } else if (arg == "--id" || arg == "--name") {
            // Reached only when the option is the last argument. Otherwise the branch above takes
            // the next word as the value even if it starts with a dash: "--name --help" sets the
            // name to "--help".
            return fmt::format("{} needs a value", arg);
        } else if (arg.starts_with("-")) {
            return fmt::format("unknown option '{}'", arg);
        } else if (folder) {
            return fmt::format("unexpected argument '{}'", arg);
        } else {
            folder = arg;
        }
    }
    if (options.help) {
        return std::nullopt;
    }
    if (!folder || folder->empty()) {
        return std::string("DIR is missing");
    }
    options.folder = std::filesystem::path(*folder).lexically_normal();
    // A trailing slash survives normalization and leaves the path without a filename:
    // "games/demo/" becomes "games/demo" here. Without this step the folder name, from which the
    // default identifier and name come, would be empty.
    if (!options.folder.has_filename()) {
        options.folder = options.folder.parent_path();
    }
    if (options.identifier && !isReverseDnsIdentifier(*options.identifier)) {
        return fmt::format(
            "'{}' is not a reverse-DNS identifier (such as org.example.game: two or more "
            "dot-separated labels of letters, digits and hyphens, each starting with a letter)",
            *options.identifier);
    }
    // Only a name given by option is checked here, so the message can point at --name. One derived
    // from the folder is checked in runCreateCommand.
    if (options.name) {
        if (auto problem = appNameProblem(*options.name)) {
            return fmt::format("--name: {}", *problem);
        }
    }
    return std::nullopt;
}

}  // namespace

int runCreateCommand(std::span<const std::string_view> args) {
    CreateOptions options;
    if (auto problem = parse(args, options)) {
        return reportUsageError("marlet create", *problem);
    }
    if (options.help) {
        fmt::print("{}", kUsage);
        return 0;
    }
    const std::string folderName = options.folder.filename().string();
    // value_or evaluates its argument first, so identifierForFolderName runs even when --id was
    // given.
    AppTemplateValues values{
        options.identifier.value_or(identifierForFolderName(folderName)),
        options.name.value_or(folderName),
    };
    // A name from --name has already passed this check in parse, so a problem here comes from the
    // folder's name. The hint lets the user keep that folder and choose another title.
    if (auto problem = appNameProblem(values.name)) {
        fmt::print(stderr, "marlet create: {}; give one with --name\n", *problem);
        return kUsageError;
    }
    if (auto failure = createAppFolder(options.folder, values)) {
        fmt::print(stderr, "marlet create: {}\n", failure->message);
        return 1;
    }
    fmt::print("Created {} ({}) in {}\nRun it with: marlet run {}\n", values.name,
               values.identifier, options.folder.string(), options.folder.string());
    return 0;
}

}  // namespace marlet
