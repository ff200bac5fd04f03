#pragma once

#include "platform/url_opener.h"

namespace marlet {

// Hands URLs to the desktop's default handler for their scheme (GIO's launcher). The launch
// runs asynchronously; a failure is logged.
class GioUrlOpener final : public UrlOpener {
  public:
    void openURL(const Url& url) override;
};

}  // namespace marlet
