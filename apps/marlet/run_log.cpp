/*
 * Sends each line of a run to a timestamped log file and, by kind or verbosity, to the terminal,
 * with a null file handle standing for a log that could not be opened.
 */
#include "run_log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <system_error>

namespace marlet {

std::filesystem::path RunLog::fileIn(const std::filesystem::path& dataContainer) {
    return dataContainer / "Library" / "Logs" / "marlet.log";
}

RunLog::RunLog(const std::filesystem::path& dataContainer, bool verbose) : verbose_(verbose) {
    const std::filesystem::path path = fileIn(dataContainer);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Comes before the open, whose w mode would empty the previous log. A failure is ignored,
    // since a first run has nothing to rename.
    std::filesystem::rename(path, path.string() + ".1", error);
    file_ = std::fopen(path.c_str(), "we");
}

RunLog::~RunLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void RunLog::write(LogKind kind, std::string_view line) {
    if (file_ != nullptr) {
        const auto now = std::chrono::system_clock::now();
        // The remainder leaves the part below a second: 12345678 ms gives 678.
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
        fmt::print(file_, "{:%Y-%m-%d %H:%M:%S}.{:03} {}\n",
                   fmt::localtime(std::chrono::system_clock::to_time_t(now)), milliseconds.count(),
                   line);
        // Read while the run goes on, and left whole by a crash.
        std::fflush(file_);
    }
    if (kind == LogKind::Developer || verbose_) {
        fmt::print(stdout, "{}\n", line);
        std::fflush(stdout);
    }
}

}  // namespace marlet
