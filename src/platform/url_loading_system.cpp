/*
 * Picks a protocol class for a request, starts its load on the background queue and relays the
 * load's reports to the caller's client. The map of loads in progress decides what is relayed:
 * once an id leaves it, at the finish or in the destructor, later reports are dropped. One mutex
 * guards the classes and another the loads, and no code here holds both at once.
 */
#include "platform/url_loading_system.h"

#include <algorithm>

#include "platform/background_queue.h"
#include "platform/url_protocol.h"
#include "platform/url_protocol_client.h"

namespace marlet {

// Passes a load's reports on while the load is in progress; the end lets the system drop it.
class UrlLoadingSystem::TrackingClient final : public UrlProtocolClient {
  public:
    TrackingClient(std::shared_ptr<UrlProtocolClient> client, std::weak_ptr<Loads> loads,
                   std::uint64_t id)
        : client_(std::move(client)), loads_(std::move(loads)), id_(id) {}

    void didReceiveResponse(HttpUrlResponse response,
                            UrlCacheStoragePolicy cacheStoragePolicy) override {
        if (inProgress()) {
            client_->didReceiveResponse(std::move(response), cacheStoragePolicy);
        }
    }
    void didLoadData(Bytes data) override {
        if (inProgress()) {
            client_->didLoadData(std::move(data));
        }
    }
    void didFinishLoading() override {
        std::shared_ptr<UrlProtocol> finished;
        if (auto loads = loads_.lock()) {
            std::lock_guard lock(loads->mutex);
            auto found = loads->inProgress.find(id_);
            // Erasing the entry under the lock lets one finish through; a second finds no entry
            // and stays silent.
            if (found == loads->inProgress.end()) {
                return;
            }
            finished = std::move(found->second);
            loads->inProgress.erase(found);
        } else {
            return;
        }
        client_->didFinishLoading();
        // The protocol goes here, outside the lock: it may hold the last reference to this.
    }

  private:
    bool inProgress() const {
        auto loads = loads_.lock();
        if (!loads) {
            return false;
        }
        std::lock_guard lock(loads->mutex);
        return loads->inProgress.contains(id_);
    }

    std::shared_ptr<UrlProtocolClient> client_;
    // Weak, since the map owns the protocols and a protocol may own this client: a strong pointer
    // could close a cycle.
    std::weak_ptr<Loads> loads_;
    const std::uint64_t id_;
};

UrlLoadingSystem::UrlLoadingSystem(BackgroundQueue& backgroundQueue)
    : backgroundQueue_(backgroundQueue) {}

UrlLoadingSystem::~UrlLoadingSystem() {
    std::map<std::uint64_t, std::shared_ptr<UrlProtocol>> stopped;
    {
        std::lock_guard lock(loads_->mutex);
        // Emptied first, then stopped outside the lock: a protocol that reports from stopLoading
        // takes this same non-recursive mutex, and finds its entry gone.
        stopped.swap(loads_->inProgress);
    }
    for (auto& [id, protocol] : stopped) {
        protocol->stopLoading();
    }
}

void UrlLoadingSystem::registerClass(std::shared_ptr<const UrlProtocolClass> protocolClass) {
    std::lock_guard lock(mutex_);
    // Registering A, B, then A again leaves A, B, so B is still asked first.
    if (protocolClass &&
        std::find(classes_.begin(), classes_.end(), protocolClass) == classes_.end()) {
        classes_.push_back(std::move(protocolClass));
    }
}

bool UrlLoadingSystem::load(const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client) {
    std::shared_ptr<const UrlProtocolClass> chosen;
    {
        std::lock_guard lock(mutex_);
        // Runs under mutex_, so canInitWithRequest must not register a class or start a load on
        // this system.
        auto found = std::find_if(classes_.rbegin(), classes_.rend(),
                                  [&](const auto& c) { return c->canInitWithRequest(request); });
        if (found == classes_.rend()) {
            return false;
        }
        chosen = *found;
    }
    std::uint64_t id = 0;
    {
        std::lock_guard lock(loads_->mutex);
        id = loads_->nextId++;
    }
    auto tracking = std::make_shared<TrackingClient>(std::move(client), loads_, id);
    auto protocol = chosen->initWithRequest(chosen->canonicalRequestForRequest(request), tracking);
    {
        std::lock_guard lock(loads_->mutex);
        // Entered before the load is queued, because a report that finds no entry, even the
        // finish, is dropped.
        loads_->inProgress.emplace(id, protocol);
    }
    // The task's own reference keeps the protocol alive through startLoading even if the finish
    // erases its entry meanwhile.
    backgroundQueue_.run([protocol] { protocol->startLoading(); });
    return true;
}

}  // namespace marlet
