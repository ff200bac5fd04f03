/*
 * Follows the default output of the PulseAudio server and can move the sound to the built-in
 * speaker and back. The first use connects and waits a short while for an answer. After that, each
 * change event leads to refresh(), which gathers the default sink and the sink list for apply(),
 * which replaces the stored route and posts a route change. Callbacks run on the library's own
 * thread under its lock; public methods take the same lock, and run() gives it up while it waits.
 * Notifications and log lines go through the main loop.
 */
#include "platform/gtk/desktop_audio_session.h"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/notification_center.h"
#include "platform/gtk/libpulse.h"
#include "platform/gtk/pulse_route.h"

namespace marlet {
namespace {

struct Port {
    std::string name;
    int type = 0;
    // True only when the server says the port is not available; an unknown availability counts as
    // plugged in.
    bool unplugged = false;
};

struct Sink {
    std::string name;
    std::string activePort;
    std::vector<Port> ports;
    std::string formFactor;
    std::string bus;

    // Describes the sink as if `port` were in use, so that ports which are not active can be
    // classified too. The type stays 0 when the sink has no port of that name, as with an empty
    // name on a sink without ports.
    PulseOutput output(const std::string& port) const {
        int type = 0;
        for (const Port& candidate : ports) {
            if (candidate.name == port) {
                type = candidate.type;
            }
        }
        return {.sink = name, .port = port, .portType = type, .formFactor = formFactor, .bus = bus};
    }
};

// How long the first use waits for the sound server's first answer: a local server gives it
// within milliseconds.
constexpr std::chrono::seconds kFirstLook{2};

// A missing property comes back as null and is turned into an empty string.
std::string property(const LibPulse& pa, const pa_proplist* properties, const char* key) {
    const char* value = pa.proplist_gets(properties, key);
    return value != nullptr ? value : "";
}

}  // namespace

// Everything below the lock of the sound server's own thread, which runs every callback.
struct DesktopAudioSession::Pulse {
    // One look at the server: its default sink, then every sink.
    struct Refresh {
        // One Refresh passes through both requests of a look. It is deleted by the end of the sink
        // list, or where a request cannot be started.
        Pulse* pulse;
        std::string defaultSink;
        std::map<std::string, Sink> sinks;
    };
    // Moving the sound back after the override.
    struct Restore {
        std::string sink;
        // Empty: the sink was the default one.
        std::string port;
    };

    Pulse(const LibPulse& library, MainLoop& main, NotificationCenter& notifications,
          const void* session)
        : pa(library), mainLoop(main), center(notifications), sender(session) {}

    void connect();
    // The first look at the server is over, or there is no server: the route is known.
    void settle();
    // Waits for that, for a while: a server that does not answer leaves the route unknown.
    void waitUntilSettled();
    void close();
    void refresh();
    void apply(Refresh& refresh);
    void routeChanged(int reason);
    void said(std::string line);
    void serverGone(const char* why);
    // Starts a request with its completion and waits for the server's answer: none, or why
    // it failed or was refused.
    std::optional<std::string> run(
        const std::function<pa_operation*(pa_context_success_cb_t, void*)>& start);
    // The sound to the sink's port, or with no port to the sink as the default.
    std::optional<std::string> moveTo(const std::string& sink, const std::string& port);
    std::optional<std::string> overrideToSpeaker();
    std::optional<std::string> undoOverride();

