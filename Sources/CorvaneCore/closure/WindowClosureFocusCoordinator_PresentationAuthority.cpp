/*
 * Answers whether a focus presentation that was authorised earlier may still be applied, by
 * comparing what it was based on with the coordinator's live state. Structural redraws get a
 * baseline and a claim that derives that baseline again at the time of use. Visible target
 * authorities are checked against the closure work that owns them, and a consumed one must first
 * match its pending receipt. A last query tells whether focus presentation for a profile should be
 * held back while closure work is unsettled. The public methods read the clock, then take the
 * state lock, and the overloads that take a State expect that lock to be held.
 */
#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

using AuthorityState = WindowClosureFocusCoordinator::State;
using FocusedClaim = VisibleTargetPresentationClaim::FocusedWindow;
using ClearClaim = VisibleTargetPresentationClaim::AcceptedFocusClear;

// The accepted focus a structural redraw of that Desktop revision rests
// on: none while a terminal reconciliation runs anywhere, or when neither
// the focus baseline nor a clear baseline is that revision's.
std::optional<FocusStructuralPresentationBaseline> deriveStructuralBaseline(const AuthorityState& state, const std::string& profileID,
                                                                            const WorkspaceProfileRevision& profileRevision,
                                                                            std::uint64_t operationGeneration) {
    if (state.isShuttingDown || !state.terminalReconciliationsByID.empty()) return std::nullopt;
    // Clear is the starting value and is replaced only if the focus baseline fits. A baseline
    // without a native identity can't be presented as focused, so it goes down the clear path and
    // needs a matching clear baseline.
    FocusStructuralPresentationBaseline::AcceptedFocus accepted = FocusStructuralPresentationBaseline::Clear{};
    const auto& baseline = state.focusBaseline;
    if (baseline && baseline->profileID == profileID && baseline->profileRevision == profileRevision && baseline->focusedNativeIdentity) {
        accepted = FocusStructuralPresentationBaseline::Focused{*baseline->focusedNativeIdentity, baseline->workAreaID};
    } else {
        const auto clear = state.acceptedFocusClearBaselinesByProfileID.find(profileID);
        if (clear == state.acceptedFocusClearBaselinesByProfileID.end() || clear->second.profileID != profileID ||
            clear->second.profileRevision != profileRevision) {
            return std::nullopt;
        }
    }
    // Intent revision and focus epoch are read from live state, so a change in either makes a
    // later derivation differ from the stored one. The operation generation is only echoed from
    // the argument, which is why its currency needs the caller's separate test.
    return FocusStructuralPresentationBaseline{.profileID = profileID,
                                               .profileRevision = profileRevision,
                                               .knownIntentRevision = state.knownIntentRevision,
                                               .operationGeneration = operationGeneration,
                                               .focusEpoch = state.focusEpoch,
                                               .acceptedFocus = std::move(accepted)};
}

// Both the key and the stored profile must match, and so must the revision. A clear accepted at an
// older revision does not support a present claim.
bool clearBaselineIsAt(const AuthorityState& state, const std::string& profileID, const WorkspaceProfileRevision& profileRevision) {
    const auto clear = state.acceptedFocusClearBaselinesByProfileID.find(profileID);
    return clear != state.acceptedFocusClearBaselinesByProfileID.end() && clear->second.profileID == profileID &&
           clear->second.profileRevision == profileRevision;
}

// Tracking id and native identity are both compared, so a window that keeps one but has changed
// the other no longer satisfies the claim.
bool focusBaselineMatchesClaim(const AuthorityState& state, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                               const FocusedClaim& claim) {
    const auto& baseline = state.focusBaseline;
    return baseline && baseline->profileID == profileID && baseline->profileRevision == profileRevision && baseline->workAreaID == claim.workAreaID &&
           baseline->focusedTrackingID == claim.trackingID && baseline->focusedNativeIdentity == claim.nativeIdentity;
}

// An absent stored target matches nothing, so closure work begun without one can't back a visible
// presentation.
bool sameVisibleTarget(const std::optional<VisibleDesktopTargetEvidence>& stored, const VisibleDesktopTargetEvidence& target) {
    return stored && *stored == target;
}

}  // namespace

// Returns the baseline as derived now, the gate, and a claim that repeats the derivation later.
// Without a gate or an accepted baseline there is nothing to authorise.
std::optional<FocusStructuralPresentationAuthorization> WindowClosureFocusCoordinator::structuralPresentationAuthorization(
    const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
    std::function<bool(std::uint64_t)> operationGenerationIsCurrent) {
    if (!presentationApplicationGate_) return std::nullopt;
    const auto baseline =
        state_.withLock([&](const State& state) { return deriveStructuralBaseline(state, profileID, profileRevision, operationGeneration); });
    if (!baseline) return std::nullopt;
    // The claim may be called after the coordinator is gone. It therefore holds a weak reference
    // and answers false once that can't be locked.
    std::weak_ptr<WindowClosureFocusCoordinator*> weak = lifetime_;
    // Re-derived at every application: the generation first, outside the
    // state lock (the caller's test may take a lock of its own), then the
    // baseline in all six fields.
    auto claim = [weak, expected = *baseline, isCurrent = std::move(operationGenerationIsCurrent)] {
        // An empty test counts as a refusal, since nobody could then vouch for the generation.
        if (!isCurrent || !isCurrent(expected.operationGeneration)) return false;
        const auto coordinator = weak.lock();
        if (!coordinator) return false;
        return (*coordinator)->state_.withLock([&](const State& state) {
            return deriveStructuralBaseline(state, expected.profileID, expected.profileRevision, expected.operationGeneration) == expected;
        });
    };
    return FocusStructuralPresentationAuthorization{*baseline, presentationApplicationGate_, std::move(claim)};
}

