/*
 * Lets one managed thread run at a time and moves virtual time when none can. A thread that gives
 * up its turn records its phase and wait, then calls pickNext, which fires due timers, gathers the
 * runnable threads and draws one, or else advances the clock or deals with a stall. grant makes
 * the chosen thread the running one and handOver wakes it through its own condition variable.
 * Threads, timers and faults are shared under mutex_, and faults raised off the main thread queue
 * in pendingFaults_ until the main thread's next interrupt check. shutdown runs once, unwinding
 * idle threads and freezing those inside user code.
 */
#include "CorvanePlatform/dispatch/DeterministicScheduler.hpp"

#include "CorvanePlatform/dispatch/DeterministicQueue.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>

namespace corvane::deterministic {

namespace {

// Moves of virtual time within one runUntilIdle without a horizon: far more
// than any finite sequence of timers a test sets up, and still only seconds
// of real time.
constexpr uint64_t kUntilIdleRunawayAdvances = 100'000;

// Every lock, sync and queue check asks which record is the calling thread's.
// A thread's record never changes while its scheduler lives, so each thread
// keeps the one it was last found to have, tagged with the scheduler's
// serial: a record of a scheduler gone (or of another one that happens to
// take its address) is never answered.
std::atomic<std::uint64_t> lastSchedulerSerial{0};

// A one-entry cache per OS thread. Serials start at 1, so the initial 0 matches no scheduler. A
// thread that alternates between two schedulers overwrites the entry and falls back to the map
// each time.
struct FoundThreadRecord {
    std::uint64_t schedulerSerial = 0;
    ThreadRecord* record = nullptr;
};
thread_local FoundThreadRecord foundThreadRecord;

}  // namespace

struct Scheduler::RandomEngine {
    explicit RandomEngine(std::uint64_t seed) : engine(seed) {}
    std::mt19937_64 engine;
};

Scheduler::Scheduler(const DeterministicRuntime::Options& options)
    : serial_(++lastSchedulerSerial),
      processor_(options.runsOnOneProcessor ? SharedProcessor::claimForCallingThread() : std::nullopt),
      seed_(options.seed),
      wallClockEpoch_(options.wallClockEpoch),
      recordsTrace_(options.recordsTrace),
      keepsTurnAtYields_(options.keepsTurnAtYields),
      undeliveredFaultHandler_(options.undeliveredFaultHandler),
      random_(std::make_unique<RandomEngine>(options.seed)),
      now_(options.initialUptime) {
    // The constructing thread gets a record without an osThread, since it already runs; shutdown
    // skips it when joining for that reason. It holds the turn from the start, so no other thread
    // can run until it blocks or yields.
    auto main = std::make_unique<ThreadRecord>();
    main->name = std::string(kMainQueueLabel);
    main->isMain = true;
    main->phase = ThreadRecord::Phase::running;
    main_ = main.get();
    running_ = main_;
    byOsThread_[std::this_thread::get_id()] = main_;
    threads_.push_back(std::move(main));
}

// Returns at once when the runtime has already shut the scheduler down.
Scheduler::~Scheduler() { shutdown(); }

// ---------------------------------------------------------------------------
// Threads

ThreadRecord* Scheduler::currentThread() {
    if (foundThreadRecord.schedulerSerial == serial_) return foundThreadRecord.record;
    auto found = byOsThread_.find(std::this_thread::get_id());
    // A miss is not cached, so a thread that is registered later is still found.
    if (found == byOsThread_.end()) return nullptr;
    foundThreadRecord = {serial_, found->second};
    return found->second;
}

ThreadRecord& Scheduler::requireManaged(Lock& lock, const std::string& operation) {
    return requireManagedDescribed(lock, [&] { return operation; });
}

ThreadRecord& Scheduler::requireMain(Lock& lock, const std::string& operation) {
    ThreadRecord& self = requireManaged(lock, operation);
    // raise throws in every case, so the return below is reached on the main thread only.
    if (!self.isMain) raise(self, operation + " called off the main thread");
    return self;
}

void Scheduler::beforeBlocking(Lock& lock, ThreadRecord& self, const std::string& operation) {
    beforeBlockingDescribed(lock, self, [&] { return operation; });
}

// The caller must hold the mutex. It keeps the new thread from looking at its record or asking for
// its turn until the map entry at the end is in place.
ThreadRecord& Scheduler::spawn(std::string name, std::function<void(ThreadRecord&)> body, bool bodyIsUserCode) {
    auto record = std::make_unique<ThreadRecord>();
    record->index = threads_.size();
    record->name = std::move(name);
    record->body = std::move(body);
    // A thread spawned while the runtime stops still gets its turn, but skips its body and goes
    // straight to finishing.
    record->aborted = shuttingDown_;
    record->userDepth = bodyIsUserCode ? 1 : 0;
    // The record lives on the heap, so this reference stays valid when threads_ grows and moves
    // its pointers.
    ThreadRecord& thread = *record;
    threads_.push_back(std::move(record));
    // The new thread first waits for the mutex its creator holds, then for
    // its turn. It keeps the scheduler alive in case it is frozen.
    thread.osThread = std::thread([owner = shared_from_this(), &thread] { owner->threadMain(thread); });
    byOsThread_[thread.osThread.get_id()] = &thread;
    return thread;
}

void Scheduler::threadMain(ThreadRecord& self) {
    if (processor_) processor_->pinCallingThread();
    Lock lock(mutex_);
    self.turn.wait(lock, [&] { return running_ == &self; });
    if (!self.aborted) {
        // Moved to a local so that the body and its captures are destroyed below with the mutex
        // released, yet while this thread still holds the turn.
        std::function<void(ThreadRecord&)> body = std::move(self.body);
        lock.unlock();
        std::exception_ptr escaped;
        try {
            // SchedulerAbort is how shutdown unwinds a thread, so it is swallowed. Other
            // exceptions are kept and recorded as faults once the mutex is held again.
            body(self);
        } catch (const SchedulerAbort&) {
        } catch (...) {
            escaped = std::current_exception();
        }
        body = nullptr;
        lock.lock();
        if (escaped) recordEscaped(self, "thread \"" + self.name + "\"", escaped);
    }
    self.userDepth = 0;
    self.body = nullptr;
    // Must precede pickNext: a finished thread is not runnable, so the turn is certain to go
    // elsewhere. handOver is used in place of switchAway because this thread will not wait for
    // another turn.
    self.phase = ThreadRecord::Phase::finished;
    ThreadRecord& next = pickNext();
    grant(next);
    handOver(lock, next);
}

// ---------------------------------------------------------------------------
// Turns

WakeReason Scheduler::waitUntil(Lock& lock, ThreadRecord& self, Wait wait) {
    // The order of the checks decides ties. Faults and aborts come first, and a predicate that
    // holds at the very moment of the deadline counts as satisfied, not timed out. The wait is
    // copied into the record because self.wait is cleared after each wake-up and another round may
    // need it again.
    for (;;) {
        if (interrupt(self)) return WakeReason::abandoned;
        if (wait.isSatisfied && wait.isSatisfied()) return WakeReason::satisfied;
        if (wait.deadline && now() >= *wait.deadline) return WakeReason::timedOut;
        if (checkForCycle(self, wait)) return WakeReason::abandoned;
        self.wait = wait;
        self.phase = ThreadRecord::Phase::blocked;
        // Lets pickNext tell whether any turn was granted since this thread blocked. Blocked at 7
        // with the counter now at 8, a predicate deserves another look; at 7 and 7 nothing has run
        // and time may move on.
        self.blockedAtSwitch = switches_;
        switchAway(lock, self);
        self.wait = Wait{};
        const bool released = std::exchange(self.released, false);
        if (interrupt(self)) return WakeReason::abandoned;
        // Set when pickNext ended the wait for a reason of its own (quiet, recheck or horizon).
        // Otherwise the next round finds the reason by testing the predicate and the deadline
        // again.
        if (released) return self.release;
    }
}

void Scheduler::yield(Lock& lock, ThreadRecord& self) {
    // interrupt comes first so that a fault or abort is delivered even when yields keep the turn.
    if (interrupt(self) || keepsTurnAtYields_) return;
    self.wait = Wait{};
    // Ready keeps this thread among the candidates, so the draw may give the turn straight back.
    self.phase = ThreadRecord::Phase::ready;
    switchAway(lock, self);
    interrupt(self);
}

bool Scheduler::interrupt(ThreadRecord& self) {
    // A thread that is already unwinding must not throw again; it stops
    // waiting instead.
    const bool unwinding = std::uncaught_exceptions() > 0;
    if (self.aborted) {
        if (unwinding) return true;
        throw SchedulerAbort{};
    }
    // The fault is taken out of the record before the throw, so it is raised once.
    if (self.faultToRaise) {
        std::string fault = std::move(*self.faultToRaise);
        self.faultToRaise.reset();
        if (unwinding) return true;
        throw RuntimeFault(fault);
    }
    // Hands over one fault of another thread per call, oldest first. While unwinding or shutting
    // down the list is left alone; shutdown collects what remains.
    if (self.isMain && !pendingFaults_.empty() && !unwinding && !shuttingDown_) {
        std::string fault = pendingFaults_.front();
        pendingFaults_.erase(pendingFaults_.begin());
        throw RuntimeFault(fault);
    }
    return false;
}

void Scheduler::switchAway(Lock& lock, ThreadRecord& self) {
    ThreadRecord& next = pickNext();
    grant(next);
    // Chosen again: the mutex stays held and no wake-up is needed.
    if (&next == &self) return;
    handOver(lock, next);
    // handOver released the mutex. If the turn has already come back by the time it is retaken,
    // the wait condition holds and the wait returns at once.
    lock.lock();
    self.turn.wait(lock, [&] { return running_ == &self; });
}

void Scheduler::handOver(Lock& lock, ThreadRecord& next) {
    // `running_` changed under the mutex and every waiter checks it under
    // the mutex, so a notification after unlocking cannot be missed.
    lock.unlock();
    // One notification is enough, because each record has its own condition variable and only its
    // thread waits on it.
    next.turn.notify_one();
}

void Scheduler::grant(ThreadRecord& next) {
    // A thread that keeps the turn adds no "run" event, though switches_ below still counts the
    // grant.
    if (running_ != &next && keepsTrace()) record({now(), next.name, "run"});
    running_ = &next;
    next.phase = ThreadRecord::Phase::running;
    ++switches_;
}

bool Scheduler::isRunnable(const ThreadRecord& thread) const {
    if (thread.frozen) return false;
    switch (thread.phase) {
        case ThreadRecord::Phase::ready: return true;
        // The thread giving up its turn sets its phase to ready or blocked before picking, so one
        // still marked running is not a candidate.
        case ThreadRecord::Phase::running:
        case ThreadRecord::Phase::finished: return false;
        case ThreadRecord::Phase::blocked: break;
    }
    // These end the wait whatever it is for: the thread needs a turn to throw or to return the
    // reason given to it.
    if (thread.aborted || thread.faultToRaise || thread.released) return true;
    // The shutdown wait is excluded because interrupt delivers no pending faults then; the main
    // thread would be woken for them without effect.
    if (thread.isMain && !pendingFaults_.empty() && thread.wait.kind != WaitKind::shutdown) return true;
    // Evaluated by whichever thread is choosing, with the mutex held, so a wait's predicate must
    // neither block nor lock the scheduler.
    if (thread.wait.isSatisfied && thread.wait.isSatisfied()) return true;
    return thread.wait.deadline && now() >= *thread.wait.deadline;
}

ThreadRecord& Scheduler::pickNext() {
    std::vector<ThreadRecord*>& runnable = runnable_;
    for (;;) {
        // Runs in every round, so timers that came due when the clock moved put their blocks on
        // their queues before the candidates are gathered.
        fireDueTimers();
        runnable.clear();
        for (auto& thread : threads_) {
            if (isRunnable(*thread)) runnable.push_back(thread.get());
        }
        // A lone candidate uses up no random number. Drawing one here would change the
        // interleaving that every seed produces.
        if (runnable.size() == 1) return *runnable.front();
        // The standard fixes the output of mt19937_64 for a seed, and the candidates stand in
        // creation order, so the choice is repeatable. With three runnable threads, a draw of 10
        // gives 10 % 3 = 1, the second oldest.
        if (!runnable.empty()) return *runnable[random_->engine() % runnable.size()];

        // Nothing can run. A main thread waiting on a predicate looks once
        // more before time moves on.
        ThreadRecord& main = *main_;
        const bool mainBlocked = main.phase == ThreadRecord::Phase::blocked;
        // Does not repeat without end: a recheck that changes nothing blocks the main thread again
        // with the current switch count, and the next quiet round goes on to the deadlines.
        if (mainBlocked && main.wait.rechecksWhenQuiet && main.blockedAtSwitch != switches_) {
            main.released = true;
            main.release = WakeReason::recheck;
            continue;
        }
        const std::optional<double> deadline = earliestDeadline();
        // No deadline is left to wait for, so the run is over: either another thread waits for
        // something other than new work, which is a stall, or everything is idle and the main
        // thread is released with quiet.
        if (mainBlocked && main.wait.kind == WaitKind::untilIdle && !deadline) {
            if (anyThreadStuck()) {
                handleStall();
            } else {
                main.released = true;
                main.release = WakeReason::quiet;
            }
            continue;
        }
        // A deadline equal to the horizon is not beyond it, so that work is served first. With a
        // horizon of 12, a deadline of 12 falls through and advances the clock, while one of 12.5
        // stops the clock at 12 and times out.
        if (mainBlocked && main.wait.horizon && (!deadline || *deadline > *main.wait.horizon)) {
            advanceTo(*main.wait.horizon);
            main.released = true;
            main.release = WakeReason::timedOut;
            continue;
        }
        if (deadline) {
            if (isRunawayUntilIdle()) {
                reportRunaway();
                continue;
            }
            advanceTo(*deadline);
            continue;
        }
        // No thread can run, and neither a deadline nor a horizon could change that.
        handleStall();
    }
}

// ---------------------------------------------------------------------------
// Time

std::shared_ptr<WorkHandle> Scheduler::addTimer(std::shared_ptr<DeterministicQueue> queue, double delay, double interval,
                                                std::function<void()> block) {
    auto timer = std::make_shared<TimerState>();
    timer->queue = std::move(queue);
    timer->block = std::move(block);
    timer->interval = interval;
    if (shuttingDown_) {
        // The caller still gets a usable handle, already cancelled, and nothing enters the timer
        // queue.
        timer->cancel();
        return timer;
    }
    // A negative delay counts as 0, so the timer is due the next time a thread is picked.
    timers_.push({now() + std::max(0.0, delay), nextTimerSequence_++, timer});
    return timer;
}

void Scheduler::fireDueTimers() {
    while (!timers_.empty() && timers_.top().uptime <= now()) {
        TimerDeadline due = timers_.top();
        timers_.pop();
        if (due.timer->isCancelled()) {
            // Parked instead of destroyed here: this may be the last reference, and the block's
            // captures should not be destroyed while the mutex is held.
            graveyard_.push_back(std::move(due.timer));
            continue;
        }
        // The next firing is reckoned from when this one was due, not from now, so a repeating
        // timer does not drift: due at 5.0 with an interval of 0.5, it is next due at 5.5 however
        // late this is handled. It is re-armed before the pending check, so a skipped firing does
        // not end the timer.
        if (due.timer->interval > 0) timers_.push({due.uptime + due.timer->interval, nextTimerSequence_++, due.timer});
        // The previous firing is still pending, so this one is merged into it and a slow queue
        // does not pile up copies of the block.
        if (due.timer->firingPending) continue;
        due.timer->firingPending = true;
        DeterministicQueue::Item item;
        item.timer = due.timer;
        due.timer->queue->enqueueLocked(std::move(item));
    }
}

std::optional<double> Scheduler::earliestDeadline() {
    // A cancelled timer at the front would otherwise draw the clock to a moment when nothing
    // happens and keep the runtime from going idle. Those further back are dropped once they reach
    // the front.
    while (!timers_.empty() && timers_.top().timer->isCancelled()) {
        graveyard_.push_back(timers_.top().timer);
        timers_.pop();
    }
    std::optional<double> earliest;
    if (!timers_.empty()) earliest = timers_.top().uptime;
    for (auto& thread : threads_) {
        // A frozen thread takes no more turns, so stopping the clock at its deadline would serve
        // nothing.
        if (thread->phase != ThreadRecord::Phase::blocked || thread->frozen || !thread->wait.deadline) continue;
        if (!earliest || *thread->wait.deadline < *earliest) earliest = *thread->wait.deadline;
    }
    return earliest;
}

bool Scheduler::anyThreadStuck() const {
    // Threads waiting as idle are merely out of work. pickNext asks this only when no deadline is
    // pending, so a thread in another kind of wait cannot be helped by time.
    return std::any_of(threads_.begin(), threads_.end(), [](const auto& thread) {
        return !thread->isMain && !thread->frozen && thread->phase == ThreadRecord::Phase::blocked && thread->wait.kind != WaitKind::idle;
    });
}

bool Scheduler::isRunawayUntilIdle() {
    const ThreadRecord& main = *main_;
    if (main.phase != ThreadRecord::Phase::blocked || main.wait.kind != WaitKind::untilIdle || main.wait.horizon) return false;
    // Counts as it tests, so it must be called once per advance. The first 100'000 pass and the
    // next one is reported.
    return ++untilIdleAdvances_ > kUntilIdleRunawayAdvances;
}

void Scheduler::reportRunaway() {
    untilIdleAdvances_ = 0;
    std::string report = "runaway: running until idle, virtual time moved on " + std::to_string(kUntilIdleRunawayAdvances) +
                         " times and nothing went idle; a repeating timer or a sleeping loop never stops (give runUntilIdle a horizon)";
    if (!timers_.empty()) report += "; next timer due on \"" + timers_.top().timer->queue->label() + "\"";
    report += "\n" + threadReportLocked();
    faults_.push_back(report);
    // Given to the main thread directly, which makes it runnable and lets its wait throw. Adding
    // it to pendingFaults_ as well would deliver it twice.
    main_->faultToRaise = report;
}

void Scheduler::advanceTo(double uptime) {
    // Keeps virtual time from going backwards, and a move to the present moment leaves no trace
    // event.
    if (uptime <= now()) return;
    now_ = uptime;
    if (recordsTrace_) record({uptime, "", "time"});
}

// ---------------------------------------------------------------------------
// Faults, trace and reports

void Scheduler::raise(ThreadRecord& self, const std::string& message) {
    const std::string fault = self.isMain ? message : message + " (on " + self.name + ")";
    faults_.push_back(fault);
    if (self.isMain) throw RuntimeFault(fault);
    // Queued for the main thread here, while the exception below only unwinds this thread. Its
    // separate type tells recordEscaped that the fault is already listed.
    pendingFaults_.push_back(fault);
    throw QueuedRuntimeFault(fault);
}

void Scheduler::recordEscaped(ThreadRecord& self, const std::string& where, std::exception_ptr exception) {
    std::string fault;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The handlers run from
        // the most specific type to the catch-all.
        std::rethrow_exception(exception);
    } catch (const QueuedRuntimeFault&) {
        return;
    } catch (const RuntimeFault& error) {
        fault = error.what();
    } catch (const std::exception& error) {
        fault = "exception escaped " + where + ": " + error.what();
    } catch (...) {
        fault = "exception escaped " + where;
    }
    if (!self.isMain) fault += " (on " + self.name + ")";
    faults_.push_back(fault);
    pendingFaults_.push_back(fault);
}

