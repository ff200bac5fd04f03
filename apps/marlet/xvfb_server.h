#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace marlet {

// A private Xvfb server for a run without a screen. Xvfb picks a free display number itself
// (-displayfd), so parallel runs never collide; the server ends with this object, and with the
// process if it dies first.
class XvfbServer {
  public:
    // Starts a server with one screen of the size given, in pixels, and waits until it accepts
    // clients. Throws std::runtime_error with the reason when it cannot.
    static std::unique_ptr<XvfbServer> start(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

  private:
    XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}

    pid_t pid_;
    std::string display_;
};

}  // namespace marlet
