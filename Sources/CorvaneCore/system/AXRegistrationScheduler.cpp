/*
 * Runs registration jobs on a worker queue, with at most one job per process at a time and at most
 * `concurrency_` in all. submit puts a job in a bounded waiting list, pump moves startable jobs to
 * the workers, and run executes one, frees its process and pumps again. The waiting list and the
 * set of busy processes change only under the state lock, while completions are called outside it.
 */
#include "CorvaneCore/system/AXRegistrationScheduler.hpp"

#include "CorvaneCore/shell/Precondition.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {

std::shared_ptr<AXRegistrationScheduler> AXRegistrationScheduler::make(Runtime& runtime, int concurrency, int capacity) {
    CORVANE_PRECONDITION(concurrency >= 1, "the registration scheduler needs at least one worker");
    return make(runtime.makeConcurrentQueue(std::string(kQueueLabel), concurrency, QualityOfService::userInitiated), concurrency, capacity);
}

// The scheduler has to be held by a shared_ptr, because pump calls shared_from_this.
std::shared_ptr<AXRegistrationScheduler> AXRegistrationScheduler::make(std::shared_ptr<DispatchQueue> workers, int concurrency, int capacity) {
    return std::shared_ptr<AXRegistrationScheduler>(new AXRegistrationScheduler(std::move(workers), concurrency, capacity));
}

AXRegistrationScheduler::AXRegistrationScheduler(std::shared_ptr<DispatchQueue> workers, int concurrency, int capacity)
    : workers_(std::move(workers)), concurrency_(concurrency), capacity_(capacity) {
    CORVANE_PRECONDITION(concurrency >= 1, "the registration scheduler needs at least one worker");
    CORVANE_PRECONDITION(capacity >= 1, "the registration scheduler needs room for at least one waiting job");
    // Tests the member, as the parameter has already been moved from.
    CORVANE_PRECONDITION(workers_ != nullptr, "the registration scheduler needs a worker queue");
}

void AXRegistrationScheduler::submit(ProcessID pid, const Uuid& owner, std::function<bool()> isCurrent, std::function<AXError()> operation,
                                     std::function<void(AXError)> completion) {
    Job job{pid, owner, std::move(isCurrent), std::move(operation), std::move(completion)};
    const bool accepted = state_.withLock([&](State& state) {
        // Only waiting jobs count towards the capacity, not running ones. A refused job is not
        // moved, so its completion can still be called below, on the submitting thread.
        if (static_cast<int>(state.pending.size()) >= capacity_) return false;
        state.pending.push_back(std::move(job));
        return true;
    });
    if (accepted) {
        pump();
    } else {
        job.completion(AXError::cannotComplete);
    }
}

// Withdraws only jobs that still wait; one already handed to the workers is left to its own
// isCurrent check. Completions run after the lock is released, so they may call the scheduler
// again.
void AXRegistrationScheduler::cancel(const Uuid& owner) {
    std::vector<Job> withdrawn = state_.withLock([&](State& state) {
        std::vector<Job> removed;
        std::deque<Job> kept;
        for (Job& job : state.pending) {
            if (job.owner == owner) {
                removed.push_back(std::move(job));
            } else {
                kept.push_back(std::move(job));
            }
        }
        state.pending = std::move(kept);
        return removed;
    });
    for (Job& job : withdrawn) job.completion(AXError::invalidUIElementObserver);
}

// With two slots and waiting jobs A1, A2, B1 (processes A and B), A1 and B1 start, and A2 waits
// until A1 is done. Choosing a job and marking its process busy happen under one lock, so
// concurrent pumps cannot start two jobs for the same process.
void AXRegistrationScheduler::pump() {
    std::vector<Job> batch = state_.withLock([&](State& state) {
        std::vector<Job> started;
        while (static_cast<int>(state.runningPIDs.size()) < concurrency_) {
            // A process with a running job keeps its waiting jobs in place;
            // later jobs of other processes go ahead of them.
            auto next = std::find_if(state.pending.begin(), state.pending.end(),
                                     [&](const Job& job) { return !state.runningPIDs.contains(job.pid); });
            if (next == state.pending.end()) break;
            state.runningPIDs.insert(next->pid);
            started.push_back(std::move(*next));
            state.pending.erase(next);
        }
        return started;
    });
    for (Job& job : batch) {
        // `self` keeps the scheduler alive until the job has finished.
        workers_->async([self = shared_from_this(), job = std::move(job)]() mutable { self->run(std::move(job)); });
    }
}

void AXRegistrationScheduler::run(Job job) {
    // Checked on the worker just before the operation, so a job that went stale while waiting
    // skips it but still gets its completion.
    const AXError result = job.isCurrent() ? job.operation() : AXError::invalidUIElementObserver;
    job.completion(result);
    // The process is released only after its completion ran, so a job that
    // the completion submits for the same process waits for this one.
    state_.withLock([&](State& state) { state.runningPIDs.erase(job.pid); });
    // Fills the slot just freed; otherwise waiting jobs would sit until the next submit.
    pump();
}

}  // namespace corvane
