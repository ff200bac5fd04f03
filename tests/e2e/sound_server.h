/*
 * Spawns a private sound server as a child process and ties its life to one object. The
 * constructor returns only after pactl has reached the server, so code holding the object can
 * connect at once. The socket path is fixed first, because the server's arguments and the address
 * given to clients both come from it. The destructor takes the address out of the environment
 * before it stops the child. That environment variable belongs to the whole process, so two
 * objects alive together would overwrite each other's address.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "marlet_process.h"

namespace marlet::testing {

// A PulseAudio server of the test's own on a socket in the folder, with null sinks (no sound
// card needed); programs reach it through PULSE_SERVER, which it sets while it runs.
class SoundServer {
  public:
    struct Sink {
        std::string name;
        // "device.form_factor": "speaker", "headphone" ...
        std::string formFactor;
    };

    SoundServer(const std::filesystem::path& folder, const std::vector<Sink>& sinks)
        : socket_(folder / "native") {
        std::filesystem::create_directories(folder);
        std::vector<std::string> args{
            "/usr/bin/pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--disable-shm=yes",
            "--use-pid-file=no",
            "--log-target=stderr",
            "-L",
            "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1"};
        for (const Sink& sink : sinks) {
            // Each module and its settings form a single argument, since no shell splits the line:
            // a sink {"a", "speaker"} adds "-L" and "module-null-sink sink_name=a
            // sink_properties=device.form_factor=speaker".
            args.insert(args.end(),
                        {"-L", "module-null-sink sink_name=" + sink.name +
                                   " sink_properties=device.form_factor=" + sink.formFactor});
        }
        // These pointers lead into the strings of args, so args must stay unchanged until the
        // spawn; the list ends with a null pointer as posix_spawn requires.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Its own home and runtime folder: nothing of the user's sound settings is touched.
        const std::string home = "HOME=" + folder.string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + folder.string();
        // This replaces the child's environment instead of adding to the test's, so any further
        // variable the server needs has to be listed here.
        std::vector<char*> env{const_cast<char*>(home.c_str()), const_cast<char*>(runtime.c_str()),
                               nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            throw std::runtime_error("cannot start pulseaudio (scripts/setup.sh installs it)");
        }
        setenv("PULSE_SERVER", address().c_str(), 1);
        // A hundred sleeps of 100 ms give the server about ten seconds to open its socket, plus
        // the time the pactl runs take.
        for (int tries = 0; tries < 100; ++tries) {
            if (pactl({"info"}) == 0) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        throw std::runtime_error("pulseaudio did not start: see " + (folder / "log").string());
    }
    ~SoundServer() {
        unsetenv("PULSE_SERVER");
        kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie process stays behind after the test.
        waitpid(pid_, nullptr, 0);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    std::string address() const { return "unix:" + socket_.string(); }

    // Runs pactl on this server; its exit code.
    int pactl(std::vector<std::string> args) const {
        // The server option goes in front of the caller's words: {"info"} runs as pactl --server
        // unix:<folder>/native info.
        args.insert(args.begin(), {"/usr/bin/pactl", "--server", address()});
        return runProcess(args, std::chrono::seconds(10)).exitCode;
    }

  private:
    std::filesystem::path socket_;
    pid_t pid_ = 0;
};

}  // namespace marlet::testing
