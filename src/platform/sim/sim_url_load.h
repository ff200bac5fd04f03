/*
 * Collects what a URL protocol reports into one record that a test can read while the load still
 * runs on another thread. A single mutex guards the whole record, in writers and reader alike.
 */
#pragma once

#include <mutex>
#include <optional>

#include "platform/url_protocol_client.h"

namespace marlet {

// Records what a URL protocol reports for one load, from any thread.
class SimUrlLoad final : public UrlProtocolClient {
  public:
    struct Record {
        std::optional<HttpUrlResponse> response;
        std::optional<UrlCacheStoragePolicy> cacheStoragePolicy;
        Bytes data;
        bool finished = false;
    };

    void didReceiveResponse(HttpUrlResponse response,
                            UrlCacheStoragePolicy cacheStoragePolicy) override {
        std::lock_guard lock(mutex_);
        // Response and policy change under one lock, so a reader sees both or neither.
        record_.response = std::move(response);
        record_.cacheStoragePolicy = cacheStoragePolicy;
    }
    void didLoadData(Bytes data) override {
        std::lock_guard lock(mutex_);
        // Chunks append in call order: 3 bytes, then 2, leave 5.
        record_.data.insert(record_.data.end(), data.begin(), data.end());
    }
    void didFinishLoading() override {
        std::lock_guard lock(mutex_);
        record_.finished = true;
    }

    Record record() const {
        // The copy is made under the lock, so later callbacks cannot alter it.
        std::lock_guard lock(mutex_);
        return record_;
    }

  private:
    mutable std::mutex mutex_;
    Record record_;
};

}  // namespace marlet
