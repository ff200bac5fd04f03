#pragma once

#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace marlet {

class MainLoop;
class UrlLoadingSystem;

// Hands a web view's requests of the given custom schemes to the URL-loading system, where
// the registered URL protocols answer them. A request that no protocol serves fails. Any page
// may show what these URLs load; only the page the web view shows may read it with fetch().
class DesktopUrlSchemeHandler {
  public:
    DesktopUrlSchemeHandler(MainLoop& mainLoop, UrlLoadingSystem& loadingSystem,
                            std::vector<std::string> schemes);
    DesktopUrlSchemeHandler(const DesktopUrlSchemeHandler&) = delete;
    DesktopUrlSchemeHandler& operator=(const DesktopUrlSchemeHandler&) = delete;

    // Every web view made with the context sends its requests of the schemes here; the handler
    // must outlive the context.
    void installOn(WebKitWebContext* context);

  private:
    void handle(WebKitURISchemeRequest* request);

    MainLoop& mainLoop_;
    UrlLoadingSystem& loadingSystem_;
    const std::vector<std::string> schemes_;
};

}  // namespace marlet
