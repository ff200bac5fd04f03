// The user scripts the engine puts into every page before the page's own scripts.
#include <filesystem>

#include "bridge/class_registry.h"
#include "foundation/bundle.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "webview/script_file.h"
#include "webview/wk_web_view_engine.h"

namespace marlet {

namespace {

// Must match the statement in marlet.js character for character. If the script's wording differs,
// the replacement finds nothing, reports nothing, and the page keeps its own path lookup.
constexpr char kFindPathStatement[] = "var pathPrefix = findMarletPath();";

// The flag limits the script to the main frame, so a page's subframes do not get it.
UserScript atDocumentStartInMainFrame(std::string source) {
    return {std::move(source), UserScriptInjectionTime::AtDocumentStart, true};
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at each position and the
// loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::optional<UserScript> MLTWKWebViewEngine::wkPluginScript() const {
    auto path = platform().mainBundle.pathForResource("wk-plugin", "js", "www");
    if (!path) {
        Log::line("MLTWKWebViewEngine: WK plugin was not found");
        return std::nullopt;
    }
    Result<std::string> source = readUtf8File(*path);
    if (!source) {
        Log::line("MLTWKWebViewEngine: WK plugin can not be loaded: {}", source.error().message);
        return std::nullopt;
    }
    return atDocumentStartInMainFrame(std::move(*source));
}

std::optional<UserScript> MLTWKWebViewEngine::configScript(const Preferences& settings) const {
    // Only a keyboard plugin reads it.
    if (!MLTClassRegistry::classExists("MLTTazelKeyboard")) {
        return std::nullopt;
    }
    // The doubled braces are the format library's escape for a plain {}. An existing window.Tazel
    // is kept and only gains the two properties; KeyboardResize counts as true when the setting is
    // absent.
    return atDocumentStartInMainFrame(
        fmt::format("window.Tazel = window.Tazel || {{}};window.Tazel.keyboardPlugin=true;"
                    "window.Tazel.keyboardResizes={}",
                    marletBoolSettingForKey(settings, "KeyboardResize", true) ? "true" : "false"));
}

std::optional<UserScript> MLTWKWebViewEngine::autoMarletify() const {
    auto path = platform().mainBundle.pathForResource("marlet", "js", "www");
    if (!path) {
        Log::line("MLTWKWebViewEngine: marlet.js WAS NOT FOUND");
        return std::nullopt;
    }
    Result<std::string> source = readUtf8File(*path);
    if (!source) {
        Log::line("MLTWKWebViewEngine: marlet.js can not be loaded: {}", source.error().message);
        return std::nullopt;
    }
    Log::line("MLTWKWebViewEngine: auto injecting marlet");

    // The folder on the local server, as a string literal whatever the folder's name holds.
    const std::string folder =
        std::filesystem::absolute(*path).lexically_normal().parent_path().string();
    const Result<std::string> literal =
        writeJson(Value(localServerOrigin() + Url::percentEncodePath(folder) + "/"));
    if (!literal) {
        Log::line("MLTWKWebViewEngine: marlet.js can not be loaded: {}", literal.error().message);
        return std::nullopt;
    }
    replaceAll(*source, kFindPathStatement, fmt::format("var pathPrefix = {};", *literal));
    return atDocumentStartInMainFrame(std::move(*source));
}

}  // namespace marlet
