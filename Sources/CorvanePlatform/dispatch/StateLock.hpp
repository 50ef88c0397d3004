#pragma once

// A lock for the short critical sections that guard a record's mutable
// part (a tracked window's title, a registry's maps). It needs no runtime, so
// model records can own one, and it is never held across anything that waits:
// the runtime reports a blocking call made while a state lock is held, which
// is what keeps the deterministic scheduler from ever seeing one contended.

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

namespace corvane {

class StateLock {
public:
    explicit StateLock(std::string name = "state") : name_(std::move(name)) {}
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    void lock();
    void unlock();
    bool try_lock();
    const std::string& name() const { return name_; }

    // How many state locks the calling thread holds, and the innermost one's
    // name; the runtime checks these before every blocking call.
    static int heldByCurrentThread();
    static const std::string* innermostHeldName();

private:
    void lockContended();
    // The calling thread's record of the state locks it holds.
    void noteTaken();
    void noteReleased();

    // Records are read far more often than anything else is locked, and a
    // state lock is almost never contended: a single word that a thread
    // sleeps on only when it finds the lock taken costs a fraction of a
    // mutex. 0: free; 1: held; 2: held with a sleeper to wake.
    std::atomic<int> word_{0};
    // The lock its holder held innermost when it took this one: the held
    // locks of a thread form a chain through their holders' own records.
    // Only the holder reads or writes it.
    StateLock* outer_ = nullptr;
    std::string name_;
};

// A value behind a state lock.
template <class T>
class StateLocked {
public:
    explicit StateLocked(T initial = T{}, std::string name = "state") : lock_(std::move(name)), value_(std::move(initial)) {}

    // decltype(auto) rather than a trailing return type, so that a generic
    // lambda is instantiated only for the overload that is chosen.
    template <class F>
    decltype(auto) withLock(F&& f) {
        std::lock_guard<StateLock> guard(lock_);
        return f(value_);
    }

    template <class F>
    decltype(auto) withLock(F&& f) const {
        std::lock_guard<StateLock> guard(lock_);
        return f(value_);
    }

    T snapshot() const {
        std::lock_guard<StateLock> guard(lock_);
        return value_;
    }

private:
    mutable StateLock lock_;
    T value_;
};

}  // namespace corvane
