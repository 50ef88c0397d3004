#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

namespace {

// The state locks the thread holds: the innermost one, which leads through
// the chain of the others, and their count. Every read of a record's fields
// takes a state lock, so this is two plain fields a thread-local needs no
// constructor for.
struct HeldStateLocks {
    StateLock* innermost = nullptr;
    int count = 0;
};

thread_local HeldStateLocks heldStateLocks{};

}  // namespace

void StateLock::noteTaken() {
    outer_ = heldStateLocks.innermost;
    heldStateLocks.innermost = this;
    ++heldStateLocks.count;
}

void StateLock::noteReleased() {
    if (heldStateLocks.innermost == this) {
        heldStateLocks.innermost = outer_;
        --heldStateLocks.count;
        return;
    }
    // Released out of order: the lock taken just after it skips it.
    for (StateLock* later = heldStateLocks.innermost; later != nullptr; later = later->outer_) {
        if (later->outer_ != this) continue;
        later->outer_ = outer_;
        --heldStateLocks.count;
        return;
    }
}

void StateLock::lock() {
    int expected = 0;
    if (!word_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) lockContended();
    noteTaken();
}

// Marks the word as having a sleeper before sleeping, so that the unlock
// that frees it knows to wake one.
void StateLock::lockContended() {
    while (word_.exchange(2, std::memory_order_acquire) != 0) word_.wait(2, std::memory_order_relaxed);
}

bool StateLock::try_lock() {
    int expected = 0;
    if (!word_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return false;
    noteTaken();
    return true;
}

void StateLock::unlock() {
    noteReleased();
    if (word_.exchange(0, std::memory_order_release) == 2) word_.notify_one();
}

int StateLock::heldByCurrentThread() { return heldStateLocks.count; }

const std::string* StateLock::innermostHeldName() { return heldStateLocks.innermost != nullptr ? &heldStateLocks.innermost->name_ : nullptr; }

}  // namespace corvane
