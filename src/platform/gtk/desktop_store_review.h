#pragma once

#include "platform/store_review.h"

namespace marlet {

// The desktop has no store to rate the application in: each request is logged and counted.
class DesktopStoreReview final : public StoreReview {
  public:
    void requestReview() override;
    int requests() const { return requests_; }

  private:
    int requests_ = 0;
};

}  // namespace marlet