    const LibPulse& pa;
    MainLoop& mainLoop;
    NotificationCenter& center;
    // Given as the source of the route change notifications.
    const void* sender;
    // Guards `settled` alone. The first user waits on it without the library's lock, which the
    // callbacks need in order to settle.
    std::mutex settleMutex;
    std::condition_variable settledChanged;
    bool settled = false;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // True from the moment the connection is ready until it fails or ends. Requests are made only
    // while it is set.
    bool ready = false;
    bool closing = false;
    bool absenceSaid = false;
    std::string defaultSink;
    std::map<std::string, Sink> sinks;
    PulseRoute route;
    // The port type of the default sink's active port, worked out by apply(); empty when there is
    // no such sink.
    std::string portType;
    // Set while the next route change is expected to be this application's own doing. The first
    // change reported uses it up.
    bool overridePending = false;
    // Where the sound was before the override; empty when there is nothing to undo.
    std::optional<Restore> restore;
};

void DesktopAudioSession::Pulse::settle() {
    std::lock_guard lock(settleMutex);
    settled = true;
    settledChanged.notify_all();
}

// Returns early once settled. After the time limit the connection goes on, and a later answer is
// still applied.
void DesktopAudioSession::Pulse::waitUntilSettled() {
    std::unique_lock lock(settleMutex);
    settledChanged.wait_for(lock, kFirstLook, [this] { return settled; });
}

void DesktopAudioSession::Pulse::serverGone(const char* why) {
    // Comes first, so that a first user waiting for the route is released even when no server is
    // there.
    settle();
    // Not ready means the connection never came about. That is said once, however often this is
    // called, and no change is posted because there was no route to lose.
    if (!std::exchange(ready, false)) {
        if (!std::exchange(absenceSaid, true)) {
            said(fmt::format("Audio route: no sound server ({}); the route has no outputs", why));
        }
        return;
    }
    said(fmt::format("Audio route: the sound server went away ({})", why));
    route = {};
    portType.clear();
    routeChanged(2);
}

void DesktopAudioSession::Pulse::said(std::string line) {
    // Called on the library's thread too, so the line is logged from the main loop.
    mainLoop.post([line = std::move(line)] { Log::line("{}", line); });
}

void DesktopAudioSession::Pulse::routeChanged(int reason) {
    // The task takes copies and references of what it needs instead of `this`, since it may run
    // after the Pulse is gone.
    mainLoop.post([&notifications = center, source = sender, reason] {
        Dictionary info;
        info.set(AVAudioSessionRouteChangeReasonKey, Value(reason));
        notifications.post(AVAudioSessionRouteChangeNotification, source, Value(std::move(info)));
    });
}

void DesktopAudioSession::Pulse::connect() {
    loop = pa.threaded_mainloop_new();
    context = pa.context_new(pa.threaded_mainloop_get_api(loop), "Marlet");
    pa.context_set_state_callback(
        context,
        [](pa_context* changed, void* data) {
            auto& pulse = *static_cast<Pulse*>(data);
            // Wakes a run() that is waiting: a lost connection cancels its request, and no
            // completion would come to wake it.
            pulse.pa.threaded_mainloop_signal(pulse.loop, 0);
            if (pulse.closing) {
                return;
            }
            switch (pulse.pa.context_get_state(changed)) {
                case PA_CONTEXT_READY:
                    pulse.ready = true;
                    // Subscribing before the first look means that a change made in between still
                    // brings an event and another look.
                    pulse.pa.context_set_subscribe_callback(
                        changed,
                        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
                            static_cast<Pulse*>(self)->refresh();
                        },
                        &pulse);
                    pulse.pa.operation_unref(pulse.pa.context_subscribe(
                        changed,
                        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                            PA_SUBSCRIPTION_MASK_SERVER),
                        nullptr, nullptr));
                    pulse.refresh();
                    break;
                case PA_CONTEXT_FAILED:
                case PA_CONTEXT_TERMINATED:
                    pulse.serverGone(pulse.pa.strerror(pulse.pa.context_errno(changed)));
                    break;
                default:
                    break;
            }
        },
        this);
    // Held across the start, so that the new thread's callbacks wait until this function has
    // finished with the context.
    pa.threaded_mainloop_lock(loop);
    const bool started =
        pa.context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        pa.threaded_mainloop_start(loop) >= 0;
    if (!started) {
        serverGone(pa.strerror(pa.context_errno(context)));
    }
    pa.threaded_mainloop_unlock(loop);
}

void DesktopAudioSession::Pulse::close() {
    // The callbacks are removed under the lock, so none is halfway through. The lock must be
    // released before the stop, which waits for a thread that needs it. Once the loop has stopped,
    // no callback can reach this object.
    pa.threaded_mainloop_lock(loop);
    closing = true;
    pa.context_set_state_callback(context, nullptr, nullptr);
    pa.context_set_subscribe_callback(context, nullptr, nullptr);
    pa.context_disconnect(context);
    pa.context_unref(context);
    pa.threaded_mainloop_unlock(loop);
    pa.threaded_mainloop_stop(loop);
    pa.threaded_mainloop_free(loop);
}

