#pragma once

#include <optional>
#include <string>

#include "foundation/value.h"
#include "platform/web_view_configuration.h"

namespace marlet {

// Brings the page's console messages and its uncaught errors to the terminal while a game is
// being worked on: a user script wraps console.* and listens for "error" and
// "unhandledrejection", and posts each to this handler, which logs one line with the source and
// line number ("http://localhost:8080/game.js:12: console.warn: slow frame"). The web view has
// no console signal of its own to listen to.
class PageConsole final : public ScriptMessageHandler {
  public:
    // The message channel the script posts to.
    static constexpr char kMessageName[] = "marletConsole";

    // Runs at document start in every frame, before the page's own scripts.
    static UserScript userScript();
    // The line for a posted message; none for a body the script does not post.
    static std::optional<std::string> line(const Value& body);

    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) override;
};

}  // namespace marlet
