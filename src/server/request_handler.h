#pragma once

#include <microhttpd.h>

#include <cstdint>
#include <string>

#include "server/host_check.h"
#include "server/root_policy.h"

namespace marlet {

// Answers one request: a file of the served roots (whole or one byte range, sent from its
// descriptor), a directory listing, or an error page. Safe to use from every server thread.
class RequestHandler {
  public:
    static constexpr unsigned kCacheAgeSeconds = 3600;

    RequestHandler(RootPolicy roots, std::uint16_t port);

    MHD_Result answer(MHD_Connection* connection, const char* url, const char* method) const;

  private:
    unsigned respond(MHD_Connection* connection, const char* url) const;
    unsigned respondWithFile(MHD_Connection* connection, std::uint64_t size,
                             RootPolicy::Resolution& resolution) const;
    unsigned respondWithListing(MHD_Connection* connection,
                                RootPolicy::Resolution& resolution) const;
    unsigned respondWithError(MHD_Connection* connection, unsigned status) const;
    unsigned queue(MHD_Connection* connection, unsigned status, MHD_Response* response) const;

    RootPolicy roots_;
    HostCheck hostCheck_;
    std::string origin_;
};

}  // namespace marlet
