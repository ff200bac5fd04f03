#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/value.h"

namespace marlet {

// When a user script runs, with the platform's numbering.
enum class UserScriptInjectionTime : int {
    AtDocumentStart = 0,  // before the page's own scripts
    AtDocumentEnd = 1,
};

// A script the web view runs in every page it loads.
struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentStart;
    bool forMainFrameOnly = true;
};

// One web content process pool. Only its identity matters: web views made with the same pool
// share their web content processes (on the desktop: one web context per pool).
class WebProcessPool {
  public:
    WebProcessPool() = default;
    WebProcessPool(const WebProcessPool&) = delete;
    WebProcessPool& operator=(const WebProcessPool&) = delete;
};

// A message the page posted with window.webkit.messageHandlers.<name>.postMessage(body).
struct ScriptMessage {
    std::string name;
    // The posted value converted from JavaScript (lists, strings, numbers, dictionaries).
    Value body;
    // Why the posted value could not be converted whole (a string that is no valid text, a
    // cyclic structure ...); the body then holds what could be: a list's elements one by one,
    // null for those that could not.
    std::optional<std::string> bodyError = std::nullopt;
};

// The role of whatever receives a message channel's messages.
class ScriptMessageHandler {
  public:
    virtual ~ScriptMessageHandler() = default;

    // Main thread, in a turn of its own (never inside the page's call).
    virtual void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) = 0;
};

// The role of whatever answers a message channel's messages: on such a channel the page's
// postMessage returns a promise, settled by the reply handler.
class ScriptMessageHandlerWithReply {
  public:
    // Call it once, on the main thread, now or later: with a value the promise is resolved
    // with (none: undefined), or with an error message it is rejected with.
    using ReplyHandler =
        std::function<void(std::optional<Value> reply, std::optional<std::string> errorMessage)>;

    virtual ~ScriptMessageHandlerWithReply() = default;

    // Main thread, in a turn of its own (never inside the page's call).
    virtual void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message,
                                                              ReplyHandler replyHandler) = 0;
};

// What a web view is made with. Scripts and message channels here are in place before the
// first load.
struct WebViewConfiguration {
    std::shared_ptr<WebProcessPool> processPool;
    bool allowsInlineMediaPlayback = false;
    bool suppressesIncrementalRendering = false;
    bool allowsAirPlayForMediaPlayback = true;
    bool mediaPlaybackRequiresUserAction = true;
    // Added in this order.
    std::vector<UserScript> userScripts;
    // The web view keeps the handlers until it goes; each is reached under its name.
    std::vector<std::pair<std::string, std::shared_ptr<ScriptMessageHandler>>>
        scriptMessageHandlers;
    // Channels whose messages are answered; their names differ from those above.
    std::vector<std::pair<std::string, std::shared_ptr<ScriptMessageHandlerWithReply>>>
        scriptMessageHandlersWithReply;
};

}  // namespace marlet
