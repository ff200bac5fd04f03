#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace marlet::testing {

// What a finished program printed and how it ended.
struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;

    // The newline is part of the search, so a last line that was never ended does not count.
    bool printed(const std::string& line) const {
        return out.find(line + "\n") != std::string::npos;
    }
};

// Called with each line of standard output (without its newline) as it comes, while the program
// runs.
using LineHandler = std::function<void(std::string_view line)>;

// How the program is started beyond its arguments.
struct SpawnOptions {
    // In a process group of its own, led by it (as a shell starts a job): kill(-pid, ...)
    // reaches it and every process it starts, as the terminal's interrupt does.
    bool ownProcessGroup = false;
    // Told the program's process id once it runs.
    std::function<void(pid_t)> started;
};

// Runs a program to its end, reading its standard output and error; a program still running
// after the limit is killed (exit code -1). The environment is this process's, with the
// "NAME=value" entries given added or replacing.
inline ProcessResult runProcess(const std::vector<std::string>& args,
                                std::chrono::seconds limit = std::chrono::seconds(90),
                                const LineHandler& onLine = {},
                                const std::vector<std::string>& environment = {},
                                const SpawnOptions& spawn = {}) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    std::vector<std::string> copies = args;
    for (auto& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view existing(*entry);
        const std::string_view name = existing.substr(0, existing.find('='));
        bool replaced = false;
        for (const std::string& given : environment) {
            replaced = replaced || given.substr(0, given.find('=')) == name;
        }
        if (!replaced) {
            variables.emplace_back(existing);
        }
    }
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (spawn.ownProcessGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + args.front());
    }

    if (spawn.started) {
        spawn.started(pid);
    }
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                const std::size_t before = sinks[i]->size();
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
                if (i == 0 && onLine) {
                    // Each line completed by what came in.
                    std::size_t start = result.out.rfind('\n', before == 0 ? 0 : before - 1);
                    start = start == std::string::npos || before == 0 ? 0 : start + 1;
                    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
                         start = end + 1) {
                        onLine(std::string_view(result.out).substr(start, end - start));
                    }
                }
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const auto& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace marlet::testing