// The claim and the receipt must ask for the same thing: a focused claim needs an accepted publish
// of the same native identity, and any other claim needs the conditional clear. A focused claim
// paired with a clearing receipt fails.
bool WindowClosureFocusCoordinator::visibleClaimMatchesReceipt(const VisibleTargetPresentationAuthority& authority,
                                                               const FocusPresentationReceipt& receipt) {
    if (const auto* focused = authority.claim.as<FocusedClaim>()) {
        const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&receipt.action);
        return accepted && accepted->identity == focused->nativeIdentity;
    }
    return std::holds_alternative<FocusPresentationReceipt::ClearIfPresentedOwnerMatches>(receipt.action);
}

bool WindowClosureFocusCoordinator::closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return closureVisiblePresentationAuthorityIsCurrent(authority, now, state); });
}

bool WindowClosureFocusCoordinator::consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return consumedVisiblePresentationAuthorityIsCurrent(authority, now, state); });
}

// Chooses the check by owner: transaction, preflight plan, then terminal reconciliation. Each
// branch compares target, intent revision, WorkArea and successor with its own record, and an
// owner of one of these kinds does not fall through to the final return.
bool WindowClosureFocusCoordinator::closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now,
                                                                                 const State& state) const {
    // The profile is taken from the target's space, so a record of another profile fails even if
    // its id matches the owner.
    const std::string profileID = authority.target.space.key();
    const auto* focused = authority.claim.as<FocusedClaim>();
    const auto* clear = authority.claim.as<ClearClaim>();
    if (const auto* transaction = authority.owner.as<VisibleTargetPresentationOwner::ClosureTransaction>()) {
        const auto found = state.transactionsByID.find(transaction->id);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled) return false;
        const TransactionRecord& record = found->second;
        const WindowClosureLease& lease = record.lease;
        // The deadline itself still counts as in time: with a deadline of 20, a check at 20 passes
        // and a later one fails. The record's revision is compared, not one from the lease,
        // because the record tracks the current one.
        if (!leaseIsHeld(lease, state) || lease.profileID != profileID || record.currentProfileRevision != authority.profileRevision ||
            !sameVisibleTarget(lease.visibleTarget, authority.target) || record.knownIntentRevision != state.knownIntentRevision ||
            lease.deadlineUptime < now) {
            return false;
        }
        // A clear rests on the clear baseline, while a focused claim must match both the recorded
        // successor and the focus baseline. The claim is taken to be one of these two kinds, so
        // focused is dereferenced once clear is ruled out, and a new kind would need its own
        // branch before this.
        if (clear) return clear->workAreaID == lease.workAreaID && clearBaselineIsAt(state, profileID, authority.profileRevision);
        return focused->workAreaID == lease.workAreaID && record.successorTrackingID == focused->trackingID &&
               record.successorNativeIdentity == focused->nativeIdentity &&
               focusBaselineMatchesClaim(state, profileID, authority.profileRevision, *focused);
    }
    if (const auto* preflight = authority.owner.as<VisibleTargetPresentationOwner::ClosurePreflight>()) {
        // A preflight plan only ever shows its successor.
        if (!focused) return false;
        const auto found = state.preflightPlansByID.find(preflight->id);
        if (found != state.preflightPlansByID.end()) {
            const PreflightFocusPlan& plan = found->second;
            // Unlike the transaction branch, this one does not consult the focus baseline. The
            // successor stored in the plan is what the claim has to match.
            return !plan.terminalSignaled && plan.token.profileID == profileID && plan.currentProfileRevision == authority.profileRevision &&
                   sameVisibleTarget(plan.token.visibleTarget, authority.target) && plan.token.knownIntentRevision == state.knownIntentRevision &&
                   now <= plan.token.deadlineUptime && focused->workAreaID == plan.token.workAreaID && plan.successorTrackingID == focused->trackingID &&
                   plan.successorNativeIdentity == focused->nativeIdentity;
        }
        // The plan was promoted: exactly one transaction carries it on.
        const auto promoted = std::count_if(state.transactionsByID.begin(), state.transactionsByID.end(), [&](const auto& each) {
            const TransactionRecord& record = each.second;
            return record.promotedPreflightPlanID == preflight->id && !record.terminalSignaled && record.lease.profileID == profileID &&
                   record.currentProfileRevision == authority.profileRevision && sameVisibleTarget(record.lease.visibleTarget, authority.target) &&
                   record.knownIntentRevision == state.knownIntentRevision && now <= record.lease.deadlineUptime &&
                   record.lease.workAreaID == focused->workAreaID && record.successorTrackingID == focused->trackingID &&
                   record.successorNativeIdentity == focused->nativeIdentity;
        });
        return promoted == 1;
    }
    if (const auto* terminal = authority.owner.as<VisibleTargetPresentationOwner::TerminalReconciliation>()) {
        const auto found = state.terminalReconciliationsByID.find(terminal->id);
        if (found == state.terminalReconciliationsByID.end()) return false;
        const TerminalReconciliationRecord& record = found->second;
        const auto& token = record.token;
        // No deadline is tested for a reconciliation. Its authority instead needs the model step
        // to be complete and the receipt to be the one the record is waiting for, so a receipt
        // that has since been replaced is refused.
        if (token.profileID != profileID || !sameVisibleTarget(token.visibleTarget, authority.target) ||
            token.knownIntentRevision != state.knownIntentRevision || !record.modelReconciliationCompleted ||
            record.pendingPresentationReceiptID != authority.focusReceiptID) {
            return false;
        }
        if (clear) return clear->workAreaID == token.workAreaID && clearBaselineIsAt(state, profileID, authority.profileRevision);
        return focused->workAreaID == token.workAreaID && token.knownSuccessorTrackingID == focused->trackingID &&
               token.knownSuccessorNativeIdentity == focused->nativeIdentity &&
               focusBaselineMatchesClaim(state, profileID, authority.profileRevision, *focused);
    }
    // Not closure work: the presentation layer judges those owners itself.
    return focused != nullptr;
}

