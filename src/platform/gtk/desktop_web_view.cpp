/*
 * Drives a WebKitGTK widget for the web view interface and turns its C signals into calls on
 * delegates and message handlers. A page's message goes from the content manager's signal through
 * a Channel to receive(), which finds the handler by name; an answer goes back through a
 * PendingReply. loadRequest() notes its address in ownLoad_, which the policy decision uses up,
 * and loadFailed_ links a failed load to the finish that follows it. Signal callbacks hold raw
 * pointers to the web view or its channels, so the destructor disconnects them before any member
 * goes.
 */
#include "platform/gtk/desktop_web_view.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "platform/gtk/desktop_scroll_view.h"
#include "platform/gtk/jsc_value_conversion.h"
#include "platform/gtk/script_dialog_reply.h"
#include "platform/gtk/web_view_snapshot.h"
#include "platform/gtk/webkit_compat.h"

namespace marlet {

// One message channel: the signal's user data, which must tell the channel's name.
struct DesktopWebView::Channel {
    // Not owned. The web view owns its channels and disconnects their handlers in its destructor,
    // so the pointer holds for as long as the signal can fire.
    DesktopWebView* webView;
    std::string name;
    // The signal handler's id, 0 until connected. The destructor needs it because the handler's
    // user data is the channel: disconnecting by the web view's pointer would not find it.
    unsigned long handler = 0;
};

namespace {

// WebKitGTK's navigation types, in WebKitNavigationType's order, as the web view reports them.
constexpr std::array kNavigationTypes{
    WebNavigationType::LinkActivated,    // WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
    WebNavigationType::FormSubmitted,    // WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED
    WebNavigationType::BackForward,      // WEBKIT_NAVIGATION_TYPE_BACK_FORWARD
    WebNavigationType::Reload,           // WEBKIT_NAVIGATION_TYPE_RELOAD
    WebNavigationType::FormResubmitted,  // WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED
    WebNavigationType::Other,            // WEBKIT_NAVIGATION_TYPE_OTHER
};

// Uses WebKit's enum value as an index into the table: reload is 3 and gives Reload. A value past
// the table's six entries, or a negative one, which the cast makes huge, gives Other instead of
// reading out of bounds.
WebNavigationType navigationType(WebKitNavigationType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kNavigationTypes.size() ? kNavigationTypes[index] : WebNavigationType::Other;
}

// Whatever is not AtDocumentStart is injected at the document's end.
WebKitUserScriptInjectionTime injectionTime(UserScriptInjectionTime time) {
    return time == UserScriptInjectionTime::AtDocumentStart
               ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
               : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
}

// Carries a completion through GLib's untyped user data: evaluateJavaScript() allocates it and
// evaluated() takes it back into a unique_ptr, which frees it on success and on failure.
struct PendingEvaluation {
    WebView::JavaScriptCompletion completion;
};

// The page's promise of one message's answer. Settled once; a reply dropped unanswered
// rejects it, so the page never waits for nothing.
class PendingReply {
  public:
    // Takes a reference to both objects, as the signal only lends them and the answer may come
    // long after it has returned.
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    // A copy would release the same two references a second time.
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (reply_ != nullptr) {
            webkit_script_message_reply_return_error_message(reply_, "no answer");
            release();
        }
    }

    // An error wins over a value when both are given. The first call clears reply_, so later
    // calls, and the destructor, find nothing left to do.
    void settle(const std::optional<Value>& value, const std::optional<std::string>& error) {
        if (reply_ == nullptr) {
            return;
        }
        if (error) {
            webkit_script_message_reply_return_error_message(reply_, error->c_str());
        } else {
            JSCValue* answer = jscFromValue(context_, value);
            webkit_script_message_reply_return_value(reply_, answer);
            g_object_unref(answer);
        }
        release();
    }

