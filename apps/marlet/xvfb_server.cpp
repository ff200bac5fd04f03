#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gtk/departure_signals.h"

namespace marlet {
namespace {

// Applies to each wait for a byte, not to the whole line.
constexpr int kStartTimeoutMilliseconds = 15000;

// Blocks until the child has ended, and reaps it so that no zombie remains. A child that is
// already dead is reaped the same way.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The display number Xvfb writes once it is ready, or "" when it ended or took too long.
std::string readDisplayNumber(int fd) {
    std::string number;
    char c = 0;
    while (true) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, kStartTimeoutMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes means that the write end was closed, so a child that dies is noticed
        // at once.
        if (ready <= 0 || read(fd, &c, 1) != 1) {
            return "";
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
}

}  // namespace

std::unique_ptr<XvfbServer> XvfbServer::start(int width, int height) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(errno));
    }
    const std::string displayFd = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args{"Xvfb", "-displayfd", displayFd, "-screen", "0",
                                  screen, "-nolisten",  "tcp",     "-noreset"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // The server goes when marlet goes, however it ends; but not before: an interrupt from
        // the terminal (sent to marlet's whole process group) must leave marlet its display
        // while it departs.
        DepartureSignals::unblockAll();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setpgid(0, 0);
        if (getppid() != parent) {
            _exit(1);
        }
        // Only the write end stays open across exec, for -displayfd.
        fcntl(pipeFds[1], F_SETFD, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    const std::string number = readDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    if (number.empty()) {
        stop(pid);
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

XvfbServer::~XvfbServer() {
    stop(pid_);
}

}  // namespace marlet
