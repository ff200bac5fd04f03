#pragma once

#include <chrono>
#include <functional>

namespace marlet {

// The X display's connection lost, its server gone (as at a logout that ends the server before
// any signal comes). GDK's own handler then ends the process at once, so no departure would
// run. This one, installed after GDK's, first runs what can run without a display, on the thread
// that found the loss, for at most kLongestDeparture; then GDK's handler ends the process as
// before (exit status 1). One at a time; make it once GTK has opened the display.
class DisplayLoss {
  public:
    static constexpr std::chrono::seconds kLongestDeparture{5};

    explicit DisplayLoss(std::function<void()> departure);
    // GDK's handler is back.
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

  private:
    std::function<void()> departure_;
};

}  // namespace marlet
