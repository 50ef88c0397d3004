#pragma once

// Ranked mutexes and counting semaphores over the standard primitives.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::production {

class ProductionMutex final : public Mutex {
public:
    ProductionMutex(std::string name, bool recursive);

    void lock() override;
    void unlock() override;
    bool try_lock() override;
    const std::string& name() const override { return name_; }
    int rank() const override { return rank_; }
    bool isRecursive() const override { return recursive_; }

private:
    // True when the calling thread already holds it and it is recursive;
    // throws for a second lock of a plain mutex and for a rank violation.
    bool checkBeforeTaking();
    void recordTaken();

    std::string name_;
    int rank_;
    bool recursive_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // only touched by the owner
};

class ProductionSemaphore final : public Semaphore {
public:
    explicit ProductionSemaphore(int initialValue) : count_(initialValue) {}

    void signal() override;
    void wait() override;
    bool wait(double timeoutSeconds) override;

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    long count_;
};

}  // namespace corvane::production
