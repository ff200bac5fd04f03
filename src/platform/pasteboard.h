#pragma once

#include <optional>
#include <string>

namespace marlet {

// The general pasteboard.
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // The text on the pasteboard, if it holds text.
    virtual std::optional<std::string> string() const = 0;
    // Puts the text on the pasteboard under a uniform type identifier ("public.text").
    virtual void setValue(std::string value, std::string forPasteboardType) = 0;
};

}  // namespace marlet