  private:
    // Clearing reply_ marks the promise as settled and guards context_ too: both callers test
    // reply_ first, so neither reference is dropped twice.
    void release() {
        webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
        g_object_unref(context_);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// GLib calls this once per evaluation that has a completion. It takes ownership of data and
// touches only the source widget, never the DesktopWebView, and calls the completion with either a
// value or an error text.
void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingEvaluation> pending(static_cast<PendingEvaluation*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_compat::evaluateFinish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value == nullptr) {
        // Copied out before g_clear_error() frees the text. The fixed wording covers a null value
        // that comes without an error.
        std::string message = error != nullptr ? error->message : "JavaScript evaluation failed";
        g_clear_error(&error);
        pending->completion(std::nullopt, std::move(message));
        return;
    }
    pending->completion(valueFromJsc(value), std::nullopt);
    g_object_unref(value);
}

}  // namespace

// The order matters: the widget takes its context, content manager and website policies only at
// construction, so these are ready first. The configuration is owned here, so its handlers can be
// moved out.
DesktopWebView::DesktopWebView(MainLoop& mainLoop, WebKitWebContext* context, const Rect& frame,
                               WebViewConfiguration configuration)
    : DesktopView(frame), mainLoop_(mainLoop), contentManager_(webkit_user_content_manager_new()) {
    for (const UserScript& script : configuration.userScripts) {
        WebKitUserScript* userScript =
            webkit_user_script_new(script.source.c_str(),
                                   script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                           : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   injectionTime(script.injectionTime), nullptr, nullptr);
        webkit_user_content_manager_add_script(contentManager_, userScript);
        // The content manager holds its own reference to an added script, so ours can go at once.
        webkit_user_script_unref(userScript);
    }

    // Media that needs no user action may start with its sound: the autoplay policy's default,
    // sound only after a gesture, would hold it back whatever the setting says.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_media_playback_requires_user_gesture(
        settings, configuration.mediaPlaybackRequiresUserAction ? TRUE : FALSE);
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
        "autoplay",
        configuration.mediaPlaybackRequiresUserAction ? WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND
                                                      : WEBKIT_AUTOPLAY_ALLOW,
        nullptr);
    // A new widget's reference is floating. Sinking it gives this object a firm one, which the
    // destructor drops whether or not a container also holds the widget.
    webView_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", contentManager_,
        "settings", settings, "website-policies", policies, nullptr)));
    g_object_unref(policies);
    g_object_unref(settings);

    // Plain handlers go first, so a name that is in both lists keeps the plain one: the adding
    // methods refuse a name already taken.
    for (auto& [name, handler] : configuration.scriptMessageHandlers) {
        addScriptMessageHandler(std::move(handler), name);
    }
    for (auto& [name, handler] : configuration.scriptMessageHandlersWithReply) {
        addScriptMessageHandlerWithReply(std::move(handler), name);
    }
    connectSignals();

    // Placed by the frame's bounds, not the frame, because a subview lies in its parent's
    // coordinates. The flexible width and height let the page follow later changes of size.
    scrollView_ = std::make_shared<DesktopScrollView>(frame.bounds(), GTK_WIDGET(webView_));
    scrollView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

// Signals are cut before the references are dropped: the scroll view was given the widget and is
// destroyed only after this body, so the widget could otherwise still call into a half-destroyed
// object. Channel handlers sit on the content manager under their own user data and are
// disconnected one by one.
DesktopWebView::~DesktopWebView() {
    g_signal_handlers_disconnect_by_data(webView_, this);
    for (const auto& channel : channels_) {
        g_signal_handler_disconnect(contentManager_, channel->handler);
    }
    if (angleScript_ != nullptr) {
        webkit_user_script_unref(angleScript_);
    }
    g_object_unref(contentManager_);
    g_object_unref(webView_);
}

// Keeps a single angle script installed. The old one is removed first, since scripts add up and a
// new page would run them all; angleScript_ keeps our reference because the removal needs that
// very object.
void DesktopWebView::setInterfaceAngle(int angle) {
    if (angleScript_ != nullptr) {
        webkit_user_content_manager_remove_script(contentManager_, angleScript_);
        webkit_user_script_unref(angleScript_);
    }
    // Doubled braces are fmt's escape for literal ones: an angle of 90 gives {value: 90,
    // configurable: true, enumerable: true}. Being configurable, the property can be defined again
    // in the same page.
    const std::string source = fmt::format(
        "Object.defineProperty(window, 'orientation', "
        "{{value: {}, configurable: true, enumerable: true}});",
        angle);
    angleScript_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                          nullptr);
    webkit_user_content_manager_add_script(contentManager_, angleScript_);
}

std::shared_ptr<View> DesktopWebView::scrollView() const {
    return scrollView_;
}

