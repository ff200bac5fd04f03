#pragma once

#include <functional>
#include <vector>

namespace marlet {

// The signals that end the application as closing its window does: SIGINT, SIGTERM, SIGHUP (a
// terminal's interrupt and hang-up, a session ending).
//
// They are blocked and read from a signalfd rather than caught: a blocked signal stays blocked
// in the threads and the processes started afterwards, WebKit's among them, so an interrupt sent
// to the whole process group (as a terminal sends it) does not end WebKit's storage and page
// processes while the application departs and saves. A thread that a library started before
// they were blocked still takes them: a handler there passes them on. One application at a
// time watches them.
class DepartureSignals {
  public:
    // Blocks them in the calling thread and so in every thread it starts from now on. Call
    // before any other thread is started: a thread that has them unblocked would take them
    // with their default action.
    static void block();
    // Unblocks every signal: for a process started from a blocked one (before exec) that must
    // end as usual when it is signalled.
    static void unblockAll();

    // Blocks them (block()) and runs `handler` on the main loop each time one comes.
    explicit DepartureSignals(std::function<void()> handler);
    ~DepartureSignals();
    DepartureSignals(const DepartureSignals&) = delete;
    DepartureSignals& operator=(const DepartureSignals&) = delete;

  private:
    std::function<void()> handler_;
    int fd_ = -1;
    int caught_ = -1;
    std::vector<unsigned> sources_;
};

}  // namespace marlet
