#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/url_protocol_registry.h"
#include "platform/url_request.h"

namespace marlet {

class BackgroundQueue;
class UrlProtocol;
class UrlProtocolClient;

// The URL-loading system that a web view's requests of custom schemes go through: the
// registered protocol classes, and the loads in progress, each kept until its client hears the
// end. Loads start on the background queue. Going, it stops the loads still in progress.
class UrlLoadingSystem final : public UrlProtocolRegistry {
  public:
    // The queue is used only once a load starts.
    explicit UrlLoadingSystem(BackgroundQueue& backgroundQueue);
    ~UrlLoadingSystem() override;
    UrlLoadingSystem(const UrlLoadingSystem&) = delete;
    UrlLoadingSystem& operator=(const UrlLoadingSystem&) = delete;

    void registerClass(std::shared_ptr<const UrlProtocolClass> protocolClass) override;

    // Offers the request to the registered classes, the last registered first. The first that
    // can init with it loads its canonical form and reports to the client. False, and nothing
    // is started, when no class can.
    bool load(const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client);

  private:
    class TrackingClient;
    // Shared with the clients, which may outlive the system.
    struct Loads {
        std::mutex mutex;
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<UrlProtocol>> inProgress;
    };

    BackgroundQueue& backgroundQueue_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const UrlProtocolClass>> classes_;
    std::shared_ptr<Loads> loads_ = std::make_shared<Loads>();
};

}  // namespace marlet
