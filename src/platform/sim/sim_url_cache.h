#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/url_cache.h"

namespace marlet {

// Records how the shared URL cache was set up and how often it was emptied.
class SimUrlCache final : public UrlCache {
  public:
    struct Configuration {
        std::uint64_t memoryCapacity = 0;
        std::uint64_t diskCapacity = 0;
        std::string diskPath;

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    void setSharedURLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
                           const std::string& diskPath) override {
        configuration_ = Configuration{memoryCapacity, diskCapacity, diskPath};
    }
    void removeAllCachedResponses() override { ++removals_; }

    // None until the shared cache was set.
    const std::optional<Configuration>& configuration() const { return configuration_; }
    int removals() const { return removals_; }

  private:
    std::optional<Configuration> configuration_;
    int removals_ = 0;
};

}  // namespace marlet
