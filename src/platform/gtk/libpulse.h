#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace marlet {

// The functions of libpulse this program calls. The library is opened on first use rather than
// linked: with it come libsndfile and its codecs, some 1.6 MB resident that a game which never
// asks about the sound route would carry for nothing.
struct LibPulse {
    decltype(&::pa_context_connect) context_connect;
    decltype(&::pa_context_disconnect) context_disconnect;
    decltype(&::pa_context_errno) context_errno;
    decltype(&::pa_context_get_server_info) context_get_server_info;
    decltype(&::pa_context_get_sink_info_list) context_get_sink_info_list;
    decltype(&::pa_context_get_state) context_get_state;
    decltype(&::pa_context_new) context_new;
    decltype(&::pa_context_set_default_sink) context_set_default_sink;
    decltype(&::pa_context_set_sink_port_by_name) context_set_sink_port_by_name;
    decltype(&::pa_context_set_state_callback) context_set_state_callback;
    decltype(&::pa_context_set_subscribe_callback) context_set_subscribe_callback;
    decltype(&::pa_context_subscribe) context_subscribe;
    decltype(&::pa_context_unref) context_unref;
    decltype(&::pa_mainloop_dispatch) mainloop_dispatch;
    decltype(&::pa_mainloop_free) mainloop_free;
    decltype(&::pa_mainloop_get_api) mainloop_get_api;
    decltype(&::pa_mainloop_new) mainloop_new;
    decltype(&::pa_mainloop_poll) mainloop_poll;
    decltype(&::pa_mainloop_prepare) mainloop_prepare;
    decltype(&::pa_operation_get_state) operation_get_state;
    decltype(&::pa_operation_unref) operation_unref;
    decltype(&::pa_proplist_gets) proplist_gets;
    decltype(&::pa_strerror) strerror;
    decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free;
    decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
    decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock;
    decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new;
    decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal;
    decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start;
    decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop;
    decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
    decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait;
};

// libpulse, opened once for the whole process (and never closed), or why it could not be.
struct LibPulseLoad {
    const LibPulse* library = nullptr;
    std::string error{};
};
const LibPulseLoad& libPulse();

}  // namespace marlet
