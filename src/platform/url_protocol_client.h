#pragma once

#include "foundation/value.h"
#include "platform/http_url_response.h"

namespace marlet {

// Where one load of a URL protocol reports: the response, then its data, then the end.
// Callable from any thread; calls after didFinishLoading are ignored.
class UrlProtocolClient {
  public:
    virtual ~UrlProtocolClient() = default;

    virtual void didReceiveResponse(HttpUrlResponse response,
                                    UrlCacheStoragePolicy cacheStoragePolicy) = 0;
    virtual void didLoadData(Bytes data) = 0;
    virtual void didFinishLoading() = 0;
};

}  // namespace marlet
