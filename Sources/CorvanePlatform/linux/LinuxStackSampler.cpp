#include "CorvanePlatform/linux/LinuxStackSampler.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace corvane {
namespace {

// One capture request, shared with the signal handler. Its state, target
// thread and generation live in one atomic word, so a handler that was
// interrupted before taking a request can never take a later one meant for
// another thread: the generation in its compare-and-swap would not match.
enum RequestState : std::uint64_t { idle, pending, running, finished, cancelled };

struct RequestSlot {
    std::uint64_t generation;
    pid_t thread;
    RequestState state;

    std::uint64_t encoded() const {
        return ((generation & 0xFFFFFF) << 40) | (std::uint64_t{static_cast<std::uint32_t>(thread)} << 8) | state;
    }
    static RequestSlot decoded(std::uint64_t word) {
        return {word >> 40, static_cast<pid_t>(static_cast<std::uint32_t>(word >> 8)), static_cast<RequestState>(word & 0xFF)};
    }
    RequestSlot with(RequestState newState) const { return {generation, thread, newState}; }
};

struct CaptureRequest {
    std::atomic<bool> busy{false};
    std::atomic<std::uint64_t> slot{RequestSlot{0, 0, idle}.encoded()};
    std::uint64_t nextGeneration = 1;
    std::atomic<std::size_t> maximumFrames{0};
    std::atomic<std::size_t> frameCount{0};
    std::uintptr_t frames[LinuxStackSampler::kMaximumFrames] = {};
    sem_t answered;
};

CaptureRequest& request() {
    static CaptureRequest shared;
    return shared;
}

pid_t currentThreadID() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Reads a frame record (saved frame pointer, then return address) through
// the kernel: an unmapped address fails the read instead of faulting.
bool readFrameRecord(std::uintptr_t framePointer, std::uintptr_t record[2]) {
    iovec local{record, 2 * sizeof(std::uintptr_t)};
    iovec remote{reinterpret_cast<void*>(framePointer), 2 * sizeof(std::uintptr_t)};
    const ssize_t read = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    return read == static_cast<ssize_t>(2 * sizeof(std::uintptr_t));
}

struct InterruptedRegisters {
    std::uintptr_t programCounter = 0;
    std::uintptr_t linkRegister = 0;
    bool hasLinkRegister = false;
    std::uintptr_t framePointer = 0;
};

bool readRegisters(const void* context, InterruptedRegisters& registers) {
    if (context == nullptr) return false;
    const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    registers.programCounter = static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
    registers.framePointer = static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RBP]);
    return true;
#elif defined(__aarch64__)
    registers.programCounter = static_cast<std::uintptr_t>(user->uc_mcontext.pc);
    registers.linkRegister = static_cast<std::uintptr_t>(user->uc_mcontext.regs[30]);
    registers.hasLinkRegister = true;
    registers.framePointer = static_cast<std::uintptr_t>(user->uc_mcontext.regs[29]);
    return true;
#else
    (void)user;
    (void)registers;
    return false;
#endif
}

std::size_t walkStack(const InterruptedRegisters& registers, std::uintptr_t* frames, std::size_t maximumFrames) {
    std::size_t count = 0;
    frames[count++] = registers.programCounter;
    if (registers.hasLinkRegister && count < maximumFrames) frames[count++] = registers.linkRegister;

    std::uintptr_t framePointer = registers.framePointer;
    while (count < maximumFrames && framePointer != 0) {
        if (framePointer % sizeof(std::uintptr_t) != 0) break;
        std::uintptr_t record[2] = {0, 0};
        if (!readFrameRecord(framePointer, record)) break;
        const std::uintptr_t previousFramePointer = record[0];
        const std::uintptr_t returnAddress = record[1];
        if (returnAddress == 0) break;
        frames[count++] = returnAddress;
        // Stacks grow down: a caller's frame lies above. Anything else is a
        // broken chain that could loop.
        if (previousFramePointer <= framePointer) break;
        framePointer = previousFramePointer;
    }
    return count;
}

