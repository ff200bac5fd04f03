#pragma once

#include <microhttpd.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/host_check.h"
#include "server/root_policy.h"

namespace marlet {

class OneTimeResources;
struct ServedRoot;

// Answers one request: a file of the served roots (whole, one byte range, or 304 when the
// client's copy is current; sent from its descriptor, with its validators), a directory
// listing, a one-time resource, or an error page. Safe to use from every server thread.
class RequestHandler {
  public:
    static constexpr unsigned kCacheAgeSeconds = 3600;

    RequestHandler(const std::vector<ServedRoot>& roots, std::uint16_t port,
                   std::shared_ptr<OneTimeResources> oneTimeResources = nullptr);

    MHD_Result answer(MHD_Connection* connection, const char* url, const char* method) const;

  private:
    unsigned respond(MHD_Connection* connection, const char* url) const;
    unsigned respondWithFile(MHD_Connection* connection, const struct stat& info,
                             RootPolicy::Resolution& resolution) const;
    unsigned respondWithListing(MHD_Connection* connection,
                                RootPolicy::Resolution& resolution) const;
    // Only a GET from the page's own origin takes the resource: anything else leaves it.
    unsigned respondWithOneTimeResource(MHD_Connection* connection, std::string_view url,
                                        std::string_view method) const;
    unsigned respondWithError(MHD_Connection* connection, unsigned status) const;
    unsigned queue(MHD_Connection* connection, unsigned status, MHD_Response* response) const;

    RootPolicy roots_;
    // The Cache-Control of each root's files, in the order given.
    std::vector<std::string> cacheControl_;
    HostCheck hostCheck_;
    std::string origin_;
    std::shared_ptr<OneTimeResources> oneTimeResources_;
};

}  // namespace marlet
