/*
 * Logs the layout operations by short names and answers their callbacks synchronously, before the
 * call returns. The two begin operations share one counter and leave their new transition in
 * current, where it stays until another begin or the test changes it; finishing or expiring does
 * not touch it. Asking for the current transition is not logged.
 */
#pragma once

// The layout manager's focus-route operations, recorded; each reports the
// reconciliation the test set, at once.

#include <string>
#include <vector>

#include "CorvaneCore/launch/FocusRouteLayoutOperations.hpp"

namespace corvane::testing {

class RecordingFocusRouteLayoutOperations final : public FocusRouteLayoutOperations {
public:
    void handleExternalActivationIntent(const ExternalActivationIntent& intent, Reconciled onReconciled) override {
        calls.push_back("sameDesktop");
        sameDesktopIntents.push_back(intent);
        if (onReconciled) onReconciled(reconciles);
    }
    void handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& intent, Reconciled onReconciled, Reconciled onCompleted) override {
        calls.push_back("changedSpace");
        // An absent intent is stored as well, so this list has one entry for each "changedSpace"
        // in calls.
        changedSpaceIntents.push_back(intent);
        // Reconciliation is reported before completion, both with the same value, and either
        // callback may be empty.
        if (onReconciled) onReconciled(reconciles);
        if (onCompleted) onCompleted(reconciles);
    }
    FocusTransitionID beginDeferredExternalActivationSpaceChange() override {
        calls.push_back("beginDeferredSpaceChange");
        return begin();
    }
    void expireDeferredExternalActivationSpaceChange(FocusTransitionID, Reconciled onReconciled) override {
        calls.push_back("expireDeferredSpaceChange");
        if (onReconciled) onReconciled(reconciles);
    }
    FocusTransitionID beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent&) override {
        calls.push_back("beginPossibleSpaceChange");
        return begin();
    }
    void finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID) override { calls.push_back("finishPossibleSpaceChange"); }
    bool reconcileCurrentFocusedWindow() override {
        calls.push_back("reconcileCurrentFocusedWindow");
        // Has its own flag, so a test can let the routed operations reconcile while this fallback
        // does not, which is the default.
        return fallbackReconciles;
    }
    std::optional<FocusTransitionID> currentFocusTransitionID() override { return current; }

    bool reconciles = true;
    bool fallbackReconciles = false;
    std::optional<FocusTransitionID> current;
    std::vector<std::string> calls;
    std::vector<ExternalActivationIntent> sameDesktopIntents;
    std::vector<std::optional<ExternalActivationIntent>> changedSpaceIntents;

private:
    FocusTransitionID begin() {
        // Incremented before use, so the first transition is 1 and the next 2, whichever begin
        // operation asks.
        current = FocusTransitionID{++lastTransition_};
        return *current;
    }
    std::uint64_t lastTransition_ = 0;
};

}  // namespace corvane::testing
