#include "shell/page_storage_barrier.h"

#include <optional>
#include <string>

#include "foundation/main_loop.h"
#include "foundation/store_files.h"
#include "foundation/value.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {
namespace {

// Marks the page's window with a symbol that scripts of the page do not see by accident, and
// answers "asked" (both engines hand back a string as it is).
constexpr char kAsk[] =
    "(function(){var k=Symbol.for('marlet.storageReached');window[k]=false;"
    "var r=function(){window[k]=true;};"
    "try{indexedDB.databases().then(r,r);}catch(e){r();}return 'asked';})()";
constexpr char kReached[] =
    "(window[Symbol.for('marlet.storageReached')]===true)?'reached':'waiting'";

bool says(const std::optional<Value>& result, const char* word) {
    const std::string* text = result ? result->string() : nullptr;
    return text != nullptr && *text == word;
}

}  // namespace

void PageStorageBarrier::start(MainLoop& mainLoop,
                               const std::shared_ptr<MLTWebViewEngineProtocol>& engine,
                               std::vector<std::filesystem::path> databases,
                               std::function<void()> done) {
    if (!engine) {
        done();
        return;
    }
    std::shared_ptr<PageStorageBarrier> barrier(
        new PageStorageBarrier(mainLoop, engine, std::move(databases), std::move(done)));
    mainLoop.postAfter(kLongestWait, [barrier] { barrier->finish(); });
    barrier->ask();
}

void PageStorageBarrier::ask() {
    auto engine = engine_.lock();
    if (!engine) {
        finish();
        return;
    }
    engine->evaluateJavaScript(
        kAsk, [self = shared_from_this()](std::optional<Value> result, std::optional<std::string>) {
            if (says(result, "asked")) {
                self->poll();
            } else {
                // No page, or one that cannot run the request: no message of its to wait for.
                self->awaitCommits();
            }
        });
}

void PageStorageBarrier::poll() {
    if (!done_) {
        return;
    }
    auto engine = engine_.lock();
    if (!engine) {
        finish();
        return;
    }
    engine->evaluateJavaScript(kReached, [self = shared_from_this()](std::optional<Value> result,
                                                                     std::optional<std::string>) {
        if (says(result, "reached")) {
            self->awaitCommits();
            return;
        }
        // The fallback engine answers within the call: the next question waits for a turn.
        self->mainLoop_.postAfter(kPollInterval, [self] { self->poll(); });
    });
}

void PageStorageBarrier::awaitCommits() {
    if (!done_) {
        return;
    }
    for (const auto& database : databases_) {
        if (hasOpenWriteTransaction(database)) {
            mainLoop_.postAfter(kPollInterval,
                                [self = shared_from_this()] { self->awaitCommits(); });
            return;
        }
    }
    finish();
}

void PageStorageBarrier::finish() {
    if (auto done = std::exchange(done_, nullptr)) {
        done();
    }
}

}  // namespace marlet
