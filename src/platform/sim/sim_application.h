#pragma once

#include <memory>

#include "platform/application.h"

namespace marlet {

// The running application; the sim platform drives its delegate.
class SimApplication final : public Application {
  public:
    std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_; }
    // Only counted.
    void attemptRotationToDeviceOrientation() override { ++rotationAttempts_; }
    int rotationAttempts() const { return rotationAttempts_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    int rotationAttempts_ = 0;
};

}  // namespace marlet
