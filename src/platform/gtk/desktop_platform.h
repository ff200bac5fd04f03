#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/url.h"
#include "platform/gtk/developer_tools.h"
#include "platform/gtk/device_profile.h"
#include "platform/gtk/dialog_answer.h"
#include "platform/gtk/player_window_settings.h"
#include "platform/platform.h"

namespace marlet {

class ApplicationDelegate;
class DesktopPhotoLibrary;
class MainLoop;

// What the desktop device is.
struct DesktopOptions {
    // The application folder: Info.plist, config.xml, www/.
    std::filesystem::path bundle;
    // Documents/, Library/ (Caches/, Preferences/) and tmp/ are made in it.
    std::filesystem::path dataContainer;
    DeviceProfile device;
    // True: the display shows the device's pixels (its scale, whatever GDK_SCALE says), as on a
    // private display sized for it. False: the window follows the display's own scale, so that
    // it fits a person's screen.
    bool deviceScale = false;
    std::string systemVersion;
    LocalServerSettings localServer{};
    // False: URLs handed to other applications are logged, not opened.
    bool launchExternalUrls = true;
    // Answers to the page's dialogs, given in advance; none: dialogs are shown to the user.
    std::deque<DialogAnswer> dialogAnswers;
    // The folder of the user's pictures; none: the photo library is empty.
    std::optional<std::filesystem::path> photos;
    // Pictures of that folder, by file name, that the user has not allowed the application to
    // read.
    std::set<std::string, std::less<>> deniedPhotos;
    // A development server's page, loaded in place of the application's start page.
    std::optional<Url> developmentStartPage;
    DeveloperTools developerTools;
    // A player's window in place of the simulated phone: resizable, full screen at will, no
    // status bar unless the page shows it, no keys that turn the device.
    std::optional<PlayerWindowSettings> player;
};

// The whole Linux desktop device on GTK and WebKitGTK: one window the size of the device's
// screen on the X display in $DISPLAY, real web views, the desktop's clipboard and URL
// launcher. The main thread is the thread that makes it. GTK-free interface, for the host.
class DesktopPlatform {
  public:
    // Starts GTK and makes the data container's folders. Throws std::runtime_error when the display
    // cannot be opened.
    explicit DesktopPlatform(DesktopOptions options);
    // Lets the application go first, while everything it may still use exists.
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    const Platform& platform() const;
    MainLoop& mainLoop();
    const DesktopPhotoLibrary& photoLibrary() const;

    // Launches the application with the delegate, as the platform's application main does.
    bool launch(std::shared_ptr<ApplicationDelegate> delegate);
    // Runs once, when the window launch showed has drawn its first frame (the splash screen,
    // when the application has one). Set before launch.
    void setFirstFrameHandler(std::function<void()> handler);
    // Another application asks this one to open the URL.
    bool openURL(const Url& url);
    // Brings the application's window to the front (it was started again).
    void showWindow();
    // Runs until quit(), or until the application has terminated (its window was closed, or
    // SIGINT, SIGTERM or SIGHUP came). Rethrows what a main-thread task threw.
    void run();
    void quit();
    // Ends the launched application the one way every run ends, as closing its window does:
    // it leaves the foreground, what its page saved on leaving settles, it terminates, and its
    // background tasks (the web storage backup) finish, each step bounded in time
    // (DesktopApplication::terminate). Runs the main loop until that is done; nothing when
    // the application has ended already or was never launched.
    void depart();
    // Runs once the application has terminated, before run() or depart() returns.
    void setTerminationHandler(std::function<void()> handler);

    // Writes a PNG of the key window as shown (status bar, splash, web view); done gets none,
    // or why it failed, on the main thread.
    void snapshot(const std::filesystem::path& file,
                  std::function<void(std::optional<std::string> error)> done);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace marlet
