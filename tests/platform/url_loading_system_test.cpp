/*
 * Checks how the loading system picks a protocol class for a request, runs the load on a
 * background queue and lets go of it. EchoClass stands in for a real protocol and reports to the
 * client that the system hands it, while SimUrlLoad records what reaches the caller. The queue is
 * held in both tests, so that nothing runs until runHeld() and the state before and after the
 * start can be told apart.
 */
#include "platform/url_loading_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/sim/sim_background_queue.h"
#include "platform/sim/sim_url_load.h"
#include "platform/url_protocol.h"

namespace marlet {
namespace {

// For literals known to parse; the result is dereferenced unchecked.
Url url(const char* text) {
    return *Url::parse(text);
}

// Serves one scheme with a 200 whose only header names the class; a load answers once started,
// or only when told to.
class EchoClass final : public UrlProtocolClass {
  public:
    // Refers to its class without owning it, so the EchoClass must outlive its loads.
    struct Load final : UrlProtocol {
        Load(const EchoClass& owner_, UrlRequest request_,
             std::shared_ptr<UrlProtocolClient> client_)
            : owner(owner_), request(std::move(request_)), client(std::move(client_)) {}
        void startLoading() override {
            if (!owner.answerLater) {
                answer();
            }
        }
        void stopLoading() override { ++owner.stops; }
        // Reports in the order a load has to follow: response, data, finish. The second test calls
        // it directly, after the system is gone.
        void answer() {
            client->didReceiveResponse(
                HttpUrlResponse{.url = request.url, .headerFields = {{"X-Class", owner.name}}},
                UrlCacheStoragePolicy::NotAllowed);
            client->didLoadData(Bytes{'o', 'k'});
            client->didFinishLoading();
        }
        const EchoClass& owner;
        UrlRequest request;
        std::shared_ptr<UrlProtocolClient> client;
    };

    EchoClass(std::string scheme_, std::string name_)
        : scheme(std::move(scheme_)), name(std::move(name_)) {}

    bool canInitWithRequest(const UrlRequest& request) const override {
        return request.url.scheme() == scheme;
    }
    // The canonical form drops the query.
    UrlRequest canonicalRequestForRequest(const UrlRequest& request) const override {
        // Without a question mark find() gives npos, and substr() then keeps the whole text.
        const auto& text = request.url.absoluteString();
        return UrlRequest(url(text.substr(0, text.find('?')).c_str()));
    }
    std::shared_ptr<UrlProtocol> initWithRequest(
        const UrlRequest& request, std::shared_ptr<UrlProtocolClient> client) const override {
        auto load = std::make_shared<Load>(*this, request, std::move(client));
        // The test keeps a weak reference, so that an expired entry proves the system released the
        // load.
        made.push_back(load);
        return load;
    }

    std::string scheme;
    std::string name;
    // Has to be set before the queue runs the load, since startLoading() reads it.
    bool answerLater = false;
    // Mutable, as is the list below, because the class is used through const methods and const
    // references.
    mutable std::atomic<int> stops = 0;
    mutable std::vector<std::weak_ptr<Load>> made;
};

TEST(UrlLoadingSystem, TheClassRegisteredLastLoadsTheCanonicalRequestInTheBackground) {
    SimBackgroundQueue queue;
    queue.setHeld(true);
    UrlLoadingSystem system(queue);
    auto first = std::make_shared<EchoClass>("mltfile", "first");
    auto second = std::make_shared<EchoClass>("mltfile", "second");
    system.registerClass(first);
    system.registerClass(second);
    system.registerClass(first);  // already there: stays behind the second

    auto load = std::make_shared<SimUrlLoad>();
    // Both classes accept this scheme, so the answer's X-Class header tells which one was asked
    // first.
    ASSERT_TRUE(system.load(UrlRequest(url("mltfile://localhost/a?v=1")), load));
    EXPECT_FALSE(load->record().response) << "nothing starts inside the call";
    EXPECT_EQ(queue.runHeld(), 1u);

    const auto record = load->record();
    ASSERT_TRUE(record.response);
    // The query ?v=1 is gone, which shows that the load was made from the canonical request and
    // not from the one passed in.
    EXPECT_EQ(record.response->url.absoluteString(), "mltfile://localhost/a");
    EXPECT_EQ(record.response->headerFields.front().second, "second");
    EXPECT_EQ(record.cacheStoragePolicy, UrlCacheStoragePolicy::NotAllowed);
    EXPECT_EQ(record.data, (Bytes{'o', 'k'}));
    EXPECT_TRUE(record.finished);
    // Finished: the system let the load go.
    EXPECT_TRUE(second->made.front().expired());

    // No registered class accepts this scheme, so the call is refused at once and queues no work.
    EXPECT_FALSE(system.load(UrlRequest(url("other://x")), std::make_shared<SimUrlLoad>()));
    EXPECT_EQ(queue.heldCount(), 0u);
}

TEST(UrlLoadingSystem, GoingStopsTheLoadsInProgressWhoseLaterReportsAreNotHeard) {
    SimBackgroundQueue queue;
    queue.setHeld(true);
    auto echo = std::make_shared<EchoClass>("mltfile", "echo");
    echo->answerLater = true;
    auto load = std::make_shared<SimUrlLoad>();
    std::shared_ptr<EchoClass::Load> late;
    {
        // The inner block ends the system's life while the load is started but unanswered.
        UrlLoadingSystem system(queue);
        system.registerClass(echo);
        ASSERT_TRUE(system.load(UrlRequest(url("mltfile://localhost/a")), load));
        queue.runHeld();
        EXPECT_EQ(echo->stops, 0);
        // Taking a strong reference keeps the load alive past the system, so that it can still
        // report below.
        late = echo->made.front().lock();
    }
    EXPECT_EQ(echo->stops, 1);
    // The load still holds its client, but what it reports now must not reach the caller's record.
    late->answer();
    const auto record = load->record();
    EXPECT_FALSE(record.response);
    EXPECT_FALSE(record.finished);
}

}  // namespace
}  // namespace marlet
