#pragma once

#include "bridge/command_queue.h"

namespace marlet {

// The application's own command queue; it adds nothing to the framework's.
class MainCommandQueue : public MLTCommandQueue {
  public:
    using MLTCommandQueue::MLTCommandQueue;
};

}  // namespace marlet
