#pragma once

#include <memory>

#include "platform/window.h"

namespace marlet {

// A window that shows its root view controller at once: makeKeyAndVisible loads the root's
// view and runs its appearance and layout calls in the order the device does.
class SimWindow final : public Window {
  public:
    explicit SimWindow(const Rect& frame) : frame_(frame) {}

    Rect frame() const override { return frame_; }
    void setAutoresizesSubviews(bool autoresizes) override { autoresizesSubviews_ = autoresizes; }
    std::shared_ptr<ViewController> rootViewController() const override { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller) override {
        root_ = std::move(controller);
    }
    void makeKeyAndVisible() override;

    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    bool isKeyWindow() const { return keyAndVisible_; }

  private:
    Rect frame_;
    bool autoresizesSubviews_ = false;
    bool keyAndVisible_ = false;
    std::shared_ptr<ViewController> root_;
};

}  // namespace marlet
