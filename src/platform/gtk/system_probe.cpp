/*
 * Reads WebKitGTK's version twice, from the loaded library's functions and from the header macros
 * fixed at build time, and tries a short-lived PulseAudio connection driven by its own main loop.
 */
#include "platform/gtk/system_probe.h"

#include <fmt/format.h>
#include <pulse/pulseaudio.h>
#include <webkit2/webkit2.h>

#include <chrono>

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
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "marlet doctor");
    std::optional<std::string> problem;
    // NOAUTOSPAWN keeps the check from starting a server itself, which would hide that none was
    // running.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        problem = pa_strerror(pa_context_errno(context));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!problem) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            problem = pa_strerror(pa_context_errno(context));
        } else if (std::chrono::steady_clock::now() > deadline) {
            problem = "the server did not answer";
        } else {
            // Waits at most 100,000 microseconds (0.1 s) for an event, so the deadline is looked
            // at even when the server stays silent.
            pa_mainloop_prepare(loop, 100'000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
    }
    // The context uses the loop's API, so it goes before the loop does.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return problem;
}

}  // namespace marlet::system_probe
