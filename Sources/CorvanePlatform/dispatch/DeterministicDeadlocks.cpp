// How the deterministic scheduler turns a hang into a report: a stall
// (nothing can run, no deadline is pending) while the main thread waits for
// something that cannot happen, and a cycle of threads each waiting for a
// queue, lock or thread that the next one holds, found the moment the wait
// that closes it begins.

#include "CorvanePlatform/dispatch/DeterministicScheduler.hpp"

#include "CorvanePlatform/dispatch/DeterministicPrimitives.hpp"
#include "CorvanePlatform/dispatch/DeterministicQueue.hpp"

#include <algorithm>
#include <cstdio>

namespace corvane::deterministic {

namespace {

// An idle wait means a worker or run loop has nothing to do, which is no sign of a hang.
// handleStall() therefore leaves idle threads other than the main thread alone.
bool waitsForNewWork(WaitKind kind) { return kind == WaitKind::idle; }

// In these two waits the main thread still runs main-queue blocks, so waitTargets() doesn't count
// it as holding up a sync onto the main queue.
bool servicesMainQueue(WaitKind kind) { return kind == WaitKind::mainLoop || kind == WaitKind::untilIdle; }

// Six fixed decimals, so 1.5 reads "1.500000". snprintf cuts a longer text at the buffer's end and
// still terminates it.
std::string deadlockUptimeText(double uptime) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", uptime);
    return buffer;
}

}  // namespace

// Expects the scheduler mutex to be held. Outside shutdown it faults the main thread, whatever it
// waits for, and the other blocked threads that aren't idle. If main joins a worker that is idle
// on its queue, main gets the report and the worker stays as it is.
void Scheduler::handleStall() {
    if (shuttingDown_) {
        // Whatever still waits is stopped; the main thread takes the turn
        // back once everything has ended or been frozen.
        stopThreads();
        const bool anyLeft = std::any_of(threads_.begin(), threads_.end(), [this](const auto& thread) { return isRunnable(*thread); });
        if (!anyLeft) main_->released = true;
        return;
    }
    std::vector<ThreadRecord*> involved;
    for (auto& thread : threads_) {
        if (thread->phase != ThreadRecord::Phase::blocked) continue;
        if (thread->isMain || !waitsForNewWork(thread->wait.kind)) involved.push_back(thread.get());
    }
    // The report is put together before deliverDeadlock() marks anyone, so it shows the waits as
    // they stood at the stall.
    deliverDeadlock("deadlock: no thread can run and no deadline is pending\n" + threadReportLocked(), involved);
}

// `wait` is the wait `self` is about to begin, so it is used in place of self.wait both in the
// search and in the report. Kinds without a known holder, such as a semaphore wait, can't close a
// cycle here and are left to the stall check.
bool Scheduler::checkForCycle(ThreadRecord& self, const Wait& wait) {
    if (wait.kind != WaitKind::sync && wait.kind != WaitKind::mainSync && wait.kind != WaitKind::lock && wait.kind != WaitKind::join) {
        return false;
    }
    // `self` goes in first, so deliverDeadlock() has marked it too by the time interrupt() is
    // asked about it.
    std::vector<ThreadRecord*> cycle{&self};
    if (!findCycle(self, wait, self, wait, cycle)) return false;

    std::string report = "deadlock: ";
    for (size_t index = 0; index < cycle.size(); ++index) {
        const ThreadRecord& member = *cycle[index];
        if (index > 0) report += "; ";
        report += member.name + " waits in " + describeWait(&member == &self ? wait : member.wait);
    }
    report += "\n" + threadReportLocked();
    deliverDeadlock(report, cycle);
    return interrupt(self);
}

