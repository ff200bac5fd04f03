/*
 * Builds the simulated device around a fresh temporary folder, wires its parts into one Platform
 * and plays application events on request. Events travel by two routes: notifications posted to
 * the shared notification center, and direct calls to the delegate held by the application.
 * Launching and opening a URL use the delegate; background, foreground and termination use
 * notifications; a memory warning uses both.
 */
#include "platform/sim/sim_platform.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/application_delegate.h"
#include "platform/application_notifications.h"
#include "platform/locale.h"
#include "platform/sim/sim_window.h"

namespace marlet {

namespace {

constexpr char kInfoPlist[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>org.marlet.sim</string>
<key>CFBundleName</key><string>Marlet</string>
<key>CFBundleShortVersionString</key><string>1.0</string>
<key>CFBundleVersion</key><string>1</string>
</dict></plist>
)";

}  // namespace

SandboxFolders SimPlatform::makeSandbox() {
    // mkdtemp replaces the X characters in place, so the string must be writable; afterwards it
    // holds the path of the new folder, a different one for each platform.
    std::string pattern = (std::filesystem::temp_directory_path() / "marlet-sim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    const std::filesystem::path root(pattern);
    SandboxFolders folders{
        .bundle = root / "Marlet.app",
        .dataContainer = root / "data",
        .documents = root / "data" / "Documents",
        .library = root / "data" / "Library",
        .tmp = root / "data" / "tmp",
    };
    // create_directories makes missing parents, so the data container and Library need no entries
    // of their own.
    for (const auto& folder : {folders.bundle, folders.documents, folders.library / "Caches",
                               folders.library / "Preferences", folders.tmp}) {
        std::filesystem::create_directories(folder);
    }
    // Every application bundle has an information dictionary.
    std::ofstream(folders.bundle / "Info.plist") << kInfoPlist;
    return folders;
}

// Members are built in the order the class declares them, whatever the order here: folders_ has to
// stay ahead of bundle_ and userDefaults_, and notificationCenter_ and views_ ahead of statusBar_.
SimPlatform::SimPlatform()
    : folders_(makeSandbox()),
      bundle_(folders_.bundle.string()),
      userDefaults_(folders_.library / "Preferences" / "sim.plist"),
      statusBar_(notificationCenter_, views_.mainScreenBounds().width, 20, false),
      platform_{
          .mainLoop = mainLoop_,
          .backgroundQueue = backgroundQueue_,
          .notificationCenter = notificationCenter_,
          .application = application_,
          .views = views_,
          .device = device_,
          .generalPasteboard = pasteboard_,
          .storeReview = storeReview_,
          .mainBundle = bundle_,
          .standardUserDefaults = userDefaults_,
          .folders = folders_,
          .legacyWebView = legacyWebView_,
          .currentLocale = locale_,
          .userAgentState = userAgentState_,
          .urlOpener = urlOpener_,
          .urlCache = urlCache_,
          .gestureRecognizers = gestureRecognizers_,
          .webViews = webViews_,
          .alerts = alerts_,
          .photoLibrary = photoLibrary_,
          .urlProtocols = urlLoading_,
          .statusBar = statusBar_,
          .audioSession = audioSession_,
          // Tests run side by side: each engine's server takes a free port.
          .localServer = {.port = 0, .portIsExplicit = true},
      } {}

SimPlatform::~SimPlatform() {
    std::error_code ignored;
    // The bundle's parent is the sandbox root, so the data folders go too. The error code overload
    // keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folders_.bundle.parent_path(), ignored);
}

void SimPlatform::changeLocale(std::string identifier) {
    // Set first, so an observer that reads the locale on the notification finds the new
    // identifier.
    locale_.setLocaleIdentifier(std::move(identifier));
    notificationCenter_.post(NSCurrentLocaleDidChangeNotification);
}

void SimPlatform::writeBundleFile(std::string_view relativePath, std::string_view contents) {
    // The path must be relative, since an absolute one would replace the bundle folder in the
    // join.
    const auto path = folders_.bundle / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void SimPlatform::reloadBundle() {
    // Assigns into the same object, so references from bundle() stay valid and see the new
    // contents.
    bundle_ = Bundle(folders_.bundle.string());
}

std::shared_ptr<SimWindow> SimPlatform::keyWindow() const {
    return views_.windows().empty() ? nullptr : views_.windows().front();
}

bool SimPlatform::launch(std::shared_ptr<ApplicationDelegate> delegate,
                         const Dictionary& launchOptions) {
    // Installed before the call, so the delegate is already the application's while it launches.
    // It must not be null, as the next line calls it untested.
    application_.setDelegate(delegate);
    return delegate->applicationDidFinishLaunchingWithOptions(launchOptions);
}

void SimPlatform::enterBackground() {
    notificationCenter_.post(UIApplicationWillResignActiveNotification);
    notificationCenter_.post(UIApplicationDidEnterBackgroundNotification);
}

void SimPlatform::enterForeground() {
    notificationCenter_.post(UIApplicationWillEnterForegroundNotification);
    notificationCenter_.post(UIApplicationDidBecomeActiveNotification);
}

void SimPlatform::terminate() {
    notificationCenter_.post(UIApplicationWillTerminateNotification);
}

void SimPlatform::receiveMemoryWarning() {
    if (auto delegate = application_.delegate()) {
        delegate->applicationDidReceiveMemoryWarning();
    }
    notificationCenter_.post(UIApplicationDidReceiveMemoryWarningNotification);
    // Looked up only after the delegate and the observers were told, so a window made by the
    // delegate counts. Without a window or a root controller this step is skipped.
    if (auto window = keyWindow()) {
        if (auto root = window->rootViewController()) {
            root->didReceiveMemoryWarning();
        }
    }
}

bool SimPlatform::openURL(const std::optional<Url>& url,
                          const std::optional<std::string>& sourceApplication,
                          const std::optional<Value>& annotation) {
    auto delegate = application_.delegate();
    // False without a delegate, otherwise the delegate's own answer.
    return delegate && delegate->applicationOpenURL(url, sourceApplication, annotation);
}

}  // namespace marlet
