/*
 * Issues focus presentation receipts for an accepted focus, a transition's provisional target, a
 * clear and the end of a closure, and keeps each as a pending entry. Each request is checked
 * against the state under its lock before a receipt is made. While a terminal reconciliation is
 * open, only receipts for reconciliations are issued. The focus epoch orders the receipts, so that
 * an older one can later be settled as superseded. Applied provisional highlights that lose their
 * entry are collected under the lock and passed to the revocation handler after it is released.
 */
#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "CorvaneCore/presentation/FocusProvisionalPresentationRevocationAuthorization.hpp"

namespace corvane {

// The caller holds the state lock. Whatever is added to the revoke list has to be passed to
// requestProvisionalPresentationRevocation once that lock is released, or an applied highlight
// would stay up without an entry to withdraw it by.
FocusPresentationReceipt WindowClosureFocusCoordinator::storePresentationReceipt(State& state, FocusPresentationReceipt receipt,
                                                                                PresentationReceiptOwner owner,
                                                                                std::vector<FocusPresentationReceipt>& revoke) {
    state.pendingPresentationReceiptsByID[receipt.id] = PendingPresentationReceipt{.receipt = receipt, .owner = std::move(owner)};
    auto& order = state.presentationReceiptIssueOrder;
    auto& pending = state.pendingPresentationReceiptsByID;
    order.push_back(receipt.id);
    // Each issue pushes out one entry at most. If terminal reconciliations own all the others,
    // none goes and the map grows past the limit. A receipt that was pushed out is rejected when
    // someone tries to consume it, because its id is no longer found.
    if (pending.size() > kMaximumPendingPresentationReceipts) {
        // The oldest still pending that no terminal reconciliation owns: a
        // reconciliation's receipt is the only way its closure settles.
        for (const Uuid& id : order) {
            const auto oldest = pending.find(id);
            // The order list still holds ids of settled receipts, so an id missing from the map is
            // skipped. The new receipt is skipped too, since its caller is about to get it.
            if (oldest == pending.end() || oldest->second.owner.terminal() || id == receipt.id) continue;
            // A provisional highlight that was applied must still come down.
            if (oldest->second.owner.provisional() && oldest->second.acknowledgedOutcome == FocusPresentationOutcome::applied) {
                revoke.push_back(oldest->second.receipt);
            }
            pending.erase(oldest);
            break;
        }
    }
    // Settled ids are dropped from the order only now and then, so each
    // issue costs constant time on average.
    if (order.size() > 2 * pending.size() + 64) std::erase_if(order, [&](const Uuid& id) { return !pending.contains(id); });
    return receipt;
}

// Issues a receipt for the window that the baseline already holds as focused, and nothing if
// profile, revision or window differ. Two calls for one accepted focus give two ids with the same
// epoch, so neither receipt counts as newer than the other.
std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::acceptedFocusPresentationReceipt(const std::string& profileID,
                                                                                                        const WorkspaceProfileRevision& profileRevision,
                                                                                                        const NativeWindowIdentity& nativeIdentity,
                                                                                                        std::uint64_t operationGeneration) {
    // The gate is handed on with the authorization at consumption, so without it, or without a
    // source of ids, no receipt is issued.
    if (!receiptIDs_ || !presentationApplicationGate_) return std::nullopt;
    std::vector<FocusPresentationReceipt> revoke;
    const auto receipt = state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        // An open reconciliation holds back ordinary receipts until the acknowledgement of its own
        // receipt erases the record.
        if (state.isShuttingDown || !state.terminalReconciliationsByID.empty()) return std::nullopt;
        const auto& baseline = state.focusBaseline;
        if (!baseline || baseline->profileID != profileID || baseline->profileRevision != profileRevision ||
            baseline->focusedNativeIdentity != nativeIdentity) {
            return std::nullopt;
        }
        // The accepted focus change already advanced the epoch: every
        // receipt of that accepted focus shares it.
        return storePresentationReceipt(state,
                                        FocusPresentationReceipt{.id = receiptIDs_->makeUuid(),
                                                                 .focusEpoch = state.focusEpoch,
                                                                 .profileID = profileID,
                                                                 .profileRevision = profileRevision,
                                                                 .knownIntentRevision = state.knownIntentRevision,
                                                                 .operationGeneration = operationGeneration,
                                                                 .action = FocusPresentationReceipt::PublishAccepted{nativeIdentity}},
                                        PresentationReceiptOwner{PresentationReceiptOwner::AcceptedBaseline{}}, revoke);
    });
    // The handler is called only after the state lock is released, so it never runs with the state
    // locked by this method.
    for (const auto& each : revoke) requestProvisionalPresentationRevocation(each);
    return receipt;
}

