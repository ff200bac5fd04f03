#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "foundation/log.h"

namespace marlet {

// Where a run's log lines go. Every line is written, with the time, to Library/Logs/marlet.log
// in the data container (the previous run's log kept as marlet.log.1); the terminal gets the
// developer's lines, and the framework's too when verbose.
class RunLog {
  public:
    // The log file of a data container.
    static std::filesystem::path fileIn(const std::filesystem::path& dataContainer);

    // Without a file when it cannot be made: the terminal still gets its lines.
    RunLog(const std::filesystem::path& dataContainer, bool verbose);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    void write(LogKind kind, std::string_view line);

  private:
    std::FILE* file_ = nullptr;
    bool verbose_;
};

}  // namespace marlet
