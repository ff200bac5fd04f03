#pragma once

#include <memory>

#include "platform/web_view_configuration.h"

namespace marlet {

// The one web content process pool that every web view the engine makes shares.
class MLTWKProcessPoolFactory {
  public:
    // Made once, on first use, also under concurrent first use.
    static MLTWKProcessPoolFactory& sharedFactory();

    std::shared_ptr<WebProcessPool> sharedProcessPool() const { return sharedPool_; }

  private:
    MLTWKProcessPoolFactory();

    std::shared_ptr<WebProcessPool> sharedPool_;
};

}  // namespace marlet
