/*
 * Maps the audio session's port types and route-change reasons to short texts for the page, and
 * switches the output on request. The three actions answer through sendPluginResult. Route changes
 * take another path: pluginInitialize subscribes to the notification, and routeChange turns each
 * one into an event for the callback id that setRouteChangeCallback stored last. That id is the
 * state shared between page calls and notifications, so it is accessed only under callbackMutex_,
 * which is released before anything is sent.
 */
#include "plugins/audioroute/audio_route.h"

#include <algorithm>
#include <iterator>

#include "bridge/class_registry.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/log.h"
#include "platform/audio_session.h"

namespace marlet {
namespace {

struct OutputName {
    std::string_view portType;
    std::string_view name;
};

constexpr OutputName kOutputNames[] = {
    {AVAudioSessionPortLineOut, "line-out"},
    {AVAudioSessionPortHeadphones, "headphones"},
    {AVAudioSessionPortBluetoothA2DP, "bluetooth-a2dp"},
    {AVAudioSessionPortBuiltInReceiver, "builtin-receiver"},
    {AVAudioSessionPortBuiltInSpeaker, "builtin-speaker"},
    {AVAudioSessionPortHDMI, "hdmi"},
    {AVAudioSessionPortAirPlay, "airplay"},
    {AVAudioSessionPortBluetoothLE, "bluetooth-le"},
};

struct ReasonText {
    std::int64_t reason;
    std::string_view text;
};

// Has no entry for 0 or 5, so both come out as "unknown".
constexpr ReasonText kReasonTexts[] = {
    {1, "new-device-available"}, {2, "old-device-unavailable"},
    {3, "category-change"},      {4, "override"},
    {6, "wake-from-sleep"},      {7, "no-suitable-route-for-category"},
    {8, "route-config-change"},
};

constexpr std::string_view kUnknown = "unknown";

}  // namespace

MARLET_REGISTER_PLUGIN(AudioRoute);

const MLTActionTable& AudioRoute::actionTable() const {
    // Built on the first call, then shared by all instances.
    static const auto table = MLTActionTable::of<AudioRoute>({
        {"currentOutputs", &AudioRoute::currentOutputs},
        {"overrideOutput", &AudioRoute::overrideOutput},
        {"setRouteChangeCallback", &AudioRoute::setRouteChangeCallback},
    });
    return table;
}

std::string_view AudioRoute::outputName(std::string_view portType) {
    // Compares the text of the port types, not their addresses; a port missing from the table
    // yields "unknown" rather than an error.
    const auto* found =
        std::find_if(std::begin(kOutputNames), std::end(kOutputNames),
                     [portType](const OutputName& entry) { return entry.portType == portType; });
    return found != std::end(kOutputNames) ? found->name : kUnknown;
}

std::string_view AudioRoute::reasonText(std::int64_t reason) {
    const auto* found =
        std::find_if(std::begin(kReasonTexts), std::end(kReasonTexts),
                     [reason](const ReasonText& entry) { return entry.reason == reason; });
    return found != std::end(kReasonTexts) ? found->text : kUnknown;
}

void AudioRoute::pluginInitialize() {
    Log::line("Initializing AudioRoute plugin");
    {
        // Cleared before the observer exists, so that no event goes to an id left from before this
        // initialization.
        std::lock_guard lock(callbackMutex_);
        callbackId_.reset();
    }
    routeObserver_ = platform().notificationCenter.addObserver(
        AVAudioSessionRouteChangeNotification, nullptr,
        [this](const Notification& notification) { routeChange(notification); });
    // Comes after addObserver, so that a change posted as soon as watching starts already finds
    // its observer.
    platform().audioSession.watchRoute();
    Log::line("AudioRoute plugin initialized");
}

// Returns a copy, which stays valid if another thread replaces the id. The mutex is not recursive:
// don't call this while holding it.
std::optional<std::string> AudioRoute::callbackId() const {
    std::lock_guard lock(callbackMutex_);
    return callbackId_;
}

void AudioRoute::currentOutputs(const MLTInvokedUrlCommand& command) {
    List names;
    for (const std::string& portType : platform().audioSession.currentRouteOutputs()) {
        // One name per port, in the session's order. Unlisted ports stay in as "unknown", and a
        // route without outputs gives an empty list with Ok.
        names.emplace_back(std::string(outputName(portType)));
    }
    sendPluginResult(
        MLTPluginResult::resultWithStatusMessageAsArray(CommandStatus::Ok, std::move(names)),
        command.callbackId());
}

void AudioRoute::overrideOutput(const MLTInvokedUrlCommand& command) {
    const auto output = command.argumentAtIndex(0);
    AudioSession& session = platform().audioSession;
    // Done on every call; their errors do not stop the override.
    session.setActive(true);
    // Must precede the override: the platform accepts the speaker override only in the
    // play-and-record category.
    session.setCategory(AVAudioSessionCategoryPlayAndRecord);
    if (!output) {
        sendPluginResult(MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Error,
                                                                          "'output' was null"),
                         command.callbackId());
        return;
    }
    const std::string* text = output->string();
    // A value that is not a string has null text and counts as not "speaker", as does "Speaker"
    // with a capital; both select None.
    const bool speaker = text != nullptr && *text == "speaker";
    const auto error = session.overrideOutputAudioPort(speaker ? AudioSession::PortOverride::Speaker
                                                               : AudioSession::PortOverride::None);
    sendPluginResult(
        error ? MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Error, *error)
              : MLTPluginResult::resultWithStatus(CommandStatus::Ok),
        command.callbackId());
}

void AudioRoute::setRouteChangeCallback(const MLTInvokedUrlCommand& command) {
    {
        std::lock_guard lock(callbackMutex_);
        // A later registration replaces the earlier one, so only the newest callback receives
        // events.
        callbackId_ = command.callbackId();
    }
    MLTPluginResult result = MLTPluginResult::resultWithStatus(CommandStatus::NoResult);
    // Without this the page would drop the callback after this first answer, and later events
    // would reach nothing.
    result.setKeepCallback(true);
    sendPluginResult(result, command.callbackId());
}

void AudioRoute::routeChange(const Notification& notification) {
    Log::line("Audio device route changed!");
    const auto callback = callbackId();
    // Changes that come before the page registers are logged and dropped, not queued.
    if (!callback) {
        return;
    }
    // Stays 0 when the notification has no dictionary, no reason key or no integer there, and is
    // then reported as "unknown"; a reason of 2 is reported as "old-device-unavailable".
    std::int64_t reason = 0;
    const Dictionary* info = notification.userInfo ? notification.userInfo->dictionary() : nullptr;
    const Value* number =
        info != nullptr ? info->find(AVAudioSessionRouteChangeReasonKey) : nullptr;
    if (number != nullptr) {
        reason = number->int64().value_or(0);
    }
    MLTPluginResult event = MLTPluginResult::resultWithStatusMessageAsString(
        CommandStatus::Ok, std::string(reasonText(reason)));
    // Needed on every event, since one sent without it would be the last the callback gets.
    event.setKeepCallback(true);
    sendPluginResult(event, callback);
}

}  // namespace marlet
