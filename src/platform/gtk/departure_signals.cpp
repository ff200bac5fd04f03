#include "platform/gtk/departure_signals.h"

#include <glib-unix.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace marlet {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Where a signal caught by a handler is passed on; -1 when none is watched.
std::atomic<int> caughtFd{-1};

sigset_t departureSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

// A thread started before the signals were blocked (by a library, before main) still takes
// them: there they are caught and passed on, not left to their default action.
void passOn(int /*signal*/) {
    const int fd = caughtFd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    }
}

}  // namespace

void DepartureSignals::block() {
    const sigset_t set = departureSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void DepartureSignals::unblockAll() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

DepartureSignals::DepartureSignals(std::function<void()> handler) : handler_(std::move(handler)) {
    block();
    const sigset_t set = departureSignals();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    caught_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    caughtFd = caught_;
    struct sigaction action {};
    action.sa_handler = passOn;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
    const auto watch = [this](int fd) {
        return g_unix_fd_add(
            fd, G_IO_IN,
            [](gint ready, GIOCondition, gpointer data) -> gboolean {
                // Every signal read (a signalfd) or counted (the eventfd) at once: one handling.
                char buffer[sizeof(signalfd_siginfo) * 4];
                bool received = false;
                while (read(ready, buffer, sizeof buffer) > 0) {
                    received = true;
                }
                if (received) {
                    static_cast<DepartureSignals*>(data)->handler_();
                }
                return G_SOURCE_CONTINUE;
            },
            this);
    };
    for (int fd : {fd_, caught_}) {
        if (fd >= 0) {
            sources_.push_back(watch(fd));
        }
    }
}

DepartureSignals::~DepartureSignals() {
    for (unsigned source : sources_) {
        g_source_remove(source);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
    caughtFd = -1;
    for (int fd : {fd_, caught_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

}  // namespace marlet
