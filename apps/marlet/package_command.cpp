/*
 * Builds a Debian package of an application, with the running marlet program as the game's
 * runtime. parse fills PackageOptions, runPackageCommand turns them into a DebianPackageRequest
 * with absolute paths and callbacks, and buildDebianPackage does the work. Progress and the final
 * path go to stdout, errors to stderr.
 */
#include "package_command.h"

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/gtk/file_confinement_module.h"
#include "platform/gtk/launch_icon.h"
#include "tools/debian_package.h"
#include "usage_error.h"

namespace marlet {
namespace {

constexpr std::string_view kUsage =
    "usage: marlet package APP_DIR [--output DIR]\n"
    "\n"
    "Builds a Debian package of the application in APP_DIR for Linux players, named\n"
    "PACKAGE_VERSION_ARCH.deb: PACKAGE is the CFBundleIdentifier of APP_DIR/Info.plist in lower\n"
    "case, VERSION its CFBundleShortVersionString (else config.xml's version), ARCH this\n"
    "machine's. It installs the application folder as /usr/share/PACKAGE, this marlet program\n"
    "as the game's runtime /usr/lib/PACKAGE/marlet, a launcher /usr/games/PACKAGE that runs the\n"
    "game with it, a menu entry (PACKAGE.desktop) and a 256x256 icon made from the launch\n"
    "image, and depends on the runtime's libraries. config.xml gives the description\n"
    "(<description>), the maintainer (<author email=...>, else DEBFULLNAME and DEBEMAIL) and\n"
    "the licence (<license>). Hidden files and .deb files of APP_DIR are left out. It is built\n"
    "with dpkg-deb (from dpkg-dev, with dpkg-shlibdeps and strip) and checked with lintian\n"
    "when lintian is installed; each finding is printed, none stops the build.\n"
    "\n"
    "options:\n"
    "  --output DIR   the folder the package is written to (default: the current folder)\n"
    "  --help         show this text\n";

// outputFolder starts as the current folder and is made absolute only when the request is built.
// appFolder may stay empty only when help is set.
struct PackageOptions {
    std::filesystem::path appFolder;
    std::filesystem::path outputFolder = ".";
    bool help = false;
};

std::optional<std::string> parse(std::span<const std::string_view> args, PackageOptions& options) {
    std::optional<std::string_view> appFolder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--output" && i + 1 < args.size()) {
            // The increment consumes the value, so that the loop does not take it for APP_DIR. If
            // --output is repeated, the last one counts.
            options.outputFolder = args[++i];
        } else if (arg == "--output") {
            // Only an --output at the very end gets here, since the branch above accepts any
            // following word.
            return std::string("--output needs a value");
        } else if (arg.starts_with("-")) {
            return fmt::format("unknown option '{}'", arg);
        } else if (appFolder) {
            return fmt::format("unexpected argument '{}'", arg);
        } else {
            appFolder = arg;
        }
    }
    if (!options.help && !appFolder) {
        return std::string("APP_DIR is missing");
    }
    // The empty fallback applies only to a help request without APP_DIR, and runPackageCommand
    // returns before using it.
    options.appFolder = appFolder.value_or("");
    return std::nullopt;
}

}  // namespace

int runPackageCommand(std::span<const std::string_view> args) {
    PackageOptions options;
    if (auto problem = parse(args, options)) {
        return reportUsageError("marlet package", *problem);
    }
    if (options.help) {
        fmt::print("{}", kUsage);
        return 0;
    }
    std::error_code error;
    // On Linux this link names the executable of the running process. argv[0] would not do: it can
    // be a bare command name that the shell found through PATH.
    const auto runtime = std::filesystem::read_symlink("/proc/self/exe", error);
    // The values are positional and must follow the order of the request's fields. Relative
    // folders are resolved against the current one, then tidied as text without following links:
    // in /work, "../out" becomes "/out".
    DebianPackageRequest request{
        std::filesystem::absolute(options.appFolder, error).lexically_normal(),
        std::filesystem::absolute(options.outputFolder, error).lexically_normal(),
        runtime,
        fileConfinementModuleFolder(),
        &writeLaunchIcon,
        [](std::string_view line) {
            fmt::print("{}\n", line);
            // stdout is usually fully buffered when it goes to a pipe or file; flushing shows each
            // line while the build is still going on.
            std::fflush(stdout);
        },
    };
    // Holds either the path of the written package or an error; any build failure gives status 1,
    // apart from the status for unusable arguments.
    auto built = buildDebianPackage(request);
    if (!built) {
        fmt::print(stderr, "marlet package: {}\n", built.error().message);
        return 1;
    }
    fmt::print("Wrote {}\n", built->string());
    return 0;
}

}  // namespace marlet