// Issues a receipt for a target that need not be the accepted focus, so the baseline is not
// consulted. The capability vouches for it instead, here and again at consumption and at the
// claim. The result is also empty when the capability does not take the revocation callback.
std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::provisionalFocusPresentationReceipt(
    const std::string& profileID, const WorkspaceProfileRevision& profileRevision, const NativeWindowIdentity& nativeIdentity, const Uuid& trackingID,
    const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability, std::uint64_t operationGeneration) {
    if (!transitionCapability || !receiptIDs_ || !presentationApplicationGate_) return std::nullopt;
    // Read once and stored with the owner. The cancellation compares this value, so the end of one
    // transition reaches only its own receipts.
    const FocusTransitionPresentationAuthority authority = transitionCapability->authority();
    std::vector<FocusPresentationReceipt> revoke;
    const auto receipt = state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        if (state.isShuttingDown || !state.terminalReconciliationsByID.empty()) return std::nullopt;
        // Asked under the state lock, since the transition may have ended after its authority was
        // read.
        if (!transitionCapability->authorizes(authority, trackingID)) return std::nullopt;
        if (nativeIdentityIsWithheldFallback(nativeIdentity, profileID, profileRevision, state)) return std::nullopt;
        // After epoch 7 this receipt gets 8, so an accepted receipt still pending at 7 can be
        // settled as superseded by a newer epoch.
        state.focusEpoch += 1;
        return storePresentationReceipt(state,
                                        FocusPresentationReceipt{.id = receiptIDs_->makeUuid(),
                                                                 .focusEpoch = state.focusEpoch,
                                                                 .profileID = profileID,
                                                                 .profileRevision = profileRevision,
                                                                 .knownIntentRevision = state.knownIntentRevision,
                                                                 .operationGeneration = operationGeneration,
                                                                 .action = FocusPresentationReceipt::PublishAccepted{nativeIdentity}},
                                        PresentationReceiptOwner{PresentationReceiptOwner::ProvisionalTransition{authority, trackingID}}, revoke);
    });
    for (const auto& each : revoke) requestProvisionalPresentationRevocation(each);
    if (!receipt) return std::nullopt;
    // The capability runs its revocation callbacks inside the focus
    // transition coordinator's lock, which ranks after the presentation
    // gate the cancellation takes: the callback only hands the cancellation
    // to the coordinator's queue. The claim asks the capability itself, so
    // nothing is applied in between.
    std::weak_ptr<WindowClosureFocusCoordinator*> weak = lifetime_;
    // The queue is held weakly, like the coordinator, so a callback stored in the capability keeps
    // neither alive. If either is gone when the transition ends, no cancellation is scheduled.
    std::weak_ptr<DispatchQueue> queue = scheduler_;
    const bool registered = transitionCapability->registerRevocationCallback([weak, queue, receipt = *receipt, authority] {
        const auto scheduler = queue.lock();
        if (!scheduler || weak.expired()) return;
        scheduler->async([weak, receipt, authority] {
            if (const auto coordinator = weak.lock()) (*coordinator)->cancelProvisionalFocusPresentationReceipt(receipt, authority);
        });
    });
    if (registered) return receipt;
    // Without a registered callback nothing would cancel this receipt when its transition ends. It
    // is already stored, so it is cancelled here and the caller gets none.
    cancelProvisionalFocusPresentationReceipt(*receipt, authority);
    return std::nullopt;
}

