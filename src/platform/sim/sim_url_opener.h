#pragma once

#include <vector>

#include "foundation/url.h"
#include "platform/url_opener.h"

namespace marlet {

// Records the URLs handed to the system instead of opening them.
class SimUrlOpener final : public UrlOpener {
  public:
    void openURL(const Url& url) override { openedURLs_.push_back(url); }

    const std::vector<Url>& openedURLs() const { return openedURLs_; }

  private:
    std::vector<Url> openedURLs_;
};

}  // namespace marlet
