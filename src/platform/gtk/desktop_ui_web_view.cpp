/*
 * Gives a WebKitGTK web view the behaviour of the legacy web view: a delegate that is asked about
 * loads and told of them, and scripts whose value is returned synchronously. WebKit's signals
 * become delegate calls that go through deliver(), which holds them back in held_ while an
 * evaluation waits; deliverHeld() hands them over from the main loop afterwards. decidePolicy()
 * leaves marks of what the delegate allowed, and loadStarted() uses them up to tell whether it
 * must ask again. Callbacks that can outlive the web view hold a weak pointer to responsiveness_
 * and do nothing once it is gone.
 */
#include "platform/gtk/desktop_ui_web_view.h"

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string_view>
#include <utility>

#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "platform/alert_presenter.h"
#include "platform/gtk/desktop_scroll_view.h"
#include "platform/gtk/file_page_scripts.h"
#include "platform/gtk/jsc_value_conversion.h"
#include "platform/gtk/script_dialog_reply.h"
#include "platform/gtk/webkit_compat.h"
#include "platform/page_console.h"

namespace marlet {

// Whether a script that ran out of time has answered since.
struct DesktopUIWebView::Responsiveness {
    // Set when a wait runs out of time and cleared by the next evaluation that completes. While it
    // is set, new scripts are still sent to the page, but nobody waits for them.
    bool unresponsive = false;
};

// One synchronous evaluation; shared with WebKit's callback, which may come after the wait
// gave up on it.
struct DesktopUIWebView::Evaluation {
    // Set when WebKit calls back, also when the script failed; text is then still "".
    bool done = false;
    std::string text;
    // Weak, because WebKit may call back after the web view has been destroyed.
    std::weak_ptr<Responsiveness> responsiveness;
    // Set once the wait has given up on it: its value then goes to the late answer.
    bool abandoned = false;
    // Empty when the caller wants no late value; a value that comes after the wait is then
    // dropped.
    LateAnswer late;
    // Where a late answer is handed over: in order with the delegate's calls.
    std::function<void(LateAnswer, std::string)> answerLate;
};

namespace {

// How often a waiting evaluation looks at the clock.
constexpr std::chrono::milliseconds kEvaluationTick{100};
constexpr char kOK[] = "OK";
constexpr char kCancel[] = "Cancel";

UIWebViewNavigationType navigationType(WebKitNavigationType type) {
    // WebKitGTK numbers its types as the legacy web view does.
    const auto number = static_cast<int>(type);
    // A number outside the legacy range becomes Other, so the cast cannot make a value the
    // enumeration does not have.
    return number >= 0 && number <= static_cast<int>(UIWebViewNavigationType::Other)
               ? static_cast<UIWebViewNavigationType>(number)
               : UIWebViewNavigationType::Other;
}

// The page's value as String() gives it; "" for undefined and null.
std::string textOf(JSCValue* value) {
    // Converted like other values, these two would give the words "undefined" and "null".
    if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
        return {};
    }
    char* text = jsc_value_to_string(value);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// The address without its fragment.
std::string_view beforeFragment(std::string_view url) {
    // "a.html#top" gives "a.html"; without a '#', find() gives npos and the whole address is kept.
    // The result points into the argument, which must outlive it.
    return url.substr(0, url.find('#'));
}

// Counts a dialog as open for as long as its answer is pending.
struct OpenDialog {
    // The dialog's answer callback owns this object, so the count falls when that callback is
    // released. The pointer is weak because that may happen after the web view, and its count, are
    // gone.
    explicit OpenDialog(const std::shared_ptr<int>& count) : count_(count) { ++*count; }
    ~OpenDialog() {
        if (auto count = count_.lock()) {
            --*count;
        }
    }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