void DesktopAudioSession::Pulse::refresh() {
    // Replies come in the order of the requests, so refreshes end in order.
    auto* look = new Refresh{this, {}, {}};
    pa_operation* operation = pa.context_get_server_info(
        context,
        [](pa_context* server, const pa_server_info* info, void* data) {
            auto* serverLook = static_cast<Refresh*>(data);
            // A failed request gives no info. The default sink's name then stays empty and apply()
            // finds no output.
            if (info != nullptr && info->default_sink_name != nullptr) {
                serverLook->defaultSink = info->default_sink_name;
            }
            pa_operation* sinksOperation = serverLook->pulse->pa.context_get_sink_info_list(
                server,
                [](pa_context*, const pa_sink_info* sink, int last, void* sinkData) {
                    auto* sinkLook = static_cast<Refresh*>(sinkData);
                    // Nonzero marks the end of the list or an error. There is no sink to read in
                    // that call, so it must return here.
                    if (last != 0) {
                        sinkLook->pulse->apply(*sinkLook);
                        delete sinkLook;
                        return;
                    }
                    Sink& entry = sinkLook->sinks[sink->name];
                    entry.name = sink->name;
                    entry.activePort = sink->active_port != nullptr && sink->active_port->name
                                           ? sink->active_port->name
                                           : "";
                    for (std::uint32_t i = 0; i < sink->n_ports; ++i) {
                        const pa_sink_port_info* port = sink->ports[i];
                        entry.ports.push_back({port->name, static_cast<int>(port->type),
                                               port->available == PA_PORT_AVAILABLE_NO});
                    }
                    entry.formFactor =
                        property(sinkLook->pulse->pa, sink->proplist, PA_PROP_DEVICE_FORM_FACTOR);
                    entry.bus = property(sinkLook->pulse->pa, sink->proplist, PA_PROP_DEVICE_BUS);
                },
                serverLook);
            if (sinksOperation == nullptr) {
                delete serverLook;
                return;
            }
            // Gives up only this reference; the request goes on and its callback still comes.
            serverLook->pulse->pa.operation_unref(sinksOperation);
        },
        look);
    if (operation == nullptr) {
        delete look;
        return;
    }
    pa.operation_unref(operation);
}

void DesktopAudioSession::Pulse::apply(Refresh& look) {
    defaultSink = std::move(look.defaultSink);
    sinks = std::move(look.sinks);
    PulseRoute now;
    for (const auto& [name, sink] : sinks) {
        now.sinks.insert(name);
    }
    if (auto found = sinks.find(defaultSink); found != sinks.end()) {
        const Sink& sink = found->second;
        now.sink = sink.name;
        now.port = sink.activePort;
        for (const Port& port : sink.ports) {
            if (port.unplugged) {
                now.unpluggedPorts.insert(port.name);
            }
        }
        portType = pulsePortType(sink.output(sink.activePort));
    } else {
        portType.clear();
    }
    // The first look has no earlier route to compare with, so it is stored without a notification.
    // Later looks are compared before `route` is overwritten.
    const bool known = !route.sinks.empty() || !route.sink.empty();
    if (known && !route.sameOutput(now)) {
        routeChanged(pulseRouteChangeReason(route, now, std::exchange(overridePending, false)));
    }
    route = std::move(now);
    // Every look settles; after the first one this changes nothing.
    settle();
}

namespace {

// A request the server answers with a success flag.
struct Request {
    const LibPulse& pa;
    pa_threaded_mainloop* loop;
    bool answered = false;
    bool succeeded = false;
};

// Completion of a request: records the answer and wakes the waiting thread.
void answered(pa_context*, int success, void* data) {
    auto* request = static_cast<Request*>(data);
    request->answered = true;
    request->succeeded = success != 0;
    request->pa.threaded_mainloop_signal(request->loop, 0);
}

}  // namespace

// The caller holds the library's lock and is not on its thread, which has to deliver the answer.
// The wait releases the lock, so apply() can replace `sinks` and `route` meanwhile: references
// into them must not be used after this returns.
std::optional<std::string> DesktopAudioSession::Pulse::run(
    const std::function<pa_operation*(pa_context_success_cb_t, void*)>& start) {
    Request request{pa, loop};
    pa_operation* operation = start(&answered, &request);
    if (operation == nullptr) {
        return std::string(pa.strerror(pa.context_errno(context)));
    }
    // Other callbacks signal the loop as well, so each wake-up checks the operation again.
    // `request` lives on this stack and must stay until the operation is no longer running.
    while (pa.operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa.threaded_mainloop_wait(loop);
    }
    const bool done = pa.operation_get_state(operation) == PA_OPERATION_DONE;
    pa.operation_unref(operation);
    // A cancelled operation ends without calling answered(), so a finished wait alone does not
    // mean success.
    if (!done || !request.answered || !request.succeeded) {
        return std::string(pa.strerror(pa.context_errno(context)));
    }
    return std::nullopt;
}

std::optional<std::string> DesktopAudioSession::Pulse::moveTo(const std::string& sink,
                                                              const std::string& port) {
    // The change the server makes is this application's override; a refused one changes
    // nothing, so the next change is someone else's.
    overridePending = true;
    // The names may be references into `sinks`. They are read when the request is started, before
    // the wait, and not again.
    auto error = run([&](pa_context_success_cb_t done, void* request) {
        return port.empty() ? pa.context_set_default_sink(context, sink.c_str(), done, request)
                            : pa.context_set_sink_port_by_name(context, sink.c_str(), port.c_str(),
                                                               done, request);
    });
    if (error) {
        overridePending = false;
    }
    return error;
}

