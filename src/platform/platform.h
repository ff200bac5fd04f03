#pragma once

#include <optional>

#include "foundation/url.h"
#include "platform/local_server_settings.h"
#include "platform/sandbox_folders.h"
#include "platform/web_storage.h"

namespace marlet {

class AlertPresenter;
class AudioSession;
class Application;
class BackgroundQueue;
class Bundle;
class Device;
class GestureRecognizers;
class LegacyWebView;
class Locale;
class MainLoop;
class NotificationCenter;
class Pasteboard;
class PhotoLibrary;
class StatusBar;
class StoreReview;
class UrlCache;
class UrlOpener;
class UrlProtocolRegistry;
class UserDefaults;
struct UserAgentState;
class ViewFactory;
class WebViewFactory;

// Everything the application reaches of the device, handed to the application delegate and
// from there to the view controller and the plugins. A platform implementation (the simulated
// one, the desktop one) owns the objects and outlives every user of this context.
struct Platform {
    MainLoop& mainLoop;
    BackgroundQueue& backgroundQueue;
    // Where the application's and the framework's notifications are posted.
    NotificationCenter& notificationCenter;
    Application& application;
    ViewFactory& views;
    Device& device;
    Pasteboard& generalPasteboard;
    StoreReview& storeReview;
    Bundle& mainBundle;
    UserDefaults& standardUserDefaults;
    SandboxFolders folders;
    // Where the web view keeps the local storage and databases of the page's origin (by its
    // port) in its data folder.
    WebStorageNames (*webStorageNames)(PageOriginPort port) = phoneWebStorageNames;
    LegacyWebView& legacyWebView;
    Locale& currentLocale;
    // The user-agent utility's process-wide lock and cache (webview/user_agent_util.h).
    UserAgentState& userAgentState;
    // Opens URLs in other applications (the navigation filter's hand-over).
    UrlOpener& urlOpener;
    // The shared cache of URL responses.
    UrlCache& urlCache;
    GestureRecognizers& gestureRecognizers;
    WebViewFactory& webViews;
    // Native alerts over the application's window (the page's JavaScript dialogs).
    AlertPresenter& alerts;
    // The user's pictures.
    PhotoLibrary& photoLibrary;
    // Where URL protocols register to serve the web view's requests of their schemes.
    UrlProtocolRegistry& urlProtocols;
    StatusBar& statusBar;
    // The shared audio session: outputs, overrides and route changes.
    AudioSession& audioSession;
    // The port and caching of the server that hands the application's files to the web view.
    LocalServerSettings localServer{};
    // A development server's page, loaded in place of the application's start page while the
    // game is being worked on; its origin may be navigated to besides the application's own.
    std::optional<Url> developmentStartPage = std::nullopt;
};

}  // namespace marlet
