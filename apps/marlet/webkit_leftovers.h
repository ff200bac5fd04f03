#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace marlet {

// A process of WebKit's with a file open below a folder, and that file.
struct WebKitFileHolder {
    pid_t pid = 0;
    std::filesystem::path file;
};

// How a wait for WebKit's processes to let go of a folder ended.
struct WebKitLetGo {
    // The holder seen last; none when nothing held a file there from the start.
    std::optional<WebKitFileHolder> holder;
    std::chrono::milliseconds waited{0};
    // The bound was reached with `holder` still holding its file.
    bool gaveUp = false;
};

// A killed run's WebKit processes (web, network) exit after it, and until they have, they still
// hold the web stores in its data folder; the lock that keeps one run per folder is let go at
// once. Waits, looking again every `poll`, up to `bound`, while any process of this user other
// than this one, named as WebKit names its processes, has a file open below `folder`. Linux:
// reads /proc, each process's name first and the open files only of WebKit's.
WebKitLetGo waitForWebKitToLetGo(const std::filesystem::path& folder,
                                 std::chrono::milliseconds bound, std::chrono::milliseconds poll);

}  // namespace marlet