// A null handler or a name already taken, by either kind of handler, is ignored and the first
// handler stays. The tests run from left to right, so the map is changed only once the other two
// have passed.
void DesktopWebView::addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                             const std::string& name) {
    if (!handler || replyHandlers_.contains(name) ||
        !handlers_.try_emplace(name, std::move(handler)).second) {
        return;
    }
    webkit_user_content_manager_register_script_message_handler(contentManager_, name.c_str());
    // Held by pointer because its address becomes the signal's user data: growth of the vector
    // moves the pointers, not the channels.
    auto& channel = channels_.emplace_back(std::make_unique<Channel>(Channel{this, name}));
    const std::string signal = "script-message-received::" + name;
    channel->handler = g_signal_connect(
        contentManager_, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message,
                       Channel* target) {
            // The value lives only as long as the signal: converted before anything else runs.
            target->webView->receive(
                *target, scriptMessageBodyFromJsc(webkit_compat::scriptMessageValue(message)));
        }),
        channel.get());
}

// Mirrors addScriptMessageHandler(), with the same refusals, for messages whose sender awaits an
// answer. As each method checks the other's map, a name is in one map at most.
void DesktopWebView::addScriptMessageHandlerWithReply(
    std::shared_ptr<ScriptMessageHandlerWithReply> handler, const std::string& name) {
    if (!handler || handlers_.contains(name) ||
        !replyHandlers_.try_emplace(name, std::move(handler)).second) {
        return;
    }
    // The null world name stands for the default script world, the one the page's own scripts run
    // in.
    webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_,
                                                                            name.c_str(), nullptr);
    auto& channel = channels_.emplace_back(std::make_unique<Channel>(Channel{this, name}));
    const std::string signal = "script-message-with-reply-received::" + name;
    channel->handler = g_signal_connect(
        contentManager_, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                       WebKitScriptMessageReply* reply, Channel* target) -> gboolean {
            // Shared because the reply callback can be copied: the copies settle one promise, and
            // when the last of them goes without a call, the promise is rejected.
            auto pending =
                std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
            target->webView->receive(
                *target, scriptMessageBodyFromJsc(value),
                [pending](std::optional<Value> answer, std::optional<std::string> error) {
                    pending->settle(answer, error);
                });
            // Tells WebKit the message is taken care of, even if the answer is still to come.
            return TRUE;
        }),
        channel.get());
}

// The presence of a reply callback selects the map. If no handler is found the message is dropped,
// and a reply goes with it, which rejects the page's promise.
void DesktopWebView::receive(const Channel& channel, ScriptMessageBody body,
                             ScriptMessageHandlerWithReply::ReplyHandler reply) {
    // The signal already comes in a main-loop turn of its own, after the page's call returned:
    // handling the message here spares a second turn per command. The handler may drop this
    // web view, so nothing of it is used afterwards.
    MainLoop& mainLoop = mainLoop_;
    ScriptMessage message{channel.name, std::move(body.body), std::move(body.error)};
    try {
        if (reply) {
            auto found = replyHandlers_.find(channel.name);
            if (found != replyHandlers_.end()) {
                // A reference of its own keeps the handler alive through the call, even if the
                // call destroys this web view and the map with it.
                const std::shared_ptr<ScriptMessageHandlerWithReply> receiver = found->second;
                receiver->userContentControllerDidReceiveScriptMessage(message, std::move(reply));
            }
        } else if (auto found = handlers_.find(channel.name); found != handlers_.end()) {
            const std::shared_ptr<ScriptMessageHandler> receiver = found->second;
            receiver->userContentControllerDidReceiveScriptMessage(message);
        }
    } catch (...) {
        // Must not unwind through WebKit's C frames: the main loop ends on it, as for its tasks.
        mainLoop.post([failure = std::current_exception()] { std::rethrow_exception(failure); });
    }
}

