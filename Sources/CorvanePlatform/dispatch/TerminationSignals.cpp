/*
 * Blocks the termination signals, then lets one thread poll two descriptors: a signalfd that
 * delivers them and an eventfd that stop() writes to. Blocking comes first, because an unblocked
 * signal would take its default action instead of waiting to be read. The ready flag and the
 * pending set together answer hasBeenSignalled() from other threads.
 */
#include "CorvanePlatform/dispatch/TerminationSignals.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace corvane {

namespace {

// SIGHUP comes when the terminal the program was started from closes and
// SIGQUIT with Ctrl-\ in it: by default both end the process there and
// then, leaving what a layer hid hidden, so they quit in order as well.
constexpr int kTerminationSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

sigset_t terminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kTerminationSignals) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

std::string terminationSignalLine(int signal, int senderProcess) {
    // Gives "TERM" without the prefix, or null for a number it does not know, so 99 reads "signal
    // 99".
    const char* const abbreviation = sigabbrev_np(signal);
    std::string line = "Received " + (abbreviation ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal));
    if (senderProcess > 0) line += " from process " + std::to_string(senderProcess);
    return line + "; Corvane quits.";
}

TerminationSignalWatcher::TerminationSignalWatcher() {
    const sigset_t signals = terminationSignals();
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) throw std::runtime_error("cannot block the termination signals");
    signalDescriptor_ = signalfd(-1, &signals, SFD_CLOEXEC);
    stopDescriptor_ = eventfd(0, EFD_CLOEXEC);
    if (signalDescriptor_ < 0 || stopDescriptor_ < 0) throw std::runtime_error("cannot watch the termination signals");
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
    // The thread polls both descriptors, so it must have ended before they are closed.
    stop();
    if (signalDescriptor_ >= 0) close(signalDescriptor_);
    if (stopDescriptor_ >= 0) close(stopDescriptor_);
}

void TerminationSignalWatcher::start(std::function<void(int signal, int senderProcess)> onSignal) {
    if (thread_.joinable()) throw std::logic_error("termination signals are already watched");
    thread_ = std::thread([this, onSignal = std::move(onSignal)] { watch(onSignal); });
}

void TerminationSignalWatcher::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop. It must not
    // be called from onSignal, where the thread would join itself.
    if (!thread_.joinable()) return;
    // An eventfd accepts only writes of eight bytes; a nonzero count makes it readable and wakes
    // the poll.
    const uint64_t one = 1;
    ssize_t written;
    do {
        written = write(stopDescriptor_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
    thread_.join();
}

bool TerminationSignalWatcher::hasBeenSignalled() const {
    // Covers signals already read, which are no longer pending. The flag is never cleared, so the
    // answer stays true.
    if (hasReadySignal_) return true;
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (const int signal : kTerminationSignals) {
        if (sigismember(&pending, signal) == 1) return true;
    }
    return false;
}

void TerminationSignalWatcher::watch(std::function<void(int, int)> onSignal) {
    pthread_setname_np(pthread_self(), "corvane.signals");
    for (;;) {
        pollfd descriptors[2] = {{signalDescriptor_, POLLIN, 0}, {stopDescriptor_, POLLIN, 0}};
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stopping is looked at first: a signal that becomes ready together with it is left unread
        // and gets no callback.
        if (descriptors[1].revents != 0) return;
        if (descriptors[0].revents == 0) continue;
        // Before the read takes the signal off the pending set, so that
        // hasBeenSignalled() never misses it in between.
        hasReadySignal_ = true;
        signalfd_siginfo received{};
        if (read(signalDescriptor_, &received, sizeof received) != static_cast<ssize_t>(sizeof received)) continue;
        onSignal(static_cast<int>(received.ssi_signo), static_cast<int>(received.ssi_pid));
    }
}

}  // namespace corvane
