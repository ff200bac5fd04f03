/*
 * Builds the whole desktop device as one Impl and forwards the public calls to it. Impl's members
 * are made in the order they are declared, GTK first, then the folders and the objects that read
 * them, and last the Platform through which the rest of the program reaches them. The
 * constructor's body then ties the loose ends: termination, signals and a lost display all end in
 * the application object, whose termination handler quits the main loop. A host calls launch(),
 * then run(), and depart() when it wants to end the application itself.
 */
#include "platform/gtk/desktop_platform.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/notification_center.h"
#include "foundation/thread_pool.h"
#include "foundation/user_defaults.h"
#include "platform/gtk/departure_signals.h"
#include "platform/gtk/desktop_alert_presenter.h"
#include "platform/gtk/desktop_alpha_transition.h"
#include "platform/gtk/desktop_application.h"
#include "platform/gtk/desktop_audio_session.h"
#include "platform/gtk/desktop_device.h"
#include "platform/gtk/desktop_gesture_recognizers.h"
#include "platform/gtk/desktop_legacy_web_view.h"
#include "platform/gtk/desktop_locale.h"
#include "platform/gtk/desktop_main_loop.h"
#include "platform/gtk/desktop_pasteboard.h"
#include "platform/gtk/desktop_photo_library.h"
#include "platform/gtk/desktop_player_window.h"
#include "platform/gtk/desktop_rotation.h"
#include "platform/gtk/desktop_status_bar.h"
#include "platform/gtk/desktop_store_review.h"
#include "platform/gtk/desktop_ui_web_view.h"
#include "platform/gtk/desktop_url_cache.h"
#include "platform/gtk/desktop_url_scheme_handler.h"
#include "platform/gtk/desktop_view_factory.h"
#include "platform/gtk/desktop_web_view.h"
#include "platform/gtk/desktop_web_view_factory.h"
#include "platform/gtk/desktop_window.h"
#include "platform/gtk/display_loss.h"
#include "platform/gtk/folder_watcher.h"
#include "platform/gtk/gio_url_opener.h"
#include "platform/gtk/logged_url_opener.h"
#include "platform/gtk/webkit_web_storage.h"
#include "platform/thread_pool_queue.h"
#include "platform/url_loading_system.h"
#include "platform/user_agent_state.h"

namespace marlet {
namespace {

// The longest a snapshot waits for a fade to end.
constexpr auto kLongestFadeWait = std::chrono::seconds(3);

// GTK is started before any of the platform's objects, some of which need the display.
bool startGtk(const DesktopOptions& options) {
    // The page then sees the device's pixel ratio.
    if (options.deviceScale) {
        // Must come before gtk_init_check, because GDK reads GDK_SCALE when it opens the display.
        // The last argument makes it replace a value already in the environment.
        setenv("GDK_SCALE", std::to_string(options.device.scale).c_str(), 1);
    }
    // Unlike gtk_init, which ends the process when there is no display, this returns false, so the
    // caller gets an exception with the display's name.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = getenv("DISPLAY");
        throw std::runtime_error(display != nullptr && *display != '\0'
                                     ? std::string("cannot open the display ") + display
                                     : std::string("no display (DISPLAY is not set)"));
    }
    // The result only lets the call stand as a member's initializer; failure leaves by the
    // exception, so false is never returned.
    return true;
}

// Fills in the paths and makes the folders. Library itself and the container need no entry in the
// list, since create_directories makes missing parents too. Folders that exist already are left as
// they are, and a failure throws std::filesystem::filesystem_error out of the platform's
// constructor.
SandboxFolders makeSandbox(const DesktopOptions& options) {
    const auto& container = options.dataContainer;
    SandboxFolders folders{
        .bundle = options.bundle,
        .dataContainer = container,
        .documents = container / "Documents",
        .library = container / "Library",
        .tmp = container / "tmp",
    };
    for (const auto& folder : {folders.documents, folders.library / "Caches",
                               folders.library / "Preferences", folders.tmp}) {
        std::filesystem::create_directories(folder);
    }
    return folders;
}

// The fallback covers both a missing key and a value that is not a string. Calls can be nested to
// try several keys: the window's title is CFBundleDisplayName, else CFBundleName, else "Marlet".
std::string bundleString(const Bundle& bundle, std::string_view key, std::string fallback) {
    const Value* value = bundle.objectForInfoDictionaryKey(key);
    const std::string* text = value != nullptr ? value->string() : nullptr;
    return text != nullptr ? *text : fallback;
}

// The screen: the device's, or the player's window.
Rect screenBounds(const DesktopOptions& options) {
    if (options.player) {
        return {0, 0, options.player->size.width, options.player->size.height};
    }
    return {0, 0, options.device.width, options.device.height};
}

// The picture a player's window shows as its icon: the launch image.
std::filesystem::path windowIcon(const std::filesystem::path& bundle) {
    // The first name that exists wins, so the order is the order of preference. With none of them
    // the result is an empty path, which DesktopPlayerWindow takes as no icon.
    for (const char* name : {"Default-667h@2x.png", "Default-Portrait@2x.png", "Default.png"}) {
        if (std::filesystem::is_regular_file(bundle / name)) {
            return bundle / name;
        }
    }
    return {};
}

std::unique_ptr<UrlOpener> makeUrlOpener(bool launch) {
    if (launch) {
        return std::make_unique<GioUrlOpener>();
    }
    return std::make_unique<LoggedUrlOpener>();
}

}  // namespace

