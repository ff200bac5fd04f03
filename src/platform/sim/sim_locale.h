#pragma once

#include <string>

#include "platform/locale.h"

namespace marlet {

// A locale whose identifier tests set (SimPlatform::changeLocale also posts the change).
class SimLocale final : public Locale {
  public:
    std::string localeIdentifier() const override { return identifier_; }
    void setLocaleIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  private:
    std::string identifier_ = "en_US";
};

}  // namespace marlet
