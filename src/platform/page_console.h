#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/value.h"
#include "platform/web_view_configuration.h"

namespace marlet {

// Brings the page's console messages and its uncaught errors to the terminal while a game is
// being worked on: a user script wraps console.* and listens for "error" and
// "unhandledrejection", and posts each to this handler, which logs one line with the source and
// line number ("game.js:12: console.warn: slow frame"). The web view has no console signal of
// its own to listen to. Sources below the bundle's page folder (www/), served or read as files,
// are shown relative to it; others keep their URL.
class PageConsole final : public ScriptMessageHandler {
  public:
    explicit PageConsole(std::filesystem::path pageFolder) : pageFolder_(std::move(pageFolder)) {}

    // The message channel the script posts to.
    static constexpr char kMessageName[] = "marletConsole";

    // Runs at document start in every frame, before the page's own scripts.
    static UserScript userScript();
    // The line for a posted message; none for a body the script does not post.
    static std::optional<std::string> line(const Value& body,
                                           const std::filesystem::path& pageFolder);

    void userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) override;

  private:
    std::filesystem::path pageFolder_;
};

}  // namespace marlet
