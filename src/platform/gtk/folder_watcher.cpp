/*
 * Turns GIO's events for single folders into one callback per burst of changes. The constructor
 * puts a monitor on the root and on the folders below it, kept by path in monitors_. Their signals
 * reach noticed, which adds and drops monitors as folders come and go, stores the path and
 * restarts a timer; when that runs out, settle passes the last path on. Signals and timer hold
 * plain pointers to the watcher, so both must end with it.
 */
#include "platform/gtk/folder_watcher.h"

#include <gio/gio.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "foundation/log.h"

namespace marlet {

struct FolderWatcher::Monitor {
    ~Monitor();

    FolderWatcher* watcher;
    GFileMonitor* monitor;
    unsigned long handler = 0;
};

namespace {

// A change is noticed at most this often per file while it goes on: the quiet time decides.
constexpr int kRateLimitMs = 50;

std::filesystem::path pathOf(GFile* file) {
    char* path = g_file_get_path(file);
    std::filesystem::path result = path != nullptr ? path : "";
    g_free(path);
    return result;
}

}  // namespace

FolderWatcher::FolderWatcher(std::filesystem::path folder, std::chrono::milliseconds quiet,
                             Changed changed)
    : root_(std::move(folder)), quiet_(quiet), changed_(std::move(changed)) {
    std::error_code error;
    if (!std::filesystem::is_directory(root_, error) || !watch(root_)) {
        throw std::runtime_error("cannot watch '" + root_.string() + "': it is not a folder");
    }
    // The root is in the map already, so watch returns at once for it and only the folders below
    // are added.
    watchTree(root_);
}

FolderWatcher::Monitor::~Monitor() {
    // The handler goes first, so that no event can reach this object while it is being destroyed,
    // even if something else still holds the GIO monitor.
    g_signal_handler_disconnect(monitor, handler);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
}

FolderWatcher::~FolderWatcher() {
    if (timer_ != 0) {
        g_source_remove(timer_);
    }
}

// Paths sort component by component, so the folders below one follow it directly and a single run
// of the map can be erased. For /a/b, the entries /a/b and /a/b/c go, and /a/bc ends the loop
// because bc is not b.
void FolderWatcher::forget(const std::filesystem::path& folder) {
    for (auto it = monitors_.lower_bound(folder); it != monitors_.end();) {
        auto [end, rest] =
            std::mismatch(folder.begin(), folder.end(), it->first.begin(), it->first.end());
        if (end != folder.end()) {
            break;
        }
        it = monitors_.erase(it);
    }
}

void FolderWatcher::watchTree(const std::filesystem::path& folder) {
    watch(folder);
    std::error_code error;
    // Links are not followed: a link to a folder above would make the tree endless.
    for (std::filesystem::recursive_directory_iterator
             it(folder, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        // The walk stops as soon as error is set, so a failed test of one entry gets its own code
        // and does not end it.
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)) {
            watch(it->path());
        }
    }
}

bool FolderWatcher::watch(const std::filesystem::path& folder) {
    if (monitors_.contains(folder)) {
        return true;
    }
    GFile* directory = g_file_new_for_path(folder.c_str());
    GError* error = nullptr;
    GFileMonitor* monitor =
        g_file_monitor_directory(directory, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(directory);
    if (monitor == nullptr) {
        Log::tell("Cannot watch '{}': {}", folder.string(),
                  error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    g_file_monitor_set_rate_limit(monitor, kRateLimitMs);
    std::unique_ptr<Monitor> entry(new Monitor{this, monitor});
    entry->handler = g_signal_connect(
        monitor, "changed",
        G_CALLBACK(
            +[](GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, Monitor* self) {
                switch (event) {
                    case G_FILE_MONITOR_EVENT_CHANGED:
                    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
                    case G_FILE_MONITOR_EVENT_DELETED:
                    case G_FILE_MONITOR_EVENT_MOVED_OUT:
                        // noticed may call forget, which can destroy the object behind self, so
                        // self must not be used after the call.
                        self->watcher->noticed(pathOf(file), false);
                        break;
                    case G_FILE_MONITOR_EVENT_CREATED:
                    case G_FILE_MONITOR_EVENT_MOVED_IN:
                        self->watcher->noticed(pathOf(file), true);
                        break;
                    case G_FILE_MONITOR_EVENT_RENAMED:
                        self->watcher->noticed(pathOf(other != nullptr ? other : file), true);
                        break;
                    default:
                        // Attribute changes (a touch, a permission) leave the page as it is.
                        break;
                }
            }),
        entry.get());
    monitors_.emplace(folder, std::move(entry));
    return true;
}

void FolderWatcher::noticed(const std::filesystem::path& file, bool mayBeNewFolder) {
    if (file.empty()) {
        return;
    }
    std::error_code error;
    if (mayBeNewFolder && std::filesystem::is_directory(file, error) &&
        !std::filesystem::is_symlink(file, error)) {
        // A folder can arrive with others already in it, moved in whole or filled before its
        // monitor existed, so its whole tree is walked.
        watchTree(file);
    } else if (!mayBeNewFolder && monitors_.contains(file) &&
               !std::filesystem::exists(file, error)) {
        forget(file);
    }
    lastChange_ = file;
    // Each change starts the wait anew: with a quiet time of 200 ms, changes at 0, 100 and 150 ms
    // give one report at about 350 ms.
    if (timer_ != 0) {
        g_source_remove(timer_);
    }
    timer_ = g_timeout_add(
        static_cast<unsigned>(quiet_.count()),
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<FolderWatcher*>(data);
            // The source ends with this call. A stale id left here would go to g_source_remove at
            // the next change or in the destructor.
            self->timer_ = 0;
            self->settle();
            return G_SOURCE_REMOVE;
        },
        this);
}

void FolderWatcher::settle() {
    if (!lastChange_) {
        return;
    }
    const std::filesystem::path file = std::move(*lastChange_);
    lastChange_.reset();
    changed_(file);
}

}  // namespace marlet
