#pragma once

namespace marlet {

// The framework's notifications, posted synchronously on the main thread on the platform's
// notification center. Where a notification carries an object, it travels as the sender (web
// views) or as the user info (URLs as their absolute string, dictionaries, sizes as
// {"width", "height"}).
inline constexpr char MLTPageDidLoadNotification[] = "MLTPageDidLoadNotification";
inline constexpr char MLTPluginHandleOpenURLNotification[] = "MLTPluginHandleOpenURLNotification";
inline constexpr char MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification[] =
    "MLTPluginHandleOpenURLWithAppSourceAndAnnotationNotification";
inline constexpr char MLTPluginResetNotification[] = "MLTPluginResetNotification";
inline constexpr char MLTViewWillAppearNotification[] = "MLTViewWillAppearNotification";
inline constexpr char MLTViewDidAppearNotification[] = "MLTViewDidAppearNotification";
inline constexpr char MLTViewWillDisappearNotification[] = "MLTViewWillDisappearNotification";
inline constexpr char MLTViewDidDisappearNotification[] = "MLTViewDidDisappearNotification";
inline constexpr char MLTViewWillLayoutSubviewsNotification[] =
    "MLTViewWillLayoutSubviewsNotification";
inline constexpr char MLTViewDidLayoutSubviewsNotification[] =
    "MLTViewDidLayoutSubviewsNotification";
inline constexpr char MLTViewWillTransitionToSizeNotification[] =
    "MLTViewWillTransitionToSizeNotification";

}  // namespace marlet
