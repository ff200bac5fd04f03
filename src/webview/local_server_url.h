#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/url.h"

namespace marlet {

// "http://localhost:8080": where the local server hands out the application's files.
std::string localServerOrigin(std::uint16_t port);

// The local server's URL for a file URL: the origin followed by the file's path (encoded again
// where it needs to be), with the file URL's query and fragment. None for a URL that is not a
// file URL or names no file.
std::optional<Url> localServerURLForFileURL(const Url& fileURL, std::uint16_t port);

// The port of an http URL on localhost: the port written, or 80. None for every other URL.
std::optional<std::uint16_t> localhostPort(const Url& url);

// An http URL on localhost moved to another port, the rest kept as written; none for every
// other URL.
std::optional<Url> onLocalhostPort(const Url& url, std::uint16_t port);

}  // namespace marlet