// The callbacks lock the weak delegate afresh for each signal, so a delegate may be set late,
// replaced or gone, and stays alive during the call. Each connection passes this as user data,
// which is how the destructor finds them.
void DesktopWebView::connectSignals() {
    g_signal_connect(
        webView_, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, DesktopWebView* self) -> gboolean {
            // Only navigations and new windows are put to the delegate. FALSE leaves the decision
            // to WebKit's default, here for responses and below when there is no delegate.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
                return FALSE;
            }
            auto delegate = self->navigationDelegate_.lock();
            if (!delegate) {
                return FALSE;
            }
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const gchar* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            auto url = Url::parseLenient(uri);
            if (!url) {
                Log::line("Navigation to '{}' cancelled: it is not a URL", uri);
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            UrlRequest request(*url);
            // Compares the address as WebKit spelled it, not the parsed URL. The call can use up
            // ownLoad_, so it must run just once for each decision.
            if (self->loadsTopLevelDocument(type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                            action, uri)) {
                request.mainDocumentURL = *url;
            }
            // The extra reference lets the delegate answer after the signal has returned. WebKit
            // waits for that answer because the callback returns TRUE; the last copy of the
            // handler releases the decision.
            std::shared_ptr<WebKitPolicyDecision> held(
                WEBKIT_POLICY_DECISION(g_object_ref(decision)), g_object_unref);
            delegate->webViewDecidePolicyForNavigationAction(
                *self,
                NavigationAction{
                    std::move(request),
                    navigationType(webkit_navigation_action_get_navigation_type(action))},
                PolicyDecisionHandler([held](NavigationActionPolicy policy) {
                    if (policy == NavigationActionPolicy::Allow) {
                        webkit_policy_decision_use(held.get());
                    } else {
                        webkit_policy_decision_ignore(held.get());
                    }
                }));
            return TRUE;
        }),
        this);

    g_signal_connect(
        webView_, "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, DesktopWebView* self) {
            auto delegate = self->navigationDelegate_.lock();
            if (event == WEBKIT_LOAD_STARTED) {
                // Reset for each new load, with or without a delegate: a failure left over from
                // the last load would hide this one's finish, and an unused ownLoad_ could match a
                // later navigation.
                self->loadFailed_ = false;
                self->ownLoad_.reset();
                if (delegate) {
                    delegate->webViewDidStartProvisionalNavigation(*self);
                }
            } else if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_ && delegate) {
                // A load that fails runs started, failed, finished; loadFailed_ is true by then,
                // so the delegate hears only of the failure.
                delegate->webViewDidFinishNavigation(*self);
            }
        }),
        this);

    // True: WebKit shows no error page of its own; the page shown stays, as the delegate may
    // load one.
    g_signal_connect(webView_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gchar* failingUri,
                                    GError* error, DesktopWebView* self) -> gboolean {
                         // Set before the delegate is looked up, so that a delegate set between
                         // the failure and the finish is not told of a success.
                         self->loadFailed_ = true;
                         if (auto delegate = self->navigationDelegate_.lock()) {
                             WebError failure;
                             failure.code = error->code;
                             failure.localizedDescription = error->message;
                             if (failingUri != nullptr) {
                                 failure.failingURL = Url::parseLenient(failingUri);
                             }
                             // Once committed, the new page has begun to replace the old one. A
                             // failure before that, at the start or after a redirect, is a
                             // provisional one.
                             if (event == WEBKIT_LOAD_COMMITTED) {
                                 delegate->webViewDidFailNavigation(*self, failure);
                             } else {
                                 delegate->webViewDidFailProvisionalNavigation(*self, failure);
                             }
                         }
                         return TRUE;
                     }),
                     this);

    g_signal_connect(
        webView_, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, DesktopWebView* self) {
            if (auto delegate = self->navigationDelegate_.lock()) {
                delegate->webViewWebContentProcessDidTerminate(*self);
            }
        }),
        this);

    g_signal_connect(
        webView_, "script-dialog",
        G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog,
                       DesktopWebView* self) -> gboolean {
            const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
            // The question before leaving a page has no counterpart in the UI delegate, so WebKit
            // handles it by default.
            if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                return FALSE;
            }
            auto delegate = self->uiDelegate_.lock();
            // Without a UI delegate, dialogs close at once unanswered.
            if (!delegate) {
                return TRUE;
            }
            // Shared with the callback given to the delegate, so the dialog can be answered after
            // this signal has returned.
            auto reply = std::make_shared<ScriptDialogReply>(dialog);
            const std::string message = webkit_script_dialog_get_message(dialog);
            switch (type) {
                case WEBKIT_SCRIPT_DIALOG_ALERT:
                    delegate->webViewRunJavaScriptAlertPanelWithMessage(
                        *self, message, [reply] { reply->close(); });
                    break;
                case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                    delegate->webViewRunJavaScriptConfirmPanelWithMessage(
                        *self, message, [reply](bool confirmed) { reply->confirm(confirmed); });
                    break;
                case WEBKIT_SCRIPT_DIALOG_PROMPT: {
                    // Null means the page gave no default text, and is passed on as none, apart
                    // from an empty default.
                    const gchar* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
                    delegate->webViewRunJavaScriptTextInputPanelWithPrompt(
                        *self, message,
                        defaultText != nullptr ? std::optional<std::string>(defaultText)
                                               : std::nullopt,
                        [reply](std::optional<std::string> text) { reply->prompt(text); });
                    break;
                }
                default:
                    break;
            }
            return TRUE;
        }),
        this);
}

