// The `marlet` command: one sub-command per entry of the table below.
#include <fmt/core.h>
#include <malloc.h>

#include <cstdio>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "config_command.h"
#include "create_command.h"
#include "doctor_command.h"
#include "foundation/framework_version.h"
#include "package_command.h"
#include "run_command.h"
#include "serve_command.h"
#include "shell/configuration_error.h"
#include "usage_error.h"

namespace {

struct Command {
    std::string_view name;
    std::string_view arguments;
    std::string_view help;
    int (*run)(std::span<const std::string_view> args);
};

constexpr Command kCommands[] = {
    {"config", "APP_DIR", "print what APP_DIR/config.xml configures, as JSON",
     &marlet::runConfigCommand},
    {"serve", "--root DIR ...", "serve the files below each DIR over loopback HTTP",
     &marlet::runServeCommand},
    {"run", "APP_DIR [OPTIONS]", "run the application in a window on WebKitGTK",
     &marlet::runRunCommand},
    {"create", "DIR [OPTIONS]", "make a new application folder that runs at once",
     &marlet::runCreateCommand},
    {"doctor", "", "check what running an application needs, and say what to fix",
     &marlet::runDoctorCommand},
    {"package", "APP_DIR [OPTIONS]", "build a Debian package of the application",
     &marlet::runPackageCommand},
};

void printUsage(std::FILE* out) {
    fmt::print(out, "usage: marlet COMMAND [ARGUMENTS]\n       marlet --version\n\ncommands:\n");
    for (const auto& command : kCommands) {
        fmt::print(out, "  {:<22} {}\n", fmt::format("{} {}", command.name, command.arguments),
                   command.help);
    }
    fmt::print(
        out,
        "\n'marlet COMMAND --help' describes one command. Exit status: 0 success, 1 failure,\n"
        "2 unusable arguments.\n");
}

const Command* findCommand(std::string_view name) {
    for (const auto& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Blocks of 128 KiB and more (long bridge messages, file contents) come from the system and
    // go back to it when freed. Left to itself, glibc raises that threshold to the size of the
    // first such block freed, serves the later ones from its heaps, and the process stays at its
    // peak size: a page sending large messages for minutes grew by a quarter to a third.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(stderr);
        return marlet::kUsageError;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(stdout);
        return 0;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        fmt::print("marlet {}\n", marlet::marletVersionString());
        return 0;
    }
    const Command* command = findCommand(args[0]);
    if (command == nullptr) {
        fmt::print(stderr, "marlet: unknown {} '{}'; see 'marlet --help'\n",
                   args[0].starts_with("-") ? "option" : "command", args[0]);
        return marlet::kUsageError;
    }
    // Configuration errors end the program with their message alone, never an abort trace.
    try {
        return command->run(std::span(args).subspan(1));
    } catch (const marlet::ConfigurationError& error) {
        fmt::print(stderr, "{}\n", error.what());
    } catch (const std::exception& error) {
        fmt::print(stderr, "marlet {}: {}\n", command->name, error.what());
    }
    return 1;
}