  private:
    std::weak_ptr<int> count_;
};

}  // namespace

DesktopUIWebView::DesktopUIWebView(MainLoop& mainLoop, AlertPresenter& alerts,
                                   const LegacyWebView& webViewClass, WebKitWebContext* context,
                                   const Rect& frame, LegacyWebView::FileURLPolicy fileURLPolicy,
                                   Options options)
    : DesktopView(frame),
      mainLoop_(mainLoop),
      pageFolder_(options.pageFolder),
      alerts_(alerts),
      webViewClass_(webViewClass),
      fileURLPolicy_(std::move(fileURLPolicy)),
      contentManager_(webkit_user_content_manager_new()),
      responsiveness_(std::make_shared<Responsiveness>()) {
    WebKitSettings* settings = webkit_settings_new();
    // These are the defaults of settings_; setSettings() writes the same two properties again when
    // the application changes them.
    webkit_settings_set_media_playback_requires_user_gesture(
        settings, settings_.mediaPlaybackRequiresUserAction ? TRUE : FALSE);
    webkit_settings_set_media_playback_allows_inline(
        settings, settings_.allowsInlineMediaPlayback ? TRUE : FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings,
                                                         options.readsOwnFiles ? TRUE : FALSE);
    // A related view brings its context with it: WebKit refuses both.
    webView_ = WEBKIT_WEB_VIEW(g_object_ref_sink(
        options.sharesProcessWith != nullptr
            ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", options.sharesProcessWith,
                           "user-content-manager", contentManager_, "settings", settings, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                           contentManager_, "settings", settings, nullptr)));
    g_object_unref(settings);
    connectSignals();
    // User scripts take effect in documents loaded after they are added, so they are in place
    // before the first load can be asked for.
    if (options.readsOwnFiles) {
        for (const EmbeddedFile& script : filePageScripts()) {
            addUserScript(std::string(script.bytes));
        }
    }
    if (options.pageConsole) {
        showPageConsole();
    }

    // The scroll view wraps the WebKit widget itself and starts out filling this view; the
    // flexible width and height let it follow later size changes.
    scrollView_ = std::make_shared<DesktopScrollView>(frame.bounds(), GTK_WIDGET(webView_));
    scrollView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

DesktopUIWebView::~DesktopUIWebView() {
    // The handlers carry a bare pointer to this object, and others may still hold references to
    // the WebKit objects, so they are disconnected before the references are dropped.
    g_signal_handlers_disconnect_by_data(webView_, this);
    g_signal_handlers_disconnect_by_data(contentManager_, this);
    g_object_unref(contentManager_);
    g_object_unref(webView_);
}

void DesktopUIWebView::addUserScript(const std::string& source) {
    // The script runs in frames as well as in the page, before the document's own scripts. The two
    // null lists mean that no address is left out.
    WebKitUserScript* userScript =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, userScript);
    webkit_user_script_unref(userScript);
}

void DesktopUIWebView::showPageConsole() {
    addUserScript(PageConsole::userScript().source);
    webkit_user_content_manager_register_script_message_handler(contentManager_,
                                                                PageConsole::kMessageName);
    // The part after "::" limits the handler to messages posted under this name.
    const std::string signal = std::string("script-message-received::") + PageConsole::kMessageName;
    g_signal_connect(contentManager_, signal.c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message,
                                    DesktopUIWebView* self) {
                         const ScriptMessageBody posted =
                             scriptMessageBodyFromJsc(webkit_compat::scriptMessageValue(message));
                         if (auto line = PageConsole::line(posted.body, self->pageFolder_)) {
                             Log::tell("{}", *line);
                         }
                     }),
                     this);
}

std::shared_ptr<View> DesktopUIWebView::scrollView() const {
    return scrollView_;
}

