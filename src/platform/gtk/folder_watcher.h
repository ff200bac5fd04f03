#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

typedef struct _GFileMonitor GFileMonitor;

namespace marlet {

// Watches a folder and every folder below it, those made later included, with GIO's file
// monitors (one per folder: GIO's are not recursive). A burst of changes (an editor's save, a
// bundler writing its output) is reported once, the given quiet time after the last of them,
// with the last file that changed. Main thread (the GLib main context) only.
class FolderWatcher {
  public:
    using Changed = std::function<void(const std::filesystem::path& file)>;

    // Throws std::runtime_error when the folder cannot be watched.
    FolderWatcher(std::filesystem::path folder, std::chrono::milliseconds quiet, Changed changed);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

  private:
    struct Monitor;

    // Watches the folder and, below it, every folder there is now.
    void watchTree(const std::filesystem::path& folder);
    bool watch(const std::filesystem::path& folder);
    // Stops watching a folder that has gone, and the folders that were below it.
    void forget(const std::filesystem::path& folder);
    void noticed(const std::filesystem::path& file, bool mayBeNewFolder);
    void settle();

    std::filesystem::path root_;
    std::chrono::milliseconds quiet_;
    Changed changed_;
    std::map<std::filesystem::path, std::unique_ptr<Monitor>> monitors_;
    std::optional<std::filesystem::path> lastChange_;
    unsigned timer_ = 0;
};

}  // namespace marlet
