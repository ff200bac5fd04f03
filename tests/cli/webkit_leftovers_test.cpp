// The wait at the start of `marlet run` for a killed run's WebKit processes to close the files
// they have open in its data folder: real processes, named by prctl as WebKit names its own.
#include "webkit_leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a child holds its file: until released, or for that many milliseconds.
struct Hold {
    int releaseFd = -1;
    int milliseconds = -1;
};

[[noreturn]] void holdThenExit(const Hold& hold) {
    pollfd wait{hold.releaseFd, POLLIN, 0};
    ::poll(&wait, 1, hold.milliseconds);
    ::_exit(0);
}

void* holdOnAnotherThread(void* hold) {
    holdThenExit(*static_cast<const Hold*>(hold));
}

// A killed WebKit process ends thread by thread; the child can end its main thread first, the
// file held by the other.
enum class Threads { One, MainThreadEnds };

// A child process, with the given name, that holds `file` open until it is released or, when
// given, `holdForMilliseconds` have passed.
class FileHoldingChild {
  public:
    FileHoldingChild(const char* name, const fs::path& file, int holdForMilliseconds = -1,
                     Threads threads = Threads::One) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) {
            throw std::runtime_error("pipe failed");
        }
        const std::string path = file.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            ::close(release_[1]);
            const char byte = fd >= 0 ? 'r' : 'x';
            if (::write(ready[1], &byte, 1) != 1) {
                ::_exit(1);
            }
            // Static: the main thread's end must not take it with it.
            static Hold hold;
            hold = {release_[0], holdForMilliseconds};
            if (threads == Threads::One) {
                holdThenExit(hold);
            }
            pthread_t holder{};
            if (::pthread_create(&holder, nullptr, holdOnAnotherThread, &hold) != 0) {
                ::_exit(1);
            }
            ::syscall(SYS_exit, 0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char byte = 0;
        const bool held = ::read(ready[0], &byte, 1) == 1 && byte == 'r';
        ::close(ready[0]);
        if (!held) {
            throw std::runtime_error("the child could not open " + path);
        }
        if (threads == Threads::MainThreadEnds) {
            awaitMainThreadEnd();
        }
    }
    ~FileHoldingChild() {
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
    }
    FileHoldingChild(const FileHoldingChild&) = delete;
    FileHoldingChild& operator=(const FileHoldingChild&) = delete;

    pid_t pid() const { return pid_; }

    // Ended, not yet reaped: a zombie holds no files.
    bool exited() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }

  private:
    // The first thread of a process that has ended shows as a zombie while the others run.
    void awaitMainThreadEnd() const {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close != std::string::npos && line.substr(close + 2, 1) == "Z") {
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        throw std::runtime_error("the child's main thread did not end");
    }

    pid_t pid_ = 0;
    int release_[2] = {-1, -1};
};

class WebKitLeftoversTest : public ::testing::Test {
  protected:
    WebKitLeftoversTest() { fs::create_directories(data_ / "Library/WebKit"); }

    TempDir temp_;
    const fs::path data_ = temp_ / "data";
};

TEST_F(WebKitLeftoversTest, WaitsWhileAWebKitProcessHoldsAFileBelowTheFolderUntilItExits) {
    const fs::path store = data_ / "Library/WebKit/IndexedDB.sqlite3";
    FileHoldingChild network("WebKitNetworkPr", store, 1000);

    const WebKitLetGo letGo = waitForWebKitToLetGo(data_, 60s, 20ms);

    ASSERT_TRUE(letGo.holder);
    EXPECT_EQ(letGo.holder->pid, network.pid());
    EXPECT_EQ(letGo.holder->file, fs::canonical(store));
    EXPECT_FALSE(letGo.gaveUp);
    EXPECT_TRUE(network.exited());
}

TEST_F(WebKitLeftoversTest, DoesNotWaitForOtherProgramsNorForFilesBesideTheFolder) {
    // A folder whose name begins with the data folder's is not below it.
    FileHoldingChild beside("WebKitWebProces", temp_ / "data-other", -1);
    FileHoldingChild otherProgram("sqlite3", data_ / "Library/WebKit/IndexedDB.sqlite3", -1);

    const WebKitLetGo letGo = waitForWebKitToLetGo(data_, 60s, 20ms);

    EXPECT_FALSE(letGo.holder);
    EXPECT_FALSE(letGo.gaveUp);
}

TEST_F(WebKitLeftoversTest, GivesUpAtTheBoundNamingTheProcessThatStillHoldsItsFile) {
    const fs::path store = data_ / "Library/WebKit/localstorage.sqlite3";
    FileHoldingChild web("WebKitWebProces", store, -1);

    const WebKitLetGo letGo = waitForWebKitToLetGo(data_, 100ms, 20ms);

    ASSERT_TRUE(letGo.holder);
    EXPECT_EQ(letGo.holder->pid, web.pid());
    EXPECT_TRUE(letGo.gaveUp);
}

TEST_F(WebKitLeftoversTest, WaitsForAProcessWhoseMainThreadEndedWhileAnotherHoldsItsFiles) {
    const fs::path store = data_ / "Library/WebKit/IndexedDB.sqlite3";
    FileHoldingChild network("WebKitNetworkPr", store, -1, Threads::MainThreadEnds);

    const WebKitLetGo letGo = waitForWebKitToLetGo(data_, 100ms, 20ms);

    ASSERT_TRUE(letGo.holder);
    EXPECT_EQ(letGo.holder->pid, network.pid());
    EXPECT_TRUE(letGo.gaveUp);
}

}  // namespace
}  // namespace marlet::testing
