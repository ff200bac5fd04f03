#include "run_command.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bridge/framework_notifications.h"
#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/notification_center.h"
#include "foundation/url.h"
#include "platform/gtk/departure_signals.h"
#include "platform/gtk/desktop_photo_library.h"
#include "platform/gtk/desktop_platform.h"
#include "player_window_choice.h"
#include "run_log.h"
#include "run_monitor.h"
#include "run_options.h"
#include "server/loopback_socket.h"
#include "shell/config_check.h"
#include "shell/main_app_delegate.h"
#include "shell/view_controller.h"
#include "single_instance.h"
#include "tools/app_folder.h"
#include "tools/bridge_script_check.h"
#include "usage_error.h"
#include "webview/local_server_host.h"
#include "webview/web_view_engine_protocol.h"
#include "webview/wk_web_view_engine.h"
#include "xvfb_server.h"

namespace marlet {
namespace {

constexpr int kFailure = 1;

// Routes the log to the run's log and the monitor while it lives.
class LogToMonitor {
  public:
    LogToMonitor(RunLog& log, RunMonitor& monitor)
        : previous_(Log::setSink([&log, &monitor](LogKind kind, std::string_view line) {
              log.write(kind, line);
              monitor.line(line);
          })) {}
    ~LogToMonitor() { Log::setSink(std::move(previous_)); }
    LogToMonitor(const LogToMonitor&) = delete;
    LogToMonitor& operator=(const LogToMonitor&) = delete;

