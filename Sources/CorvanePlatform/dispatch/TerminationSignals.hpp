#pragma once

// SIGHUP, SIGINT, SIGQUIT and SIGTERM as ordinary calls: the signals are blocked and read
// from a signalfd by a thread of their own, so the callback may do anything
// a thread may (stop the main loop, log), which a signal handler may not.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace corvane {

// The log line of a quit by signal: "Received SIGTERM from process 4242;
// Corvane quits." The process is left out when the kernel sent it (a
// terminal that closed, Ctrl-C typed in it).
std::string terminationSignalLine(int signal, int senderProcess);

class TerminationSignalWatcher {
public:
    // Blocks those signals in the calling thread; threads started later
    // inherit that, so construct it before any other thread starts.
    TerminationSignalWatcher();
    // Stops watching. The signals stay blocked, so one arriving late cannot
    // end the process halfway through its orderly exit.
    ~TerminationSignalWatcher();

    TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

    // Calls `onSignal` with the signal number and the process that sent it
    // (0 when the kernel did), on the watcher's thread, for each signal
    // received.
    void start(std::function<void(int signal, int senderProcess)> onSignal);
    // Ends the watcher's thread; once it returns, `onSignal` is not called
    // again, so what the callback uses may go.
    void stop();

    // Whether one of them came, whether or not the callback has been
    // called for it yet: a signal still pending counts. Any thread.
    bool hasBeenSignalled() const;

private:
    void watch(std::function<void(int, int)> onSignal);

    int signalDescriptor_ = -1;
    int stopDescriptor_ = -1;
    std::thread thread_;
    std::atomic<bool> hasReadySignal_ = false;
};

}  // namespace corvane