void DesktopUIWebView::connectSignals() {
    g_signal_connect(
        webView_, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, DesktopUIWebView* self) -> gboolean {
            // Whether a response can be shown is left to WebKit's default. For the other types
            // TRUE tells WebKit that the decision will be answered here, possibly after this
            // handler has returned.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
                return FALSE;
            }
            self->decidePolicy(decision, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
            return TRUE;
        }),
        this);

    g_signal_connect(webView_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, DesktopUIWebView* self) {
                         if (event == WEBKIT_LOAD_STARTED) {
                             self->provisional_ = true;
                             self->loadStarted();
                         } else if (event == WEBKIT_LOAD_COMMITTED) {
                             self->provisional_ = false;
                             self->showPage();
                         } else if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_) {
                             // WebKit reports a load as finished after it has failed, too; the
                             // loadFailed_ test keeps the delegate from hearing of both. It is
                             // made when the signal comes, not when the call is delivered.
                             self->deliver([self](UIWebViewDelegate* delegate) {
                                 if (delegate != nullptr) {
                                     delegate->webViewDidFinishLoad(*self);
                                 }
                             });
                         }
                     }),
                     this);

    // True: WebKit shows no error page of its own; the delegate may load one.
    g_signal_connect(webView_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* failingURI,
                                    GError* error, DesktopUIWebView* self) -> gboolean {
                         self->loadFailed_ = true;
                         self->provisional_ = false;
                         WebError failure;
                         // A cancelled load gets the legacy code, whatever WebKit's own number is;
                         // other errors keep their WebKit number.
                         const bool cancelled = error->domain == WEBKIT_NETWORK_ERROR &&
                                                error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
                         failure.code = cancelled ? kWebErrorCancelled : error->code;
                         failure.localizedDescription = error->message;
                         failure.failingURL =
                             failingURI != nullptr ? Url::parseLenient(failingURI) : std::nullopt;
                         // The failure is captured by value: the call may be held back, and
                         // WebKit's error is gone once this handler returns.
                         self->deliver([self, failure](UIWebViewDelegate* delegate) {
                             if (delegate != nullptr) {
                                 delegate->webViewDidFailLoadWithError(*self, failure);
                             }
                         });
                         return TRUE;
                     }),
                     this);

    // The page shown changes when a load commits, and with same-document navigations; the
    // address of a load still under way is not the page's yet.
    g_signal_connect(webView_, "notify::uri",
                     G_CALLBACK(+[](WebKitWebView*, GParamSpec*, DesktopUIWebView* self) {
                         if (!self->provisional_) {
                             self->showPage();
                         }
                     }),
                     this);

    g_signal_connect(webView_, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog,
                                    DesktopUIWebView* self) -> gboolean {
                         // The question whether to leave a page stays with WebKit's own handling.
                         if (webkit_script_dialog_get_dialog_type(dialog) ==
                             WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                             return FALSE;
                         }
                         self->runDialog(dialog);
                         return TRUE;
                     }),
                     this);
}

void DesktopUIWebView::showPage() {
    const gchar* uri = webkit_web_view_get_uri(webView_);
    std::optional<Url> url = uri != nullptr ? Url::parseLenient(uri) : std::nullopt;
    if (url) {
        request_.emplace(std::move(*url));
    } else {
        // Without a request no navigation counts as a move within the page, and dialogs have an
        // empty title.
        request_.reset();
    }
}

