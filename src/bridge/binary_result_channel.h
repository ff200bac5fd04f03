#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/open_file_range.h"

namespace marlet {

// What an engine whose page can fetch bytes from a one-time URL offers the bridge: large
// binary results then reach the page that way, not as base64 inside a statement. Any thread.
class MLTBinaryResultChannel {
  public:
    virtual ~MLTBinaryResultChannel() = default;

    // An absolute URL the page may fetch the bytes from once, soon; none when the page shown
    // cannot (another origin, no server listening).
    virtual std::optional<std::string> offerOnce(SharedBytesSource bytes) = 0;
};

}  // namespace marlet
