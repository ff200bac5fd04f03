#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "e2e/marlet_process.h"

namespace marlet::testing {

// The marlet program run with the arguments to its end; killed after the limit.
inline ProcessResult marlet(std::vector<std::string> args,
                            std::chrono::seconds limit = std::chrono::seconds(90)) {
    args.insert(args.begin(), MARLET_PROGRAM);
    return runProcess(args, limit);
}

}  // namespace marlet::testing
