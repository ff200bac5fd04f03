#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/url.h"
#include "platform/url_request.h"

namespace marlet {

class UIWebViewDelegate;
class View;

// How a paginated page breaks its content, with the platform's numbering.
enum class PaginationBreakingMode : int { Page = 0, Column = 1 };

// How the page is laid out in pages, with the platform's numbering.
enum class PaginationMode : int {
    Unpaginated = 0,
    LeftToRight = 1,
    TopToBottom = 2,
    BottomToTop = 3,
    RightToLeft = 4,
};

// The legacy web view's own settings, with the platform's defaults. A platform without an
// equivalent of one says so where it implements the web view.
struct UIWebViewSettings {
    bool scalesPageToFit = false;
    bool allowsInlineMediaPlayback = false;
    bool mediaPlaybackRequiresUserAction = true;
    bool mediaPlaybackAllowsAirPlay = true;
    bool keyboardDisplayRequiresUserAction = true;
    bool suppressesIncrementalRendering = false;
    double gapBetweenPages = 0;
    double pageLength = 0;
    PaginationBreakingMode paginationBreakingMode = PaginationBreakingMode::Page;
    PaginationMode paginationMode = PaginationMode::Unpaginated;

    friend bool operator==(const UIWebViewSettings&, const UIWebViewSettings&) = default;
};

// The platform's legacy web view: one delegate that hears of every navigation and of the
// starts, finishes and failures of loads, and scripts evaluated synchronously. It has no
// message channels: the page signals through navigations its delegate watches. It sends the
// "UserAgent" default registered with LegacyWebView as its user agent. Main thread only.
class UIWebView {
  public:
    virtual ~UIWebView() = default;

    virtual View& view() = 0;
    // A View in the ScrollView role, or none when the web view scrolls without one.
    virtual std::shared_ptr<View> scrollView() const = 0;

    // Held weakly.
    virtual void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) = 0;

    // Every load is offered to the delegate first.
    virtual void loadRequest(const UrlRequest& request) = 0;
    virtual void loadHTMLString(const std::string& string, const std::optional<Url>& baseURL) = 0;
    // Runs the script in the page's main frame and returns its value as text (as the page's
    // String() makes it), before returning: "" for undefined, null, or a script that throws or
    // does not finish in time.
    virtual std::string stringByEvaluatingJavaScriptFromString(const std::string& script) = 0;
    // Gets, on the main thread, the value of a script that did not finish in time, once it has.
    using LateAnswer = std::function<void(std::string value)>;
    // As above, except for a script that does not finish in time: none is returned, and `late`
    // gets its value once the page has run it, so that what the script did (taking queued
    // commands, say) is not lost. Where scripts always finish, the same as above.
    virtual std::optional<std::string> evaluateAnsweringLate(const std::string& script,
                                                             LateAnswer late) {
        (void)late;
        return stringByEvaluatingJavaScriptFromString(script);
    }
    // The request of the page shown, or none. The same object for as long as the page does not
    // change, so that callers can tell it from other requests by identity.
    virtual const UrlRequest* request() const = 0;

    virtual const UIWebViewSettings& settings() const = 0;
    virtual void setSettings(const UIWebViewSettings& settings) = 0;
};

}  // namespace marlet