// The order of the members is part of the design: each is built after those its initializer uses
// and destroyed before them. Moving a member means checking both directions, for instance that
// folders stays ahead of userDefaults and that mainLoop stays ahead of everything that posts to
// it.
struct DesktopPlatform::Impl {
    explicit Impl(DesktopOptions options);

    DesktopOptions options;
    // Here for its place, not its value: its initializer runs startGtk after options is set and
    // before the first member that may need the display.
    bool gtkStarted;
    DesktopMainLoop mainLoop;
    NotificationCenter notificationCenter;
    SandboxFolders folders;
    Bundle bundle;
    UserDefaults userDefaults;
    DesktopDevice device;
    DesktopPasteboard pasteboard;
    DesktopStoreReview storeReview;
    DesktopLocale locale;
    UserAgentState userAgentState;
    std::unique_ptr<UrlOpener> urlOpener;
    DesktopGestureRecognizers gestureRecognizers;
    // These two use the background queue (made below) only once a load or lookup starts.
    UrlLoadingSystem urlLoading;
    DesktopPhotoLibrary photoLibrary;
    DesktopUrlSchemeHandler urlSchemes;
    DesktopWebViewFactory webViews;
    DesktopUrlCache urlCache;
    DesktopApplication application;
    DesktopStatusBar statusBar;
    DesktopViewFactory views;
    DesktopAlertPresenter alerts;
    DesktopLegacyWebView legacyWebView;
    DesktopRotation rotation;
    std::optional<DesktopPlayerWindow> playerWindow;
    DesktopAudioSession audioSession;
    // Declared after the objects whose work runs on it, so it is destroyed while they still exist.
    // The queue below is built on the pool and therefore goes before it.
    ThreadPool threadPool;
    ThreadPoolQueue backgroundQueue;
    Platform platform;
    // This and displayLoss are optional so that they can be made once the application is wired up,
    // and taken away first by the destructor.
    std::optional<DepartureSignals> signals;
    std::optional<DisplayLoss> displayLoss;
    std::function<void()> firstFrame;
    std::function<void()> terminated;
    // The last member, so the first to be destroyed: its callback uses webViews, which must still
    // be there.
    std::optional<FolderWatcher> watcher;
};

