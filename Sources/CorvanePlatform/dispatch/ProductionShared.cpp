/*
 * Holds what the runtime's threads have in common: clock readings, each thread's stack of queues,
 * the logging of escaped exceptions, and the worker threads whose queue ended on them. The stack
 * is thread-local and needs no lock, while released workers are handed over under a mutex.
 */
#include "CorvanePlatform/dispatch/ProductionShared.hpp"

#include <chrono>
#include <ctime>
#include <pthread.h>

namespace corvane::production {

double monotonicUptime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 500000000 ns give 12.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ProductionClock::wallClockSeconds() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}

ThreadState& currentThreadState() {
    thread_local ThreadState state;
    return state;
}

std::vector<runtime_checks::QueueOnStack> Shared::queueStackOfCurrentThread() const {
    std::vector<runtime_checks::QueueOnStack> stack;
    // The main thread counts as being on the main queue even outside a block, so that entry comes
    // first, beneath the queues entered by sync.
    if (isMainThread()) stack.push_back({kMainQueueLabel, ranks::kMainQueueRank});
    for (const DispatchQueue* queue : currentThreadState().queueStack) {
        stack.push_back({queue->label(), ranks::queueRank(queue->label())});
    }
    return stack;
}

void Shared::logEscapedException(const std::string& where, std::exception_ptr exception) {
    std::string what = "unknown exception";
    try {
        // Rethrowing gives access to the exception's type; one not derived from std::exception
        // keeps the default text.
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    LogEntry entry;
    entry.subsystem = std::string(kLogSubsystem);
    entry.category = "runtime";
    entry.level = LogLevel::fault;
    entry.message = "[runtime] An exception escaped a block on " + where + ": " + what;
    entry.isPrivate = false;
    entry.uptime = clock_.uptime();
    log_->write(entry);
}

Shared::~Shared() { joinReleasedWorkers(); }

void Shared::adoptReleasedWorker(std::thread worker) {
    std::lock_guard<std::mutex> guard(releasedWorkersMutex_);
    releasedWorkers_.push_back(std::move(worker));
}

void Shared::joinReleasedWorkers() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(releasedWorkersMutex_);
        // Joining happens without the mutex, so another worker can still be adopted meanwhile.
        workers.swap(releasedWorkers_);
    }
    for (std::thread& worker : workers) {
        // The last reference to the runtime's shared state can be dropped
        // by a released worker itself, as it leaves.
        if (worker.get_id() == std::this_thread::get_id()) {
            // A thread can't join itself, and destroying a joinable std::thread ends the process.
            worker.detach();
        } else {
            worker.join();
        }
    }
}

void requireNoStateLockHeld(std::string_view operation) {
    if (auto violation = runtime_checks::stateLockViolation(operation)) throw RuntimeFault(*violation);
}

void nameCurrentThread(const std::string& name) {
    // Linux refuses names over 15 bytes plus the terminator instead of shortening them, so a
    // 20-byte label keeps its first 15.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace corvane::production