// Sorts a navigation into a load of the top-level document or of a frame and lets the delegate
// decide. Addresses that cannot be parsed and files the policy refuses are turned down before the
// delegate is asked.
void DesktopUIWebView::decidePolicy(WebKitPolicyDecision* decision, bool newWindow) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::optional<Url> url = Url::parseLenient(uri != nullptr ? uri : "");
    if (!url) {
        Log::line("Navigation to '{}' cancelled: it is not a URL", uri != nullptr ? uri : "");
        webkit_policy_decision_ignore(decision);
        return;
    }
    if (url->isFileUrl() && fileURLPolicy_ && !fileURLPolicy_(*url)) {
        webkit_policy_decision_ignore(decision);
        return;
    }
    const std::string& text = url->absoluteString();
    // loadRequest() and loadHTMLString() leave the address they load in ownLoad_. The mark serves
    // one navigation, so a later link to the same address is judged like any other link.
    const bool ownLoad = ownLoad_ == text;
    if (ownLoad) {
        ownLoad_.reset();
    }
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    // A move to a fragment of the page shown loads nothing, and WebKit holds the page until it
    // is decided: it is offered as a frame's load, which the delegate decides without asking
    // the page anything.
    const std::string_view shown = request_ ? request_->url.absoluteString() : std::string_view();
    // With "a.html" shown, "a.html#b" is a move within the page. "a.html" itself has no '#', so it
    // counts as loading the page again and is top-level below.
    const bool sameDocument = request_ && text.find('#') != std::string::npos &&
                              beforeFragment(text) == beforeFragment(shown);
    // Loads this web view starts itself, reloads and moves in the history are the top-level
    // document's. Links, forms and scripts navigate frames as well as the page, and WebKitGTK
    // does not say which frame: they are offered as a frame's load, unless they load the page
    // shown again; when the main frame then starts the load, the delegate is asked again, as
    // for the top-level document, before it hears of the start.
    const bool topLevel =
        newWindow ||
        (!sameDocument && (ownLoad || type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
                           type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || text == shown));
    // A new frame's empty document: nothing is loaded.
    if (!topLevel && (text == "about:blank" || text == "about:srcdoc")) {
        // An about:blank that this web view loads itself, as loadHTMLString() does without a base
        // URL, matches ownLoad_, counts as top-level and so goes on to the delegate.
        webkit_policy_decision_use(decision);
        return;
    }
    UrlRequest request(*url);
    if (topLevel) {
        // A top-level load names itself as its main document; this is how the delegate can tell it
        // from a frame's load.
        request.mainDocumentURL = *url;
    } else if (sameDocument) {
        // Leaving the fragment out keeps the two addresses different: for "a.html#b" the main
        // document is "a.html", so the request reads as a frame's.
        request.mainDocumentURL = Url::parseLenient(std::string(beforeFragment(shown)));
    } else if (request_) {
        request.mainDocumentURL = request_->url;
    }
    // The delegate's call may be held back until long after the signal handler has returned. This
    // reference keeps the decision alive until then, and WebKit waits for its answer.
    std::shared_ptr<WebKitPolicyDecision> held(WEBKIT_POLICY_DECISION(g_object_ref(decision)),
                                               g_object_unref);
    deliver([this, held, request = std::move(request), type = navigationType(type),
             topLevel](UIWebViewDelegate* delegate) {
        // Without a delegate the load is allowed.
        if (delegate != nullptr &&
            !delegate->webViewShouldStartLoadWithRequest(*this, request, type)) {
            webkit_policy_decision_ignore(held.get());
            return;
        }
        if (topLevel) {
            // Tells loadStarted() that the delegate has already agreed, so it is not asked twice
            // about one load.
            pageLoadAllowed_ = true;
        } else {
            // Kept in case the main frame turns out to start this load: loadStarted() then asks
            // again with the same address and type.
            lastFrameLoad_ = FrameLoad{request.url, type};
        }
        allow(held.get());
    });
}

void DesktopUIWebView::allow(WebKitPolicyDecision* decision) const {
    // Sound may start at load where media needs no gesture: the document's autoplay policy
    // comes with its navigation (the modern web view's is given when it is made).
    if (settings_.mediaPlaybackRequiresUserAction) {
        webkit_policy_decision_use(decision);
        return;
    }
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    webkit_policy_decision_use_with_policies(decision, policies);
    g_object_unref(policies);
}

