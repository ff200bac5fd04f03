/*
 * Reports the WebKitGTK versions and tests whether a sound server answers. The runtime version
 * comes from calls into the loaded library, the build version from header macros fixed at compile
 * time.
 */
#include "platform/gtk/system_probe.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <chrono>

#include "platform/gtk/libpulse.h"

namespace marlet::system_probe {

std::string webKitGtkRuntimeVersion() {
    return fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                       webkit_get_micro_version());
}

std::string webKitGtkBuildVersion() {
    return fmt::format("{}.{}.{}", WEBKIT_MAJOR_VERSION, WEBKIT_MINOR_VERSION,
                       WEBKIT_MICRO_VERSION);
}

std::optional<std::string> soundServerProblem() {
    const LibPulseLoad& load = libPulse();
    if (load.library == nullptr) {
        return load.error;
    }
    const LibPulse& pa = *load.library;
    pa_mainloop* loop = pa.mainloop_new();
    pa_context* context = pa.context_new(pa.mainloop_get_api(loop), "marlet doctor");
    std::optional<std::string> problem;
    // With NOAUTOSPAWN the probe does not start a server itself. A failed connect sets problem,
    // which skips the loop but still reaches the cleanup.
    if (pa.context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        problem = pa.strerror(pa.context_errno(context));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!problem) {
        const pa_context_state_t state = pa.context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            problem = pa.strerror(pa.context_errno(context));
        } else if (std::chrono::steady_clock::now() > deadline) {
            problem = "the server did not answer";
        } else {
            // The wait is in microseconds: polling returns after 0.1 s at the latest, so the
            // deadline is checked even when the server stays silent.
            pa.mainloop_prepare(loop, 100'000);
            pa.mainloop_poll(loop);
            pa.mainloop_dispatch(loop);
        }
    }
    // The context works through the loop's API, so it goes before the loop.
    pa.context_disconnect(context);
    pa.context_unref(context);
    pa.mainloop_free(loop);
    return problem;
}

}  // namespace marlet::system_probe
