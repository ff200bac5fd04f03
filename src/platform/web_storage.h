#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "foundation/user_defaults.h"
#include "foundation/value.h"
#include "platform/sandbox_folders.h"

namespace marlet {

// Where the platform's web view keeps the local storage and databases of the page's origin:
// http://localhost:PORT for pages of the local server, the file origin for pages loaded from
// files (the fallback engine). Paths relative to the folder it keeps its web data in
// (webDataFolder below). A store the web view no longer has is simply never there.
struct WebStorageNames {
    // The page's local storage.
    std::filesystem::path localStorage;
    // The index of the page's databases.
    std::filesystem::path databaseIndex;
    // The folder of the page's databases.
    std::filesystem::path databases;
};

// The local server's port of the pages' origin; none for pages loaded from files.
using PageOriginPort = std::optional<std::uint16_t>;

// The phone's web view, whose stores are named after the file origin ("file__0") whatever the
// port; the simulated device keeps its stores the same way.
inline WebStorageNames phoneWebStorageNames(PageOriginPort /*port*/) {
    return {
        .localStorage = "file__0.localstorage",
        .databaseIndex = "Databases.db",
        .databases = "file__0",
    };
}

// The user default that tells the web view to keep its data where the device's backups include
// it.
inline constexpr char kWebKitStoreWebDataForBackup[] = "WebKitStoreWebDataForBackup";
// The web view's data folder in Library when it keeps its data for backup.
inline constexpr char kWebKitLocalStorageFolder[] = "WebKit/LocalStorage";

// The folder the web view keeps its data in: Library/WebKit/LocalStorage when it stores its
// data for backup, Library/Caches otherwise.
inline std::filesystem::path webDataFolder(const SandboxFolders& folders,
                                           bool storeWebDataForBackup) {
    return storeWebDataForBackup ? folders.library / kWebKitLocalStorageFolder
                                 : folders.library / "Caches";
}

// Whether the user defaults ask the web view to store its data for backup (false when unset,
// as on the phone).
inline bool storesWebDataForBackup(const UserDefaults& defaults) {
    const auto value = defaults.objectForKey(kWebKitStoreWebDataForBackup);
    if (!value) {
        return false;
    }
    if (auto flag = value->boolean()) {
        return *flag;
    }
    auto number = value->number();
    return number && *number != 0;
}

}  // namespace marlet