void DesktopUIWebView::loadStarted() {
    // Cleared as the signal comes, outside the delivered call, because the finish handler reads it
    // on arrival and may do so while that call is still held back.
    loadFailed_ = false;
    deliver([this](UIWebViewDelegate* delegate) {
        // The marks are read inside the delivered call, since the policy calls that set them go
        // through the same queue and must have run first. They are cleared even without a
        // delegate, so that they cannot pass to the next load.
        const bool allowed = std::exchange(pageLoadAllowed_, false);
        std::optional<FrameLoad> frameLoad = std::exchange(lastFrameLoad_, std::nullopt);
        if (delegate == nullptr) {
            return;
        }
        // The main frame starts a load that was taken for a frame's: the delegate hears of it
        // as a load of the top-level document first.
        if (!allowed) {
            // With no frame load on record, the web view's current address is used, with the type
            // Other. If it cannot be parsed, the delegate is told of the start without being
            // asked.
            const gchar* uri = webkit_web_view_get_uri(webView_);
            std::optional<Url> url =
                frameLoad ? frameLoad->url : Url::parseLenient(uri != nullptr ? uri : "");
            if (url) {
                UrlRequest request(*url);
                request.mainDocumentURL = *url;
                if (!delegate->webViewShouldStartLoadWithRequest(
                        *this, request,
                        frameLoad ? frameLoad->type : UIWebViewNavigationType::Other)) {
                    // Stopping a load under way makes WebKit report it as cancelled, so the
                    // delegate may get a failure with kWebErrorCancelled for a load whose start it
                    // was not told of.
                    webkit_web_view_stop_loading(webView_);
                    return;
                }
            }
        }
        delegate->webViewDidStartLoad(*this);
    });
}

// Runs the call at once, on the caller's stack, unless an evaluation waits, held calls are being
// handed over or some are still queued. The last test keeps a new call from overtaking older ones.
// The call gets null when the delegate is gone and must check for it.
void DesktopUIWebView::deliver(Call call) {
    if (waiting_ > 0 || delivering_ || !held_.empty()) {
        held_.push_back(std::move(call));
        return;
    }
    // Locking keeps the delegate alive until the call returns, even if its owner lets go of it
    // meanwhile.
    auto delegate = delegate_.lock();
    call(delegate.get());
}

void DesktopUIWebView::deliverHeld() {
    // The main loop also runs inside a waiting evaluation, so this can be entered while a wait or
    // another handover is in progress; the calls then stay queued.
    if (delivering_ || waiting_ > 0) {
        return;
    }
    delivering_ = true;
    while (!held_.empty() && waiting_ == 0) {
        // Taken off the queue before it runs, because the call can lead to new calls being added
        // to held_.
        Call call = std::move(held_.front());
        held_.pop_front();
        auto delegate = delegate_.lock();
        call(delegate.get());
    }
    delivering_ = false;
}

std::string DesktopUIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // Without a late answer, a script that runs out of time and one sent to a page that does not
    // answer yet both give "".
    return evaluateAnsweringLate(script, {}).value_or(std::string());
}

