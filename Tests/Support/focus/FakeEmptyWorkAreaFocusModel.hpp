#pragma once

// The model as the empty-WorkArea panel sees it, set by the test: the
// logical focus, the target the next computation answers and whether a
// target still holds. Thread-safe: targets are computed off the main thread.

#include <functional>
#include <optional>

#include "CorvaneCore/focus/EmptyWorkAreaFocusModel.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FakeEmptyWorkAreaFocusModel final : public EmptyWorkAreaFocusModel {
public:
    struct State {
        std::optional<LogicalWorkAreaFocus> focus;
        std::optional<EmptyWorkAreaFocusTarget> target;
        bool targetIsCurrent = true;
        int targetComputations = 0;
    };

    bool hasLogicalWorkAreaFocus() const override { return logicalWorkAreaFocus().has_value(); }
    std::optional<LogicalWorkAreaFocus> logicalWorkAreaFocus() const override {
        return state.withLock([](const State& s) { return s.focus; });
    }
    std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget() override {
        return state.withLock([](State& s) {
            ++s.targetComputations;
            return s.target;
        });
    }
    bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget&) override {
        return state.withLock([](const State& s) { return s.targetIsCurrent; });
    }
    void setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) override { changeHandler = std::move(handler); }

    // Sets the focus and its empty target together, then tells the handler.
    void focusEmptyWorkArea(const EmptyWorkAreaFocusTarget& target) {
        state.withLock([&](State& s) {
            s.focus = target.focus;
            s.target = target;
        });
        if (changeHandler) changeHandler();
    }

    StateLocked<State> state{{}, "fake-empty-focus-model"};
    std::function<void()> changeHandler;
};

}  // namespace corvane
