#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/application.h"

namespace marlet {

// The running application; the sim platform drives its delegate. Background tasks run until
// they are ended or a test says their time is up.
class SimApplication final : public Application {
  public:
    std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_; }
    // Only counted.
    void attemptRotationToDeviceOrientation() override { ++rotationAttempts_; }
    int rotationAttempts() const { return rotationAttempts_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        backgroundTasks_.emplace(++lastTask_, std::move(handler));
        return lastTask_;
    }
    void endBackgroundTask(BackgroundTaskIdentifier identifier) override {
        std::lock_guard lock(mutex_);
        backgroundTasks_.erase(identifier);
    }

    // Tasks begun and not yet ended.
    std::size_t runningBackgroundTasks() const {
        std::lock_guard lock(mutex_);
        return backgroundTasks_.size();
    }
    // The time of every running task is up: each handler runs, then the task counts as ended.
    void expireBackgroundTasks() {
        std::map<BackgroundTaskIdentifier, std::function<void()>> expired;
        {
            std::lock_guard lock(mutex_);
            expired.swap(backgroundTasks_);
        }
        for (auto& [identifier, handler] : expired) {
            if (handler) {
                handler();
            }
        }
    }

  private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    mutable std::mutex mutex_;
    std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    BackgroundTaskIdentifier lastTask_ = UIBackgroundTaskInvalid;
    int rotationAttempts_ = 0;
};

}  // namespace marlet
