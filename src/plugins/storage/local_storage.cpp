#include "plugins/storage/local_storage.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>

#include <mutex>
#include <system_error>

#include "bridge/class_registry.h"
#include "bridge/command_delegate.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/bundle.h"
#include "foundation/file_facts.h"
#include "foundation/log.h"
#include "foundation/store_files.h"
#include "foundation/uuid.h"
#include "platform/application_notifications.h"
#include "platform/background_task.h"
#include "platform/device.h"
#include "platform/local_server_settings.h"
#include "plugins/storage/web_stores.h"
#include "webview/local_server_host.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {

MARLET_REGISTER_PLUGIN(MLTLocalStorage);

namespace fs = std::filesystem;

namespace {

constexpr char kBackupsFolder[] = "Backups";

// Copies are made one at a time in the process.
std::mutex& copyMutex() {
    // One mutex for the whole process, whichever instance or static operation asks. It is not
    // recursive, so code that already holds it must call finishInterruptedCopyLocked; calling
    // finishInterruptedCopy there would lock it twice.
    static std::mutex mutex;
    return mutex;
}

bool fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

// A name beside the destination for a copy in the making or the content it replaces: on the
// same file system, so that putting it in place is a rename.
fs::path besides(const fs::path& destination, std::string_view role) {
    // For /b/x.db in the role "new" this gives /b/.x.db.UUID.new.bak. isBesides recognises
    // leftovers by this pattern, so the two must change together.
    return destination.parent_path() / fmt::format(".{}.{}.{}.bak", destination.filename().string(),
                                                   Uuid::randomString(), role);
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Whether the name is one `besides` gives for the destination, in the role.
bool isBesides(const std::string& name, const fs::path& destination, std::string_view role) {
    const std::string prefix = fmt::format(".{}.", destination.filename().string());
    const std::string suffix = fmt::format(".{}.bak", role);
    // The length test refuses names whose prefix and suffix would share a dot: for x and "new",
    // ".x.new.bak" has 10 characters, while prefix and suffix need 3 + 8 and at least one more
    // between them.
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

// The caller must hold copyMutex. Otherwise the unfinished "new" sibling of a copy still running
// would be taken for a leftover and deleted under it.
std::size_t finishInterruptedCopyLocked(const fs::path& to) {
    std::error_code ec;
    std::vector<fs::path> fresh;
    std::vector<fs::path> old;
    for (fs::directory_iterator it(to.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isBesides(name, to, "new")) {
            fresh.push_back(it->path());
        } else if (isBesides(name, to, "old")) {
            old.push_back(it->path());
        }
    }
    // Counted before the lists shrink, so content that is put back below is included in the
    // number.
    const std::size_t found = fresh.size() + old.size();
    // Killed between stepping the old content aside and renaming the new into place.
    if (!old.empty() && fs::symlink_status(to, ec).type() == fs::file_type::not_found) {
        fs::rename(old.back(), to, ec);
        if (!ec) {
            old.pop_back();
        }
    }
    for (const auto& leftover : fresh) {
        removeQuietly(leftover);
    }
    for (const auto& leftover : old) {
        removeQuietly(leftover);
    }
    return found;
}

}  // namespace

std::vector<MLTBackupInfo> MLTLocalStorage::createBackupInfoWithTargetDir(
    const fs::path& targetDir, const fs::path& backupDir, bool targetDirNests, bool backupDirNests,
    bool rename, const WebStorageNames& names) {
    const fs::path target = targetDirNests ? targetDir / kWebKitLocalStorageFolder : targetDir;
    const fs::path backup = backupDirNests ? backupDir / kWebKitLocalStorageFolder : backupDir;
    std::vector<MLTBackupInfo> list;
    for (const MLTWebStore& store : kMLTWebStores) {
        // plainName is a pointer to a member of WebStorageNames: the table of stores stays
        // constant while the actual names come from the origin the caller passed in.
        const fs::path& plainName = names.*store.plainName;
        list.push_back(MLTBackupInfo{
            .original = target / plainName,
            .backup = backup / (rename ? fs::path(store.backupName) : plainName),
            .label = store.label,
        });
    }
    return list;
}

bool MLTLocalStorage::addSkipBackupAttributeToItemAtURL(const fs::path& url, bool skip) {
    // A value here means failure and carries an error number, which the generic category turns
    // into text for the log.
    if (auto error = setExcludedFromBackup(url, skip)) {
        Log::line("Error excluding {} from backup {}", url.filename().string(),
                  std::error_code(*error, std::generic_category()).message());
        return false;
    }
    return true;
}

std::size_t MLTLocalStorage::finishInterruptedCopy(const fs::path& to) {
    std::lock_guard lock(copyMutex());
    return finishInterruptedCopyLocked(to);
}

bool MLTLocalStorage::copyFrom(const fs::path& from, const fs::path& to, std::string* error) {
    std::lock_guard lock(copyMutex());
    finishInterruptedCopyLocked(to);
    std::error_code ec;
    if (fs::symlink_status(from, ec).type() == fs::file_type::not_found) {
        return fail(error, fmt::format("{} file does not exist.", from.string()));
    }
    fs::create_directories(to.parent_path(), ec);
    if (ec) {
        return fail(error,
                    fmt::format("cannot create {}: {}", to.parent_path().string(), ec.message()));
    }
    // The new content is made complete first; until it is renamed into place the destination
    // is untouched.
    const fs::path fresh = besides(to, "new");
    if (auto copyError = copyItem(from, fresh)) {
        return fail(error, copyError->message);
    }
    const bool replacing = fs::symlink_status(to, ec).type() != fs::file_type::not_found;
    if (!replacing) {
        // A log left beside a database that is gone would be replayed onto the new one.
        removeDatabaseCompanions(to);
        fs::rename(fresh, to, ec);
        if (ec) {
            removeQuietly(fresh);
            return fail(error,
                        fmt::format("cannot put {} in place: {}", to.string(), ec.message()));
        }
        return true;
    }
    // Swaps the two at once where the file system can; otherwise the old content steps aside
    // and comes back if the new cannot take its place.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        removeQuietly(fresh);
        removeDatabaseCompanions(to);
        return true;
    }
    const fs::path old = besides(to, "old");
    fs::rename(to, old, ec);
    if (!ec) {
        fs::rename(fresh, to, ec);
        if (ec) {
            std::error_code ignored;
            fs::rename(old, to, ignored);
        }
    }
    if (ec) {
        removeQuietly(fresh);
        return fail(error, fmt::format("cannot replace {}: {}", to.string(), ec.message()));
    }
    removeQuietly(old);
    removeDatabaseCompanions(to);
    return true;
}

void MLTLocalStorage::removeStore(const fs::path& store) {
    // The log first: cut short in between, no log is left to be replayed onto another database
    // made in this place later.
    removeDatabaseCompanions(store);
    removeQuietly(store);
}

void MLTLocalStorage::carryStoresOver(const Platform& platform, std::uint16_t fromPort,
                                      std::uint16_t toPort) {
    const fs::path folder =
        webDataFolder(platform.folders, storesWebDataForBackup(platform.standardUserDefaults));
    const WebStorageNames from = platform.webStorageNames(fromPort);
    const WebStorageNames to = platform.webStorageNames(toPort);
    for (const MLTWebStore& store : kMLTWebStores) {
        const fs::path source = folder / (from.*store.plainName);
        const fs::path destination = folder / (to.*store.plainName);
        std::error_code ec;
        if (source == destination ||
            fs::symlink_status(source, ec).type() == fs::file_type::not_found) {
            continue;
        }
        std::string error;
        if (!copyFrom(source, destination, &error)) {
            Log::line("Could not move the {} to the origin's new port {}: {}; it stays at '{}'.",
                      store.label, toPort, error, source.string());
            continue;
        }
        removeStore(source);
        Log::line("Moved the {} with the pages' origin from port {} to port {}.", store.label,
                  fromPort, toPort);
    }
}

WebStorageNames MLTLocalStorage::pageStoreNames(const Platform& platform, bool filePages) {
    return platform.webStorageNames(
        filePages ? std::nullopt
                  : PageOriginPort(expectedLocalServerPort(platform.localServer,
                                                           platform.standardUserDefaults)));
}

WebStorageNames MLTLocalStorage::pageStoreNames(
    const Platform& platform, const std::shared_ptr<MLTWebViewEngineProtocol>& engine) {
    if (!engine) {
        return pageStoreNames(platform);
    }
    const auto* host = dynamic_cast<const LocalServerHost*>(engine.get());
    if (!host) {
        return pageStoreNames(platform, true);
    }
    const std::optional<std::uint16_t> port = host->listeningPort();
    return port ? platform.webStorageNames(port) : pageStoreNames(platform);
}

std::vector<MLTBackupInfo> MLTLocalStorage::createBackupInfoWithCloudBackup(bool cloud) const {
    const SandboxFolders& folders = platform().folders;
    const fs::path backups = folders.documents / kBackupsFolder;
    std::error_code ignored;
    fs::create_directories(backups, ignored);
    addSkipBackupAttributeToItemAtURL(backups, !cloud);
    return createBackupInfoWithTargetDir(folders.library / "Caches", backups, false, false, true,
                                         pageStoreNames(platform(), webViewEngine()));
}

void MLTLocalStorage::pluginInitialize() {
    resignObserver_ = platform().notificationCenter.addObserver(
        UIApplicationWillResignActiveNotification, nullptr,
        [this](const Notification&) { onResignActive(); });
    auto delegate = commandDelegate();
    // No delegate, no setting or any value other than "cloud" gives false, which keeps the copies
    // out of the device's backups.
    const bool cloud = delegate && marletSettingForKey(delegate->settings(), "BackupWebStorage") ==
                                       std::optional<std::string>("cloud");
    backupInfo_ = createBackupInfoWithCloudBackup(cloud);
    for (const MLTBackupInfo& info : backupInfo_) {
        // Both ends are tidied, because a backup writes to the copy and a restore writes to the
        // original, and either may have been cut short.
        finishInterruptedCopy(info.original);
        finishInterruptedCopy(info.backup);
    }
}

const MLTActionTable& MLTLocalStorage::actionTable() const {
    using Action = void (MLTLocalStorage::*)(const MLTInvokedUrlCommand&);
    // The casts pick the overloads that take a command. backup and restore also exist without
    // arguments, so the bare names would be ambiguous.
    static const auto table = MLTActionTable::of<MLTLocalStorage>({
        {"backup", static_cast<Action>(&MLTLocalStorage::backup)},
        {"restore", static_cast<Action>(&MLTLocalStorage::restore)},
    });
    return table;
}

void MLTLocalStorage::backup(const MLTInvokedUrlCommand& command) {
    // Waiting for the web view's open transactions and copying must not hold up the page.
    runInBackground([this, command] { backupWithCommand(&command); });
}

void MLTLocalStorage::restore(const MLTInvokedUrlCommand& command) {
    // Unlike the page's backup, this runs on the calling thread, so the copying is over when it
    // returns.
    restoreWithCommand(&command);
}

void MLTLocalStorage::backup() {
    backupWithCommand(nullptr);
}

void MLTLocalStorage::restore() {
    restoreWithCommand(nullptr);
}

void MLTLocalStorage::backupWithCommand(const MLTInvokedUrlCommand* command) {
    // Without a callback id the stores are still copied, but the outcome is neither logged nor
    // sent.
    const bool answers = command != nullptr && command->callbackId().has_value();
    for (const MLTBackupInfo& info : backupInfo_) {
        if (!info.shouldBackup()) {
            continue;
        }
        std::string error;
        const bool copied = copyFrom(info.original, info.backup, &error);
        if (!answers) {
            continue;
        }
        const std::string message =
            copied ? fmt::format("Backed up: {}", info.label)
                   : fmt::format("Error in MLTLocalStorage ({}) backup: {}", info.label, error);
        Log::line("{}", message);
        sendPluginResult(MLTPluginResult::resultWithStatusMessageAsString(
                             copied ? CommandStatus::Ok : CommandStatus::Error, message),
                         command->callbackId());
    }
}

void MLTLocalStorage::restoreWithCommand(const MLTInvokedUrlCommand* command) {
    for (const MLTBackupInfo& info : backupInfo_) {
        if (!info.shouldRestore()) {
            continue;
        }
        std::string error;
        // The arguments are the reverse of those in backup: the copy is the source and the web
        // view's store the destination. A failure is reported and the loop goes on to the next
        // store.
        const bool copied = copyFrom(info.backup, info.original, &error);
        const std::string message =
            copied ? fmt::format("Restored: {}", info.label)
                   : fmt::format("Error in MLTLocalStorage ({}) restore: {}", info.label, error);
        Log::line("{}", message);
        sendPluginResult(MLTPluginResult::resultWithStatusMessageAsString(
                             copied ? CommandStatus::Ok : CommandStatus::Error, message),
                         command != nullptr ? command->callbackId() : std::nullopt);
    }
}

bool MLTLocalStorage::shouldBackup() const {
    for (const MLTBackupInfo& info : backupInfo_) {
        if (info.shouldBackup()) {
            return true;
        }
    }
    return false;
}

bool MLTLocalStorage::shouldRestore() const {
    for (const MLTBackupInfo& info : backupInfo_) {
        if (info.shouldRestore()) {
            return true;
        }
    }
    return false;
}

void MLTLocalStorage::onResignActive() {
    if (platform()
            .mainBundle.boolForInfoDictionaryKey("UIApplicationExitsOnSuspend")
            .value_or(false)) {
        // Done on this thread, since an application that exits on suspend may be gone before
        // queued work gets its turn.
        backup();
        return;
    }
    // An unknown answer counts as no multitasking, and then no backup is made here.
    if (!platform().device.isMultitaskingSupported().value_or(false)) {
        return;
    }
    // Each departure has its own task, so that two at once (resign, then terminate) both end.
    auto task = BackgroundTask::begin(platform().application, [] {
        Log::line("Background task to backup WebSQL/LocalStorage expired.");
    });
    // The lambda holds its own handle to the task and ends it only after backup() has returned.
    // Ending it earlier would let the system suspend the process in the middle of a copy.
    runInBackground([this, task] {
        backup();
        task->end();
    });
}

void MLTLocalStorage::onAppTerminate() {
    onResignActive();
}

void MLTLocalStorage::onReset() {
    restore();
}

}  // namespace marlet