// The parameter is moved from by the first initializer. Everything after it has to read the member
// options, never options_.
DesktopPlatform::Impl::Impl(DesktopOptions options_)
    : options(std::move(options_)),
      gtkStarted(startGtk(options)),
      folders(makeSandbox(options)),
      bundle(options.bundle.string()),
      userDefaults(folders.library / "Preferences" /
                   (bundleString(bundle, "CFBundleIdentifier", "marlet") + ".plist")),
      device(options.systemVersion, std::string(options.device.model),
             options.device.interfaceIdiom),
      urlOpener(makeUrlOpener(options.launchExternalUrls)),
      urlLoading(backgroundQueue),
      photoLibrary(options.photos, options.deniedPhotos, backgroundQueue),
      // The file service's scheme (mltfile://localhost/persistent/...).
      urlSchemes(mainLoop, urlLoading, {"mltfile"}),
      webViews(mainLoop, folders, userDefaults, urlSchemes),
      urlCache(webViews, folders.library / "Caches"),
      application(notificationCenter, mainLoop),
      statusBar(notificationCenter, screenBounds(options).width, options.device.statusBarHeight,
                options.player.has_value() ||
                    bundle.boolForInfoDictionaryKey("UIStatusBarHidden").value_or(false)),
      views({.bounds = screenBounds(options), .scale = options.device.scale},
            bundleString(bundle, "CFBundleDisplayName",
                         bundleString(bundle, "CFBundleName", "Marlet")),
            application, statusBar, bundle),
      alerts(
          mainLoop,
          [this]() -> GtkWindow* {
              // Asked for at the time a dialog needs a parent, since no window exists yet while
              // this is being built. Without a window the dialog gets no parent.
              auto window = views.keyWindow();
              return window ? GTK_WINDOW(window->widget()) : nullptr;
          },
          options.dialogAnswers),
      legacyWebView(mainLoop, alerts, webViews, folders),
      rotation(views, statusBar, device, application, webViews, legacyWebView,
               {options.device.width, options.device.height}),
      audioSession(mainLoop, notificationCenter),
      backgroundQueue(threadPool),
      platform{
          .mainLoop = mainLoop,
          .backgroundQueue = backgroundQueue,
          .notificationCenter = notificationCenter,
          .application = application,
          .views = views,
          .device = device,
          .generalPasteboard = pasteboard,
          .storeReview = storeReview,
          .mainBundle = bundle,
          .standardUserDefaults = userDefaults,
          .folders = folders,
          .webStorageNames = webKitWebStorageNames,
          .legacyWebView = legacyWebView,
          .currentLocale = locale,
          .userAgentState = userAgentState,
          .urlOpener = *urlOpener,
          .urlCache = urlCache,
          .gestureRecognizers = gestureRecognizers,
          .webViews = webViews,
          .alerts = alerts,
          .photoLibrary = photoLibrary,
          .urlProtocols = urlLoading,
          .statusBar = statusBar,
          .audioSession = audioSession,
          .localServer = options.localServer,
          .developmentStartPage = options.developmentStartPage,
      } {
    webViews.setDeveloperTools(options.developerTools);
    // The rotation learns the window's size before launch, so the first layout already uses it in
    // place of the phone's screen, and launched() leaves out the keys that turn the device.
    if (options.player) {
        statusBar.setHiddenUnlessShown(true);
        rotation.followWindow(options.player->size);
    }
    if (const auto& folder = options.developerTools.watchedFolder) {
        // An editor's save is often a burst of writes and renames: one reload for it.
        constexpr std::chrono::milliseconds kQuiet(150);
        // Paths are logged relative to the watched folder's parent, so the folder's own name
        // shows: with /home/game/www watched, a change to /home/game/www/js/a.js is told as
        // www/js/a.js.
        watcher.emplace(*folder, kQuiet,
                        [this, shown = folder->parent_path()](const std::filesystem::path& file) {
                            // Looked up at each change, as the web view may be replaced while the
                            // folder is watched. A change before there is one needs no reload and
                            // is dropped.
                            auto webView = webViews.last();
                            if (!webView) {
                                return;
                            }
                            Log::tell("Reloading the page: {} changed",
                                      file.lexically_relative(shown).string());
                            webView->reloadFromOrigin();
                        });
    }
    // The window is looked up on each call, so the application sees the current root view
    // controller, or null while there is none.
    application.setRootViewController([this]() -> std::shared_ptr<ViewController> {
        auto window = views.keyWindow();
        return window ? window->rootViewController() : nullptr;
    });
    // The handler is moved to a local first, so it can set another one without destroying itself
    // while it runs. The loop is told to quit only afterwards, which is why the handler has
    // finished before run() returns.
    application.setTerminationHandler([this] {
        if (auto handler = std::move(terminated)) {
            handler();
        }
        mainLoop.quit();
    });
    // Interrupting, terminating or hanging up on the process (the terminal closed, the session
    // ended) ends the application as closing its window does.
    signals.emplace([this] { application.terminate(); });
    // The display's server ending first (a logout may end it before any signal) is a
    // departure too, as far as one can go without a display.
    displayLoss.emplace([this] { application.departWithoutDisplay(); });
}

