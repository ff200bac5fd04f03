#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/application.h"

namespace marlet {

// One background task of the application, ended exactly once: by end(), when its time is up
// (after the expiry work), or when its last owner lets it go, so that work which never runs
// (its plugin gone) does not keep the application waiting.
class BackgroundTask {
  public:
    // Main thread. The expiry work runs on the main thread if the time is up first.
    static std::shared_ptr<BackgroundTask> begin(Application& application,
                                                 std::function<void()> expired) {
        std::shared_ptr<BackgroundTask> task(new BackgroundTask(application));
        task->identifier_ = application.beginBackgroundTaskWithExpirationHandler(
            [weak = std::weak_ptr<BackgroundTask>(task), expired = std::move(expired)] {
                if (auto running = weak.lock()) {
                    if (expired) {
                        expired();
                    }
                    running->end();
                }
            });
        return task;
    }

    ~BackgroundTask() { end(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Any thread.
    void end() {
        const BackgroundTaskIdentifier identifier = identifier_.exchange(UIBackgroundTaskInvalid);
        if (identifier != UIBackgroundTaskInvalid) {
            application_.endBackgroundTask(identifier);
        }
    }

  private:
    explicit BackgroundTask(Application& application) : application_(application) {}

    Application& application_;
    std::atomic<BackgroundTaskIdentifier> identifier_ = UIBackgroundTaskInvalid;
};

}  // namespace marlet
