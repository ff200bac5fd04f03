#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace marlet {

// Writes a PNG of the visible page; done gets none, or why it failed, on the main thread.
using SnapshotDone = std::function<void(std::optional<std::string> error)>;
void snapshotWebView(WebKitWebView* webView, const std::filesystem::path& file, SnapshotDone done);

}  // namespace marlet
