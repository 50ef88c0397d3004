#pragma once

// A queue that hands its blocks to another one, except that while the test
// holds it, the blocks given to it wait until the test lets them go, in
// their order: a step of the program parked at a chosen point while the
// test does something in between. The queue it hands to is attached when
// the program makes it. Any thread.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

class HeldDispatchQueue final : public DispatchQueue {
public:
    explicit HeldDispatchQueue(std::string label) : label_(std::move(label)) {}

    void attach(std::shared_ptr<DispatchQueue> inner) { inner_ = std::move(inner); }

    const std::string& label() const override { return label_; }
    QualityOfService qualityOfService() const override { return inner_->qualityOfService(); }
    int width() const override { return inner_->width(); }
    void async(std::function<void()> block) override {
        {
            std::lock_guard lock(mutex_);
            if (held_) {
                waiting_.push_back(std::move(block));
                return;
            }
        }
        inner_->async(std::move(block));
    }
    void sync(std::function<void()> block) override { inner_->sync(std::move(block)); }
    std::shared_ptr<WorkHandle> asyncAfter(double delaySeconds, std::function<void()> block) override {
        return inner_->asyncAfter(delaySeconds, std::move(block));
    }
    bool isCurrent() const override { return inner_->isCurrent(); }
    bool hasStopped() const override { return inner_->hasStopped(); }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Hands the waiting blocks on and stops holding.
    void release() {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(mutex_);
            held_ = false;
            waiting.swap(waiting_);
        }
        for (auto& block : waiting) inner_->async(std::move(block));
    }
    // Runs the waiting blocks on the calling thread, in their order, and
    // stops holding: the test knows they are done when this returns.
    void runWaitingHere() {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(mutex_);
            held_ = false;
            waiting.swap(waiting_);
        }
        for (auto& block : waiting) block();
    }
    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    std::string label_;
    std::shared_ptr<DispatchQueue> inner_;
    mutable std::mutex mutex_;
    bool held_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace corvane::testing