void handleSamplingSignal(int, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    CaptureRequest& shared = request();
    // Only signals this process directed at a thread, and only for the
    // request that names this thread.
    const bool fromThisProcess = info != nullptr && info->si_code == SI_TKILL && info->si_pid == ::getpid();
    std::uint64_t observed = shared.slot.load();
    const RequestSlot slot = RequestSlot::decoded(observed);
    if (fromThisProcess && slot.state == pending && slot.thread == currentThreadID() &&
        shared.slot.compare_exchange_strong(observed, slot.with(running).encoded())) {
        InterruptedRegisters registers;
        std::size_t count = 0;
        if (readRegisters(context, registers)) count = walkStack(registers, shared.frames, shared.maximumFrames.load());
        shared.frameCount.store(count);
        shared.slot.store(slot.with(finished).encoded());
        ::sem_post(&shared.answered);
    }
    errno = savedErrno;
}

bool installHandler() {
    ::sem_init(&request().answered, 0, 0);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = handleSamplingSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(LinuxStackSampler::samplingSignal(), &action, nullptr) == 0;
}

bool handlerInstalled() {
    static const bool installed = installHandler();
    return installed;
}

timespec deadlineAfter(double seconds) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long nanoseconds = static_cast<long>(seconds * 1e9);
    timespec deadline{now.tv_sec + nanoseconds / 1'000'000'000L, now.tv_nsec + nanoseconds % 1'000'000'000L};
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000L;
    }
    return deadline;
}

// Waits for the handler's answer. On a time-out the request is called off,
// unless the handler has already taken it: then it is walking and answers
// shortly, so the wait goes on.
bool awaitAnswer(CaptureRequest& shared, const RequestSlot& request) {
    const timespec deadline = deadlineAfter(LinuxStackSampler::kCaptureTimeout);
    while (true) {
        if (::sem_clockwait(&shared.answered, CLOCK_MONOTONIC, &deadline) == 0) return true;
        if (errno == EINTR) continue;
        std::uint64_t expected = request.encoded();
        if (shared.slot.compare_exchange_strong(expected, request.with(cancelled).encoded())) return false;
        while (::sem_wait(&shared.answered) != 0 && errno == EINTR) {
        }
        return true;
    }
}

}  // namespace

LinuxStackSampler::LinuxStackSampler() { handlerInstalled(); }

int LinuxStackSampler::samplingSignal() { return SIGRTMIN + 3; }

SampledThreadPort LinuxStackSampler::currentThreadPort() { return static_cast<SampledThreadPort>(currentThreadID()); }

std::vector<std::uintptr_t> LinuxStackSampler::captureFrameAddresses(SampledThreadPort thread, std::size_t maximumFrames) {
    if (thread == 0 || maximumFrames == 0 || !handlerInstalled()) return {};
    CaptureRequest& shared = request();
    if (shared.busy.exchange(true)) return {};

    shared.maximumFrames.store(std::min(maximumFrames, kMaximumFrames));
    shared.frameCount.store(0);
    const RequestSlot slot{shared.nextGeneration++, static_cast<pid_t>(thread), pending};
    shared.slot.store(slot.encoded());

    std::vector<std::uintptr_t> frames;
    if (::syscall(SYS_tgkill, ::getpid(), slot.thread, samplingSignal()) == 0 && awaitAnswer(shared, slot)) {
        frames.assign(shared.frames, shared.frames + shared.frameCount.load());
    }
    shared.slot.store(slot.with(idle).encoded());
    shared.busy.store(false);
    return frames;
}

std::optional<StackSymbol> LinuxStackSampler::symbolicate(std::uintptr_t address) {
    Dl_info info{};
    if (address == 0 || ::dladdr(reinterpret_cast<void*>(address), &info) == 0) return std::nullopt;
    StackSymbol symbol;
    if (info.dli_sname != nullptr) symbol.symbolName = info.dli_sname;
    if (info.dli_fname != nullptr) symbol.imagePath = info.dli_fname;
    return symbol;
}

}  // namespace corvane
