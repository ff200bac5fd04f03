#pragma once

namespace marlet {

// The platform's activity indicator styles.
enum class ActivityIndicatorStyle {
    // 37 points, white.
    WhiteLarge = 0,
    // 20 points, white.
    White = 1,
    // 20 points, gray.
    Gray = 2,
};

// The role of a view that shows a spinning activity indicator; a view that has it is also a
// View, and callers ask for the role with dynamic_cast.
class ActivityIndicatorView {
  public:
    virtual ~ActivityIndicatorView() = default;

    virtual ActivityIndicatorStyle style() const = 0;
    virtual void startAnimating() = 0;
    virtual void stopAnimating() = 0;
    virtual bool isAnimating() const = 0;
};

}  // namespace marlet