// Judges whether a navigation loads the page itself and, on a match, clears ownLoad_. After one
// loadRequest() the first navigation to that address counts as its own; a script's second one to
// it, without a gesture, does not.
bool DesktopWebView::loadsTopLevelDocument(bool newWindow, WebKitNavigationAction* action,
                                           std::string_view uri) {
    // An empty ownLoad_ equals no address, not even an empty one.
    if (ownLoad_ == uri) {
        ownLoad_.reset();
        return true;
    }
    return newWindow || webkit_navigation_action_is_user_gesture(action) != FALSE;
}

// The number comes from a counter shared with loadHTMLString(): the first load of either kind gets
// 1, the next 2. It is returned as soon as the load is asked for, before its outcome is known.
std::optional<NavigationId> DesktopWebView::loadRequest(const UrlRequest& request) {
    // Noted before WebKit is asked, so that it is in place when the policy decision for this load
    // arrives. A second request overwrites the first one's address.
    ownLoad_ = request.url.absoluteString();
    webkit_web_view_load_uri(webView_, ownLoad_->c_str());
    return nextNavigation_++;
}

std::optional<NavigationId> DesktopWebView::loadHTMLString(const std::string& string,
                                                           const std::optional<Url>& baseURL) {
    // The pointer into the base URL's text need only last for this call: a temporary string lives
    // to the end of the full expression. Without a base URL, WebKit gets null.
    webkit_web_view_load_html(webView_, string.c_str(),
                              baseURL ? baseURL->absoluteString().c_str() : nullptr);
    return nextNavigation_++;
}

// Returns at once; the result comes later through evaluated(). Without a completion no callback is
// passed, so a script's error is not reported here.
void DesktopWebView::evaluateJavaScript(const std::string& javaScriptString,
                                        JavaScriptCompletion completionHandler) {
    if (!completionHandler) {
        webkit_compat::evaluate(webView_, javaScriptString.data(),
                                static_cast<gssize>(javaScriptString.size()), nullptr, nullptr);
        return;
    }
    // Ownership passes to the callback, which frees it.
    webkit_compat::evaluate(webView_, javaScriptString.data(),
                            static_cast<gssize>(javaScriptString.size()), &evaluated,
                            new PendingEvaluation{std::move(completionHandler)});
}

void DesktopWebView::reload() {
    webkit_web_view_reload(webView_);
}

void DesktopWebView::reloadFromOrigin() {
    webkit_web_view_reload_bypass_cache(webView_);
}

// The developer extras are switched on even when show is false, so the inspector can still be
// opened from the page's context menu.
void DesktopWebView::enableInspector(bool show) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(webView_), TRUE);
    if (!show) {
        return;
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(webView_);
    // Docked, it would take its room from the page in the device-sized window.
    g_signal_connect(inspector, "attach",
                     G_CALLBACK(+[](WebKitWebInspector*) -> gboolean { return TRUE; }), nullptr);
    webkit_web_inspector_show(inspector);
}

// None before anything has been loaded, and also when WebKit's address does not parse as a URL.
std::optional<Url> DesktopWebView::URL() const {
    const gchar* uri = webkit_web_view_get_uri(webView_);
    return uri != nullptr ? Url::parseLenient(uri) : std::nullopt;
}

std::optional<std::string> DesktopWebView::title() const {
    // The address tells the two cases apart: WebKit's title is null both when there is no page and
    // when the page has no title.
    if (webkit_web_view_get_uri(webView_) == nullptr) {
        return std::nullopt;
    }
    const gchar* title = webkit_web_view_get_title(webView_);
    return std::string(title != nullptr ? title : "");
}

void DesktopWebView::setCustomUserAgent(const std::string& userAgent) {
    webkit_settings_set_user_agent(webkit_web_view_get_settings(webView_), userAgent.c_str());
}

// WebKit takes whole, unsigned pixels. Negative sizes become 0 before the cast, which would turn
// them into huge ones, and halves round up: 11.5 gives 12, 11.4 gives 11.
void DesktopWebView::setMinimumFontSize(double points) {
    webkit_settings_set_minimum_font_size(webkit_web_view_get_settings(webView_),
                                          static_cast<guint32>(std::lround(std::max(points, 0.0))));
}

void DesktopWebView::setAllowsBackForwardNavigationGestures(bool allows) {
    webkit_settings_set_enable_back_forward_navigation_gestures(
        webkit_web_view_get_settings(webView_), allows ? TRUE : FALSE);
}

void DesktopWebView::snapshot(const std::filesystem::path& file, SnapshotDone done) {
    snapshotWebView(webView_, file, std::move(done));
}

}  // namespace marlet
