#pragma once

// Named threads and the run loops that sources with a thread of their own
// (event taps) run on them.

#include "CorvanePlatform/dispatch/ProductionShared.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane::production {

class ProductionThread final : public Thread {
public:
    ProductionThread(std::shared_ptr<Shared> shared, std::string name, std::function<void()> body);
    // A thread still running when its handle goes is detached, never waited for.
    ~ProductionThread() override;

    const std::string& name() const override { return name_; }
    void join() override;
    bool isCurrent() const override { return std::this_thread::get_id() == id_->load(); }

private:
    std::string name_;
    // Set by the new thread itself before its body runs, so the body can
    // ask isCurrent() at once.
    std::shared_ptr<std::atomic<std::thread::id>> id_ = std::make_shared<std::atomic<std::thread::id>>();
    std::thread thread_;
    std::mutex joinMutex_;
};

class ProductionRunLoop final : public RunLoop {
public:
    ProductionRunLoop(std::shared_ptr<Shared> shared, std::string name) : shared_(std::move(shared)), name_(std::move(name)) {}

    const std::string& name() const override { return name_; }
    void run() override;
    void stop() override;
    void wake() override;
    void perform(std::function<void()> block) override;
    bool isCurrent() const override;
    bool isRunning() const override;

private:
    std::shared_ptr<Shared> shared_;
    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> blocks_;
    bool stopped_ = false;
    bool woken_ = false;
    std::thread::id runner_{};
};

}  // namespace corvane::production
