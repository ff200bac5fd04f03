#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/url_protocol_client.h"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace marlet {

class MainLoop;

// One request of the web view for a custom scheme, answered with what a URL protocol reports:
// the response and its data are collected from any thread and handed to WebKit in one piece on
// the main thread once the load finishes. A load dropped unfinished fails the request. The
// answer lets the allowed origin, if any, read it across origins (CORS).
class DesktopUriSchemeLoad final : public UrlProtocolClient {
  public:
    DesktopUriSchemeLoad(MainLoop& mainLoop, WebKitURISchemeRequest* request,
                         std::optional<std::string> allowedOrigin);
    ~DesktopUriSchemeLoad() override;
    DesktopUriSchemeLoad(const DesktopUriSchemeLoad&) = delete;
    DesktopUriSchemeLoad& operator=(const DesktopUriSchemeLoad&) = delete;

    void didReceiveResponse(HttpUrlResponse response,
                            UrlCacheStoragePolicy cacheStoragePolicy) override;
    void didLoadData(Bytes data) override;
    void didFinishLoading() override;

  private:
    MainLoop& mainLoop_;
    std::mutex mutex_;
    // Handed to the main thread when the load ends; null from then on.
    WebKitURISchemeRequest* request_;
    const std::optional<std::string> allowedOrigin_;
    std::optional<HttpUrlResponse> response_;
    Bytes data_;
};

}  // namespace marlet
