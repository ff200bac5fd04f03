#pragma once

#include <memory>

#include "platform/url_request.h"

namespace marlet {

class UrlProtocolClient;

// One load made by a URL protocol. The URL-loading system keeps it until its client hears
// didFinishLoading or the load is stopped.
class UrlProtocol {
  public:
    virtual ~UrlProtocol() = default;

    // Called once, off the main thread: loading may block.
    virtual void startLoading() = 0;
    // The load is no longer wanted; its client may still be called but is not listened to.
    virtual void stopLoading() = 0;
};

// What a URL protocol class offers the URL-loading system: which requests it serves and the
// making of one load. Shared between threads; keeps no per-load state.
class UrlProtocolClass {
  public:
    virtual ~UrlProtocolClass() = default;

    virtual bool canInitWithRequest(const UrlRequest& request) const = 0;
    virtual UrlRequest canonicalRequestForRequest(const UrlRequest& request) const = 0;
    virtual std::shared_ptr<UrlProtocol> initWithRequest(
        const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client) const = 0;
};

}  // namespace marlet
