#include "platform/gtk/desktop_audio_session.h"

#include <fmt/format.h>
#include <pulse/pulseaudio.h>

#include <functional>
#include <map>
#include <utility>

#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/notification_center.h"
#include "platform/gtk/pulse_route.h"

namespace marlet {
namespace {

struct Port {
    std::string name;
    int type = 0;
    bool unplugged = false;
};

struct Sink {
    std::string name;
    std::string activePort;
    std::vector<Port> ports;
    std::string formFactor;
    std::string bus;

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

std::string property(const pa_proplist* properties, const char* key) {
    const char* value = pa_proplist_gets(properties, key);
    return value != nullptr ? value : "";
}

}  // namespace

// Everything below the lock of the sound server's own thread, which runs every callback.
struct DesktopAudioSession::Pulse {
    // One look at the server: its default sink, then every sink.
    struct Refresh {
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

    Pulse(MainLoop& main, NotificationCenter& notifications, const void* session)
        : mainLoop(main), center(notifications), sender(session) {}

    void connect();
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

    MainLoop& mainLoop;
    NotificationCenter& center;
    const void* sender;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool ready = false;
    bool closing = false;
    bool absenceSaid = false;
    std::string defaultSink;
    std::map<std::string, Sink> sinks;
    PulseRoute route;
    std::string portType;
    bool overridePending = false;
    std::optional<Restore> restore;
};

void DesktopAudioSession::Pulse::serverGone(const char* why) {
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
    mainLoop.post([line = std::move(line)] { Log::line("{}", line); });
}

void DesktopAudioSession::Pulse::routeChanged(int reason) {
    mainLoop.post([&notifications = center, source = sender, reason] {
        Dictionary info;
        info.set(AVAudioSessionRouteChangeReasonKey, Value(reason));
        notifications.post(AVAudioSessionRouteChangeNotification, source, Value(std::move(info)));
    });
}

void DesktopAudioSession::Pulse::connect() {
    loop = pa_threaded_mainloop_new();
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Marlet");
    pa_context_set_state_callback(
        context,
        [](pa_context* changed, void* data) {
            auto& pulse = *static_cast<Pulse*>(data);
            pa_threaded_mainloop_signal(pulse.loop, 0);
            if (pulse.closing) {
                return;
            }
            switch (pa_context_get_state(changed)) {
                case PA_CONTEXT_READY:
                    pulse.ready = true;
                    pa_context_set_subscribe_callback(
                        changed,
                        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
                            static_cast<Pulse*>(self)->refresh();
                        },
                        &pulse);
                    pa_operation_unref(pa_context_subscribe(
                        changed,
                        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                            PA_SUBSCRIPTION_MASK_SERVER),
                        nullptr, nullptr));
                    pulse.refresh();
                    break;
                case PA_CONTEXT_FAILED:
                case PA_CONTEXT_TERMINATED:
                    pulse.serverGone(pa_strerror(pa_context_errno(changed)));
                    break;
                default:
                    break;
            }
        },
        this);
    pa_threaded_mainloop_lock(loop);
    const bool started =
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        pa_threaded_mainloop_start(loop) >= 0;
    if (!started) {
        serverGone(pa_strerror(pa_context_errno(context)));
    }
    pa_threaded_mainloop_unlock(loop);
}

void DesktopAudioSession::Pulse::close() {
    pa_threaded_mainloop_lock(loop);
    closing = true;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

void DesktopAudioSession::Pulse::refresh() {
    // Replies come in the order of the requests, so refreshes end in order.
    auto* look = new Refresh{this, {}, {}};
    pa_operation* operation = pa_context_get_server_info(
        context,
        [](pa_context* server, const pa_server_info* info, void* data) {
            auto* serverLook = static_cast<Refresh*>(data);
            if (info != nullptr && info->default_sink_name != nullptr) {
                serverLook->defaultSink = info->default_sink_name;
            }
            pa_operation* sinksOperation = pa_context_get_sink_info_list(
                server,
                [](pa_context*, const pa_sink_info* sink, int last, void* sinkData) {
                    auto* sinkLook = static_cast<Refresh*>(sinkData);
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
                    entry.formFactor = property(sink->proplist, PA_PROP_DEVICE_FORM_FACTOR);
                    entry.bus = property(sink->proplist, PA_PROP_DEVICE_BUS);
                },
                serverLook);
            if (sinksOperation == nullptr) {
                delete serverLook;
                return;
            }
            pa_operation_unref(sinksOperation);
        },
        look);
    if (operation == nullptr) {
        delete look;
        return;
    }
    pa_operation_unref(operation);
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
    const bool known = !route.sinks.empty() || !route.sink.empty();
    if (known && !route.sameOutput(now)) {
        routeChanged(pulseRouteChangeReason(route, now, std::exchange(overridePending, false)));
    }
    route = std::move(now);
}

namespace {

// A request the server answers with a success flag.
struct Request {
    pa_threaded_mainloop* loop;
    bool answered = false;
    bool succeeded = false;
};

// Completion of a request: records the answer and wakes the waiting thread.
void answered(pa_context*, int success, void* data) {
    auto* request = static_cast<Request*>(data);
    request->answered = true;
    request->succeeded = success != 0;
    pa_threaded_mainloop_signal(request->loop, 0);
}

}  // namespace

std::optional<std::string> DesktopAudioSession::Pulse::run(
    const std::function<pa_operation*(pa_context_success_cb_t, void*)>& start) {
    Request request{loop};
    pa_operation* operation = start(&answered, &request);
    if (operation == nullptr) {
        return std::string(pa_strerror(pa_context_errno(context)));
    }
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(loop);
    }
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (!done || !request.answered || !request.succeeded) {
        return std::string(pa_strerror(pa_context_errno(context)));
    }
    return std::nullopt;
}

std::optional<std::string> DesktopAudioSession::Pulse::moveTo(const std::string& sink,
                                                              const std::string& port) {
    // The change the server makes is this application's override; a refused one changes
    // nothing, so the next change is someone else's.
    overridePending = true;
    auto error = run([&](pa_context_success_cb_t done, void* request) {
        return port.empty() ? pa_context_set_default_sink(context, sink.c_str(), done, request)
                            : pa_context_set_sink_port_by_name(context, sink.c_str(), port.c_str(),
                                                               done, request);
    });
    if (error) {
        overridePending = false;
    }
    return error;
}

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
    for (const auto& [name, sink] : sinks) {
        if (pulsePortType(sink.output(sink.activePort)) != AVAudioSessionPortBuiltInSpeaker) {
            continue;
        }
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
    : pulse_(std::make_unique<Pulse>(mainLoop, center, this)) {
    pulse_->connect();
}

DesktopAudioSession::~DesktopAudioSession() {
    pulse_->close();
}

std::optional<std::string> DesktopAudioSession::overrideOutputAudioPort(PortOverride port) {
    pa_threaded_mainloop_lock(pulse_->loop);
    std::optional<std::string> error;
    if (!pulse_->ready) {
        error = "There is no sound server.";
    } else if (port == PortOverride::Speaker) {
        error = pulse_->overrideToSpeaker();
    } else {
        error = pulse_->undoOverride();
    }
    pa_threaded_mainloop_unlock(pulse_->loop);
    return error;
}

std::vector<std::string> DesktopAudioSession::currentRouteOutputs() const {
    pa_threaded_mainloop_lock(pulse_->loop);
    std::vector<std::string> outputs;
    if (pulse_->ready && !pulse_->route.sink.empty()) {
        outputs.push_back(pulse_->portType);
    }
    pa_threaded_mainloop_unlock(pulse_->loop);
    return outputs;
}

}  // namespace marlet