void Scheduler::record(InterleavingEvent event) {
    if (!recordsTrace_ || trace_.size() > kTraceLimit) return;
    // The entry after the last allowed one becomes a marker. The size then exceeds the limit, and
    // the check above drops later events.
    if (trace_.size() == kTraceLimit) event = {now(), "", "trace truncated"};
    trace_.push_back(std::move(event));
}

std::vector<InterleavingEvent> Scheduler::trace() {
    std::lock_guard<std::mutex> guard(mutex_);
    return trace_;
}

std::vector<std::string> Scheduler::faults() {
    std::lock_guard<std::mutex> guard(mutex_);
    return faults_;
}

std::string Scheduler::threadReport() {
    std::lock_guard<std::mutex> guard(mutex_);
    return threadReportLocked();
}

std::vector<runtime_checks::QueueOnStack> Scheduler::queueStackOf(const ThreadRecord& thread, bool mainAlways) const {
    std::vector<runtime_checks::QueueOnStack> stack;
    // With mainAlways the main thread counts as being on the main queue even outside its blocks;
    // without it, only while it runs one.
    if (thread.isMain && (mainAlways || thread.mainBlockDepth > 0)) stack.push_back({kMainQueueLabel, ranks::kMainQueueRank});
    for (const DeterministicQueue* queue : thread.queueStack) stack.push_back({queue->label(), queue->rank()});
    return stack;
}

