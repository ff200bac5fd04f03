#pragma once

#include <span>

#include "foundation/embedded_file.h"

namespace marlet {

// What the legacy web view runs in a page loaded from a file that may read the application's
// files, before the page's own scripts (js/file_responses.js: answers as an HTTP server's).
std::span<const EmbeddedFile> filePageScripts();

}  // namespace marlet
