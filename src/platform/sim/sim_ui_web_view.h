#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/legacy_web_view.h"
#include "platform/sim/sim_page.h"
#include "platform/sim/sim_view.h"
#include "platform/ui_web_view.h"
#include "platform/ui_web_view_delegate.h"

namespace marlet {

class SimScrollView;

// A legacy web view without a page. It records every load, evaluation and setting; a test
// plays the page (what each script answers, which request is shown) and the web view (every
// call to the delegate). Its content scrolls in a SimScrollView, its only subview at first.
class SimUIWebView final : public SimView, public UIWebView {
  public:
    using Answer = SimPage::Answer;
    using Responder = SimPage::Responder;
    using HtmlLoad = SimPage::HtmlLoad;

    SimUIWebView(const Rect& frame, LegacyWebView::FileURLPolicy fileURLPolicy);

    // UIWebView.
    View& view() override { return *this; }
    std::shared_ptr<View> scrollView() const override;
    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    // Records the request, which becomes the page's; the delegate calls are the test's.
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& string, const std::optional<Url>& baseURL) override;
    // The answer as the page's String() gives it for strings, numbers and booleans (other
    // values as their JSON text); "" for no value and for an error.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override;
    const UrlRequest* request() const override { return request_ ? &*request_ : nullptr; }
    const UIWebViewSettings& settings() const override { return settings_; }
    void setSettings(const UIWebViewSettings& settings) override { settings_ = settings; }

    // The page.
    void setRequest(std::optional<UrlRequest> request) { request_ = std::move(request); }
    // Answers come first from the queued answers, one per script, then from the responder.
    void setResponder(Responder responder) { page_.setResponder(std::move(responder)); }
    void queueAnswer(Answer answer) { page_.queueAnswer(std::move(answer)); }

    // The web view's calls to its delegate; none / false without one.
    std::optional<bool> shouldStartLoad(const UrlRequest& request,
                                        UIWebViewNavigationType navigationType);
    bool startLoad();
    bool finishLoad();
    bool failLoad(const WebError& error);

    // Records.
    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    const LegacyWebView::FileURLPolicy& fileURLPolicy() const { return fileURLPolicy_; }
    std::shared_ptr<SimScrollView> simScrollView() const { return scrollView_; }
    const std::vector<UrlRequest>& loadedRequests() const { return page_.loadedRequests(); }
    const std::vector<HtmlLoad>& loadedHTMLStrings() const { return page_.loadedHTMLStrings(); }
    const std::vector<std::string>& evaluatedScripts() const { return page_.evaluatedScripts(); }
    void clearRecords() { page_.clearRecords(); }

  private:
    SimPage page_;
    LegacyWebView::FileURLPolicy fileURLPolicy_;
    std::shared_ptr<SimScrollView> scrollView_;
    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::optional<UrlRequest> request_;
    UIWebViewSettings settings_;
};

}  // namespace marlet