DesktopPlatform::DesktopPlatform(DesktopOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

// The order matters. The signal and display callbacks call into the application, so they go first;
// the delegate is released while the objects it may use still exist; only then is the rest
// destroyed.
DesktopPlatform::~DesktopPlatform() {
    impl_->signals.reset();
    impl_->displayLoss.reset();
    impl_->application.releaseDelegate();
    impl_.reset();
    // Everything said to the display arrives before its server may go.
    if (GdkDisplay* display = gdk_display_get_default()) {
        gdk_display_sync(display);
    }
}

const Platform& DesktopPlatform::platform() const {
    return impl_->platform;
}

MainLoop& DesktopPlatform::mainLoop() {
    return impl_->mainLoop;
}

const DesktopPhotoLibrary& DesktopPlatform::photoLibrary() const {
    return impl_->photoLibrary;
}

void DesktopPlatform::setFirstFrameHandler(std::function<void()> handler) {
    // Only kept here. launch() passes it to the window, so it has to be set by then.
    impl_->firstFrame = std::move(handler);
}

// The application's launch is what brings up the key window, so everything that needs the window
// follows it. The player's window is set up before the rotation's first turn. A false result does
// not cut this short: it is handed back after the same steps, which skip what needs a window when
// there is none.
bool DesktopPlatform::launch(std::shared_ptr<ApplicationDelegate> delegate) {
    const bool launched = impl_->application.launch(std::move(delegate), {});
    auto window = impl_->views.keyWindow();
    if (window && impl_->firstFrame) {
        window->whenFirstDrawn(std::move(impl_->firstFrame));
    }
    if (window && impl_->options.player) {
        impl_->playerWindow.emplace(*window, impl_->rotation, *impl_->options.player,
                                    windowIcon(impl_->options.bundle));
    }
    impl_->rotation.launched();
    return launched;
}

bool DesktopPlatform::openURL(const Url& url) {
    return impl_->application.openURL(url);
}

void DesktopPlatform::showWindow() {
    // Without a window, as before launch, this does nothing.
    if (auto window = impl_->views.keyWindow()) {
        gtk_window_present(GTK_WINDOW(window->widget()));
    }
}

void DesktopPlatform::run() {
    impl_->mainLoop.run();
}

void DesktopPlatform::quit() {
    impl_->mainLoop.quit();
}

// terminate() begins the departure and the main loop carries it to its end, so this must be called
// on the main thread, outside a callback that expects to return quickly. When nothing is
// terminating after the call, the loop is never entered.
void DesktopPlatform::depart() {
    DesktopApplication& application = impl_->application;
    application.terminate();
    // A quit posted earlier for another reason does not cut the departure short.
    while (application.isTerminating()) {
        run();
    }
}

void DesktopPlatform::setTerminationHandler(std::function<void()> handler) {
    // May be set or replaced at any time before the end, since the termination callback reads the
    // member when it fires.
    impl_->terminated = std::move(handler);
}

// Works in up to three steps: wait for fades, let the web view write its page to the file, then
// read that picture back and write the window's picture over it. Without a web view the middle
// step falls away. The platform must outlive the call until done has run, as the callbacks hold a
// bare this.
void DesktopPlatform::snapshot(const std::filesystem::path& file,
                               std::function<void(std::optional<std::string> error)> done) {
    // A fade under way (the splash screen's) is let finish: half done, it shows neither what goes
    // nor what comes.
    whenAlphaTransitionsEnd(
        impl_->mainLoop, kLongestFadeWait, [this, file, done = std::move(done)]() mutable {
            // Looked up after the wait, not before, because the window may have come or gone
            // during the fade.
            auto window = impl_->views.keyWindow();
            if (!window) {
                // Posted, so that done runs as a main loop task of its own and not inside the
                // fade's callback.
                impl_->mainLoop.post([done = std::move(done)] { done("there is no window"); });
                return;
            }
            auto legacy = impl_->legacyWebView.last();
            auto webView = impl_->webViews.last();
            if (!legacy && !webView) {
                impl_->mainLoop.post([window, file, done = std::move(done)] {
                    done(window->snapshot(file, nullptr));
                });
                return;
            }
            // The window shows what WebKit drew last, which may lag behind the page; WebKit's own
            // picture of the page is what the page holds now, and takes the web view's place in the
            // window's.
            SnapshotDone withPage = [this, file,
                                     done = std::move(done)](std::optional<std::string> error) {
                // The web view answers later, so the window is looked up again instead of being
                // kept from before.
                auto shown = impl_->views.keyWindow();
                if (!shown) {
                    done("there is no window");
                    return;
                }
                // A failed page picture is not passed on as an error: page stays null and the
                // window is drawn with what it shows itself. Done then hears only how that second
                // picture went.
                cairo_surface_t* page =
                    error ? nullptr : cairo_image_surface_create_from_png(file.c_str());
                // Cairo reports an unreadable file through the surface's status and never by a
                // null pointer. The error surface is let go and the window's own drawing is used.
                if (page != nullptr && cairo_surface_status(page) != CAIRO_STATUS_SUCCESS) {
                    cairo_surface_destroy(page);
                    page = nullptr;
                }
                // The same file is source and target. That works because the PNG has been read
                // into memory in full before it is overwritten.
                done(shown->snapshot(file, page));
                if (page != nullptr) {
                    cairo_surface_destroy(page);
                }
            };
            // When both kinds of web view exist, the legacy one supplies the page.
            if (legacy) {
                legacy->snapshot(file, std::move(withPage));
            } else {
                webView->snapshot(file, std::move(withPage));
            }
        });
}

}  // namespace marlet