// Issues a receipt that takes a highlight down. The identity is passed on in the action and not
// checked here. The owner is the accepted baseline, so consumption and claim test the receipt
// against the baseline of their own time.
std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::clearFocusPresentationReceipt(const std::string& profileID,
                                                                                                     const WorkspaceProfileRevision& profileRevision,
                                                                                                     const std::optional<NativeWindowIdentity>& identity,
                                                                                                     std::uint64_t operationGeneration) {
    if (!receiptIDs_ || !presentationApplicationGate_) return std::nullopt;
    std::vector<FocusPresentationReceipt> revoke;
    const auto receipt = state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        if (state.isShuttingDown || !state.terminalReconciliationsByID.empty()) return std::nullopt;
        // A clear while that revision's accepted focus is a window would
        // take down a highlight that is still right.
        const auto& baseline = state.focusBaseline;
        if (baseline && baseline->profileID == profileID && baseline->profileRevision == profileRevision && baseline->focusedNativeIdentity) {
            return std::nullopt;
        }
        // A clear gets an epoch of its own, so an older publishing receipt that is still pending
        // can be settled as superseded by it.
        state.focusEpoch += 1;
        return storePresentationReceipt(state,
                                        FocusPresentationReceipt{.id = receiptIDs_->makeUuid(),
                                                                 .focusEpoch = state.focusEpoch,
                                                                 .profileID = profileID,
                                                                 .profileRevision = profileRevision,
                                                                 .knownIntentRevision = state.knownIntentRevision,
                                                                 .operationGeneration = operationGeneration,
                                                                 .action = FocusPresentationReceipt::ClearIfPresentedOwnerMatches{profileID, identity}},
                                        PresentationReceiptOwner{PresentationReceiptOwner::AcceptedBaseline{}}, revoke);
    });
    for (const auto& each : revoke) requestProvisionalPresentationRevocation(each);
    return receipt;
}

// Issues the receipt through which a closure's reconciliation settles: it publishes the successor
// if an accepted identity is given, and clears otherwise. The call also records that the model
// reconciliation is complete, so it must come after that work.
std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::terminalFocusPresentationReceipt(
    const WindowClosureTerminalReconciliationToken& token, const WorkspaceProfileRevision& profileRevision,
    const std::optional<NativeWindowIdentity>& acceptedNativeIdentity) {
    if (!receiptIDs_ || !presentationApplicationGate_) return std::nullopt;
    std::vector<FocusPresentationReceipt> revoke;
    const auto receipt = state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        if (state.isShuttingDown) return std::nullopt;
        const auto found = state.terminalReconciliationsByID.find(token.id);
        if (found == state.terminalReconciliationsByID.end()) return std::nullopt;
        TerminalReconciliationRecord& record = found->second;
        // Once the known intent revision has moved on, the token gets no receipt any more, not
        // even the one already stored for it.
        if (record.token.id != token.id || token.knownIntentRevision != state.knownIntentRevision) return std::nullopt;
        const PresentationReceiptOwner owner{PresentationReceiptOwner::TerminalReconciliation{token.id}};
        if (record.pendingPresentationReceiptID) {
            // Asked again: the same receipt, and the epoch stays.
            const auto pending = state.pendingPresentationReceiptsByID.find(*record.pendingPresentationReceiptID);
            if (!record.modelReconciliationCompleted || pending == state.pendingPresentationReceiptsByID.end() || pending->second.owner != owner) {
                return std::nullopt;
            }
            return pending->second.receipt;
        }
        // The model reconciliation may have published one change.
        const auto& source = token.sourceProfileRevision;
        // From a source at sequence 12, revisions 12 and 13 are accepted and 14 is refused,
        // because more than that one change has happened. Another incarnation is refused whatever
        // its sequence.
        if (profileRevision.incarnation != source.incarnation ||
            (profileRevision.sequence != source.sequence && profileRevision.sequence != source.sequence + 1)) {
            return std::nullopt;
        }
        // The reconciliation must still own the displacement it started from. If another owner
        // holds it, or it is gone, this closure no longer decides the focus. The acknowledgement
        // erases the same displacement when the reconciliation settles.
        const auto displacement = state.displacementsByTrackingID.find(record.displacementTrackingID);
        if (displacement == state.displacementsByTrackingID.end() || displacement->second.owner != FocusDisplacementOwner::terminalReconciliation(token.id)) {
            return std::nullopt;
        }
        std::optional<FocusPresentationReceipt::Action> action;
        const auto& baseline = state.focusBaseline;
        if (acceptedNativeIdentity) {
            // The window has to be the successor named in the token, and the baseline must already
            // hold it under both its tracking id and its native identity. The receipt thus shows a
            // focus that was accepted and never chooses one.
            if (!token.knownSuccessorNativeIdentity || *token.knownSuccessorNativeIdentity != *acceptedNativeIdentity || !token.knownSuccessorTrackingID) {
                return std::nullopt;
            }
            if (!baseline || baseline->profileID != token.profileID || baseline->profileRevision != profileRevision ||
                baseline->focusedTrackingID != token.knownSuccessorTrackingID || baseline->focusedNativeIdentity != acceptedNativeIdentity) {
                return std::nullopt;
            }
            action = FocusPresentationReceipt::PublishAccepted{*acceptedNativeIdentity};
        } else {
            // That Desktop has an accepted focus again: nothing to clear.
            if (baseline && baseline->profileID == token.profileID) return std::nullopt;
            action = FocusPresentationReceipt::ClearIfPresentedOwnerMatches{token.profileID, std::nullopt};
        }
        // Nothing was changed before this point, so a refusal above leaves the epoch and the
        // record as they were.
        state.focusEpoch += 1;
        FocusPresentationReceipt issued{.id = receiptIDs_->makeUuid(),
                                        .focusEpoch = state.focusEpoch,
                                        .profileID = token.profileID,
                                        .profileRevision = profileRevision,
                                        .knownIntentRevision = token.knownIntentRevision,
                                        .operationGeneration = token.operationGeneration,
                                        .action = std::move(*action)};
        // Flag, id and entry are written under one lock, because presentationReceiptOwnerIsCurrent
        // needs all three to agree. The id is taken before the receipt is moved from.
        record.modelReconciliationCompleted = true;
        record.pendingPresentationReceiptID = issued.id;
        return storePresentationReceipt(state, std::move(issued), owner, revoke);
    });
    for (const auto& each : revoke) requestProvisionalPresentationRevocation(each);
    return receipt;
}

