#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/audio_session.h"

namespace marlet {

class NotificationCenter;

// An audio session whose route a test sets; it keeps what it was asked.
class SimAudioSession final : public AudioSession {
  public:
    explicit SimAudioSession(NotificationCenter& center) : center_(center) {}

    std::optional<std::string> setActive(bool active) override;
    std::optional<std::string> setCategory(std::string_view category) override;
    void watchRoute() override {}
    std::optional<std::string> overrideOutputAudioPort(PortOverride port) override;
    std::vector<std::string> currentRouteOutputs() const override { return outputs_; }

    // Port types.
    void setOutputs(std::vector<std::string> outputs) { outputs_ = std::move(outputs); }
    // The next override fails with this description.
    void failNextOverride(std::string description) { overrideError_ = std::move(description); }
    // Posts the route-change notification with the reason.
    void changeRoute(int reason);

    bool active() const { return active_; }
    const std::vector<std::string>& categories() const { return categories_; }
    const std::vector<PortOverride>& overrides() const { return overrides_; }

  private:
    NotificationCenter& center_;
    std::vector<std::string> outputs_;
    std::optional<std::string> overrideError_;
    bool active_ = false;
    std::vector<std::string> categories_;
    std::vector<PortOverride> overrides_;
};

}  // namespace marlet
