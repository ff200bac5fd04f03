#pragma once

#include <array>
#include <filesystem>

#include "platform/web_storage.h"

namespace marlet {

// The web view's three stores, in the order they are backed up and restored: the label used in
// messages, the store's name where the web view keeps it (which the platform knows), and the
// name of its copy where copies are renamed.
struct MLTWebStore {
    const char* label;
    std::filesystem::path WebStorageNames::*plainName;
    const char* backupName;
};

inline constexpr std::array<MLTWebStore, 3> kMLTWebStores = {{
    {"localStorage database", &WebStorageNames::localStorage, "localstorage.appdata.db"},
    {"websql main database", &WebStorageNames::databaseIndex, "websqlmain.appdata.db"},
    {"websql databases", &WebStorageNames::databases, "websqldbs.appdata.db"},
}};

}  // namespace marlet
