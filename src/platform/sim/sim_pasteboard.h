#pragma once

#include <optional>
#include <string>

#include "platform/pasteboard.h"

namespace marlet {

// A pasteboard in memory that remembers the type of the last write.
class SimPasteboard final : public Pasteboard {
  public:
    std::optional<std::string> string() const override { return string_; }
    void setValue(std::string value, std::string forPasteboardType) override {
        string_ = std::move(value);
        type_ = std::move(forPasteboardType);
        ++writes_;
    }

    // As another application would leave it; no type is recorded.
    void setString(std::optional<std::string> text) { string_ = std::move(text); }
    const std::optional<std::string>& type() const { return type_; }
    int writes() const { return writes_; }

  private:
    std::optional<std::string> string_;
    std::optional<std::string> type_;
    int writes_ = 0;
};

}  // namespace marlet
