#pragma once

// A window-rule store whose rules a test sets; it counts how often its state
// was read.

#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <atomic>
#include <utility>
#include <vector>

namespace corvane::testing {

class FakeWindowRuleStore final : public WindowRuleStore {
public:
    void setRules(std::vector<WindowRule> rules) {
        state_.withLock([&](State& state) { state.rules = std::move(rules); });
    }

    State state() const override {
        ++reads_;
        return state_.snapshot();
    }

    int readCount() const { return reads_; }

private:
    StateLocked<State> state_{{}, "fake-window-rule-store"};
    mutable std::atomic<int> reads_{0};
};

}  // namespace corvane::testing