  private:
    Log::Sink previous_;
};

int usageError(std::string_view problem) {
    return reportUsageError("marlet run", problem);
}

int failure(std::string_view reason) {
    fmt::print(stderr, "marlet run: {}\n", reason);
    return kFailure;
}

std::string bundleIdentifier(const std::filesystem::path& appDir) {
    const Bundle bundle(appDir.string());
    const Value* identifier = bundle.objectForInfoDictionaryKey("CFBundleIdentifier");
    const std::string* text = identifier != nullptr ? identifier->string() : nullptr;
    return text != nullptr && !text->empty() ? *text : appDir.filename().string();
}

bool hasDisplay() {
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Makes sure there is a display to open: a private Xvfb server for a headless run.
std::unique_ptr<XvfbServer> prepareDisplay(const RunOptions& options) {
    if (!options.headless) {
        if (!hasDisplay()) {
            throw std::runtime_error(
                "there is no display; --headless runs on a private Xvfb server");
        }
        return nullptr;
    }
    // A player's window sits on a desktop's screen at its usual scale; the phone is square, so
    // that the window fits when the interface turns.
    const int side =
        static_cast<int>(std::lround(std::max(options.device.width, options.device.height))) *
        options.device.scale;
    auto server = options.player ? XvfbServer::start(1920, 1080) : XvfbServer::start(side, side);
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    return server;
}

// The page's origin, http://localhost:PORT, also names where the web view keeps the page's
// stores, so "--port 0" is made one free port before start-up, for the server and the stores
// alike: free on both loopback addresses where the machine has both.
std::uint16_t concretePort(std::uint16_t port) {
    for (int attempt = 0; port == 0 && attempt < 8; ++attempt) {
        const auto v4 = LoopbackSocket::open(LoopbackSocket::Family::IPv4, 0);
        if (v4.fd < 0) {
            // The server will ask for a free port itself and say why it cannot have one.
            return 0;
        }
        const auto v6 = LoopbackSocket::open(LoopbackSocket::Family::IPv6, v4.port);
        const auto anyV6 = v6.fd >= 0 ? v6 : LoopbackSocket::open(LoopbackSocket::Family::IPv6, 0);
        if (v6.fd >= 0 || anyV6.fd < 0) {
            port = v4.port;
        }
        for (int fd : {v4.fd, anyV6.fd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    return port;
}

// A free port on 127.0.0.1, or 0 when there is none.
std::uint16_t freeLoopbackPort() {
    const auto socket = LoopbackSocket::open(LoopbackSocket::Family::IPv4, 0);
    if (socket.fd < 0) {
        return 0;
    }
    ::close(socket.fd);
    return socket.port;
}

// Headless, nobody sees an inspector window: WebKit's remote inspector listens instead, its HTTP
// front end for a WebKit browser. (With the front end, WebKit puts the inspector:// server on a
// port of its own choosing, which it does not tell: only the front end's address is known.)
// WebKit reads where from its environment when it starts, so this comes before the platform.
// The line to print, or why there is none.
Result<std::string> startRemoteInspector() {
    const std::uint16_t http = freeLoopbackPort();
    if (http == 0) {
        return Error{"--inspect: no free port on 127.0.0.1 for the remote inspector"};
    }
    setenv("WEBKIT_INSPECTOR_HTTP_SERVER", fmt::format("127.0.0.1:{}", http).c_str(), 1);
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    return fmt::format(
        "Web inspector: http://127.0.0.1:{} (open it in a WebKit browser such as GNOME Web). Any "
        "user of this machine can connect to it and run code in the page while the game runs",
        http);
}

struct Outcome {
    bool pageLoaded = false;
    bool closed = false;
    // Ended early: the page could not load.
    bool deadEnd = false;
    std::optional<std::string> screenshotError;
};

// Why the run failed, or none.
std::optional<std::string> failureReason(const RunOptions& options, const RunMonitor& monitor,
                                         const Outcome& outcome) {
    std::string reason;
    if (auto missing = monitor.missingStartPage()) {
        return fmt::format(
            "the start page {} was not found (config.xml's <content src=\"...\"> names it, "
            "below www/)",
            *missing);
    }
    if (auto dialog = monitor.shownDialog();
        dialog && !outcome.pageLoaded && options.headless && !monitor.matched()) {
        return fmt::format(
            "the page did not finish loading: {} was never answered (--dialog-answer OK answers "
            "it)",
            *dialog);
    }
    if (outcome.deadEnd) {
        reason = "the page did not load";
    } else if (options.until && !monitor.matched()) {
        reason =
            outcome.closed
                ? fmt::format("the window was closed before a line matched '{}'", *options.until)
                : fmt::format("no line matched '{}' within {} s", *options.until,
                              std::chrono::duration<double>(
                                  options.timeout.value_or(std::chrono::milliseconds(0)))
                                  .count());
    } else if (!options.until && !outcome.pageLoaded) {
        reason = "the page did not load";
    } else if (outcome.screenshotError) {
        return fmt::format("could not save the screenshot: {}", *outcome.screenshotError);
    } else {
        return std::nullopt;
    }
    if (!outcome.pageLoaded) {
        if (options.until && !outcome.deadEnd) {
            reason += "; the page did not load";
        }
        if (auto notLoaded = monitor.pageNotLoaded()) {
            reason += fmt::format(" ({})", *notLoaded);
        } else if (auto error = monitor.loadFailure()) {
            reason += fmt::format(" ({})", *error);
        }
        if (auto problem = monitor.serverProblem()) {
            reason += fmt::format("; the local server: {}", *problem);
        }
    }
    return reason;
}

// Why the application's local server could not listen, when it could not: nothing can load.
std::optional<std::string> localServerFailure(const AppDelegate& delegate,
                                              const RunOptions& options) {
    auto controller = delegate.viewController();
    auto engine = controller ? controller->webViewEngine() : nullptr;
    const auto* host = dynamic_cast<const LocalServerHost*>(engine.get());
    const std::optional<std::string> failure = host ? host->localServerFailure() : std::nullopt;
    if (!failure) {
        return std::nullopt;
    }
    return options.port ? fmt::format("--port {}: the local server {}", *options.port, *failure)
                        : fmt::format("the local server {}", *failure);
}

// Whether the application shows an error page of its own when a load fails.
bool hasErrorPage(const AppDelegate& delegate) {
    auto controller = delegate.viewController();
    return controller && controller->errorURL().has_value();
}

// A page that does not load marlet.js waits for deviceready for ever, without a word: a few
// seconds after a page has loaded, a line says so if its bridge is not there.
constexpr auto kBridgeGrace = std::chrono::seconds(4);

void checkBridgeLater(MainLoop& mainLoop, const std::shared_ptr<AppDelegate>& delegate,
                      const std::shared_ptr<int>& pageGeneration) {
    if (*pageGeneration < 0) {
        return;  // said already
    }
    const int generation = ++*pageGeneration;
    mainLoop.postAfter(kBridgeGrace, [weakDelegate = std::weak_ptr(delegate),
                                      weakGeneration = std::weak_ptr(pageGeneration), generation] {
        auto app = weakDelegate.lock();
        auto current = weakGeneration.lock();
        auto controller = app ? app->viewController() : nullptr;
        auto engine = controller ? controller->webViewEngine() : nullptr;
        // Only the modern engine evaluates beside the page without waiting on it: the legacy
        // web view would hold its own statements up behind this one while the page is busy.
        if (!dynamic_cast<MLTWKWebViewEngine*>(engine.get()) || !current ||
            *current != generation) {
            return;  // gone, another engine, or another page loaded since
        }
        engine->evaluateJavaScript(
            "typeof window.marlet === 'object' && typeof window.marlet.exec === 'function'",
            [weakGeneration, generation](std::optional<Value> hasBridge, auto) {
                auto latest = weakGeneration.lock();
                if (!latest || *latest != generation ||
                    (hasBridge && hasBridge->boolean().value_or(false))) {
                    return;
                }
                *latest = -1;  // said once a run
                Log::tell(
                    "The page has not loaded marlet.js: without it the page gets no deviceready "
                    "and no service answers. Add <script src=\"marlet.js\"></script> before the "
                    "page's own scripts");
            });
    });
}

// The URLs by which the page reaches the photo library's pictures.
void logPictures(const DesktopPhotoLibrary& library,
                 const std::set<std::string, std::less<>>& denied) {
    for (const auto& picture : library.pictures()) {
        Log::tell("Photo: {} {}x{} {}{} {}", picture.name, picture.width, picture.height,
                  picture.format, denied.contains(picture.name) ? " (not allowed)" : "",
                  picture.url.absoluteString());
    }
}

// Another start of the application runs with the data folder: a desktop start brings its window
// to the front; any other ends here, naming it.
int alreadyRunning(const RunOptions& options, const std::string& application,
                   const std::filesystem::path& dataDir, pid_t holder) {
    const std::string running =
        fmt::format("{} is already running with the data folder {} (process {})", application,
                    dataDir.string(), holder);
    if (!options.headless && hasDisplay()) {
        switch (SingleInstance::askToShow(dataDir, holder)) {
            case SingleInstance::Shown::Shown:
                fmt::print("marlet run: {}; its window was brought to the front\n", running);
                return 0;
            case SingleInstance::Shown::Headless:
                return failure(running + ", with no window on this display");
            case SingleInstance::Shown::NoAnswer:
                break;
        }
    }
    return failure(running);
}

}  // namespace

int runRunCommand(std::span<const std::string_view> args) {
    auto parsed = parseRunOptions(args);
    if (!parsed) {
        return usageError(parsed.error().message);
    }
    const RunOptions& options = *parsed;
    if (options.help) {
        fmt::print("{}", kRunUsage);
        return 0;
    }
    if (auto problem = notAnApplicationFolder(options.appDir)) {
        return failure(*problem);
    }
    // Said now rather than after the whole run.
    if (options.screenshot && !std::filesystem::is_directory(options.screenshot->parent_path())) {
        return failure(fmt::format("--screenshot {}: the folder {} does not exist",
                                   options.screenshot->string(),
                                   options.screenshot->parent_path().string()));
    }
    if (options.until) {
        if (auto problem = RunMonitor::invalidUntilPattern(*options.until)) {
            return usageError(fmt::format("--until: {}", *problem));
        }
    }
    std::optional<Url> openUrl;
    if (options.openUrl) {
        openUrl = Url::parse(*options.openUrl);
        if (!openUrl) {
            return usageError(fmt::format("--open-url: '{}' is not a URL", *options.openUrl));
        }
    }

    // Before any thread or process is started (they keep them blocked): the application reads
    // them itself and departs.
    DepartureSignals::block();

    // One instance per data folder: a second would take another port, and with it another
    // origin, and show the player an empty game.
    const std::string application = bundleIdentifier(options.appDir);
    const std::filesystem::path dataDir = options.dataDir.value_or(defaultDataDir(application));
    std::unique_ptr<SingleInstance> instance;
    try {
        pid_t holder = 0;
        instance = SingleInstance::acquire(dataDir, holder);
        if (!instance) {
            return alreadyRunning(options, application, dataDir, holder);
        }
    } catch (const std::runtime_error& error) {
        return failure(error.what());
    }

    RunLog runLog(dataDir, options.verbose);
    RunMonitor monitor(options.until);
    LogToMonitor logToMonitor(runLog, monitor);
    for (const std::string& finding : checkConfigFile(options.appDir / "config.xml")) {
        Log::tell("{}", finding);
    }
    if (auto outdated = outdatedBridgeScript(options.appDir)) {
        Log::tell("{}", *outdated);
    }
    if (options.inspect && options.headless) {
        auto inspector = startRemoteInspector();
        if (!inspector) {
            return failure(inspector.error().message);
        }
        Log::tell("{}", *inspector);
    }
    std::unique_ptr<XvfbServer> xvfb;
    try {
        xvfb = prepareDisplay(options);
    } catch (const std::runtime_error& error) {
        return failure(error.what());
    }
    std::optional<DesktopPlatform> desktop;
    try {
        desktop.emplace(DesktopOptions{
            .bundle = options.appDir,
            .dataContainer = dataDir,
            .device = options.device,
            // A private display is made for the device: the page gets its pixel ratio.
            .deviceScale = options.headless && !options.player,
            .systemVersion = options.systemVersion,
            .localServer = {.port = options.port ? concretePort(*options.port)
                                                 : LocalServerSettings::kDefaultPort,
                            .portIsExplicit = options.port.has_value(),
                            .bundleChanges = options.noCache || options.watch},
            .launchExternalUrls = !options.logExternalUrls,
            .dialogAnswers = options.dialogAnswers,
            .photos = options.photos,
            .deniedPhotos = options.deniedPhotos,
            .developmentStartPage = options.startPage,
            .developerTools =
                {
                    .pageConsole = !options.quiet,
                    .pageFolder = options.appDir / "www",
                    .inspector = options.inspect,
                    .showInspector = options.inspect && !options.headless,
                    .watchedFolder =
                        options.watch ? std::optional(options.appDir / "www") : std::nullopt,
                },
            .player = options.player ? std::optional(choosePlayerWindow(options.appDir, dataDir,
                                                                        options.fullscreen))
                                     : std::nullopt,
        });
    } catch (const std::runtime_error& error) {
        return failure(error.what());
    }
    MainLoop& mainLoop = desktop->mainLoop();
    logPictures(desktop->photoLibrary(), options.deniedPhotos);

    Outcome outcome;
    auto delegate = std::make_shared<AppDelegate>(desktop->platform());
    // Headless, nobody sees a page that cannot load, and without --timeout the run would wait
    // for ever: it ends once that is clear, with the reason. A missing start page ends it once
    // the short page that says so is shown and the splash screen has gone (by default it stays
    // 3 s and fades for half a second), for a screenshot to show the page. (Main thread.)
    auto endIfPageCannotLoad = [&options, &monitor, &outcome, &delegate, &desktop, &mainLoop] {
        if (!options.headless || outcome.deadEnd) {
            return;
        }
        if (monitor.missingStartPage()) {
            if (outcome.pageLoaded) {
                outcome.deadEnd = true;
                mainLoop.postAfter(std::chrono::seconds(4), [&desktop] { desktop->quit(); });
            }
            return;
        }
        if (monitor.pageNotLoaded() ||
            (monitor.loadFailure() && !outcome.pageLoaded && !hasErrorPage(*delegate))) {
            outcome.deadEnd = true;
            desktop->quit();
        }
    };
    monitor.setLoadProblemHandler(
        [&mainLoop, &options, &monitor, &outcome, &desktop, endIfPageCannotLoad] {
            mainLoop.post(endIfPageCannotLoad);
            // In case the page that tells of the missing start page never shows either.
            mainLoop.postAfter(std::chrono::seconds(5), [&options, &monitor, &outcome, &desktop] {
                if (options.headless && !outcome.deadEnd && !outcome.pageLoaded &&
                    monitor.missingStartPage()) {
                    outcome.deadEnd = true;
                    desktop->quit();
                }
            });
        });
    auto pageGeneration = std::make_shared<int>(0);
    // Said once per page, with the page's address, for the person or the script watching.
    auto loaded = desktop->platform().notificationCenter.addObserver(
        MLTPageDidLoadNotification, nullptr,
        [&outcome, &delegate, &mainLoop, &monitor, pageGeneration,
         endIfPageCannotLoad](const Notification&) {
            outcome.pageLoaded = true;
            auto controller = delegate->viewController();
            auto engine = controller ? controller->webViewEngine() : nullptr;
            auto url = engine ? engine->URL() : std::nullopt;
            Log::tell("Page loaded: {}", url ? url->absoluteString() : "(no address)");
            if (!monitor.missingStartPage()) {
                checkBridgeLater(mainLoop, delegate, pageGeneration);
            }
            endIfPageCannotLoad();
        });
    desktop->setTerminationHandler([&outcome] { outcome.closed = true; });
    // The run's end has come (a line matched, the time is up): the loop stops, once, for the
    // screenshot; then the application departs.
    bool ending = false;
    auto endRun = [&ending, &desktop] {
        if (!std::exchange(ending, true)) {
            desktop->quit();
        }
    };
    // A line may match before the loop runs; a posted quit waits for it.
    monitor.setMatchHandler([&mainLoop, &endRun] { mainLoop.post(endRun); });
    if (options.timeout) {
        mainLoop.postAfter(*options.timeout, endRun);
    }

    instance->answerShowRequests([&mainLoop, &desktop, headless = options.headless] {
        if (headless) {
            return false;
        }
        mainLoop.post([&desktop] {
            Log::tell("Window brought to the front: the application was started again");
            desktop->showWindow();
        });
        return true;
    });
    desktop->launch(delegate);
    // Without its server the application has nothing to show: the run ends at once.
    std::optional<std::string> reason = localServerFailure(*delegate, options);
    if (!reason) {
        if (openUrl) {
            mainLoop.post([&desktop, &openUrl] { desktop->openURL(*openUrl); });
        }
        desktop->run();
        ending = true;

        if (options.screenshot) {
            desktop->snapshot(*options.screenshot, [&outcome, &desktop](auto error) {
                outcome.screenshotError = std::move(error);
                desktop->quit();
            });
            desktop->run();
        }
        reason = failureReason(options, monitor, outcome);
    }
    // However the run ended, the application leaves as it does when its window is closed, and
    // what it saves on leaving is saved.
    desktop->depart();
    // The application goes before the platform it runs on, the display before its server; lines
    // logged meanwhile are still printed but end nothing.
    monitor.setMatchHandler(nullptr);
    monitor.setLoadProblemHandler(nullptr);
    instance->stopAnswering();
    loaded.reset();
    delegate.reset();
    desktop.reset();
    xvfb.reset();
    return reason ? failure(*reason) : 0;
}

}  // namespace marlet
