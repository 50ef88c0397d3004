/*
 * Implements the production mutex and semaphore. A mutex checks its owner and the thread's held
 * locks before it can block, takes the standard mutex, then records the new owner; unlock undoes
 * that record before letting go. The semaphore is a count guarded by a mutex and a condition
 * variable.
 */
#include "CorvanePlatform/dispatch/ProductionLocks.hpp"

#include "CorvanePlatform/dispatch/ProductionShared.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace corvane::production {

ProductionMutex::ProductionMutex(std::string name, bool recursive)
    : name_(std::move(name)), rank_(ranks::lockRank(name_)), recursive_(recursive) {}

bool ProductionMutex::checkBeforeTaking() {
    // Read without the mutex: only the calling thread stores its own id here, so a match cannot
    // change during the check.
    if (owner_.load() == std::this_thread::get_id()) {
        if (recursive_) return true;
        throw RuntimeFault("deadlock: lock \"" + name_ + "\" taken again by the thread that holds it");
    }
    if (auto violation = runtime_checks::lockOrderViolation(*this, currentThreadState().heldLocks)) throw RuntimeFault(*violation);
    return false;
}

void ProductionMutex::recordTaken() {
    owner_ = std::this_thread::get_id();
    depth_ = 1;
    currentThreadState().heldLocks.push_back(this);
}

void ProductionMutex::lock() {
    requireNoStateLockHeld("lock \"" + name_ + "\"");
    if (checkBeforeTaking()) {
        ++depth_;
        return;
    }
    mutex_.lock();
    recordTaken();
}

bool ProductionMutex::try_lock() {
    if (checkBeforeTaking()) {
        ++depth_;
        return true;
    }
    if (!mutex_.try_lock()) return false;
    recordTaken();
    return true;
}

void ProductionMutex::unlock() {
    if (owner_.load() != std::this_thread::get_id()) {
        // Unlocking runs in destructors, where an exception would end the
        // process anyway; say clearly why.
        std::fprintf(stderr, "corvane: lock \"%s\" unlocked by a thread that does not hold it\n", name_.c_str());
        std::abort();
    }
    // A recursive mutex locked twice needs two unlocks: depth 2 falls to 1 and returns, then 0
    // releases.
    if (--depth_ > 0) return;
    auto& held = currentThreadState().heldLocks;
    // Searched for, since locks may be released in another order than they were taken.
    held.erase(std::find(held.begin(), held.end(), this));
    // Cleared while the mutex is still held; afterwards it could wipe out the id of the next
    // owner.
    owner_ = std::thread::id{};
    mutex_.unlock();
}

void ProductionSemaphore::signal() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++count_;
    signalled_.notify_one();
}

void ProductionSemaphore::wait() {
    requireNoStateLockHeld("semaphore wait");
    std::unique_lock<std::mutex> lock(mutex_);
    signalled_.wait(lock, [&] { return count_ > 0; });
    --count_;
}

bool ProductionSemaphore::wait(double timeoutSeconds) {
    requireNoStateLockHeld("semaphore wait");
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                  std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    // A zero or negative timeout still takes a count that is already there, because the predicate
    // is tested before any wait.
    if (!signalled_.wait_until(lock, deadline, [&] { return count_ > 0; })) return false;
    --count_;
    return true;
}

}  // namespace corvane::production
