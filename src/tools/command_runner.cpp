/*
 * Runs a program without a shell, waits for it to end and returns what it wrote together with its
 * exit code. The child's output goes through a pipe that is read to its end before the child is
 * waited for; the other way round, a child that fills the pipe would block for good.
 */
#include "tools/command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace marlet {

CommandOutput runCommand(const std::vector<std::string>& argv,
                         const std::filesystem::path& workingFolder, bool withErrors) {
    CommandOutput result;
    int pipeFds[2];
    // The close-on-exec flag keeps the original pipe ends out of the child; the copies made by
    // dup2 do not carry it and stay open there.
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (withErrors) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    // The spawn call wants writable char pointers, so these copies must outlive it.
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (std::string& arg : copies) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    // The parent's write end has to be closed before reading, or read would never report the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            // A read interrupted by a signal is tried again; another error ends the reading but
            // keeps the output so far.
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    ::close(pipeFds[0]);
    if (spawned != 0) {
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp reports a program that is not there as exit status 127 of the child.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace marlet
