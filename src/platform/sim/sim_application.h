#pragma once

#include <memory>

#include "platform/application.h"

namespace marlet {

// The running application; the sim platform drives its delegate.
class SimApplication final : public Application {
  public:
    std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

  private:
    std::shared_ptr<ApplicationDelegate> delegate_;
};

}  // namespace marlet
