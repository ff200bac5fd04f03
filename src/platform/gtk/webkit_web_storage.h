#pragma once

#include <cstdint>

#include "platform/web_storage.h"

namespace marlet {

// Where WebKitGTK keeps the stores of the page's origin, http://localhost:PORT, in the base
// data directory of its website data manager.
WebStorageNames webKitWebStorageNames(std::uint16_t port);

}  // namespace marlet
