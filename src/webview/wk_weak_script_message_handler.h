#pragma once

#include <memory>

#include "platform/web_view_configuration.h"

namespace marlet {

// Stands between the web view, which keeps its message handlers, and the engine, so that the
// web view never keeps the engine alive.
class MLTWKWeakScriptMessageHandler final : public ScriptMessageHandler,
                                            public ScriptMessageHandlerWithReply {
  public:
    explicit MLTWKWeakScriptMessageHandler(
        std::weak_ptr<ScriptMessageHandler> scriptMessageHandler,
        std::weak_ptr<ScriptMessageHandlerWithReply> replyHandler = {})
        : scriptMessageHandler_(std::move(scriptMessageHandler)),
          replyHandler_(std::move(replyHandler)) {}

    // Passes the message on; nothing happens once the handler is gone.
    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) override {
        if (auto handler = scriptMessageHandler_.lock()) {
            handler->userContentControllerDidReceiveScriptMessage(message);
        }
    }

    // Passes the message on; once the handler is gone, the page hears that nobody answers.
    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message,
                                                      ReplyHandler replyHandler) override {
        if (auto handler = replyHandler_.lock()) {
            handler->userContentControllerDidReceiveScriptMessage(message, std::move(replyHandler));
        } else {
            replyHandler(std::nullopt, "no handler");
        }
    }

    std::shared_ptr<ScriptMessageHandler> scriptMessageHandler() const {
        return scriptMessageHandler_.lock();
    }

  private:
    const std::weak_ptr<ScriptMessageHandler> scriptMessageHandler_;
    const std::weak_ptr<ScriptMessageHandlerWithReply> replyHandler_;
};

}  // namespace marlet
