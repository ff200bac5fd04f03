#pragma once

#include "platform/store_review.h"

namespace marlet {

// Counts the review requests.
class SimStoreReview final : public StoreReview {
  public:
    void requestReview() override { ++requests_; }
    int requests() const { return requests_; }

  private:
    int requests_ = 0;
};

}  // namespace marlet