// Works from the receipt inwards: the receipt must be pending and consumed, it must carry this
// same authority, its owner must still stand, and only then is the closure work itself checked.
// Both parts use one clock reading under one lock.
bool WindowClosureFocusCoordinator::consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now,
                                                                                  const State& state) const {
    // Refused at the start because the closure check at the end would accept a focused claim from
    // an owner that is not closure work.
    if (authority.owner.as<VisibleTargetPresentationOwner::LogicalLaunch>()) return false;
    const auto found = state.pendingPresentationReceiptsByID.find(authority.focusReceiptID);
    if (found == state.pendingPresentationReceiptsByID.end()) return false;
    const PendingPresentationReceipt& pending = found->second;
    if (pending.receipt.id != authority.focusReceiptID || !pending.consumedForApplication) return false;
    // The whole authority is compared, not only its receipt id, so one that was altered or
    // reissued under the same receipt does not pass.
    if (pending.visiblePresentationAuthority != authority || !visibleClaimMatchesReceipt(authority, pending.receipt)) return false;
    // A provisional owner is judged by whether its transition was revoked, and an owner that is
    // not provisional by the regular currency check.
    if (pending.owner.provisional()) {
        if (pending.transitionWasRevoked) return false;
    } else if (!presentationReceiptOwnerIsCurrent(pending, state)) {
        return false;
    }
    return closureVisiblePresentationAuthorityIsCurrent(authority, now, state);
}

// Any one of four conditions holds presentation back for the profile: an unverified plan, a
// passive suppression, an owned withheld displacement, or an unsettled transaction. Work in other
// profiles has no effect.
bool WindowClosureFocusCoordinator::shouldSuppressFocusPresentation(const std::string& profileID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        const bool planInFlight = std::any_of(state.preflightPlansByID.begin(), state.preflightPlansByID.end(), [&](const auto& each) {
            const PreflightFocusPlan& plan = each.second;
            // A plan stops suppressing once its focus is verified, its intent is outdated or its
            // deadline arrives. The bound is strict here, so at a deadline of 20 a check at 20 no
            // longer suppresses, whereas the transaction test below still does.
            return plan.token.profileID == profileID && !plan.terminalSignaled &&
                   plan.focusProgress.phase != WindowClosureFocusProgress::Phase::verified &&
                   plan.token.knownIntentRevision == state.knownIntentRevision && now < plan.token.deadlineUptime;
        });
        if (planInFlight || state.passiveFallbackSuppressionsByProfileID.contains(profileID)) return true;
        const bool withheld = std::any_of(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
            const FocusDisplacement& displacement = each.second;
            // A withheld displacement counts only while something owns it. With no owner there is
            // no closure work left to settle it, and no deadline here would end the suppression.
            return displacement.profileID == profileID && displacement.provenance == FocusDisplacementProvenance::withheldCallback &&
                   displacement.owner.has_value();
        });
        if (withheld) return true;
        return std::any_of(state.transactionsByID.begin(), state.transactionsByID.end(), [&](const auto& each) {
            const TransactionRecord& record = each.second;
            // Verification ends the suppression, but a correction in flight brings it back. A
            // record verified at 5 with no correction running does not suppress, and the same
            // record does so again while a correction runs, as long as its lease is held and in
            // time.
            return record.lease.profileID == profileID && !record.terminalSignaled && (!record.verifiedAtUptime || record.correctionInFlight) &&
                   leaseIsHeld(record.lease, state) && now <= record.lease.deadlineUptime;
        });
    });
}

}  // namespace corvane
