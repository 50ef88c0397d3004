#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

namespace {

// The innermost state lock the thread holds, which leads through the chain
// of the others. Every read of a record's fields takes a state lock, so this
// is a plain pointer a thread-local needs no constructor for.
thread_local StateLock* innermostHeldStateLock = nullptr;

}  // namespace

void StateLock::noteTaken() {
    outer_ = innermostHeldStateLock;
    innermostHeldStateLock = this;
}

void StateLock::noteReleased() {
    if (innermostHeldStateLock == this) {
        innermostHeldStateLock = outer_;
        return;
    }
    // Released out of order: the lock taken just after it skips it.
    for (StateLock* later = innermostHeldStateLock; later != nullptr; later = later->outer_) {
        if (later->outer_ != this) continue;
        later->outer_ = outer_;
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

int StateLock::heldByCurrentThread() {
    int count = 0;
    for (const StateLock* held = innermostHeldStateLock; held != nullptr; held = held->outer_) ++count;
    return count;
}

const std::string* StateLock::innermostHeldName() { return innermostHeldStateLock != nullptr ? &innermostHeldStateLock->name_ : nullptr; }

}  // namespace corvane
