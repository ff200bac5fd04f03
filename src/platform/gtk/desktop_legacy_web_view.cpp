/*
 * Makes the legacy web views on one shared WebKit context, which is built the first time a web
 * view is asked for. Building it loads the confinement module and then asks for a proof that the
 * module runs; the outcome decides, for every later web view, whether its pages may read the
 * application's files. The proof leaves a view behind, which is held until the first web view has
 * been made beside it. The built-in user agent is read without touching the context.
 */
#include "platform/gtk/desktop_legacy_web_view.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/log.h"
#include "platform/gtk/desktop_ui_web_view.h"
#include "platform/gtk/desktop_web_view_factory.h"
#include "platform/gtk/file_confinement_module.h"
#include "platform/gtk/file_confinement_proof.h"
#include "platform/web_view_configuration.h"

namespace marlet {

DesktopLegacyWebView::DesktopLegacyWebView(MainLoop& mainLoop, AlertPresenter& alerts,
                                           DesktopWebViewFactory& webViews,
                                           const SandboxFolders& folders)
    : mainLoop_(mainLoop),
      alerts_(alerts),
      webViews_(webViews),
      folders_(folders),
      processPool_(std::make_shared<WebProcessPool>()) {}

// The proof's view is still held here only if no web view was made after the proof.
DesktopLegacyWebView::~DesktopLegacyWebView() {
    if (provenView_ != nullptr) {
        g_object_unref(provenView_);
    }
}

std::shared_ptr<UIWebView> DesktopLegacyWebView::makeWebView(const Rect& frame,
                                                             FileURLPolicy fileURLPolicy) {
    // Must come before the options are filled in: the first call sets confined_ and provenView_,
    // which they read.
    WebKitWebContext* webContext = context();
    auto webView = std::make_shared<DesktopUIWebView>(
        mainLoop_, alerts_, *this, webContext, frame, std::move(fileURLPolicy),
        DesktopUIWebView::Options{.readsOwnFiles = confined_,
                                  .sharesProcessWith = provenView_,
                                  .pageConsole = webViews_.developerTools().pageConsole,
                                  .pageFolder = webViews_.developerTools().pageFolder});
    // The first page has taken the proven process; later ones start their own, each given the
    // module as every web process of the context is.
    if (provenView_ != nullptr) {
        // Released only after the constructor above has used it; the null left behind makes later
        // web views get no process to share.
        g_object_unref(std::exchange(provenView_, nullptr));
    }
    // A weak reference, so the caller alone decides how long the web view lives.
    last_ = webView;
    return webView;
}

WebKitWebContext* DesktopLegacyWebView::context() {
    if (context_ != nullptr) {
        return context_;
    }
    // The context is new: no web process has started yet, so every one gets the module.
    context_ = webViews_.contextFor(processPool_);
    const std::optional<std::filesystem::path> folder = fileConfinementModuleFolder();
    // confined_ stays false on this path, and since context_ is already set, later calls return
    // early and the line is logged once.
    if (!folder) {
        Log::tell(
            "Legacy web view: pages loaded from files cannot read the application's files: "
            "the module that confines them ({}) is missing",
            kFileConfinementModule);
        return context_;
    }
    std::error_code error;
    const std::string bundle = std::filesystem::absolute(folders_.bundle, error).string();
    const std::string dataContainer =
        std::filesystem::absolute(folders_.dataContainer, error).string();
    // The null ends the list, as the length of -1 below requires.
    const gchar* const roots[] = {bundle.c_str(), dataContainer.c_str(), nullptr};
    webkit_web_context_set_web_extensions_directory(context_, folder->c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(context_,
                                                                   g_variant_new_strv(roots, -1));
    // Comes after the module's folder and roots are set, because the proof needs a web process
    // that was started with them.
    provenView_ = proveWebProcessesConfineFiles(context_);
    confined_ = provenView_ != nullptr;
    if (!confined_) {
        Log::tell(
            "Legacy web view: pages loaded from files cannot read the application's files: "
            "the module that confines them ({} in {}) did not start in the web process",
            kFileConfinementModule, folder->string());
    }
    return context_;
}

std::string DesktopLegacyWebView::builtInUserAgent() {
    // Settings alone carry the default user agent: no web view (and no web process) is needed.
    WebKitSettings* settings = webkit_settings_new();
    // Copied into a string because the settings own the text and are released next.
    std::string userAgent = webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return userAgent;
}

}  // namespace marlet
