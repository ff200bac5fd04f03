#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/long_press_gesture_recognizer.h"
#include "platform/view.h"

typedef struct _GtkWidget GtkWidget;

namespace marlet {

// A view as a GtkFixed: its subviews' widgets sit in it at their frames, front-most last, over
// its own content widget (a web view, for instance), which fills it. The background colour is
// painted under everything.
class DesktopView : public View {
  public:
    explicit DesktopView(const Rect& frame);
    ~DesktopView() override;
    DesktopView(const DesktopView&) = delete;
    DesktopView& operator=(const DesktopView&) = delete;

    // The widget that stands for this view in GTK's widget tree.
    GtkWidget* widget() const { return fixed_; }

    Rect frame() const override { return frame_; }
    // Resizes the subviews by their autoresizing masks.
    void setFrame(const Rect& frame) override;
    std::optional<Color> backgroundColor() const override { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) override;
    std::uint32_t autoresizingMask() const override { return autoresizingMask_; }
    void setAutoresizingMask(std::uint32_t mask) override { autoresizingMask_ = mask; }
    std::vector<std::shared_ptr<View>> subviews() const override;
    // Only desktop views can be added; others are ignored.
    void addSubview(std::shared_ptr<View> view) override;
    void sendSubviewToBack(const View& view) override;
    void removeFromSuperview() override;
    bool isHidden() const override;
    void setHidden(bool hidden) override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    bool isUserInteractionEnabled() const override;
    void setUserInteractionEnabled(bool enabled) override;

    // The view keeps a recogniser attached to it for as long as it lives.
    void keepGestureRecognizer(std::shared_ptr<LongPressGestureRecognizer> recognizer) {
        gestureRecognizers_.push_back(std::move(recognizer));
    }

    // A subview's frame after its parent went from one size to another, as the mask says:
    // flexible parts of each axis share the change in proportion to their sizes.
    static Rect autoresizedFrame(const Rect& frame, std::uint32_t mask, Size oldParent,
                                 Size newParent);

  protected:
    // The view shows the content widget under its subviews, at its own size.
    DesktopView(const Rect& frame, GtkWidget* content);

  private:
    void place(DesktopView& subview);

    GtkWidget* fixed_;
    GtkWidget* content_ = nullptr;
    Rect frame_;
    std::optional<Color> backgroundColor_;
    std::uint32_t autoresizingMask_ = kAutoresizingNone;
    DesktopView* superview_ = nullptr;
    std::vector<std::shared_ptr<DesktopView>> subviews_;
    std::vector<std::shared_ptr<LongPressGestureRecognizer>> gestureRecognizers_;
};

}  // namespace marlet
