/*
 * Fixes the text each application state change is posted under, so that poster and observer meet
 * on the same string. Each value repeats its constant's name, and a changed letter in a value
 * would separate it from code that spells the name out.
 */
#pragma once

namespace marlet {

// The platform's application notifications, posted on the main thread by the platform.
inline constexpr char UIApplicationWillTerminateNotification[] =
    "UIApplicationWillTerminateNotification";
inline constexpr char UIApplicationWillResignActiveNotification[] =
    "UIApplicationWillResignActiveNotification";
inline constexpr char UIApplicationDidBecomeActiveNotification[] =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr char UIApplicationWillEnterForegroundNotification[] =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr char UIApplicationDidEnterBackgroundNotification[] =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr char UIApplicationDidReceiveMemoryWarningNotification[] =
    "UIApplicationDidReceiveMemoryWarningNotification";

}  // namespace marlet
