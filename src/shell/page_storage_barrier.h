#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace marlet {

class MainLoop;
class MLTWebViewEngineProtocol;

// Waits until the web view's storage has received everything the page wrote so far. The page
// writes its local storage and databases through the web view's own storage process, in
// messages that may still be on their way when the page's script has returned. So the page
// is asked for an IndexedDB request (the list of its databases), which that process answers
// only after every message the page sent it before: once answered, the earlier writes have
// reached it (a local-storage write is then in a transaction that the backup waits for, a
// database write is committed). The request goes through the engine's evaluations, after
// any statement sent to the page before it (such as the "pause" event, whose handler saves).
// Then, since the web view's storage commits local-storage writes in transactions it keeps
// open for a while, it waits until none is open on the databases given (the page's local
// storage): committed, they are in the store whatever happens to the web view's processes
// next, and in any copy made of it.
// Finishes, on the main thread, when that is so, or after the longest wait; once in every
// case. A page that cannot ask (no page,
// no IndexedDB) is not waited for, its commits are.
class PageStorageBarrier : public std::enable_shared_from_this<PageStorageBarrier> {
  public:
    static constexpr std::chrono::milliseconds kLongestWait{2500};
    static constexpr std::chrono::milliseconds kPollInterval{20};

    static void start(MainLoop& mainLoop, const std::shared_ptr<MLTWebViewEngineProtocol>& engine,
                      std::vector<std::filesystem::path> databases, std::function<void()> done);

  private:
    PageStorageBarrier(MainLoop& mainLoop, std::weak_ptr<MLTWebViewEngineProtocol> engine,
                       std::vector<std::filesystem::path> databases, std::function<void()> done)
        : mainLoop_(mainLoop),
          engine_(std::move(engine)),
          databases_(std::move(databases)),
          done_(std::move(done)) {}

    void ask();
    void poll();
    void awaitCommits();
    void finish();

    MainLoop& mainLoop_;
    std::weak_ptr<MLTWebViewEngineProtocol> engine_;
    std::vector<std::filesystem::path> databases_;
    std::function<void()> done_;
};

}  // namespace marlet
