#pragma once

#include <chrono>
#include <optional>

#include "foundation/url.h"

namespace marlet {

// A request to load a URL.
struct UrlRequest {
    // The platform's cache policies, with its numbering.
    enum class CachePolicy {
        UseProtocolCachePolicy = 0,
        ReloadIgnoringLocalCacheData = 1,
        ReturnCacheDataElseLoad = 2,
        ReturnCacheDataDontLoad = 3,
    };
    using Seconds = std::chrono::duration<double>;

    explicit UrlRequest(Url url_, CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy,
                        Seconds timeoutInterval_ = Seconds(60))
        : url(std::move(url_)), cachePolicy(cachePolicy_), timeoutInterval(timeoutInterval_) {}

    Url url;
    CachePolicy cachePolicy;
    Seconds timeoutInterval;
    // The top-level document of the page the request loads into (the request's own URL for a
    // load of the top-level document); none when the engine does not know it.
    std::optional<Url> mainDocumentURL;
};

}  // namespace marlet
