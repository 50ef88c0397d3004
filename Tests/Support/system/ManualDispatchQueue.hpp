#pragma once

// A queue whose blocks wait until the test runs them, one at a time and in
// the order the test chooses, so that "which jobs have started" is exactly
// "which blocks were enqueued". Blocks may enqueue more blocks while they
// run. Single-threaded use only.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace corvane::testing {

class ManualDispatchQueue final : public DispatchQueue {
public:
    explicit ManualDispatchQueue(std::string label = "manual", int width = 64) : label_(std::move(label)), width_(width) {}

    const std::string& label() const override { return label_; }
    QualityOfService qualityOfService() const override { return QualityOfService::userInitiated; }
    int width() const override { return width_; }

    void async(std::function<void()> block) override { blocks_.push_back(std::move(block)); }
    void sync(std::function<void()> block) override { runBlock(block); }
    // Delayed blocks wait apart from the others, with their delays, until
    // the test runs them.
    std::shared_ptr<WorkHandle> asyncAfter(double delaySeconds, std::function<void()> block) override {
        delayed_.push_back({delaySeconds, std::move(block)});
        return nullptr;
    }
    bool isCurrent() const override { return running_ > 0; }
    // No runtime stops it.
    bool hasStopped() const override { return false; }

    std::size_t waiting() const { return blocks_.size(); }
    // Runs the block at `index` among the waiting ones (0: the oldest).
    void run(std::size_t index = 0) {
        auto block = std::move(blocks_.at(index));
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
        runBlock(block);
    }
    void runAll() {
        while (!blocks_.empty()) run();
    }
    std::size_t waitingDelayed() const { return delayed_.size(); }
    double delayOfDelayed(std::size_t index = 0) const { return delayed_.at(index).first; }
    void runDelayed(std::size_t index = 0) {
        auto block = std::move(delayed_.at(index).second);
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(index));
        runBlock(block);
    }

private:
    void runBlock(const std::function<void()>& block) {
        ++running_;
        block();
        --running_;
    }

    std::string label_;
    int width_;
    std::deque<std::function<void()>> blocks_;
    std::deque<std::pair<double, std::function<void()>>> delayed_;
    int running_ = 0;
};

}  // namespace corvane::testing
