#pragma once

namespace marlet {

// The store's review prompt. Whether it shows is the platform's decision.
class StoreReview {
  public:
    virtual ~StoreReview() = default;

    virtual void requestReview() = 0;
};

}  // namespace marlet