// The list holds weak references, which shutdown locks one by one, so registration does not keep a
// queue alive.
void Scheduler::registerQueue(const std::shared_ptr<DeterministicQueue>& queue) { queues_.push_back(queue); }

// ---------------------------------------------------------------------------
// Shutdown

void Scheduler::stopThreads() {
    for (auto& thread : threads_) {
        if (thread->isMain || thread->phase == ThreadRecord::Phase::finished) continue;
        // User code is on this thread's stack, so it is left where it is. The others become
        // runnable through aborted and throw SchedulerAbort when they next get the turn.
        if (thread->userDepth > 0) {
            thread->frozen = true;
        } else {
            thread->aborted = true;
        }
    }
}

void Scheduler::reportThreadsStuckAtShutdown() {
    // Waits that nothing but another thread's action could end: new work and
    // the main thread's service of its queue stop with the runtime anyway.
    std::string stuck;
    for (const auto& thread : threads_) {
        if (thread->isMain || thread->frozen || thread->phase != ThreadRecord::Phase::blocked) continue;
        // The kind first: only the waits below keep what they wait on alive.
        const WaitKind kind = thread->wait.kind;
        if (kind != WaitKind::semaphore && kind != WaitKind::lock && kind != WaitKind::sync && kind != WaitKind::join) continue;
        // A wait with a deadline would end by itself, and a runnable thread is not stuck.
        if (thread->wait.deadline || isRunnable(*thread)) continue;
        stuck += (stuck.empty() ? "" : "; ") + thread->name + " waits in " + describeWait(thread->wait);
    }
    if (stuck.empty()) return;
    const std::string report = "stuck when the runtime stopped: " + stuck + "\n" + threadReportLocked();
    faults_.push_back(report);
    pendingFaults_.push_back(report);
}