// Tries a speaker port on the default sink first, then another sink that already plays to a
// speaker. With headphones active on a sink that also has a speaker, the port changes and the
// headphones port is remembered. With a USB sink as the default, the built-in sink becomes the
// default and the USB sink is remembered with an empty port.
std::optional<std::string> DesktopAudioSession::Pulse::overrideToSpeaker() {
    auto current = sinks.find(defaultSink);
    if (current != sinks.end()) {
        const Sink& sink = current->second;
        for (const Port& port : sink.ports) {
            if (port.unplugged ||
                pulsePortType(sink.output(port.name)) != AVAudioSessionPortBuiltInSpeaker) {
                continue;
            }
            if (port.name == sink.activePort) {
                // Already on the speaker: there is nothing to move, and what an earlier override
                // remembered is kept.
                return std::nullopt;
            }
            // Taken first: the sinks are looked at afresh while the server answers.
            Restore back{sink.name, sink.activePort};
            auto error = moveTo(sink.name, port.name);
            if (!error) {
                restore = std::move(back);
            }
            return error;
        }
    }
    // The sinks come in the order of their names, and the first one playing to a speaker is taken.
    for (const auto& [name, sink] : sinks) {
        if (pulsePortType(sink.output(sink.activePort)) != AVAudioSessionPortBuiltInSpeaker) {
            continue;
        }
        // A default sink without ports matches nothing in the loop above but may still count as a
        // speaker here.
        if (name == defaultSink) {
            return std::nullopt;
        }
        Restore back{defaultSink, {}};
        auto error = moveTo(name, {});
        if (!error) {
            restore = std::move(back);
        }
        return error;
    }
    return std::string("There is no speaker to send the sound to.");
}

std::optional<std::string> DesktopAudioSession::Pulse::undoOverride() {
    if (!restore) {
        return std::nullopt;
    }
    const Restore back = *restore;
    // Already there (the person moved it back): nothing changes, nothing is pending.
    const auto sink = sinks.find(back.sink);
    // An empty port means the default sink was changed, so that is what is compared; otherwise the
    // active port of the remembered sink is. A sink that is no longer listed is not there, and the
    // server is asked to move to it.
    const bool there = back.port.empty()
                           ? defaultSink == back.sink
                           : sink != sinks.end() && sink->second.activePort == back.port;
    auto error = there ? std::nullopt : moveTo(back.sink, back.port);
    // Refused: the override is still in force, and a later undo tries again.
    if (!error) {
        restore.reset();
    }
    return error;
}

DesktopAudioSession::DesktopAudioSession(MainLoop& mainLoop, NotificationCenter& center)
    : mainLoop_(mainLoop), center_(center) {}

DesktopAudioSession::~DesktopAudioSession() {
    if (pulse_) {
        pulse_->close();
    }
}

// Connects on the first call only, which may block for up to kFirstLook. The result is null for
// good if the library cannot be loaded. Without a server it is not null but not `ready`, so
// callers check both.
DesktopAudioSession::Pulse* DesktopAudioSession::pulse() const {
    std::call_once(reached_, [this] {
        const LibPulseLoad& load = libPulse();
        if (load.library == nullptr) {
            Log::line("Audio route: no sound server ({}); the route has no outputs", load.error);
            return;
        }
        pulse_ = std::make_unique<Pulse>(*load.library, mainLoop_, center_, this);
        pulse_->connect();
        pulse_->waitUntilSettled();
    });
    return pulse_.get();
}

void DesktopAudioSession::watchRoute() {
    // Called for the connection it makes: no route change is posted before something has used the
    // server.
    pulse();
}

std::optional<std::string> DesktopAudioSession::overrideOutputAudioPort(PortOverride port) {
    Pulse* server = pulse();
    if (server == nullptr) {
        return "There is no sound server.";
    }
    const LibPulse& pa = server->pa;
    // Held for the whole request, so `ready` and the sinks are read together. The call blocks
    // until the server has answered.
    pa.threaded_mainloop_lock(server->loop);
    std::optional<std::string> error;
    if (!server->ready) {
        error = "There is no sound server.";
    } else if (port == PortOverride::Speaker) {
        error = server->overrideToSpeaker();
    } else {
        error = server->undoOverride();
    }
    pa.threaded_mainloop_unlock(server->loop);
    return error;
}

std::vector<std::string> DesktopAudioSession::currentRouteOutputs() const {
    Pulse* server = pulse();
    std::vector<std::string> outputs;
    if (server == nullptr) {
        return outputs;
    }
    const LibPulse& pa = server->pa;
    pa.threaded_mainloop_lock(server->loop);
    // At most one output is given, the default sink's. It is copied under the lock because apply()
    // rewrites `portType` on the library's thread.
    if (server->ready && !server->route.sink.empty()) {
        outputs.push_back(server->portType);
    }
    pa.threaded_mainloop_unlock(server->loop);
    return outputs;
}

}  // namespace marlet
