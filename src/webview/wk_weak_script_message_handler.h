#pragma once

#include <memory>

#include "platform/web_view_configuration.h"

namespace marlet {

// Stands between the web view, which keeps its message handlers, and the engine, so that the
// web view never keeps the engine alive.
class MLTWKWeakScriptMessageHandler final : public ScriptMessageHandler {
  public:
    explicit MLTWKWeakScriptMessageHandler(std::weak_ptr<ScriptMessageHandler> scriptMessageHandler)
        : scriptMessageHandler_(std::move(scriptMessageHandler)) {}

    // Passes the message on; nothing happens once the handler is gone.
    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) override {
        if (auto handler = scriptMessageHandler_.lock()) {
            handler->userContentControllerDidReceiveScriptMessage(message);
        }
    }

    std::shared_ptr<ScriptMessageHandler> scriptMessageHandler() const {
        return scriptMessageHandler_.lock();
    }

  private:
    const std::weak_ptr<ScriptMessageHandler> scriptMessageHandler_;
};

}  // namespace marlet