// Replaces a terminal receipt with one that keeps its profile, revision and action but has a new
// id and epoch. The given receipt must be the one the record names now. If two callers bring the
// same old receipt, the first gets a replacement and the second gets nothing.
std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::reissueTerminalFocusPresentationReceipt(
    const WindowClosureTerminalReconciliationToken& token, const FocusPresentationReceipt& receipt) {
    if (!receiptIDs_ || !presentationApplicationGate_) return std::nullopt;
    std::vector<FocusPresentationReceipt> revoke;
    const auto reissued = state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        if (state.isShuttingDown) return std::nullopt;
        const auto found = state.terminalReconciliationsByID.find(token.id);
        if (found == state.terminalReconciliationsByID.end()) return std::nullopt;
        TerminalReconciliationRecord& record = found->second;
        if (record.token.id != token.id || token.knownIntentRevision != state.knownIntentRevision || !record.modelReconciliationCompleted ||
            record.pendingPresentationReceiptID != receipt.id) {
            return std::nullopt;
        }
        const PresentationReceiptOwner owner{PresentationReceiptOwner::TerminalReconciliation{token.id}};
        const auto pending = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (pending == state.pendingPresentationReceiptsByID.end() || pending->second.receipt.id != receipt.id || pending->second.owner != owner) {
            return std::nullopt;
        }
        // A consumed receipt may be replaced only once its presentation was
        // reported undelivered; otherwise both could be shown.
        if (pending->second.consumedForApplication && !pending->second.terminalReissueAuthorized) return std::nullopt;
        // Copied because the erase ends the life of the stored receipt. With the old entry gone, a
        // late claim, attempt end or acknowledgement under the old id finds nothing, so it cannot
        // affect the new receipt.
        const FocusPresentationReceipt replaced = pending->second.receipt;
        state.pendingPresentationReceiptsByID.erase(pending);
        state.focusEpoch += 1;
        FocusPresentationReceipt issued{.id = receiptIDs_->makeUuid(),
                                        .focusEpoch = state.focusEpoch,
                                        .profileID = replaced.profileID,
                                        .profileRevision = replaced.profileRevision,
                                        .knownIntentRevision = token.knownIntentRevision,
                                        .operationGeneration = token.operationGeneration,
                                        .action = replaced.action};
        // The record has to name the new id. Otherwise the new receipt would not count as current,
        // and its consumption and acknowledgement would be refused.
        record.pendingPresentationReceiptID = issued.id;
        return storePresentationReceipt(state, std::move(issued), owner, revoke);
    });
    for (const auto& each : revoke) requestProvisionalPresentationRevocation(each);
    return reissued;
}

