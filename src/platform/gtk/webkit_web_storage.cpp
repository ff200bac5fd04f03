#include "platform/gtk/webkit_web_storage.h"

#include <fmt/format.h>

#include <string>

namespace marlet {

WebStorageNames webKitWebStorageNames(std::uint16_t port) {
    // WebKit names an origin's stores by its identifier: scheme, host and port joined by "_",
    // with 0 for the scheme's default port.
    const std::string origin = fmt::format("http_localhost_{}", port == 80 ? 0 : port);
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