// Sends the script to the page and runs the main loop until the value is there or the time is up,
// so that the caller gets it synchronously. No value means that late is called once the script has
// finished, if one was given. Timers and events of the whole application run during the wait, so
// code here can be entered again before it returns.
std::optional<std::string> DesktopUIWebView::evaluateAnsweringLate(const std::string& script,
                                                                   LateAnswer late) {
    auto evaluation = std::make_shared<Evaluation>();
    evaluation->responsiveness = responsiveness_;
    evaluation->late = std::move(late);
    evaluation->answerLate = [this, alive = std::weak_ptr<Responsiveness>(responsiveness_)](
                                 LateAnswer answer, std::string text) {
        // If the web view is gone, so is the object deliver() would be called on; the answer is
        // dropped.
        if (!alive.lock()) {
            return;
        }
        deliver([answer = std::move(answer), text = std::move(text)](UIWebViewDelegate*) {
            answer(text);
        });
    };
    webkit_compat::evaluate(
        webView_, script.data(), static_cast<gssize>(script.size()),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // The callback owns the heap copy of the shared pointer made for it below; the
            // unique_ptr frees it when the callback ends.
            std::unique_ptr<std::shared_ptr<Evaluation>> held(
                static_cast<std::shared_ptr<Evaluation>*>(data));
            Evaluation& answered = **held;
            GError* error = nullptr;
            JSCValue* value =
                webkit_compat::evaluateFinish(WEBKIT_WEB_VIEW(source), result, &error);
            // There is no value when the script threw or could not be run. The evaluation still
            // counts as done, with "" as its text, so the wait ends.
            if (value != nullptr) {
                answered.text = textOf(value);
                g_object_unref(value);
            }
            g_clear_error(&error);
            answered.done = true;
            if (auto responsiveness = answered.responsiveness.lock();
                responsiveness && responsiveness->unresponsive) {
                responsiveness->unresponsive = false;
                Log::line("Legacy web view: the page answers again");
            }
            // An evaluation still being waited for is returned by the waiting call instead, so a
            // value is not handed over twice.
            if (answered.abandoned && answered.late) {
                answered.answerLate(std::move(answered.late), std::move(answered.text));
            }
        },
        new std::shared_ptr<Evaluation>(evaluation));

    // A script before this one still runs: this one runs after it, and waiting would only
    // stall the caller again.
    if (responsiveness_->unresponsive) {
        // Set before the main loop can run again, so WebKit's callback finds it and passes the
        // value to the late answer.
        evaluation->abandoned = true;
        return std::nullopt;
    }

    // The page's own running time counts; a person reading one of its dialogs does not.
    struct Clock {
        std::chrono::milliseconds counted{0};
        bool expired = false;
        const int* openDialogs;
    } clock{.openDialogs = openDialogs_.get()};
    const guint timer = g_timeout_add(
        static_cast<guint>(kEvaluationTick.count()),
        +[](gpointer data) -> gboolean {
            auto* running = static_cast<Clock*>(data);
            // The time moves on by ticks, not by the clock on the wall: a script that takes 3 s,
            // with an alert open for 2 s of them, is charged about 1 s.
            if (*running->openDialogs == 0) {
                running->counted += kEvaluationTick;
                running->expired = running->counted >= kEvaluationTimeLimit;
            }
            return G_SOURCE_CONTINUE;
        },
        &clock);
    // From here deliver() holds the delegate's calls back, so the delegate is not called in the
    // middle of its own synchronous call. It is a count because evaluations can nest.
    ++waiting_;
    while (!evaluation->done && !clock.expired) {
        // TRUE sleeps until something happens; the timer wakes it at least once a tick, so the end
        // of the time limit is noticed even when the page is silent.
        g_main_context_iteration(nullptr, TRUE);
    }
    --waiting_;
    // The timer points at the clock on this stack frame, so it must be gone before the function
    // returns.
    g_source_remove(timer);

    // Tests done, not expired: the answer can arrive together with the last tick, and then it
    // still counts.
    if (!evaluation->done) {
        evaluation->abandoned = true;
        responsiveness_->unresponsive = true;
        if (evaluation->late) {
            Log::line(
                "Legacy web view: a script did not finish within {} s; its value is handed "
                "on once it has",
                kEvaluationTimeLimit.count());
        } else {
            Log::line(
                "Legacy web view: a script did not finish within {} s; its value is taken "
                "as \"\"",
                kEvaluationTimeLimit.count());
        }
    }
    if (waiting_ == 0 && !held_.empty()) {
        // Posted, not called directly, so that the caller has its value before the delegate hears
        // of anything else. With nested evaluations, the outermost one gets here with waiting_ at
        // 0.
        mainLoop_.post([this, alive = std::weak_ptr<Responsiveness>(responsiveness_)] {
            if (alive.lock()) {
                deliverHeld();
            }
        });
    }
    if (!evaluation->done) {
        return evaluation->late ? std::nullopt : std::optional<std::string>(std::string());
    }
    return evaluation->text;
}

