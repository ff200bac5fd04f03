#include "webkit_leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace marlet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWebKitNamePrefix = "WebKit";

bool isProcessId(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool namedAsWebKit(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name.starts_with(kWebKitNamePrefix);
}

bool ownedByThisUser(const fs::path& process) {
    struct stat status {};
    return ::stat(process.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

bool isBelow(const std::string& file, const std::string& folder) {
    return file.size() > folder.size() && file.starts_with(folder) && file[folder.size()] == '/';
}

// What one task's file table holds: whether any file at all (a task that has ended has no table
// left), and one below the folder.
struct TaskFiles {
    bool any = false;
    std::optional<fs::path> below;
};

TaskFiles filesOf(const fs::path& task, const std::string& folder) {
    TaskFiles files;
    std::error_code ec;
    // A process that ends meanwhile, or whose files are not ours to see, holds nothing here.
    for (fs::directory_iterator fd(task / "fd", ec), end; !ec && fd != end; fd.increment(ec)) {
        files.any = true;
        std::error_code linkError;
        fs::path file = fs::read_symlink(fd->path(), linkError);
        if (!linkError && isBelow(file.native(), folder)) {
            files.below = std::move(file);
            break;
        }
    }
    return files;
}

std::optional<fs::path> fileOpenBelow(const fs::path& process, const std::string& folder) {
    TaskFiles leader = filesOf(process, folder);
    if (leader.any) {
        return leader.below;
    }
    // A killed process ends thread by thread: its first thread may have let go of the file
    // table that the others still hold.
    std::error_code ec;
    for (fs::directory_iterator task(process / "task", ec), end; !ec && task != end;
         task.increment(ec)) {
        if (auto file = filesOf(task->path(), folder).below) {
            return file;
        }
    }
    return std::nullopt;
}

std::optional<WebKitFileHolder> webKitHolderOfFilesIn(const std::string& folder) {
    const pid_t self = ::getpid();
    std::error_code ec;
    for (fs::directory_iterator entry("/proc", ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().native();
        if (!isProcessId(name)) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (pid == self || !namedAsWebKit(entry->path()) || !ownedByThisUser(entry->path())) {
            continue;
        }
        if (auto file = fileOpenBelow(entry->path(), folder)) {
            return WebKitFileHolder{pid, std::move(*file)};
        }
    }
    return std::nullopt;
}

}  // namespace

WebKitLetGo waitForWebKitToLetGo(const fs::path& folder, std::chrono::milliseconds bound,
                                 std::chrono::milliseconds poll) {
    // The links in /proc name files by their real paths.
    std::error_code ec;
    const std::string real = fs::weakly_canonical(folder, ec).native();
    const std::string below = ec ? folder.native() : real;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    };
    WebKitLetGo outcome;
    while (auto holder = webKitHolderOfFilesIn(below)) {
        outcome.holder = std::move(holder);
        if (elapsed() >= bound) {
            outcome.gaveUp = true;
            break;
        }
        std::this_thread::sleep_for(poll);
    }
    if (outcome.holder) {
        outcome.waited = elapsed();
    }
    return outcome;
}

}  // namespace marlet
