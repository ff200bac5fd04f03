#pragma once

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace marlet {

// Whether the context's web processes run the file confinement module it was given
// (file_confinement_module.h): WebKit goes on without a module it finds but cannot load or
// initialise, so only the module's own message proves it. Starts one web process of the context
// (a blank page in a web view of its own) and runs the main loop, nested, until the message has
// come, or the page has loaded without it (the module initialises before any page loads). Every
// web process of the context gets the same module and the same folders.
//
// When they do, answers the blank page's web view (a reference the caller owns), whose web
// process is then running and proven: a web view made related to it shares that process, so the
// first page does not wait for another one to start. None when they do not.
WebKitWebView* proveWebProcessesConfineFiles(WebKitWebContext* context);

}  // namespace marlet
