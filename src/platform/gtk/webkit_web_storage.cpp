#include "platform/gtk/webkit_web_storage.h"

#include <fmt/format.h>

#include <string>

namespace marlet {

WebStorageNames webKitWebStorageNames(PageOriginPort port) {
    // WebKit names an origin's stores by its identifier: scheme, host and port joined by "_",
    // with 0 for the scheme's default port; every file page has the one origin "file__0".
    const std::string origin =
        port ? fmt::format("http_localhost_{}", *port == 80 ? 0 : *port) : std::string("file__0");
    // As WebKitGTK 2.50 (API 4.1) lays them out:
    return {
        // One SQLite database (write-ahead-log mode) of the origin's key-value pairs.
        .localStorage = fmt::format("localstorage/{}.localstorage", origin),
        // The index of the origin's Web SQL databases. WebKitGTK no longer has Web SQL, so this
        // store is never there.
        .databaseIndex = "databases/Databases.db",
        // The origin's IndexedDB databases: one folder per database (named by a hash of its
        // name), each an SQLite database with the files of its blobs.
        .databases = fmt::format("databases/indexeddb/v1/{}", origin),
    };
}

}  // namespace marlet