// Ends a provisional receipt according to how far it got. Before the claim it is simply erased;
// between claim and acknowledgement it is marked, and the acknowledgement withdraws it; once
// applied, it is erased and withdrawn through the handler. If the entry is already gone, nothing
// happens.
void WindowClosureFocusCoordinator::cancelProvisionalFocusPresentationReceipt(const FocusPresentationReceipt& receipt,
                                                                             const FocusTransitionPresentationAuthority& authority) {
    if (!presentationApplicationGate_) return;
    // In the gate: a claim or an attempt end of the same receipt cannot
    // interleave with its cancellation.
    const std::optional<FocusPresentationReceipt> kept = presentationApplicationGate_->withCriticalSection([&] {
        // The gate is taken first and the state lock inside it. Code that needs both has to keep
        // this order, or two threads could block each other.
        return state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
            const auto pending = state.pendingPresentationReceiptsByID.find(receipt.id);
            if (pending == state.pendingPresentationReceiptsByID.end() || pending->second.receipt.id != receipt.id ||
                pending->second.receipt.focusEpoch != receipt.focusEpoch) {
                return std::nullopt;
            }
            const auto* owner = pending->second.owner.provisional();
            if (!owner || owner->authority != authority) return std::nullopt;
            // Never applied: nothing to withdraw.
            if (!pending->second.claimedForApplication) {
                // A receipt that was consumed but not yet claimed ends here as well: its claim
                // finds no entry and fails.
                state.pendingPresentationReceiptsByID.erase(pending);
                return std::nullopt;
            }
            // The mark matters when the application is still under way:
            // acknowledgeFocusPresentationReceipt reads it and then asks for the withdrawal
            // itself.
            pending->second.transitionWasRevoked = true;
            if (pending->second.acknowledgedOutcome == FocusPresentationOutcome::applied) {
                FocusPresentationReceipt withdrawn = pending->second.receipt;
                state.pendingPresentationReceiptsByID.erase(pending);
                return withdrawn;
            }
            // Withdrawn when its application is acknowledged.
            return std::nullopt;
        });
    });
    // By now both the gate and the state lock are released, so the handler can enter the gate for
    // the withdrawal.
    if (kept) requestProvisionalPresentationRevocation(*kept);
}

// Tells whether the reason for a receipt still holds. A provisional owner always gives false, so
// consumption and claim ask its capability instead. The search for a receipt that supersedes a
// terminal one relies on that false. The caller holds the state lock.
bool WindowClosureFocusCoordinator::presentationReceiptOwnerIsCurrent(const PendingPresentationReceipt& pending, const State& state) {
    const auto& owner = pending.owner;
    if (owner.provisional()) return false;
    if (const auto* terminal = owner.terminal()) {
        const auto record = state.terminalReconciliationsByID.find(terminal->id);
        return record != state.terminalReconciliationsByID.end() && record->second.modelReconciliationCompleted &&
               record->second.pendingPresentationReceiptID == pending.receipt.id;
    }
    const auto& baseline = state.focusBaseline;
    // A clear is current only while there is no baseline or the baseline belongs to another
    // profile.
    if (const auto* clear = std::get_if<FocusPresentationReceipt::ClearIfPresentedOwnerMatches>(&pending.receipt.action)) {
        return !baseline || baseline->profileID != clear->profileID;
    }
    const auto& accepted = std::get<FocusPresentationReceipt::PublishAccepted>(pending.receipt.action);
    // The revision must be equal too, so a receipt goes out of date with a new profile revision
    // even if the same window keeps the focus.
    return baseline && baseline->profileID == pending.receipt.profileID && baseline->profileRevision == pending.receipt.profileRevision &&
           baseline->focusedNativeIdentity == accepted.identity;
}

// Passes the receipt and the gate to the handler. Without a handler or a gate the request is
// dropped and not kept for later. The methods here call it only after they have left the state
// lock.
void WindowClosureFocusCoordinator::requestProvisionalPresentationRevocation(const FocusPresentationReceipt& receipt) const {
    const auto handler = provisionalPresentationRevocationHandler();
    if (!handler || !presentationApplicationGate_) return;
    handler(FocusProvisionalPresentationRevocationAuthorization{receipt, presentationApplicationGate_});
}

}  // namespace corvane