void Scheduler::shutdown() {
    // Declared outside the locked scope so that the work and timers dropped below outlive it and
    // are destroyed without the mutex.
    std::vector<std::deque<DeterministicQueue::Item>> droppedWork;
    std::vector<std::shared_ptr<void>> droppedTimers;
    std::vector<std::string> undelivered;
    {
        Lock lock(mutex_);
        if (shuttingDown_) return;
        // From here on new timers come back cancelled, new threads skip their bodies and interrupt
        // no longer throws pending faults at the main thread.
        shuttingDown_ = true;
        while (!timers_.empty()) {
            droppedTimers.push_back(timers_.top().timer);
            timers_.pop();
        }
        for (auto& weakQueue : queues_) {
            if (auto queue = weakQueue.lock()) droppedWork.push_back(queue->takePending());
        }
        // Must come before stopThreads, which marks threads frozen or aborted; the report passes
        // over the first and takes the second for runnable, so it would find nothing.
        reportThreadsStuckAtShutdown();
        stopThreads();
        // Give every other thread the turn until it has unwound and ended.
        ThreadRecord* self = currentThread();
        auto othersFinished = [this] {
            return std::all_of(threads_.begin(), threads_.end(), [](const auto& thread) {
                return thread->isMain || thread->frozen || thread->phase == ThreadRecord::Phase::finished;
            });
        };
        if (self == main_) {
            while (!othersFinished()) {
                main_->wait = Wait{WaitKind::shutdown, "stopping the runtime", othersFinished};
                main_->phase = ThreadRecord::Phase::blocked;
                // Called directly because waitUntil begins with interrupt, which could throw a
                // fault held for the main thread out of the shutdown. The loop tests again after
                // each return, since one turn need not finish every thread.
                switchAway(lock, *main_);
            }
            main_->wait = Wait{};
        }
        // Taken after the others have unwound, so faults recorded on their way out are included.
        undelivered = std::exchange(pendingFaults_, {});
        droppedTimers.insert(droppedTimers.end(), graveyard_.begin(), graveyard_.end());
        graveyard_.clear();
    }
    for (auto& thread : threads_) {
        if (!thread->osThread.joinable()) continue;
        // A frozen thread gets no further turn, so joining it would hang. The scheduler reference
        // it holds keeps the mutex and condition variable it sleeps on alive.
        if (thread->frozen) {
            thread->osThread.detach();
        } else {
            thread->osThread.join();
        }
    }
    // Destroyed after the joins and outside the mutex, so destructors of captured objects can call
    // into the scheduler.
    droppedWork.clear();
    droppedTimers.clear();
    if (processor_) processor_->release();
    for (const std::string& fault : undelivered) {
        if (undeliveredFaultHandler_) {
            undeliveredFaultHandler_(fault);
        } else {
            std::fprintf(stderr, "corvane: runtime fault never delivered to the main thread: %s\n", fault.c_str());
        }
    }
    // Comes after the loop so that every undelivered fault has been printed before the process
    // ends.
    if (!undelivered.empty() && !undeliveredFaultHandler_) std::abort();
}

}  // namespace corvane::deterministic
