#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

namespace {

// The innermost state lock the thread holds, which leads through the chain
// of the others. Every read of a record's fields takes a state lock, so this
// is a plain pointer a thread-local needs no constructor for.
thread_local StateLock* innermostHeldStateLock = nullptr;

// Tries of a contended lock before its waiter sleeps: a few microseconds.
constexpr int kStateLockSpins = 128;

// Tells the processor that this is a wait loop, which spares the holder's
// core on hyper-threaded machines.
inline void stateLockPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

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

// A holder keeps a state lock for well under a microsecond, while a sleep
// and a wake-up cost far more on a busy machine. A waiter that slept at once
// was starved by a thread taking the lock in a loop (a reader polling a
// record): it woke to find the lock taken again, slept again, and so on for
// milliseconds. So it tries for a while first, and again after each wake-up.
//
// Before sleeping it marks the word as having a sleeper, so that the unlock
// that frees it knows to wake one. Once it has slept, others may sleep too,
// so it takes the lock with that mark kept.
void StateLock::lockContended() {
    int taken = 1;
    while (true) {
        for (int attempt = 0; attempt < kStateLockSpins; ++attempt) {
            int expected = 0;
            if (word_.load(std::memory_order_relaxed) == 0 &&
                word_.compare_exchange_weak(expected, taken, std::memory_order_acquire, std::memory_order_relaxed)) {
                return;
            }
            stateLockPause();
        }
        if (word_.exchange(2, std::memory_order_acquire) == 0) return;
        word_.wait(2, std::memory_order_relaxed);
        taken = 2;
    }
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
