/*
 * Turns the arguments of the run command into a RunOptions or an Error with a one-line message.
 * parseRunOptions walks the arguments once, with helpers that check a duration or a page URL, and
 * leaves the checks that need the disk or the whole line until the loop is done. The first problem
 * met ends the parse, so no half-filled options reach the caller. defaultDataDir stands apart: it
 * works out a container folder from the environment and a bundle identifier, and parseRunOptions
 * does not call it.
 */
#include "run_options.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "foundation/text_rules.h"
#include "port_argument.h"

namespace marlet {

// Nothing derives this text from the parser. A new option has to be added here, in the chain of
// parseRunOptions and, when it takes a value, in kValueOptions; left out of that table it is
// refused as unknown.
const std::string_view kRunUsage =
    "usage: marlet run APP_DIR [OPTIONS]\n"
    "\n"
    "Runs the application in APP_DIR (config.xml, Info.plist, www/) in a window the size of a\n"
    "phone or tablet screen, on WebKitGTK, with its files served from http://localhost:8080.\n"
    "When another program holds port 8080, a port of the application's own is chosen once and\n"
    "remembered in its data container, so that its pages keep their origin (and their\n"
    "storage) from run to run; a line says which port is used and why.\n"
    "Standard output shows the page's console and log lines (the Console plugin), what the\n"
    "page asked that was refused, and marlet's own lines, with \"Page loaded: URL\" for every\n"
    "page that loads. The framework's own log (start-up, timings) goes to\n"
    "Library/Logs/marlet.log in the data container (the last run's as marlet.log.1), and\n"
    "to standard output as well with --verbose. Focusing, leaving, minimising and closing\n"
    "the window are the application's become-active, resign-active, background and\n"
    "terminate events. The status bar is drawn across the top of the window; Ctrl+Left and\n"
    "Ctrl+Right turn the device, and the window turns with it when the application allows\n"
    "that orientation.\n"
    "\n"
    "options:\n"
    "  --device NAME          phone (375x667 points at scale 2, the default) or tablet\n"
    "                         (768x1024 points at scale 2); the scale applies headless, a\n"
    "                         window on a screen keeps the screen's scale so that it fits\n"
    "  --system-version V     the system version the device reports (default 12.4)\n"
    "  --data-dir DIR         the application's data container (Documents/, Library/, tmp/);\n"
    "                         default $XDG_DATA_HOME/marlet/BUNDLE_ID\n"
    "  --headless             run on a private Xvfb server: nothing is shown on screen\n"
    "  --screenshot FILE      save a PNG of the window (status bar, splash, page) when the\n"
    "                         run ends\n"
    "  --timeout SECONDS      end the run after this long (a failure when --until has not\n"
    "                         matched by then)\n"
    "  --until REGEX          end the run when a line of the run, printed or logged,\n"
    "                         matches REGEX (RE2 syntax, searched anywhere in the line)\n"
    "  --dialog-answer A      answer the page's alert, confirm and prompt dialogs without\n"
    "                         showing them: A is the button to press, OK or Cancel, and for a\n"
    "                         prompt OK:TEXT types TEXT first. Repeat for successive dialogs;\n"
    "                         the last answer serves the rest\n"
    "  --open-url URL         after launch, ask the application to open URL (the page's\n"
    "                         handleOpenURL receives it once loaded)\n"
    "  --port N               port of the loopback server: N or none, the run ends at once\n"
    "                         when it is taken (0 picks a free one, not remembered)\n"
    "  --log-external-urls    print URLs handed to other applications instead of opening them\n"
    "  --no-cache             for a bundle being worked on: the web view asks for its files\n"
    "                         again at each use (a 304 while unchanged) rather than keeping\n"
    "                         them for an hour; files of the data container always are.\n"
    "                         Between runs it is not needed: a bundle changed since the last\n"
    "                         run empties the web view's cache before the page loads\n"
    "  --photos DIR           the photo library: the pictures in DIR, each printed at start\n"
    "                         with its assets-library:// URL (the same from run to run)\n"
    "  --deny-photo NAME      the user has not allowed the picture NAME of DIR: reading it\n"
    "                         is refused (repeat for more)\n"
    "  --start-page URL       load the page from a development server (a bundler's, say)\n"
    "                         instead of www/: an http or https URL, whose origin the page\n"
    "                         may navigate to besides the application's own; the page\n"
    "                         includes marlet.js as the bundled one does\n"
    "  --watch                reload the page when a file under www/ changes (implies\n"
    "                         --no-cache); a line says which file\n"
    "  --inspect              turn on the web inspector: with a display its window opens\n"
    "                         with the page; with --headless the remote inspector listens on\n"
    "                         127.0.0.1 and a line gives its address (any user of the\n"
    "                         machine can connect to it while the game runs)\n"
    "  --player               the player's window, as the game's package starts it: resizable\n"
    "                         (its size and full-screen state remembered in the data\n"
    "                         container), full screen on F11, no status bar unless the page\n"
    "                         shows it, the device's orientation following the window's\n"
    "                         aspect; config.xml's PlayerWindowSize and PlayerFullscreen\n"
    "                         give the first run's\n"
    "  --fullscreen           the player's window, full screen (implies --player)\n"
    "  --quiet                do not print the page's console messages and uncaught errors\n"
    "                         (by default each is a line: SOURCE:LINE: console.log: TEXT)\n"
    "  --verbose              print the framework's own log lines too\n"
    "  --help                 show this text\n"
    "\n"
    "The exit status is 0 when the run ends normally (the window is closed, --until matched,\n"
    "or the time ran out without --until) and the page loaded; otherwise it is 1 and one line\n"
    "on standard error says why (2 for unusable arguments).\n"
    "\n"
    "example: marlet run examples/game --headless --until 'Game ready' \\\n"
    "             --screenshot build/game.png --timeout 60\n";

namespace {

// Reads a positive decimal count of seconds: "1.5" gives 1500 ms. Zero, negative values and
// anything above 1000000 give none.
std::optional<std::chrono::milliseconds> seconds(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end has to be compared: "10s"
    // reads as 10 but stops before the s and is refused. It also accepts "inf" and "nan", and nan
    // would pass both range tests, hence isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0 || value > 1e6) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::llround(value * 1000));
}

// An absolute http(s) URL with a host: what a development server answers at.
std::optional<Url> developmentPage(std::string_view text) {
    auto url = Url::parse(text);
    if (!url || !url->host()) {
        return std::nullopt;
    }
    // Compared in lower case, so HTTP passes as http does; the URL itself is returned as parsed.
    const std::string scheme = lowercaseString(url->scheme());
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    return url;
}

// The options that take a value, the next argument.
constexpr std::string_view kValueOptions[] = {
    "--device",        "--system-version", "--data-dir",   "--screenshot", "--timeout",  "--until",
    "--dialog-answer", "--photos",         "--deny-photo", "--start-page", "--open-url", "--port",
};

bool takesValue(std::string_view option) {
    // The whole argument must match, so --timeout=5 is not found here and ends as an unknown
    // option.
    return std::find(std::begin(kValueOptions), std::end(kValueOptions), option) !=
           std::end(kValueOptions);
}

}  // namespace

// Parses left to right. When an option is repeated the last value stands, except for
// --dialog-answer and --deny-photo, which collect theirs. A bad argument is reported even when
// --help is also given, since help is looked at only after the loop.
Result<RunOptions> parseRunOptions(std::span<const std::string_view> args) {
    RunOptions options;
    // Kept as typed until the loop ends, so that the final message can quote it as the user wrote
    // it.
    std::optional<std::string_view> appDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Advances i, so the loop does not read the value again as an argument. It must be called
        // once per option, and only for one that takes a value. The next argument is taken
        // whatever it looks like: in "--until --verbose" the pattern is --verbose and verbose
        // stays off.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--log-external-urls") {
            options.logExternalUrls = true;
        } else if (arg == "--no-cache") {
            options.noCache = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--inspect") {
            options.inspect = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--player") {
            options.player = true;
        } else if (arg == "--fullscreen") {
            options.player = true;
            options.fullscreen = true;
        } else if (!arg.starts_with("--")) {
            // A word without a leading -- lands here, a single-dash one such as -x included; only
            // -h was caught above. A second such word is an error.
            if (appDir) {
                return Error{fmt::format("unexpected argument '{}'", arg)};
            }
            appDir = arg;
        } else if (!takesValue(arg)) {
            // Also last on the line, where it would otherwise be told it needs a value.
            return Error{fmt::format("unknown option '{}'", arg)};
        } else if (auto text = value(); !text) {
            // text was set in the condition and stays in scope for the branches below, which can
            // therefore use *text without a check.
            return Error{fmt::format("{} needs a value", arg)};
        } else if (arg == "--device") {
            auto profile = findDeviceProfile(*text);
            if (!profile) {
                return Error{fmt::format("unknown device '{}' (phone or tablet)", *text)};
            }
            options.device = *profile;
        } else if (arg == "--system-version") {
            options.systemVersion = *text;
        } else if (arg == "--data-dir") {
            // Resolved against the current directory now, so a later change of directory does not
            // move it. Whether the folder exists is not checked.
            options.dataDir = std::filesystem::absolute(*text);
        } else if (arg == "--screenshot") {
            options.screenshot = std::filesystem::absolute(*text);
        } else if (arg == "--timeout") {
            options.timeout = seconds(*text);
            // The value was given, so empty here means seconds() refused it; an absent --timeout
            // leaves the field as it was.
            if (!options.timeout) {
                return Error{fmt::format("'{}' is not a number of seconds", *text)};
            }
        } else if (arg == "--until") {
            // Stored unchecked. RunMonitor needs a valid pattern, so
            // RunMonitor::invalidUntilPattern has to be asked before one is built from it.
            options.until = *text;
        } else if (arg == "--dialog-answer") {
            options.dialogAnswers.push_back(DialogAnswer::parse(*text));
        } else if (arg == "--photos") {
            options.photos = std::filesystem::absolute(*text);
        } else if (arg == "--deny-photo") {
            options.deniedPhotos.emplace(*text);
        } else if (arg == "--start-page") {
            options.startPage = developmentPage(*text);
            if (!options.startPage) {
                return Error{
                    fmt::format("--start-page: '{}' is not an http or https URL (such as "
                                "http://localhost:5173/)",
                                *text)};
            }
        } else if (arg == "--open-url") {
            options.openUrl = *text;
        } else if (arg == "--port") {
            auto port = portArgument(*text);
            // Tests whether the text gave a port at all; 0 is a port that passes.
            if (!port) {
                return Error{fmt::format("'{}' is not a port number (0 to 65535)", *text)};
            }
            options.port = *port;
        }
    }
    // Ahead of the APP_DIR check, so that --help works alone. The folders are then unchecked and
    // appDir is not filled in.
    if (options.help) {
        return options;
    }
    if (!appDir) {
        return Error{"APP_DIR is missing"};
    }
    std::error_code error;
    // The overload with an error code does not throw: a folder that is missing or cannot be
    // examined gives false and ends in the same message.
    if (options.photos && !std::filesystem::is_directory(*options.photos, error)) {
        return Error{fmt::format("--photos: '{}' is not a folder", options.photos->string())};
    }
    // lexically_normal works on the text alone: from /home/u, "./a/../game" becomes /home/u/game.
    // It does not follow symbolic links, so a link before a ".." is not resolved.
    options.appDir = std::filesystem::absolute(*appDir, error).lexically_normal();
    // The error from absolute() is tested first because is_directory overwrites it.
    if (error || !std::filesystem::is_directory(options.appDir, error)) {
        return Error{fmt::format("'{}' is not a folder", *appDir)};
    }
    return options;
}

// Only computes the path; nothing is created. With XDG_DATA_HOME unset and HOME=/home/u,
// org.example.game gives /home/u/.local/share/marlet/org.example.game.
std::filesystem::path defaultDataDir(std::string_view bundleIdentifier) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // The XDG rules have relative values ignored, so only one that starts with / counts. An empty
    // value fails the same test, its first character being the terminating null.
    if (dataHome != nullptr && *dataHome == '/') {
        base = dataHome;
    } else {
        // Without HOME the base is /tmp/.local/share.
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "share";
    }
    return base / "marlet" / bundleIdentifier;
}

}  // namespace marlet
