#pragma once

// Runs Accessibility notification registrations off the main thread. Each
// registration is a synchronous call into another application that may not
// return for a long time, so two limits apply: at most `concurrency` jobs run
// at once in total, and never two for the same process, so that a hung
// registration holds one worker and delays only its own process's later
// jobs. Jobs wait in arrival order, are refused when `capacity` already wait,
// can be withdrawn by owner, and are asked once more just before they run
// whether they are still wanted.
//
// The outcome always arrives through the job's completion: the operation's
// own result, cannotComplete for a job refused because the queue is full,
// and invalidUIElementObserver for a job withdrawn or no longer current.
// Completions arrive on a worker (or on the submitting or cancelling thread
// for refusals and withdrawals); callers that need another thread hop there.

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <set>

namespace corvane {

class AXRegistrationScheduler : public std::enable_shared_from_this<AXRegistrationScheduler> {
public:
    struct Job {
        ProcessID pid = 0;
        // Whose job it is, so the submitter can withdraw all of its jobs.
        Uuid owner;
        std::function<bool()> isCurrent;
        std::function<AXError()> operation;
        std::function<void(AXError)> completion;
    };

    static constexpr int kDefaultConcurrency = 4;
    static constexpr int kDefaultCapacity = 512;
    static constexpr std::string_view kQueueLabel = "corvane.ax-registration";

    // The application's scheduler: its own concurrent worker queue,
    // user-initiated. Both limits must be at least 1.
    static std::shared_ptr<AXRegistrationScheduler> make(Runtime& runtime, int concurrency = kDefaultConcurrency,
                                                         int capacity = kDefaultCapacity);
    // Over a given worker queue, which must run at least `concurrency` blocks at once.
    static std::shared_ptr<AXRegistrationScheduler> make(std::shared_ptr<DispatchQueue> workers, int concurrency, int capacity);

    void submit(ProcessID pid, const Uuid& owner, std::function<bool()> isCurrent, std::function<AXError()> operation,
                std::function<void(AXError)> completion);
    // Withdraws the owner's waiting jobs; a running one is not interrupted
    // (its currency test is how the owner stops it).
    void cancel(const Uuid& owner);

    int concurrency() const { return concurrency_; }
    int capacity() const { return capacity_; }

private:
    AXRegistrationScheduler(std::shared_ptr<DispatchQueue> workers, int concurrency, int capacity);

    struct State {
        std::deque<Job> pending;
        std::set<ProcessID> runningPIDs;
    };

    void pump();
    void run(Job job);

    std::shared_ptr<DispatchQueue> workers_;
    int concurrency_;
    int capacity_;
    StateLocked<State> state_{{}, "ax-registration-scheduler"};
};

}  // namespace corvane
