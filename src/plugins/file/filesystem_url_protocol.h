#pragma once

#include <memory>

#include "platform/url_protocol.h"

namespace marlet {

class UrlProtocolClient;

// Serves the file service's URLs (mltfile://localhost/NAME/PATH) to the web view: the whole
// file, read through the file system the URL names, as a 200 answer with its Content-Type, or
// a 404 when it cannot be read. Nothing is cached. The file systems are those of the shared
// file plugin (MLTFile); the protocol is registered when the plugin is set up.
class MLTFilesystemURLProtocol final
    : public UrlProtocol,
      public std::enable_shared_from_this<MLTFilesystemURLProtocol> {
  public:
    // The class side: one for the process.
    static std::shared_ptr<const UrlProtocolClass> protocolClass();

    MLTFilesystemURLProtocol(UrlRequest request, std::shared_ptr<UrlProtocolClient> client);

    void startLoading() override;
    // A read once asked for runs to its end; its answer finds this load gone and is dropped.
    void stopLoading() override {}

  private:
    const UrlRequest request_;
    const std::shared_ptr<UrlProtocolClient> client_;
};

}  // namespace marlet
