#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace marlet {

// One running application per data container. The instance that runs holds a write lock
// (an fcntl record lock) on the file kLockFileName in the container for as long as it runs;
// the kernel lets go of it however the process ends, a crash included, so no stale lock is
// ever left behind, and it tells a second start which process holds it.
//
// The running instance also answers on a local socket, named after the container, so that a
// second start can ask it to bring its window to the front. Only processes of the same user
// are heard.
class SingleInstance {
  public:
    static constexpr char kLockFileName[] = ".marlet-instance.lock";

    // What the running instance answered a request to show itself.
    enum class Shown { Shown, Headless, NoAnswer };

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the container's lock (making the container if need be). None when another
    // process holds it: `holder` is then that process's id. Throws std::runtime_error when
    // the lock file cannot be made or locked for another reason.
    static std::unique_ptr<SingleInstance> acquire(const std::filesystem::path& container,
                                                   pid_t& holder);

    // Asks the instance that runs with the container, the process `holder`, to bring its
    // window to the front. An answer from any other process is not taken.
    static Shown askToShow(const std::filesystem::path& container, pid_t holder);

    // Answers requests to show the window from now on, until stopAnswering(): `show` runs on a
    // thread of its own for each, and returns false when there is no window a person can see
    // (a private display).
    void answerShowRequests(std::function<bool()> show);
    void stopAnswering();

  private:
    explicit SingleInstance(int lockFd, std::string socketName)
        : lockFd_(lockFd), socketName_(std::move(socketName)) {}
    void serve(const std::function<bool()>& show);

    int lockFd_;
    std::string socketName_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread answering_;
};

}  // namespace marlet
