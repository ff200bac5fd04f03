// The wait at the start of `marlet run` for a killed run's WebKit processes to close the files
// they have open in its data folder: real processes, named by prctl as WebKit names its own.
#include "webkit_leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process, with the given name, that holds `file` open until it is released or, when
// given, `holdFor` has passed.
class FileHoldingChild {
  public:
    FileHoldingChild(const char* name, const fs::path& file, int holdForMilliseconds = -1) {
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
            pollfd wait{release_[0], POLLIN, 0};
            ::poll(&wait, 1, holdForMilliseconds);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char byte = 0;
        const bool held = ::read(ready[0], &byte, 1) == 1 && byte == 'r';
        ::close(ready[0]);
        if (!held) {
            throw std::runtime_error("the child could not open " + path);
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

}  // namespace
}  // namespace marlet::testing
