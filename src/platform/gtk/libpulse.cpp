/*
 * Loads libpulse at run time and fills a table of function pointers from it. libPulse runs open on
 * its first call and keeps the outcome; open looks up the functions one after another through
 * resolve. Callers get either a complete table or a null library with the reason, so they must
 * test library before calling through it.
 */
#include "platform/gtk/libpulse.h"

#include <dlfcn.h>
#include <fmt/format.h>

namespace marlet {
namespace {

constexpr char kSoname[] = "libpulse.so.0";

// The cast accepts whatever address dlsym finds, so the compiler cannot notice a name paired with
// the wrong slot. The name and the field have to be matched by hand.
template <typename Function>
bool resolve(void* handle, const char* name, Function& slot, std::string& error) {
    void* address = ::dlsym(handle, name);
    if (address == nullptr) {
        error = fmt::format("{} has no {}", kSoname, name);
        return false;
    }
    slot = reinterpret_cast<Function>(address);
    return true;
}

LibPulseLoad open() {
    // RTLD_NOW binds the library's own undefined functions here, so a broken installation is
    // reported as an error now instead of failing at some later call. RTLD_LOCAL keeps its symbols
    // from serving libraries loaded afterwards.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return {.error = why != nullptr ? why : kSoname};
    }
    // Static because the result points to this table long after the call returns.
    static LibPulse f;
    std::string error;
    // The chain stops at the first missing function, which is the one error names. A field added
    // to LibPulse needs its own line here, or its slot stays null while the load still counts as a
    // success.
    const bool found =
        resolve(handle, "pa_context_connect", f.context_connect, error) &&
        resolve(handle, "pa_context_disconnect", f.context_disconnect, error) &&
        resolve(handle, "pa_context_errno", f.context_errno, error) &&
        resolve(handle, "pa_context_get_server_info", f.context_get_server_info, error) &&
        resolve(handle, "pa_context_get_sink_info_list", f.context_get_sink_info_list, error) &&
        resolve(handle, "pa_context_get_state", f.context_get_state, error) &&
        resolve(handle, "pa_context_new", f.context_new, error) &&
        resolve(handle, "pa_context_set_default_sink", f.context_set_default_sink, error) &&
        resolve(handle, "pa_context_set_sink_port_by_name", f.context_set_sink_port_by_name,
                error) &&
        resolve(handle, "pa_context_set_state_callback", f.context_set_state_callback, error) &&
        resolve(handle, "pa_context_set_subscribe_callback", f.context_set_subscribe_callback,
                error) &&
        resolve(handle, "pa_context_subscribe", f.context_subscribe, error) &&
        resolve(handle, "pa_context_unref", f.context_unref, error) &&
        resolve(handle, "pa_mainloop_dispatch", f.mainloop_dispatch, error) &&
        resolve(handle, "pa_mainloop_free", f.mainloop_free, error) &&
        resolve(handle, "pa_mainloop_get_api", f.mainloop_get_api, error) &&
        resolve(handle, "pa_mainloop_new", f.mainloop_new, error) &&
        resolve(handle, "pa_mainloop_poll", f.mainloop_poll, error) &&
        resolve(handle, "pa_mainloop_prepare", f.mainloop_prepare, error) &&
        resolve(handle, "pa_operation_get_state", f.operation_get_state, error) &&
        resolve(handle, "pa_operation_unref", f.operation_unref, error) &&
        resolve(handle, "pa_proplist_gets", f.proplist_gets, error) &&
        resolve(handle, "pa_strerror", f.strerror, error) &&
        resolve(handle, "pa_threaded_mainloop_free", f.threaded_mainloop_free, error) &&
        resolve(handle, "pa_threaded_mainloop_get_api", f.threaded_mainloop_get_api, error) &&
        resolve(handle, "pa_threaded_mainloop_lock", f.threaded_mainloop_lock, error) &&
        resolve(handle, "pa_threaded_mainloop_new", f.threaded_mainloop_new, error) &&
        resolve(handle, "pa_threaded_mainloop_signal", f.threaded_mainloop_signal, error) &&
        resolve(handle, "pa_threaded_mainloop_start", f.threaded_mainloop_start, error) &&
        resolve(handle, "pa_threaded_mainloop_stop", f.threaded_mainloop_stop, error) &&
        resolve(handle, "pa_threaded_mainloop_unlock", f.threaded_mainloop_unlock, error) &&
        resolve(handle, "pa_threaded_mainloop_wait", f.threaded_mainloop_wait, error);
    if (!found) {
        return {.error = error};
    }
    return {.library = &f};
}

}  // namespace

const LibPulseLoad& libPulse() {
    // Initialised once, even when several threads call at the same time. A failure is kept as
    // well, so a library installed later is only found by a new process.
    static const LibPulseLoad load = open();
    return load;
}

}  // namespace marlet
