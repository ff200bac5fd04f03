// The start-up relocation of the web view's stores (class operations of MLTLocalStorage).
#include <fmt/format.h>

#include <system_error>

#include "foundation/atomic_file.h"
#include "foundation/bundle.h"
#include "foundation/log.h"
#include "foundation/property_list.h"
#include "foundation/user_defaults.h"
#include "plugins/storage/local_storage.h"

namespace marlet {

namespace fs = std::filesystem;

namespace {

// The preference keys whose paths the repair below checks, one after the other; each is handled on
// its own, so one may be changed while the other stays.
constexpr const char* kDatabasePathKeys[] = {"WebKitLocalStorageDatabasePathPreferenceKey",
                                             "WebDatabaseDirectory"};

}  // namespace

// The repair of the preferences file comes first and does not depend on the backup type. Only the
// second step looks at backupType and filePages.
void MLTLocalStorage::fixupDatabaseLocationsWithBackupType(const Platform& platform,
                                                           const std::string& backupType,
                                                           bool filePages) {
    verifyAndFixDatabaseLocations(platform);
    restoreLegacyDatabaseLocationsWithBackupType(platform, backupType, filePages);
}

void MLTLocalStorage::verifyAndFixDatabaseLocations(const Platform& platform) {
    // The application's own container: the folder that holds its Library.
    const fs::path container = platform.folders.dataContainer;
    const Value* identifier = platform.mainBundle.objectForInfoDictionaryKey("CFBundleIdentifier");
    if (identifier == nullptr || identifier->string() == nullptr) {
        return;
    }
    const fs::path plist =
        container / fmt::format("Library/Preferences/{}.plist", *identifier->string());
    std::error_code ec;
    if (!fs::exists(plist, ec)) {
        return;
    }
    // An unreadable file, or one whose root is not a dictionary, is left untouched rather than
    // replaced.
    Result<Value> read = readPropertyListFile(plist);
    if (!read || !read->isDictionary()) {
        return;
    }
    // This is a reference into the value just read, so changes the repair makes to it are what
    // gets written out below.
    Dictionary& appPlistDict = read->asDictionary();
    if (!verifyAndFixDatabaseLocationsWithAppPlistDict(appPlistDict, container.string())) {
        return;
    }
    const Result<std::string> data = writeBinaryPropertyList(*read);
    const bool written = data && !writeFileAtomically(plist, *data);
    platform.standardUserDefaults.synchronize();
    Log::line("Fix applied for database locations?: {}", written ? "YES" : "NO");
}

// Only keys that are already present are repaired; a missing one is not added. For example, with
// the container "/c", a "WebDatabaseDirectory" of "/old/Library/Caches" becomes
// "/c/Library/Caches", or "/c/Library/WebKit" when "/c/Library/Caches" does not exist.
bool MLTLocalStorage::verifyAndFixDatabaseLocationsWithAppPlistDict(Dictionary& appPlistDict,
                                                                    const std::string& bundlePath) {
    const fs::path container(bundlePath);
    bool changed = false;
    for (const char* key : kDatabasePathKeys) {
        const Value* value = appPlistDict.find(key);
        if (value == nullptr) {
            continue;
        }
        // A value that is not a path (not text) is as stale as a path elsewhere.
        const std::string* path = value->string();
        if (path != nullptr && path->starts_with(bundlePath)) {
            continue;
        }
        std::error_code ec;
        const fs::path caches = container / "Library/Caches";
        // The error code overload does not throw: a check that fails counts as a missing folder
        // and selects Library/WebKit.
        const fs::path replacement = fs::exists(caches, ec) ? caches : container / "Library/WebKit";
        appPlistDict.set(key, replacement.string());
        changed = true;
    }
    return changed;
}

void MLTLocalStorage::restoreLegacyDatabaseLocationsWithBackupType(const Platform& platform,
                                                                   const std::string& backupType,
                                                                   bool filePages) {
    const SandboxFolders& folders = platform.folders;
    const WebStorageNames names = pageStoreNames(platform, filePages);
    // Only the exact text "cloud" selects the cloud places; every other value takes the local
    // branch below.
    const bool cloud = backupType == "cloud";
    std::vector<MLTBackupInfo> legacy;
    // In each list "original" is the place in use now and "backup" the old one to be emptied. For
    // cloud, the renamed copies in Documents/Backups come before the plainly named stores in
    // Library/Caches, so a store from Caches is weighed against whatever the first list has
    // already put in place.
    if (cloud) {
        legacy = createBackupInfoWithTargetDir(folders.library, folders.documents / "Backups", true,
                                               false, true, names);
        auto caches = createBackupInfoWithTargetDir(folders.library, folders.library / "Caches",
                                                    true, false, false, names);
        legacy.insert(legacy.end(), caches.begin(), caches.end());
    } else {
        legacy = createBackupInfoWithTargetDir(folders.library / "Caches", folders.library, false,
                                               true, false, names);
    }
    for (const MLTBackupInfo& item : legacy) {
        std::error_code ec;
        // The status of the item itself is asked for, without following links, so a dangling link
        // still counts as present.
        if (fs::symlink_status(item.backup, ec).type() == fs::file_type::not_found) {
            continue;
        }
        // An old store that need not be restored skips the copy but is still removed below.
        if (item.shouldRestore()) {
            Log::line("Restoring old webstorage backup. From: '{}' To: '{}'.", item.backup.string(),
                      item.original.string());
            std::string error;
            // The old store is the only one with this data until it is in its new place.
            if (!copyFrom(item.backup, item.original, &error)) {
                Log::line("Keeping old webstorage backup: '{}' ({}).", item.backup.string(), error);
                continue;
            }
        }
        Log::line("Removing old webstorage backup: '{}'.", item.backup.string());
        removeStore(item.backup);
    }
    // The setting is stored even when an old store had to be kept, since it follows the choice and
    // not the outcome of the moves.
    platform.standardUserDefaults.setObject(Value(cloud), kWebKitStoreWebDataForBackup);
}

}  // namespace marlet
