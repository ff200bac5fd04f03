#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_session.h"

namespace marlet {

class MainLoop;
class NotificationCenter;

// The audio session on the desktop's sound server (PulseAudio, or PipeWire's PulseAudio
// service) through libpulse. The route is the default sink with its active port; a change of
// either is a route change, posted on the main thread with the nearest reason. The speaker
// override moves the sound to a speaker port of the default sink, or else to a speaker sink,
// and undoing it moves it back. Without a sound server the route has no outputs, the override
// fails, and one line says so. The server is reached on first use (libpulse is opened then),
// which waits for its first answer; a game that never asks about the route never reaches it.
class DesktopAudioSession final : public AudioSession {
  public:
    DesktopAudioSession(MainLoop& mainLoop, NotificationCenter& center);
    ~DesktopAudioSession() override;
    DesktopAudioSession(const DesktopAudioSession&) = delete;
    DesktopAudioSession& operator=(const DesktopAudioSession&) = delete;

    // The desktop's sound server has no session to activate and no categories: every
    // application may play, record and mix.
    std::optional<std::string> setActive(bool /*active*/) override { return std::nullopt; }
    std::optional<std::string> setCategory(std::string_view /*category*/) override {
        return std::nullopt;
    }
    void watchRoute() override;
    std::optional<std::string> overrideOutputAudioPort(PortOverride port) override;
    std::vector<std::string> currentRouteOutputs() const override;

  private:
    struct Pulse;
    // The server, reached on the first call; null when libpulse cannot be opened.
    Pulse* pulse() const;

    MainLoop& mainLoop_;
    NotificationCenter& center_;
    mutable std::once_flag reached_;
    mutable std::unique_ptr<Pulse> pulse_;
};

}  // namespace marlet
