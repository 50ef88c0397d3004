/*
 * Turns a signal into a notification in two stages joined by a pipe: the handler writes a byte,
 * and a runtime thread reads it and posts. A process-wide table maps each signal number to the
 * write end of its bridge's pipe, since a handler gets no object pointer. Setup publishes the
 * descriptor before installing the handler, and teardown restores the old handling before
 * withdrawing it.
 */
#include "CorvanePlatform/linux/SignalNotificationBridge.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace corvane {
namespace {

constexpr char kPostByte = 'p';
constexpr char kStopByte = 's';

// The pipe each bridged signal writes to; -1 while no bridge serves it.
std::atomic<int>& pipeFor(int signalNumber) {
    // Filled with -1 on first use, since 0 is a valid descriptor. The constructor makes that first
    // call before it installs the handler, so the handler does not run the initialisation itself.
    static std::atomic<int> descriptors[NSIG];
    static const bool initialised = [] {
        for (auto& descriptor : descriptors) descriptor.store(-1);
        return true;
    }();
    (void)initialised;
    return descriptors[signalNumber];
}

void handleBridgedSignal(int signalNumber, siginfo_t* info, void*) {
    // write may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    // A positive code means the kernel raised the signal; only a process of
    // this user may ask for a post.
    const bool sentByThisUser = info != nullptr && info->si_code <= 0 && info->si_uid == ::getuid();
    const int descriptor = pipeFor(signalNumber).load();
    if (sentByThisUser && descriptor >= 0) {
        const char byte = kPostByte;
        // A full pipe already holds a post that has not been read.
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
    }
    errno = savedErrno;
}

void writeFully(int descriptor, char byte) {
    while (::write(descriptor, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace

SignalNotificationBridge::SignalNotificationBridge(Runtime& runtime, int signalNumber, std::string notificationName,
                                                   std::shared_ptr<NamedNotificationCenter> center)
    : signalNumber_(signalNumber), notificationName_(std::move(notificationName)), center_(std::move(center)) {
    // The number indexes the pipe table, so it must lie between 1 and NSIG - 1.
    if (signalNumber_ <= 0 || signalNumber_ >= NSIG) throw std::runtime_error("no such signal: " + std::to_string(signalNumber_));
    int descriptors[2];
    if (::pipe2(descriptors, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make the signal pipe: ") + std::strerror(errno));
    readDescriptor_ = descriptors[0];
    writeDescriptor_ = descriptors[1];
    // The handler must never block on a full pipe.
    ::fcntl(writeDescriptor_, F_SETFL, ::fcntl(writeDescriptor_, F_GETFL) | O_NONBLOCK);

    int unused = -1;
    // Claims the signal in one atomic step: the exchange succeeds only while the entry is -1, so
    // of two bridges made at the same time one gets the signal and the other throws.
    if (!pipeFor(signalNumber_).compare_exchange_strong(unused, writeDescriptor_)) {
        ::close(readDescriptor_);
        ::close(writeDescriptor_);
        throw std::runtime_error("signal " + std::to_string(signalNumber_) + " is already bridged");
    }
    struct sigaction action {};
    action.sa_sigaction = handleBridgedSignal;
    // SA_SIGINFO delivers the sender's user id; SA_RESTART lets many interrupted system calls
    // resume instead of failing with EINTR.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(signalNumber_, &action, &previousAction_) != 0) {
        // Gives the claim back, or the signal would count as bridged from now on.
        pipeFor(signalNumber_).store(-1);
        ::close(readDescriptor_);
        ::close(writeDescriptor_);
        throw std::runtime_error(std::string("cannot handle the signal: ") + std::strerror(errno));
    }
    // Started last, because readPosts uses the members set above.
    thread_ = runtime.startThread("corvane.signal-notifications", QualityOfService::utility, [this] { readPosts(); });
}

SignalNotificationBridge::~SignalNotificationBridge() {
    ::sigaction(signalNumber_, &previousAction_, nullptr);
    pipeFor(signalNumber_).store(-1);
    // Blocking write: the reader drains the pipe, so there is room soon.
    ::fcntl(writeDescriptor_, F_SETFL, ::fcntl(writeDescriptor_, F_GETFL) & ~O_NONBLOCK);
    // The pipe keeps its order, so posts written before the stop byte are still delivered.
    writeFully(writeDescriptor_, kStopByte);
    // The reader must be finished before its descriptors are closed.
    thread_->join();
    ::close(readDescriptor_);
    ::close(writeDescriptor_);
}

void SignalNotificationBridge::readPosts() {
    for (;;) {
        char byte = 0;
        const ssize_t read = ::read(readDescriptor_, &byte, 1);
        if (read < 0 && errno == EINTR) continue;
        // End of file or a read error ends the thread just as the stop byte does.
        if (read <= 0 || byte == kStopByte) return;
        center_->post(notificationName_);
    }
}

}  // namespace corvane
