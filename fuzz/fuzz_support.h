#pragma once

namespace marlet::fuzz {

// Stops the run as a finding when a property the target checks does not hold.
inline void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace marlet::fuzz