void DesktopUIWebView::loadRequest(const UrlRequest& request) {
    // Applied at each load, so a user agent registered after this view was made takes effect with
    // its next load.
    applyUserAgent();
    // Set before WebKit is called: the address can change during that call, and notify::uri would
    // otherwise take it for the page shown.
    provisional_ = true;
    ownLoad_ = request.url.absoluteString();
    webkit_web_view_load_uri(webView_, ownLoad_->c_str());
}

void DesktopUIWebView::loadHTMLString(const std::string& string,
                                      const std::optional<Url>& baseURL) {
    applyUserAgent();
    provisional_ = true;
    // WebKit gives a document without a base URL the address about:blank, and decidePolicy()
    // compares with that.
    ownLoad_ = baseURL ? baseURL->absoluteString() : "about:blank";
    webkit_web_view_load_html(webView_, string.c_str(),
                              baseURL ? baseURL->absoluteString().c_str() : nullptr);
}

void DesktopUIWebView::applyUserAgent() {
    if (auto userAgent = webViewClass_.registeredUserAgent()) {
        webkit_settings_set_user_agent(webkit_web_view_get_settings(webView_), userAgent->c_str());
    }
}

void DesktopUIWebView::setSettings(const UIWebViewSettings& settings) {
    // allow() reads this copy at each decision, so the autoplay part of a change takes effect with
    // the next navigation.
    settings_ = settings;
    WebKitSettings* webKitSettings = webkit_web_view_get_settings(webView_);
    webkit_settings_set_media_playback_requires_user_gesture(
        webKitSettings, settings.mediaPlaybackRequiresUserAction ? TRUE : FALSE);
    // Not inline: a video plays full screen, as on a phone.
    webkit_settings_set_media_playback_allows_inline(
        webKitSettings, settings.allowsInlineMediaPlayback ? TRUE : FALSE);
}

std::string DesktopUIWebView::dialogTitle() const {
    if (!request_) {
        return {};
    }
    const Url& url = request_->url;
    if (url.isFileUrl()) {
        const std::string& path = url.path();
        // "/pages/index.html" gives "index.html". Without a '/', rfind() gives npos, adding 1
        // wraps to 0 and the whole path is kept.
        return path.substr(path.rfind('/') + 1);
    }
    return url.host().value_or(std::string());
}

void DesktopUIWebView::runDialog(WebKitScriptDialog* dialog) {
    auto reply = std::make_shared<ScriptDialogReply>(dialog);
    // Both objects are shared with the answer callback, which may run long after this method has
    // returned. Until it is released, the dialog counts as open and a waiting script is charged no
    // time.
    auto open = std::make_shared<OpenDialog>(openDialogs_);
    Alert alert{dialogTitle(), webkit_script_dialog_get_message(dialog), {kOK}, std::nullopt};
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            alerts_.presentAlert(
                std::move(alert),
                [reply, open](std::size_t, std::optional<std::string>) { reply->close(); });
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            alert.buttonTitles = {kOK, kCancel};
            alerts_.presentAlert(std::move(alert),
                                 [reply, open](std::size_t button, std::optional<std::string>) {
                                     // The buttons are numbered in the order of their titles, so 0
                                     // is OK and anything else is a refusal.
                                     reply->confirm(button == 0);
                                 });
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            alert.buttonTitles = {kOK, kCancel};
            const gchar* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
            // A missing default becomes an empty text field; leaving textField unset would mean an
            // alert without one.
            alert.textField = defaultText != nullptr ? defaultText : "";
            alerts_.presentAlert(std::move(alert), [reply, open](std::size_t button,
                                                                 std::optional<std::string> text) {
                // OK with an empty field replies "", while Cancel replies with no text, so the two
                // can be told apart.
                reply->prompt(button == 0 ? std::optional<std::string>(text.value_or(""))
                                          : std::nullopt);
            });
            break;
        }
        default:
            break;
    }
}

void DesktopUIWebView::snapshot(const std::filesystem::path& file, SnapshotDone done) {
    snapshotWebView(webView_, file, std::move(done));
}

}  // namespace marlet
