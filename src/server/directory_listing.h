#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/file_descriptor.h"

namespace marlet {

// The HTML page that answers a request for a directory: one link per entry, sorted by name,
// sub-directories marked with a trailing "/". Names are HTML-escaped and links
// percent-encoded, so no file name can inject markup into the page.
class DirectoryListing {
  public:
    // Reads the open directory; absent when it cannot be read.
    static std::optional<std::string> html(FileDescriptor directory, std::string_view requestPath);
};

}  // namespace marlet
