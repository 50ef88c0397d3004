#pragma once

// A candidate retry scheduler that records every delay and cancellation and
// runs each action on a queue after its delay. Like the production
// scheduler, a cancelled action still runs: components must check, when it
// runs, that the work is still current.

#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <memory>
#include <vector>

namespace corvane::testing {

class RecordingCandidateRetryScheduler {
public:
    explicit RecordingCandidateRetryScheduler(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

    CandidateRetryScheduler scheduler() {
        return CandidateRetryScheduler{[this](double delay, std::function<void()> action) {
            record_.withLock([&](Record& record) { record.delays.push_back(delay); });
            queue_->asyncAfter(delay < 0 ? 0 : delay, std::move(action));
            return CandidateRetryHandle{[this] { record_.withLock([](Record& record) { ++record.cancellations; }); }};
        }};
    }

    std::vector<double> delays() const { return record_.snapshot().delays; }
    int cancellations() const { return record_.snapshot().cancellations; }
    void clear() {
        record_.withLock([](Record& record) { record = {}; });
    }

private:
    struct Record {
        std::vector<double> delays;
        int cancellations = 0;
    };
    std::shared_ptr<DispatchQueue> queue_;
    StateLocked<Record> record_{{}, "recording-candidate-retry-scheduler"};
};

}  // namespace corvane::testing
