#pragma once

#include "foundation/log.h"
#include "foundation/url.h"
#include "platform/url_opener.h"

namespace marlet {

// Writes the URLs handed to other applications to the log instead of opening them: for
// unattended runs and tests, which must never start real applications.
class LoggedUrlOpener final : public UrlOpener {
  public:
    void openURL(const Url& url) override {
        Log::line("Not opening {} in another application (external URLs are only logged)",
                  url.absoluteString());
    }
};

}  // namespace marlet
