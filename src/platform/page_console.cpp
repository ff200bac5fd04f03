/*
 * Carries a page's console calls and uncaught errors from its JavaScript to the log. The injected
 * script posts each one as a small dictionary; the message handler passes the body to line(),
 * which checks it, shortens the source through shownSource() and builds one line of text. A body
 * without a usable kind and message yields no text, so nothing is logged. The page folder given at
 * construction is the only state, and the handler just reads it.
 */
#include "platform/page_console.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/url.h"

namespace marlet {
namespace {

// Posts {kind, message, source, line}. The caller's place comes from the stack of an Error made
// in the wrapper (its second frame); errors carry their own. Whatever the page has done to its
// globals, the page's call must still work: failures of the script are swallowed.
constexpr char kScript[] = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.marletConsole;
  if (!channel || window.__marletConsole) return;
  Object.defineProperty(window, '__marletConsole', { value: true });
  var post = channel.postMessage.bind(channel);
  function text(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    if (value !== null && typeof value === 'object') {
      try { return JSON.stringify(value); } catch (e) { /* cyclic: fall through */ }
    }
    return String(value);
  }
  function send(kind, message, source, line) {
    try { post({ kind: kind, message: message, source: source || '', line: line || 0 }); }
    catch (e) { /* the page goes on */ }
  }
  function caller() {
    var frames = String(new Error().stack || '').split('\n');
    var frame = frames[2] || '';
    var at = /^(.*):(\d+):\d+$/.exec(frame.slice(frame.lastIndexOf('@') + 1));
    return at ? { source: at[1], line: Number(at[2]) } : { source: '', line: 0 };
  }
  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      try {
        var place = caller();
        send('console.' + level, Array.prototype.map.call(arguments, text).join(' '),
             place.source, place.line);
      } catch (e) { /* never in the page's way */ }
      if (typeof original === 'function') return original.apply(console, arguments);
    };
  });
  window.addEventListener('error', function (event) {
    if (!(event instanceof ErrorEvent)) return;
    send('uncaught error', event.message || text(event.error), event.filename, event.lineno);
  });
  window.addEventListener('unhandledrejection', function (event) {
    var reason = event.reason;
    var isError = reason instanceof Error;
    send('unhandled rejection', text(reason), isError ? reason.sourceURL : '',
         isError ? reason.line : 0);
  });
})();)JS";

// The source as the developer finds it in the game: below www/ when the page's own server or a
// file URL gave it.
std::string shownSource(const std::string& source, const std::filesystem::path& pageFolder) {
    const auto url = Url::parse(source);
    // An empty folder must stop here: the prefix below would become "/" and strip the leading
    // slash from local paths.
    if (!url || pageFolder.empty()) {
        return source;
    }
    const auto& host = url->host();
    // The port is not compared, so the path alone decides between servers on this machine.
    const bool local =
        url->isFileUrl() || ((url->scheme() == "http" || url->scheme() == "https") &&
                             (host == "localhost" || host == "127.0.0.1" || host == "::1"));
    const std::string prefix = pageFolder.lexically_normal().string() + "/";
    if (!local || !url->path().starts_with(prefix)) {
        return source;
    }
    return url->path().substr(prefix.size());
}

}  // namespace

// The script looks its channel up by the literal name marletConsole, so kMessageName and that
// literal must change together. The handler has to be registered under the name before the script
// runs; without the channel the script returns early and leaves the console unwrapped.
UserScript PageConsole::userScript() {
    return UserScript{.source = kScript,
                      .injectionTime = UserScriptInjectionTime::AtDocumentStart,
                      .forMainFrameOnly = false};
}

std::optional<std::string> PageConsole::line(const Value& body,
                                             const std::filesystem::path& pageFolder) {
    const Dictionary* fields = body.dictionary();
    const Value* kind = fields ? fields->find("kind") : nullptr;
    const Value* message = fields ? fields->find("message") : nullptr;
    // The page can post to this channel itself, so the types are checked too. Past this point
    // fields is not null, since kind was found in it.
    if (!kind || !kind->string() || !message || !message->string()) {
        return std::nullopt;
    }
    const Value* source = fields->find("source");
    const Value* lineNumber = fields->find("line");
    const std::string* sourceText = source ? source->string() : nullptr;
    // JavaScript numbers may arrive as doubles; only a plausible line number is shown.
    const std::optional<double> number = lineNumber ? lineNumber->number() : std::nullopt;
    // The script sends 0 when it knows no place, which fails the lower bound. NaN fails both
    // comparisons, and the upper bound keeps the cast to an integer in range.
    const bool hasLine = number && *number >= 1 && *number < 1e9;
    // Without a source a line number means nothing, so it is dropped as well.
    if (!sourceText || sourceText->empty()) {
        return fmt::format("{}: {}", *kind->string(), *message->string());
    }
    const std::string shown = shownSource(*sourceText, pageFolder);
    return hasLine ? fmt::format("{}:{}: {}: {}", shown, static_cast<std::int64_t>(*number),
                                 *kind->string(), *message->string())
                   : fmt::format("{}: {}: {}", shown, *kind->string(), *message->string());
}

void PageConsole::userContentControllerDidReceiveScriptMessage(const ScriptMessage& message) {
    if (auto text = line(message.body, pageFolder_)) {
        // The text goes in as an argument, not as the format, so braces in a page's message are
        // printed as they are.
        Log::tell("{}", *text);
    }
}

}  // namespace marlet