// Names the threads that must move before `wait` can end. An empty result means that nobody known
// holds it up, which ends that branch of the search.
std::vector<ThreadRecord*> Scheduler::waitTargets(const ThreadRecord& thread, const Wait& wait, const ThreadRecord& self,
                                                  const Wait& selfWait) const {
    (void)thread;
    std::vector<ThreadRecord*> targets;
    switch (wait.kind) {
        case WaitKind::sync:
            // A queue with a free slot isn't held by its executors: with width 4 and 3 blocks
            // running there are no targets.
            if (wait.queue && wait.queue->isFull()) targets = wait.queue->executors();
            break;
        case WaitKind::mainSync: {
            // When the main thread is the one starting to wait, its new wait counts and it is
            // taken as blocked already.
            const WaitKind mainWait = main_ == &self ? selfWait.kind : main_->wait.kind;
            const bool mainBlocked = main_ == &self || main_->phase == ThreadRecord::Phase::blocked;
            if (mainBlocked && !servicesMainQueue(mainWait)) targets.push_back(main_);
            break;
        }
        case WaitKind::lock:
            // The cast is needed because owner() is const while deliverDeadlock() later writes to
            // the threads of the cycle.
            if (wait.mutex && wait.mutex->owner()) targets.push_back(const_cast<ThreadRecord*>(wait.mutex->owner()));
            break;
        case WaitKind::join:
            if (wait.thread && wait.thread->phase != ThreadRecord::Phase::finished) targets.push_back(const_cast<ThreadRecord*>(wait.thread));
            break;
        default: break;
    }
    return targets;
}

// Depth-first search for a way back to `self`. On true, `path` holds the cycle in waiting order;
// on false it is as it was before the call. If A holds L1 and wants L2 while B holds L2 and wants
// L1, the search from A adds B, finds A as B's target and leaves {A, B}.
bool Scheduler::findCycle(ThreadRecord& self, const Wait& selfWait, ThreadRecord& at, const Wait& atWait,
                          std::vector<ThreadRecord*>& path) const {
    for (ThreadRecord* target : waitTargets(at, atWait, self, selfWait)) {
        // Must come before the path test: `self` is the first entry of `path` and would be skipped
        // there.
        if (target == &self) return true;
        // A thread already on the path closes a loop that leaves `self` out. Following it again
        // would recurse without end.
        if (std::find(path.begin(), path.end(), target) != path.end()) continue;
        if (target->phase != ThreadRecord::Phase::blocked || isRunnable(*target)) continue;
        path.push_back(target);
        if (findCycle(self, selfWait, *target, target->wait, path)) return true;
        path.pop_back();
    }
    return false;
}

// The main thread gets the report as a fault to raise, while other threads are marked aborted to
// be unwound. If the main thread isn't involved, the report also goes to pendingFaults_, since no
// thread here was given its text.
void Scheduler::deliverDeadlock(const std::string& report, const std::vector<ThreadRecord*>& involved) {
    faults_.push_back(report);
    bool reachesMain = false;
    for (ThreadRecord* thread : involved) {
        if (thread->isMain) {
            thread->faultToRaise = report;
            reachesMain = true;
        } else {
            thread->aborted = true;
        }
    }
    if (!reachesMain) pendingFaults_.push_back(report);
}

std::string Scheduler::describeThread(const ThreadRecord& thread) const {
    switch (thread.phase) {
        case ThreadRecord::Phase::running: return "running";
        case ThreadRecord::Phase::ready: return "ready to run";
        case ThreadRecord::Phase::finished: return "finished";
        case ThreadRecord::Phase::blocked: break;
    }
    return "waits in " + describeWait(thread.wait);
}

// Takes the wait rather than the thread, because checkForCycle() describes one that isn't stored
// in its thread yet. Owner and executors are read at the time of the call, so the scheduler mutex
// must be held.
std::string Scheduler::describeWait(const Wait& wait) const {
    std::string text = wait.description;
    if (wait.kind == WaitKind::lock && wait.mutex && wait.mutex->owner()) text += " held by " + wait.mutex->owner()->name;
    if (wait.kind == WaitKind::sync && wait.queue && !wait.queue->executors().empty()) {
        text += " (running on";
        for (const ThreadRecord* executor : wait.queue->executors()) text += " " + executor->name;
        text += ")";
    }
    if (wait.deadline) text += " until " + deadlockUptimeText(*wait.deadline);
    if (wait.horizon) text += " up to " + deadlockUptimeText(*wait.horizon);
    return text;
}

std::string Scheduler::threadReportLocked() const {
    std::string report = "threads at uptime " + deadlockUptimeText(now()) + ":\n";
    for (const auto& thread : threads_) {
        if (thread->phase == ThreadRecord::Phase::finished) continue;
        report += "  " + thread->name + ": " + describeThread(*thread) + "\n";
    }
    return report;
}

}  // namespace corvane::deterministic
