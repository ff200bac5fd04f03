#include "platform/gtk/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "foundation/log.h"

namespace marlet {
namespace {

constexpr int kExitStatus = 1;

XIOErrorHandler previousHandler = nullptr;
// The departure of the DisplayLoss that is installed, or none.
std::atomic<const std::function<void()>*> installed{nullptr};
std::atomic<bool> departing{false};

[[noreturn]] void waitForTheEnd() {
    for (;;) {
        pause();
    }
}

int onDisplayLost(Display* display) {
    // Another thread found the loss too, or the departure itself touched the display: the
    // first finding ends the process.
    if (departing.exchange(true)) {
        waitForTheEnd();
    }
    // A departure that hangs (a store held locked for ever) must not keep the process.
    std::thread([] {
        std::this_thread::sleep_for(DisplayLoss::kLongestDeparture);
        _exit(kExitStatus);
    }).detach();
    if (const auto* departure = installed.load()) {
        Log::tell("The display {} is gone: the application departs without it",
                  DisplayString(display));
        (*departure)();
    }
    if (previousHandler != nullptr) {
        previousHandler(display);
    }
    // libX11 would go on to exit(), running destructors while other threads still run.
    _exit(kExitStatus);
}

}  // namespace

DisplayLoss::DisplayLoss(std::function<void()> departure) : departure_(std::move(departure)) {
    previousHandler = XSetIOErrorHandler(onDisplayLost);
    installed = &departure_;
}

DisplayLoss::~DisplayLoss() {
    installed = nullptr;
    XSetIOErrorHandler(previousHandler);
    previousHandler = nullptr;
}

}  // namespace marlet
