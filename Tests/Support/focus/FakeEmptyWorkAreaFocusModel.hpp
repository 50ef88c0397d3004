#pragma once

// The model as the empty-WorkArea panel sees it, set by the test: the
// logical focus, the target the next computation answers, the profile's
// revision it carries and whether a target still holds. Thread-safe:
// targets are computed off the main thread.

#include <functional>
#include <optional>

#include "CorvaneCore/focus/EmptyWorkAreaFocusModel.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FakeEmptyWorkAreaFocusModel final : public EmptyWorkAreaFocusModel {
public:
    struct State {
        std::optional<LogicalWorkAreaFocus> focus;
        // Advances with every focus set.
        std::uint64_t focusGeneration = 0;
        std::optional<EmptyWorkAreaFocusTarget> target;
        bool targetIsCurrent = true;
        int targetComputations = 0;
        // The profile's revision now: a computed target carries it, and one
        // of another revision no longer holds.
        WorkspaceProfileRevision revision;
        // Runs under the lock after each computation: a change of the
        // model that lands before its result is checked.
        std::function<void(State&)> afterComputation;
        // A closure's empty focus.
        std::optional<ProvisionalEmptyWorkAreaFocusTarget> provisionalTarget;
        std::uint64_t operationGeneration = 4;
        bool systemFocusIsAllowed = true;
        // Whether the coordinator authorizes the next perform, and whether
        // the empty focus it gave is still owned.
        bool emptyFocusAuthorized = true;
        bool emptyFocusOwned = true;
        int performs = 0;
    };

    bool hasLogicalWorkAreaFocus() const override { return logicalWorkAreaFocus().has_value(); }
    std::optional<LogicalWorkAreaFocus> logicalWorkAreaFocus() const override {
        return state.withLock([](const State& s) { return s.focus; });
    }
    std::uint64_t logicalWorkAreaFocusGeneration() const override {
        return state.withLock([](const State& s) { return s.focusGeneration; });
    }
    std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget() override {
        return state.withLock([](State& s) {
            ++s.targetComputations;
            auto computed = s.target;
            if (computed) computed->profileRevision = s.revision;
            if (s.afterComputation) s.afterComputation(s);
            return computed;
        });
    }
    bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) override {
        return state.withLock([&](const State& s) { return s.targetIsCurrent && target.profileRevision == s.revision; });
    }
    void setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) override { changeHandler = std::move(handler); }
    std::optional<ProvisionalEmptyWorkAreaFocusTarget> provisionalEmptyWorkAreaFocusTarget(const WindowClosureEmptyFocusLease&) override {
        return state.withLock([](const State& s) { return s.provisionalTarget; });
    }
    std::uint64_t currentOperationGeneration() const override {
        return state.withLock([](const State& s) { return s.operationGeneration; });
    }
    bool systemFocusIsAmong(const std::unordered_set<NativeWindowIdentity>&) const override {
        return state.withLock([](const State& s) { return s.systemFocusIsAllowed; });
    }
    void setEmptyFocusRequestHandler(std::function<void(const WindowClosureEmptyFocusLease&)> handler) override {
        emptyFocusRequestHandler = std::move(handler);
    }
    // Once per fake reservation, as the coordinator does.
    bool performReservationEmptyFocusIfAuthorized(const WindowClosureEmptyFocusLease&, std::uint64_t operationGeneration,
                                                  const std::optional<WorkAreaLaunchSourceEvidence>&, const std::function<bool()>& operation) override {
        const bool authorized = state.withLock([&](State& s) {
            if (!s.emptyFocusAuthorized || s.performs > 0 || operationGeneration != s.operationGeneration) return false;
            ++s.performs;
            return true;
        });
        return authorized && operation();
    }
    bool reservationEmptyFocusOwnershipIsCurrent(const WindowClosureEmptyFocusLease&) const override {
        return state.withLock([](const State& s) { return s.emptyFocusOwned; });
    }

    // Sets the focus and its empty target together, then tells the handler.
    void focusEmptyWorkArea(const EmptyWorkAreaFocusTarget& target) {
        state.withLock([&](State& s) {
            s.focus = target.focus;
            s.target = target;
            ++s.focusGeneration;
        });
        if (changeHandler) changeHandler();
    }

    StateLocked<State> state{{}, "fake-empty-focus-model"};
    std::function<void()> changeHandler;
    std::function<void(const WindowClosureEmptyFocusLease&)> emptyFocusRequestHandler;
};

}  // namespace corvane
