// The web view benchmark through Marlet: the benchmark application (app/) runs on the desktop
// platform with the engine its config.xml names, as `marlet run` runs it, plus a plugin whose
// action answers at once. Prints the page's figures ("BENCH ..." lines, through the logger plugin),
// the moment the window drew its first frame ("BENCH first-frame <realtime ns>": the splash screen,
// when the application has one) and the moment MLTPageDidLoadNotification was posted ("BENCH
// loaded <realtime ns>").
#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "bridge/action_table.h"
#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/framework_notifications.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin.h"
#include "bridge/plugin_result.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/notification_center.h"
#include "platform/gtk/desktop_platform.h"
#include "shell/main_app_delegate.h"

namespace marlet {

// Answers every call at once with its first argument.
class BenchEcho : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    void echo(const MLTInvokedUrlCommand& command) {
        commandDelegate()->sendPluginResult(
            MLTPluginResult::resultWithStatusMessageAsArray(CommandStatus::Ok, command.arguments()),
            command.callbackId());
    }

  protected:
    const MLTActionTable& actionTable() const override {
        static const auto table = MLTActionTable::of<BenchEcho>({{"echo", &BenchEcho::echo}});
        return table;
    }
};

MARLET_REGISTER_PLUGIN(BenchEcho);

}  // namespace marlet

int main(int argc, char** argv) {
    using namespace marlet;
    if (argc != 3) {
        std::fprintf(stderr, "usage: marlet_webview_bench APP_DIR DATA_DIR\n");
        return 2;
    }
    std::optional<DesktopPlatform> desktop;
    desktop.emplace(DesktopOptions{
        .bundle = std::filesystem::absolute(argv[1]),
        .dataContainer = std::filesystem::absolute(argv[2]),
        .device = *findDeviceProfile("phone"),
        // The script sets GDK_SCALE for both programs.
        .deviceScale = false,
        .systemVersion = "12.4",
        .launchExternalUrls = false,
        .dialogAnswers = {},
    });
    MainLoop& mainLoop = desktop->mainLoop();
    // Only the page's figures: the framework's own lines would cost the run nothing but noise.
    auto previous = Log::setSink([&](LogKind, std::string_view line) {
        if (!line.starts_with("BENCH ")) {
            return;
        }
        fmt::print("{}\n", line);
        std::fflush(stdout);
        if (line.starts_with("BENCH done")) {
            mainLoop.post([&] { desktop->quit(); });
        }
    });
    const auto printNow = [](std::string_view what) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        fmt::print("BENCH {} {}\n", what,
                   std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        std::fflush(stdout);
    };
    desktop->setFirstFrameHandler([&printNow] { printNow("first-frame"); });
    bool loaded = false;
    auto token = desktop->platform().notificationCenter.addObserver(
        MLTPageDidLoadNotification, nullptr, [&loaded, &printNow](const Notification&) {
            if (!std::exchange(loaded, true)) {
                printNow("loaded");
            }
        });
    mainLoop.postAfter(std::chrono::minutes(3), [&] { desktop->quit(); });
    auto delegate = std::make_shared<AppDelegate>(desktop->platform());
    desktop->launch(delegate);
    desktop->run();
    token.reset();
    delegate.reset();
    desktop.reset();
    Log::setSink(std::move(previous));
    return loaded ? 0 : 1;
}
