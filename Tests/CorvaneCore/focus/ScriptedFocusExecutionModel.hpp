/*
 * Stands in for the system side of a focus change, so code written against
 * WorkspaceFocusExecutionModel can be driven to a chosen outcome. A test sets the public script
 * fields, passes the object to the code under test, then reads the recorded vectors and counters.
 * Both halves meet in leasesHeld: withFocusTransitionLease raises it around its operation, the
 * remember and focus effects refuse to run while it is zero, and a wait entered while it is above
 * zero is counted. Clearing transitionCurrent plays a newer transition taking over. Nothing is
 * locked, so calls must come one at a time.
 */
#pragma once

// A focus execution model the test scripts: what the system shows (the
// focused window, the frontmost process, the front order over virtual
// time), whether the transition is current and its owner authorized, and
// the Accessibility controller's verdicts. It records every effect, phase
// and wait, and whether a lease was held when a wait began. The WorkArea
// transaction operations are not used by these tests and throw.

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FocusZOrderConvergence.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutionModel.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane::testing {

class ScriptedFocusExecutionModel final : public WorkspaceFocusExecutionModel {
public:
    // Only a reference to the log is kept, so the log must outlive the model.
    explicit ScriptedFocusExecutionModel(const AppLog& log) : log_(log) {}

    const AppLog& log() const override { return log_; }
    void validateActiveSpaceLease(const DesktopProfile&, FocusTransitionID) override {
        // Counted before either throw, so a validation that fails is counted too.
        ++leaseValidations;
        // A scripted error wins over the superseded one when both apply, and it is thrown again at
        // each validation until the test clears leaseError.
        if (leaseError) std::rethrow_exception(leaseError);
        if (!transitionCurrent) throw DesktopProfileError::focusTransitionSuperseded();
    }
    void validateFocusTransition(FocusTransitionID) override {
        if (!transitionCurrent) throw DesktopProfileError::focusTransitionSuperseded();
    }
    bool advanceFocusTransition(FocusTransitionID, FocusTransitionPhase phase) override {
        // The phase is recorded even when the answer is false, so the last entry of phases can be
        // one that the transition was refused.
        phases.push_back(phase);
        return transitionCurrent;
    }
    void updateFocusTransitionTarget(FocusTransitionID, const ManagedWindow&) override {}
    void withFocusTransitionLease(FocusTransitionID, const FocusTransitionOwnerMode&, const std::set<std::string>&,
                                  const std::function<void()>& operation) override {
        // The refusal comes before the count rises and before the operation runs, so a refused
        // lease leaves no effects behind. A lost owner and an overtaken transition look the same
        // to the caller.
        if (!transitionCurrent || !ownerAuthorized) throw DesktopProfileError::focusTransitionSuperseded();
        // A count rather than a flag, so leases may nest: an inner one takes it from 1 to 2 and
        // back to 1, and effects after it still pass requireLease.
        ++leasesHeld;
        try {
            operation();
        } catch (...) {
            // Without this step a throwing operation would leave the count at 1; later waits would
            // be recorded as under a lease, and effects outside a lease would go through.
            --leasesHeld;
            throw;
        }
        --leasesHeld;
    }
    void withFocusTransitionCompensation(FocusTransitionID id, const FocusTransitionOwnerMode& owner, const std::set<std::string>& affected,
                                         const std::function<void()>& operation) override {
        // Compensation passes the same gate as a lease: once transitionCurrent or ownerAuthorized
        // is false, the compensating operation does not run and the superseded error is thrown.
        withFocusTransitionLease(id, owner, affected, operation);
    }

    Snapshots currentSnapshots() override { return {}; }
    std::shared_ptr<ManagedWindow> focusedWindow() override { return focused; }
    std::optional<std::int32_t> frontmostApplicationPID() override { return frontmost; }
    void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>&, const DesktopProfile&, const Snapshots&) override {}
    bool isActionableOnCurrentDesktop(const std::shared_ptr<ManagedWindow>&, const DesktopProfile&, const Snapshots&) override { return actionable; }
    bool isObservedFocusedWindow(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile&,
                                 const Snapshots&) override {
        // Identity is the tracking ID, not the pointer, so two wrappers of one window match. No
        // observed window means no match, and tracked is then not touched; otherwise it must not
        // be null.
        return observed && observed->trackingID() == tracked->trackingID();
    }

    Windows frontWindowsToPreserve(const std::shared_ptr<ManagedWindow>&, const DesktopProfile&, const Snapshots&, WindowFocusRestoration,
                                   bool applicationActivationRequired) override {
        // The flag alone picks the list. Giving the two lists different windows lets a test tell
        // from the recorded plan which question was asked.
        return applicationActivationRequired ? activationFront : immediateFront;
    }
    bool targetFrontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>&, const DesktopProfile&, const Snapshots&) override {
        return targetNeedsRaise;
    }
    std::optional<FocusedWindowLocation> workAreaLocation(const ManagedWindow&, const DesktopProfile&, const Snapshots&) override {
        // The same location answers for each window and is never empty, so the path for a window
        // without a location cannot be reached through this model.
        return FocusedWindowLocation{1, nullptr, 0};
    }
    FocusZOrderDelta awaitFocusZOrderConvergence(const std::shared_ptr<ManagedWindow>&, const DesktopProfile& profile, WindowFocusRestoration,
                                                 FocusTransitionID transactionID, const FocusVerificationPacing& pacing) override {
        // The real convergence loop runs here, fed by frontOrder, so pacing is exercised rather
        // than scripted. The namespace must stay: a bare call would find this member instead of
        // the free function. The second callback counts towards leaseValidations and can end the
        // loop by throwing.
        return corvane::awaitFocusZOrderConvergence(
            pacing, [&] { return frontOrder(); }, [&] { validateActiveSpaceLease(profile, transactionID); });
    }

    bool visitYieldsToUserChoice(const std::shared_ptr<ManagedWindow>&, FocusTransitionID) override {
        // Only this question is counted. Whether the wait itself gave way is answered from a
        // separate field, so a test can set the two apart.
        ++visitYieldQuestions;
        return userClickedElsewhere;
    }
    bool visitYieldedToUserChoice(FocusTransitionID) override { return waitYieldedToUserChoice; }
    void rememberFocusTarget(const std::shared_ptr<ManagedWindow>&, const WindowFocusPreservationPlan& plan, WindowFocusRestoration,
                             FocusTransitionID) override {
        // Checked before recording, so a call outside a lease throws and adds no plan.
        requireLease("remember");
        rememberedPlans.push_back(plan);
    }
    WindowFocusAttempt focus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& plan, WindowFocusRestoration,
                             FocusTransitionID) override {
        requireLease("focus");
        focusPlans.push_back(plan);
        // With focusFollowsEffect false the attempt still reports what the test scripted, but
        // focusedWindow keeps returning the old window: an effect that claims success while the
        // system does not follow.
        if (focusFollowsEffect) focused = window;
        return attempt;
    }
    bool waitForFocusTransition(FocusTransitionID, double timeout) override {
        // Measured on entry, before onWait runs, so nothing the hook does can change whether this
        // wait counts as under a lease.
        if (leasesHeld != 0) waitsUnderLease += 1;
        waitTimeouts.push_back(timeout);
        // The hook runs before a verdict is taken, so it can move focus, end the transition or
        // push the verdict for this very wait.
        if (onWait) onWait();
        // An exhausted script means success: with verdicts {false, true}, the first wait fails,
        // the second succeeds, and so does each later one.
        if (verdicts.empty()) return true;
        const bool verdict = verdicts.front();
        verdicts.pop_front();
        return verdict;
    }

    bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>&, const DesktopProfile&, FocusTransitionID,
                                                     FocusPresentationKind) override {
        // Records that the question was asked, whatever the answer, so this entry alone does not
        // show that anything was confirmed.
        publications.push_back("if-confirmed");
        return confirmsPresentation;
    }
    void publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>&, const FocusedWindowLocation&, const Snapshots&, const DesktopProfile&,
                                          FocusTransitionID, FocusPresentationKind) override {
        publications.push_back("observed");
    }
    void publishStructuralPresentation(const DesktopProfile&, const Snapshots&, FocusTransitionID) override { publications.push_back("structural"); }

    // The WorkArea transaction is tested against the layout manager.
    WorkspaceFocusExecutionSnapshot captureFocusExecutionSnapshot(const DesktopProfile&) override { throw unused(); }
    void restoreFocusExecutionSnapshot(const WorkspaceFocusExecutionSnapshot&, DesktopProfile&) override { throw unused(); }
    void refreshCanonicalRuntimeWrappers(const std::shared_ptr<DesktopProfile>&, const Snapshots&, FocusTransitionID) override { throw unused(); }
    void reconcileTrackedWindows(const std::shared_ptr<DesktopProfile>&, const Snapshots&) override { throw unused(); }
    std::vector<int> currentDesktopWindowIndices(const WorkArea&, const DesktopProfile&, const Snapshots&) override { throw unused(); }
    std::string currentDesktopExclusionSummary(const WorkArea&, const DesktopProfile&, const Snapshots&) override { throw unused(); }
    Rect workAreaFrame(const WorkArea&, const DesktopProfile&) override { throw unused(); }
    CapturedWindowFrames captureFrames(const Windows&) override { throw unused(); }
    void applyActiveWindowOnly(const WorkArea&, const std::shared_ptr<ManagedWindow>&, const DesktopProfile&, FocusTransitionID, const EffectRunner&) override {
        throw unused();
    }
    bool hasConfirmedAutomaticFrameConstraint(const ManagedWindow&, const Rect&) override { throw unused(); }
    bool recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>&, const std::exception_ptr&) override { throw unused(); }
    void clearAutomaticFrameRejection(const ManagedWindow&, const Rect&) override { throw unused(); }
    bool preserveConfirmedFocusConstraint(const std::shared_ptr<ManagedWindow>&, const std::exception_ptr&, const DesktopProfile&, FocusTransitionID,
                                          const FocusTransitionOwnerMode&) override {
        throw unused();
    }
    bool commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>&, const WorkspaceFocusExecutionSnapshot&, const FocusTransitionOwnerMode&,
                                    FocusTransitionID) override {
        throw unused();
    }
    VerifiedFocusCommitOutcome commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>&, const FocusedWindowLocation&,
                                                         const std::shared_ptr<DesktopProfile>&, const WorkspaceFocusExecutionSnapshot&,
                                                         const FocusTransitionOwnerMode&, FocusTransitionID) override {
        throw unused();
    }
    bool focusDestinationMatches(const DesktopProfile&, FocusTransitionID) override { throw unused(); }
    void restoreFrames(const CapturedWindowFrames&, const std::string&) override { throw unused(); }
    void reconcileModelWithObservedFocusAfterFailure(const std::shared_ptr<DesktopProfile>&, FocusTransitionID, const std::string&,
                                                     const FocusTransitionOwnerMode&) override {
        throw unused();
    }
    std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile&) override { throw unused(); }
    bool commitFocusUnpublished(const ManagedWindow&, std::int64_t, const std::shared_ptr<DesktopProfile>&) override { throw unused(); }
    void commitAcceptedFocusClearUnpublished(const std::shared_ptr<DesktopProfile>&) override { throw unused(); }
    std::vector<int> parkedStackIndices(const WorkArea&, const DesktopProfile&) override { throw unused(); }
    bool restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>&, const std::shared_ptr<WorkArea>&, const DesktopProfile&) override {
        throw unused();
    }
    void finishParkedStackWindowRestore() override { throw unused(); }
    bool publishFocusVisualIntent(const FocusVisualIntentTarget&, const DesktopProfile&, FocusTransitionID) override { throw unused(); }
    WindowLiveness liveness(const ManagedWindow&) override { throw unused(); }
    bool isManageable(const std::shared_ptr<ManagedWindow>&) override { throw unused(); }
    std::optional<WindowPlacement> activeLayerPlacement(const Uuid&, const DesktopProfile&) override { throw unused(); }
    std::vector<std::shared_ptr<DesktopProfile>> desktopProfiles() override { throw unused(); }
    bool frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>&, const WorkArea&, const std::vector<int>&, const Snapshots&) override {
        throw unused();
    }

    // The script.
    bool transitionCurrent = true;
    // Consulted only when a lease is taken; the validations and advanceFocusTransition look at
    // transitionCurrent alone.
    bool ownerAuthorized = true;
    std::exception_ptr leaseError;
    std::shared_ptr<ManagedWindow> focused;
    bool focusFollowsEffect = true;
    std::optional<std::int32_t> frontmost;
    bool actionable = true;
    Windows immediateFront;
    Windows activationFront;
    bool targetNeedsRaise = false;
    // The user clicked another window of the visited Desktop.
    bool userClickedElsewhere = false;
    // The wait ended because the visit gave way to the user's choice.
    bool waitYieldedToUserChoice = false;
    // By default the effect reports complete success, so a test needs to change only the part it
    // wants to fail.
    WindowFocusAttempt attempt{.applicationActivated = true, .focusedWindowError = std::nullopt, .raiseError = AXError::success};
    std::deque<bool> verdicts;
    std::function<void()> onWait;
    bool confirmsPresentation = false;
    // Converged unless a test says otherwise.
    std::function<FocusZOrderDelta()> frontOrder = [] { return FocusZOrderDelta{}; };

    // What happened.
    std::vector<FocusTransitionPhase> phases;
    // Kept apart from focusPlans so a test can check that the plan remembered is the plan the
    // focus effect was given.
    std::vector<WindowFocusPreservationPlan> rememberedPlans;
    std::vector<WindowFocusPreservationPlan> focusPlans;
    std::vector<double> waitTimeouts;
    std::vector<std::string> publications;
    int leaseValidations = 0;
    int visitYieldQuestions = 0;
    // Back at zero once each lease has returned or thrown; a test can also read it from inside
    // onWait.
    int leasesHeld = 0;
    int waitsUnderLease = 0;

private:
    // Turns a broken order of calls into an exception that names the effect.
    void requireLease(const char* effect) const {
        if (leasesHeld == 0) throw std::logic_error(std::string(effect) + " ran outside the transition lease");
    }
    // Returned rather than thrown here, so each override can say throw itself and needs no made-up
    // return value.
    static std::logic_error unused() { return std::logic_error("not scripted"); }

    const AppLog& log_;
};

}  // namespace corvane::testing
