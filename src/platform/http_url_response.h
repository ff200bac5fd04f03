#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/url.h"

namespace marlet {

// Whether a loaded response may be kept in the URL cache, with the platform's numbering.
enum class UrlCacheStoragePolicy {
    Allowed = 0,
    AllowedInMemoryOnly = 1,
    NotAllowed = 2,
};

// The head of an HTTP answer that a URL protocol gives for a request.
struct HttpUrlResponse {
    Url url;
    int statusCode = 200;
    std::string httpVersion = "HTTP/1.1";
    // In the order given.
    std::vector<std::pair<std::string, std::string>> headerFields;
};

}  // namespace marlet
