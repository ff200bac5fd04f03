#pragma once

#include "bridge/command_delegate_impl.h"

namespace marlet {

// The application's own command delegate; it adds nothing to the framework's.
class MainCommandDelegate : public MLTCommandDelegateImpl {
  public:
    using MLTCommandDelegateImpl::MLTCommandDelegateImpl;
};

}  // namespace marlet
