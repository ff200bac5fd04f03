/*
 * Holds a view's state in memory: setters store values unchecked and getters hand them back. A
 * parent shares ownership of its children, while a child keeps a plain pointer back, so both sides
 * have to change together. Setting the frame also calls a hook.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/view.h"

namespace marlet {

// A view that only keeps its state.
class SimView : public View {
  public:
    explicit SimView(const Rect& frame) : frame_(frame) {}
    ~SimView() override;
    SimView(const SimView&) = delete;
    SimView& operator=(const SimView&) = delete;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        // Called after the store, so the hook sees the new frame; it runs even for an equal frame,
        // but not for the constructor's.
        frameWasSet();
    }
    std::optional<Color> backgroundColor() const override { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) override { backgroundColor_ = color; }
    std::uint32_t autoresizingMask() const override { return autoresizingMask_; }
    void setAutoresizingMask(std::uint32_t mask) override { autoresizingMask_ = mask; }
    // Returns a copy of the list, so a caller's loop is unaffected when views are added or
    // removed.
    std::vector<std::shared_ptr<View>> subviews() const override { return subviews_; }
    void addSubview(std::shared_ptr<View> view) override;
    void sendSubviewToBack(const View& view) override;
    void removeFromSuperview() override;
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    bool isUserInteractionEnabled() const override { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) override { userInteractionEnabled_ = enabled; }

    // None when the view is in no other view.
    const SimView* superview() const { return superview_; }

  private:
    Rect frame_;
    bool hidden_ = false;
    double alpha_ = 1;
    bool userInteractionEnabled_ = true;
    // Non-owning: a shared pointer here would form a cycle with the parent's subviews_.
    SimView* superview_ = nullptr;
    std::optional<Color> backgroundColor_;
    std::uint32_t autoresizingMask_ = kAutoresizingNone;
    std::vector<std::shared_ptr<View>> subviews_;
};

}  // namespace marlet
