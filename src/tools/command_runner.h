#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace marlet {

// How a program that was run ended, and what it printed.
struct CommandOutput {
    int exitCode = -1;  // -1: it could not be started, or a signal ended it
    std::string output;
};

// Runs the program argv[0] (looked up in PATH) with the arguments, in `workingFolder` when one
// is given, and waits for its end. Standard output is collected, and standard error with it
// when `withErrors`; otherwise standard error is discarded.
CommandOutput runCommand(const std::vector<std::string>& argv,
                         const std::filesystem::path& workingFolder = {}, bool withErrors = true);

}  // namespace marlet
