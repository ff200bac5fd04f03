#pragma once

namespace marlet {

class Url;

// The system's facility for opening a URL in whatever application handles it (on the desktop,
// the default handler for the URL's scheme).
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;

    // Hands the URL over; the outcome is neither awaited nor reported.
    virtual void openURL(const Url& url) = 0;
};

}  // namespace marlet
