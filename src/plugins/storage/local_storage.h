#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/plugin.h"
#include "foundation/notification_center.h"
#include "foundation/value.h"
#include "plugins/storage/backup_info.h"

namespace marlet {

class MLTWebViewEngineProtocol;

// The web storage backup. At start-up (the class operations, called by the view controller
// before it makes the web view) it repairs the web view's database paths in the preferences
// file, folds stores left in the places an earlier choice used into the current one, and tells
// the web view where to keep its data: with "cloud" where the device's backups include it, with
// "local" in Library/Caches. As a plugin, with "local", it keeps a copy of the stores in
// Documents/Backups: restored when a page starts loading, refreshed when the application leaves
// the foreground or ends.
//
// Copies never leave a store half written: the copy is made beside the destination and then
// put in its place by renaming, the old content going (with the log files of a database it
// replaces) only once the new is complete; a failure leaves the destination as it was. Copies are
// made one at a time in the process, so backups that overlap (resign and terminate) never
// interleave on a destination, and a restore never reads a copy that is being replaced. The stores'
// SQLite databases are copied whole, by SQLite, after any write transaction open on them has been
// committed (store_files.h).
class MLTLocalStorage : public MLTPlugin {
  public:
    using MLTPlugin::MLTPlugin;

    // Start-up relocation: the preferences-file repair, then the legacy stores for the choice,
    // those of the origin the pages will have (the file origin when they load from files).
    static void fixupDatabaseLocationsWithBackupType(const Platform& platform,
                                                     const std::string& backupType,
                                                     bool filePages = false);
    // Repairs "WebKitLocalStorageDatabasePathPreferenceKey" and "WebDatabaseDirectory" in
    // Library/Preferences/<bundle identifier>.plist of the data container; nothing happens
    // when that file is missing or is not a readable dictionary.
    static void verifyAndFixDatabaseLocations(const Platform& platform);
    // The repair itself: a path outside the container becomes its Library/Caches when that
    // exists, else its Library/WebKit. Returns whether it changed the dictionary.
    static bool verifyAndFixDatabaseLocationsWithAppPlistDict(Dictionary& appPlistDict,
                                                              const std::string& bundlePath);
    // Moves stores from the places the other choice used into the web view's current ones
    // (when newer), removes those old places (but keeps one whose data could not be moved, for
    // the next start), and sets "WebKitStoreWebDataForBackup".
    static void restoreLegacyDatabaseLocationsWithBackupType(const Platform& platform,
                                                             const std::string& backupType,
                                                             bool filePages = false);

    // The three stores: originals in targetDir (nested in WebKit/LocalStorage when
    // targetDirNests), copies in backupDir (the same with backupDirNests), named by their backup
    // names when rename is set, else as the web view names them.
    static std::vector<MLTBackupInfo> createBackupInfoWithTargetDir(
        const std::filesystem::path& targetDir, const std::filesystem::path& backupDir,
        bool targetDirNests, bool backupDirNests, bool rename, const WebStorageNames& names);
    // Marks the item excluded from the device's backups (skip) or included; logs and returns
    // false when it cannot.
    static bool addSkipBackupAttributeToItemAtURL(const std::filesystem::path& url, bool skip);
    // Replaces `to` with a copy of `from` (see the class comment). On failure, the reason goes
    // to the error when one is given.
    static bool copyFrom(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* error);
    // Tidies up after a copy to `to` that a killed process left half done: the content it
    // replaced goes back when `to` is missing, and the partial copy and the set-aside content
    // are removed. Returns how many leftovers it found. Runs before each copy and when the
    // plugin starts.
    static std::size_t finishInterruptedCopy(const std::filesystem::path& to);

    // The names of the page's stores: those of the origin its pages will have: the local
    // server's (its port asked for, else the remembered one), or the file origin when they
    // load from files.
    static WebStorageNames pageStoreNames(const Platform& platform, bool filePages = false);
    // Those of the pages the engine shows: its local server's port, the file origin when it has
    // no server; with no engine, as above.
    static WebStorageNames pageStoreNames(const Platform& platform,
                                          const std::shared_ptr<MLTWebViewEngineProtocol>& engine);
    // The pages' origin moved from one local server port to another (another program holds
    // the old one for good): the web view's stores of the old origin take the place of the
    // new one's, so that the pages find them. Before the web view opens them.
    static void carryStoresOver(const Platform& platform, std::uint16_t fromPort,
                                std::uint16_t toPort);
    // Removes a store: the item, and a database's "-wal", "-shm" and "-journal" files.
    static void removeStore(const std::filesystem::path& store);

    // The plugin's list: Library/Caches to Documents/Backups, the copies renamed; Documents/
    // Backups is made and excluded from the device's backups unless cloud.
    std::vector<MLTBackupInfo> createBackupInfoWithCloudBackup(bool cloud) const;
    const std::vector<MLTBackupInfo>& backupInfo() const { return backupInfo_; }

    void pluginInitialize() override;

    // Page actions. The page's backup runs on the background queue and answers from there, one
    // result per store copied; its restore answers one result per store restored.
    void backup(const MLTInvokedUrlCommand& command);
    void restore(const MLTInvokedUrlCommand& command);
    // Without a command: backup logs and sends nothing; restore logs each store and hands its
    // result to the command delegate with no callback.
    void backup();
    void restore();

    // True when any store answers true.
    bool shouldBackup() const;
    bool shouldRestore() const;

    // Leaving the foreground (and ending): back up, at once when the application exits on
    // suspend, otherwise in the background under a background task.
    void onResignActive();
    void onAppTerminate() override;
    // A new page starts loading: restore.
    void onReset() override;

  protected:
    const MLTActionTable& actionTable() const override;

  private:
    void backupWithCommand(const MLTInvokedUrlCommand* command);
    void restoreWithCommand(const MLTInvokedUrlCommand* command);

    std::vector<MLTBackupInfo> backupInfo_;
    // Stops observing when the plugin goes.
    NotificationCenter::Token resignObserver_;
};

}  // namespace marlet
