#pragma once

#include <cstdint>

#include "platform/web_storage.h"

namespace marlet {

// Where WebKitGTK keeps the stores of the page's origin, http://localhost:PORT or the file
// origin (no port), in the base data directory of its website data manager.
WebStorageNames webKitWebStorageNames(PageOriginPort port);

}  // namespace marlet
