#pragma once

// The closure focus arbiter as the layout engine's commit arbitration and
// effect gate use it: the one state record behind its lock, the explicit
// effect application gate, the clock every check reads, and the predicates
// that tell whether closure work owns focus, still needs a destroyed window
// or withholds a fallback window.
//
// The predicates are given the state and are called with its lock held;
// they never take it themselves. The arbiter's closure work itself
// (reservations, preflight plans, transactions, displacements, handoffs)
// belongs to its implementation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CorvaneCore/closure/WindowClosureExplicitIntentAuthority.hpp"
#include "CorvaneCore/closure/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/closure/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/closure/WindowClosureObservationHandoff.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/closure/WindowClosureReservationClaim.hpp"
#include "CorvaneCore/closure/WindowClosureRemovalCommitOperation.hpp"
#include "CorvaneCore/closure/WindowClosureFocusEffectAuthority.hpp"
// Focus presentation receipts.
#include "CorvaneCore/closure/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/closure/FocusPresentationReceipt.hpp"
#include "CorvaneCore/closure/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/closure/TerminalFocusPresentationConsumeResult.hpp"
#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/presentation/FocusPresentationOutcome.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationAuthority.hpp"
// Focus-mutation tokens and the closure-sensitive commit.
#include "CorvaneCore/closure/ExactPointerFocusAuthority.hpp"
#include "CorvaneCore/closure/FocusMutationRequest.hpp"
#include "CorvaneCore/closure/OwnedFocusMutationToken.hpp"
#include "CorvaneCore/closure/WorkspaceClosureSensitiveCommitOperation.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct FocusProvisionalPresentationRevocationAuthorization;
// Focus presentation receipts.
struct DesktopPresentationAuthorization;
class DesktopPresentationSupersessionAuthority;
class FocusTransitionPresentationCapability;

class WindowClosureFocusCoordinator {
public:
    // The name of the state lock in the runtime's lock table: taken inside
    // the explicit effect application gate, never the other way round.
    static constexpr const char* kStateLockName = "corvane.window-closure.state";
    // Where its delayed work runs.
    static constexpr const char* kSchedulerQueueLabel = "corvane.window-closure.coordinator";

    // A Desktop whose accepted focus was cleared at a revision.
    struct AcceptedFocusClearBaseline {
        std::string profileID;
        WorkspaceProfileRevision profileRevision{};
        friend bool operator==(const AcceptedFocusClearBaseline&, const AcceptedFocusClearBaseline&) = default;
    };

    // Focus presentation receipts: one issued receipt while it is pending.
    struct PendingFocusPresentationReceipt {
        FocusPresentationReceipt receipt;
        // A provisional receipt's transition, whose revocation cancels it.
        std::optional<FocusTransitionPresentationAuthority> provisionalOwner{};
        bool isConsumed = false;
        bool applicationInFlight = false;
        bool wasApplied = false;
        // The visible presentation authority it was consumed under, if any.
        std::optional<VisibleTargetPresentationAuthority> visiblePresentationAuthority{};
    };
    struct AcknowledgedFocusPresentationReceipt {
        Uuid receiptID{};
        FocusPresentationOutcome outcome = FocusPresentationOutcome::applied;
        // Taken only for a desktop change that the overlay observed.
        std::optional<Uuid> desktopSupersessionAuthorityID{};
    };

    struct State {
        std::optional<WindowClosureFocusBaselineSnapshot> focusBaseline{};
        std::map<std::string, AcceptedFocusClearBaseline> acceptedFocusClearBaselinesByProfileID{};
        std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority{};
        std::set<Uuid> availableExplicitCompensationLeaseIDs{};
        std::uint64_t knownIntentRevision = 0;
        std::uint64_t focusEpoch = 0;
        std::uint64_t focusOwnershipGeneration = 0;
        bool isShuttingDown = false;
        // Quit applications and removals that touch no Desktop.
        std::unordered_map<NativeWindowIdentity, WindowClosureReservationEntry> reservationsByIdentity{};
        // Focus presentation receipts issued and not yet acknowledged.
        std::map<Uuid, PendingFocusPresentationReceipt> pendingPresentationReceiptsByID{};
        // The latest acknowledgements, oldest first, a bounded number.
        std::vector<AcknowledgedFocusPresentationReceipt> acknowledgedPresentationReceipts{};
        // Focus-mutation tokens: the requests filed under unused token ids,
        // the one pointer authority not yet used, the serial of new ids.
        std::unordered_map<Uuid, FocusMutationRequest> ownedFocusMutationRequests{};
        std::optional<ExactPointerFocusAuthority> exactPointerAuthority{};
        std::uint64_t focusMutationSerial = 0;
    };

    WindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate)
        : clock_(&runtime.clock()),
          state_(runtime.makeMutex(kStateLockName)),
          explicitEffectApplicationGate_(std::move(explicitEffectApplicationGate)),
          scheduler_(runtime.makeSerialQueue(kSchedulerQueueLabel, QualityOfService::userInitiated)) {}
    // Focus presentation receipts: with the presentation application gate.
    WindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate,
                                  std::shared_ptr<FocusPresentationApplicationGate> presentationApplicationGate,
                                  std::shared_ptr<UuidGenerator> receiptIDs)
        : WindowClosureFocusCoordinator(runtime, std::move(explicitEffectApplicationGate)) {
        presentationApplicationGate_ = std::move(presentationApplicationGate);
        receiptIDs_ = std::move(receiptIDs);
    }
    virtual ~WindowClosureFocusCoordinator() = default;

    WindowClosureFocusCoordinator(const WindowClosureFocusCoordinator&) = delete;
    WindowClosureFocusCoordinator& operator=(const WindowClosureFocusCoordinator&) = delete;

    Locked<State>& state() { return state_; }
    const Locked<State>& state() const { return state_; }
    WindowClosureExplicitEffectApplicationGate& explicitEffectApplicationGate() { return *explicitEffectApplicationGate_; }
    const Clock& clock() const { return *clock_; }

    // Closure work owns focus in that Desktop at `now`.
    virtual bool activeFocusOwnerExists(const std::string& profileID, double now, const State& state) const = 0;
    // Closure work still needs that destroyed window at `now`.
    virtual bool closureOwnershipBlocksRetirement(const NativeWindowIdentity& nativeIdentity, double now, const State& state) const = 0;
    // Not shutting down, the stored explicit intent authority is the lease's
    // and carries the state's known-intent revision, the ownership
    // generation is unchanged, and closure work owns focus in none of the
    // lease's Desktops.
    virtual bool explicitEffectLeaseIsCurrent(const WindowClosureExplicitEffectLease& lease, double now, const State& state) const = 0;
    // Closure work withholds focus from that window in that Desktop at that
    // revision (a passive fallback suppression, a withheld displacement or a
    // destruction reservation names it).
    virtual bool nativeIdentityIsWithheldFallback(const NativeWindowIdentity& nativeIdentity, const std::string& profileID,
                                                  const WorkspaceProfileRevision& profileRevision, const State& state) const = 0;

    // Invalidates the closure-focus work in flight for every intent, then,
    // outside the state lock, runs the clean-up the invalidation produced.
    // Called when the displays change or management pauses.
    virtual void invalidateForTopologyOrManagementChange() = 0;

    // Both absent, or both present with the same Desktop, revision, focused
    // tracking id and focused native identity.
    static bool acceptedFocusStateMatches(const std::optional<WindowClosureFocusBaselineSnapshot>& a,
                                          const std::optional<WindowClosureFocusBaselineSnapshot>& b) {
        if (!a || !b) return !a && !b;
        return a->profileID == b->profileID && a->profileRevision == b->profileRevision && a->focusedTrackingID == b->focusedTrackingID &&
               a->focusedNativeIdentity == b->focusedNativeIdentity;
    }

    // Accepted focus, as presentation currency asks it; each takes the state
    // lock and answers false while shutting down.
    //
    // The accepted focus of that Desktop was cleared at that revision (at
    // any revision when none is given).
    bool hasAcceptedFocusClear(const std::string& profileID, const std::optional<WorkspaceProfileRevision>& profileRevision) const {
        return state_.withLock([&](const State& state) {
            if (state.isShuttingDown) return false;
            const auto clear = state.acceptedFocusClearBaselinesByProfileID.find(profileID);
            if (clear == state.acceptedFocusClearBaselinesByProfileID.end()) return false;
            return !profileRevision || clear->second.profileRevision == *profileRevision;
        });
    }
    // The accepted focus is exactly that window of that Desktop at that
    // revision; the tracking id and WorkArea are compared when given.
    bool hasExactFocusBaseline(const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                               const NativeWindowIdentity& nativeIdentity, const std::optional<Uuid>& trackingID,
                               const std::optional<std::int64_t>& workAreaID) const {
        return state_.withLock([&](const State& state) {
            if (state.isShuttingDown || !state.focusBaseline) return false;
            const auto& baseline = *state.focusBaseline;
            if (baseline.profileID != profileID || baseline.profileRevision != profileRevision) return false;
            if (baseline.focusedNativeIdentity != nativeIdentity) return false;
            if (trackingID && baseline.focusedTrackingID != trackingID) return false;
            return !workAreaID || baseline.workAreaID == *workAreaID;
        });
    }

    // Known intents, the revocation slot and shutdown.
    //
    // An explicit operation binding itself to a known intent: its workspace
    // authority and the known-intent revision it read before it began.
    struct KnownIntentBinding {
        ExplicitWorkspaceOperationAuthority workspaceAuthority{};
        std::uint64_t expectedKnownIntentRevision = 0;
    };
    using ProvisionalPresentationRevocationHandler = std::function<void(const FocusProvisionalPresentationRevocationAuthorization&)>;

    // The record stored for that explicit operation, or none; under the lock.
    std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority(const ExplicitWorkspaceOperationAuthority& workspaceAuthority) {
        return state_.withLock([&](const State& state) -> std::optional<WindowClosureExplicitIntentAuthority> {
            if (!state.explicitIntentAuthority || state.explicitIntentAuthority->workspaceAuthority != workspaceAuthority) return std::nullopt;
            return state.explicitIntentAuthority;
        });
    }
    // A known user intent arrived: closure work in flight loses its claim,
    // and a binding operation becomes the stored explicit authority.
    virtual void invalidateForKnownIntent(const std::optional<KnownIntentBinding>& binding) = 0;
    // Called with an authorization whose provisional focus highlight must go.
    void setProvisionalPresentationRevocationHandler(ProvisionalPresentationRevocationHandler handler) {
        revocationHandler_.withLock([&](ProvisionalPresentationRevocationHandler& current) { current = std::move(handler); });
    }
    ProvisionalPresentationRevocationHandler provisionalPresentationRevocationHandler() const { return revocationHandler_.snapshot(); }
    // Focus effects of closure work and accepted-focus suppression.
    //
    // The closure transaction's lease or preflight plan token is current for
    // that workspace operation generation at `now`, and the effect touches
    // exactly its one Desktop. Called with the state lock held.
    virtual bool closureFocusEffectIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                             const std::set<std::string>& affectedProfileIDs, double now, const State& state) const = 0;
    // Closure work recorded for that Desktop at that revision withholds
    // accepting focus on the window; false for an absent identity. Takes
    // the state lock.
    virtual bool suppressesAcceptedFocus(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                         const WorkspaceProfileRevision& profileRevision) const = 0;

    // No lease is current afterwards and no explicit authority is stored.
    virtual void shutdown() {
        state_.withLock([](State& state) {
            state.isShuttingDown = true;
            state.explicitIntentAuthority.reset();
        });
    }

    // Quit applications and removals that touch no Desktop.
    //
    // The focused window of the focus baseline when it belongs to that
    // process instance; under the state lock.
    std::optional<NativeWindowIdentity> focusedIdentityForTerminatedProcess(const ProcessInstanceIdentity& process) const {
        return state_.withLock([&](const State& state) -> std::optional<NativeWindowIdentity> {
            if (!state.focusBaseline || !state.focusBaseline->focusedNativeIdentity) return std::nullopt;
            if (state.focusBaseline->focusedNativeIdentity->process != process) return std::nullopt;
            return state.focusBaseline->focusedNativeIdentity;
        });
    }
    // Drops the passive fallback suppressions whose fallback window belonged
    // to that process instance. The arbiter here keeps none; closure work
    // that suppresses fallbacks overrides it.
    virtual void noteFallbackProcessTerminated(const ProcessInstanceIdentity& process) { static_cast<void>(process); }

    // Observed focus changes: the closure work an observed focus change
    // settles. When a closed window's focus went to a fallback window, the
    // focus model asks whether the fallback was involuntary, records the
    // displacement and marks it reconciled; a callback that closure work had
    // withheld comes back as a hand-off the commit runs under.
    //
    // A hand-off of exactly this callback to ordinary reconciliation, or none.
    virtual std::optional<WindowClosureObservationHandoff> callbackHandoff(const NativeWindowIdentity& eventNativeIdentity, double observedAtUptime,
                                                                           const std::string& profileID,
                                                                           const WorkspaceProfileRevision& profileRevision,
                                                                           std::uint64_t operationGeneration) = 0;
    // Finishes the hand-off with whether the reconciliation committed; the
    // answer is the closure work's own.
    virtual bool completeCallbackHandoff(const WindowClosureObservationHandoff& handoff, bool committed) = 0;
    // The fallback window was a canonical window of the closed window's
    // focused baseline.
    virtual bool wasPresentInFocusedCanonicalBaseline(const Uuid& previousTrackingID, const NativeWindowIdentity& fallbackNativeIdentity) = 0;
    virtual std::optional<WindowClosureFallbackRestorationState> fallbackRestorationStateInFocusedBaseline(
        const Uuid& previousTrackingID, const NativeWindowIdentity& fallbackNativeIdentity) = 0;
    // The fallback focus was involuntary, so the WorkArea's activation order
    // must not record it.
    virtual bool shouldPreserveActivationRecencyForInvoluntaryFallback(const std::string& profileID, const Uuid& previousTrackingID,
                                                                       std::int64_t previousWorkAreaID,
                                                                       const NativeWindowIdentity& fallbackNativeIdentity, double observedAtUptime,
                                                                       std::uint64_t operationGeneration) = 0;
    struct FocusDisplacement {
        std::string profileID;
        WorkspaceProfileRevision sourceProfileRevision{};
        Uuid previousTrackingID{};
        std::optional<NativeWindowIdentity> previousNativeIdentity{};
        std::int64_t previousWorkAreaID = 0;
        std::optional<NativeWindowIdentity> fallbackNativeIdentity{};
        bool fallbackWasPreexistingCanonical = false;
        std::optional<WindowClosureFallbackRestorationState> fallbackRestorationState{};
        double observedAtUptime = 0;
        std::uint64_t operationGeneration = 0;
        std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
        bool preservesLogicalEmptyFocus = false;
        friend bool operator==(const FocusDisplacement&, const FocusDisplacement&) = default;
    };
    // The system moved focus from the closed window to the fallback window.
    virtual void recordFocusDisplacement(const FocusDisplacement& displacement) = 0;
    // The closed window's displacement was accepted as ordinary focus.
    virtual void markDisplacementReconciledNormally(const Uuid& previousTrackingID) = 0;
    // The closed window's reservation re-runs its preflight arming soon on
    // the coordinator's queue; nothing without a reservation.
    virtual void scheduleArmReevaluation(const Uuid& previousTrackingID) = 0;

    // Closure transactions and preflight plans as the focus transitions
    // they run under, the Space lease and the presentation find them. Each
    // takes the state lock once, reading the clock before it.
    //
    // The lease of the closure transaction that runs under that focus
    // transition and has not signalled its end; none without one.
    virtual std::optional<WindowClosureLease> transactionLease(FocusTransitionID focusTransitionID) const = 0;
    // The lease of a registered closure transaction, ended or not.
    virtual std::optional<WindowClosureLease> transactionLease(const Uuid& transactionID) const = 0;
    // The focus transition a registered closure transaction runs under.
    virtual std::optional<FocusTransitionID> transactionFocusTransitionID(const Uuid& transactionID) const = 0;
    // The lease is still the one its WorkArea holds, of that operation
    // generation and the current known-intent revision, with at least the
    // minimum remaining time (never below 0) left before its deadline at
    // `now` (absent: the arbiter's clock); the deadline itself still counts.
    virtual bool isCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration, std::optional<double> now,
                           double minimumRemainingTime) const = 0;
    // The token of the live preflight plan bound to that focus transition.
    virtual std::optional<WindowClosurePreflightFocusPlanToken> preflightPlanToken(FocusTransitionID focusTransitionID) const = 0;
    // The focus transition a live preflight plan is bound to.
    virtual std::optional<FocusTransitionID> preflightPlanFocusTransitionID(const Uuid& planID) const = 0;
    // Not shutting down, and the plan still registered and live, of that
    // operation generation and the current known-intent revision, before its
    // deadline.
    virtual bool isCurrent(const WindowClosurePreflightFocusPlanToken& token, std::uint64_t operationGeneration) const = 0;
    // Runs the block on the arbiter's queue after the delay; the work must
    // check for itself that it is still wanted.
    void schedule(double delaySeconds, std::function<void()> block) { scheduler_->asyncAfter(delaySeconds, std::move(block)); }
    // Runs the removal under the state lock unless the arbiter is shutting
    // down or a live closure claim names one of the windows: its value, or
    // absent when refused. The removal's error propagates once the lock is
    // released. `now` absent: the arbiter's clock.
    template <class T>
    std::optional<T> commitIfNoActiveReservations(const std::vector<NativeWindowIdentity>& nativeIdentities, std::optional<double> now,
                                                  const WindowClosureRemovalCommitOperation<T>& commit) {
        const double at = now.value_or(clock_->uptime());
        return state_.withLock([&](const State& state) -> std::optional<T> {
            if (state.isShuttingDown) return std::nullopt;
            for (const auto& identity : nativeIdentities) {
                if (hasActiveClosureClaim(identity, at, state)) return std::nullopt;
            }
            return commit.operation();
        });
    }

    // Focus presentation receipts. Each issues, consumes or settles a
    // receipt under the state lock and calls out only after releasing it.
    // The coordinator never enters the presentation application gate
    // holding its state lock; the gate's claims take the lock inside it.
    //
    // Acknowledgements kept for questions about a settled receipt.
    static constexpr std::size_t kRetainedAcknowledgements = 64;

    const std::shared_ptr<FocusPresentationApplicationGate>& presentationApplicationGate() const { return presentationApplicationGate_; }
    // A new pending receipt to show the accepted focus, when it is exactly
    // that window of that Desktop at that revision; none while shutting down.
    virtual std::optional<FocusPresentationReceipt> acceptedFocusPresentationReceipt(const std::string& profileID,
                                                                                     const WorkspaceProfileRevision& profileRevision,
                                                                                     const NativeWindowIdentity& nativeIdentity,
                                                                                     std::uint64_t operationGeneration);
    // A receipt owned by a running transition, while its capability
    // authorizes that window; the capability's revocation cancels it (at
    // once, giving none, when the capability no longer registers).
    virtual std::optional<FocusPresentationReceipt> provisionalFocusPresentationReceipt(
        const std::string& profileID, const WorkspaceProfileRevision& profileRevision, const NativeWindowIdentity& nativeIdentity,
        const Uuid& trackingID, const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
        std::uint64_t operationGeneration);
    // A receipt that removes the highlight of that Desktop (and window),
    // unless the Desktop's accepted focus at that revision is a window.
    virtual std::optional<FocusPresentationReceipt> clearFocusPresentationReceipt(const std::string& profileID,
                                                                                  const WorkspaceProfileRevision& profileRevision,
                                                                                  const std::optional<NativeWindowIdentity>& identity,
                                                                                  std::uint64_t operationGeneration);
    // Withdraws a pending, unconsumed receipt of that generation (and
    // transition), so it can never be consumed.
    virtual bool abandonUnconsumedFocusPresentationReceipt(const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
                                                           const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability);
    // Consumes a pending receipt for application: the right to apply it,
    // with the claim and attempt callbacks bound to it.
    virtual TerminalFocusPresentationConsumeResult consumeFocusPresentationReceipt(
        const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
        const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
        const DesktopPresentationAuthorization& desktopPresentationAuthorization, const std::optional<Uuid>& expectedTerminalReconciliation);
    // Records how the delivery ended; true when this pending receipt was
    // acknowledged now. The supersession authority's id is kept only for a
    // desktop change the overlay observed.
    virtual bool acknowledgeFocusPresentationReceipt(const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome,
                                                     const std::shared_ptr<DesktopPresentationSupersessionAuthority>& desktopSupersessionAuthority);
    // The acknowledgement recorded for a receipt, while it is retained.
    std::optional<AcknowledgedFocusPresentationReceipt> acknowledgedFocusPresentationReceipt(const Uuid& receiptID) const;
    // A verified closure transaction waiting for this acknowledgement drains;
    // with no closure transactions, nothing waits.
    virtual void scheduleAcknowledgedVerifiedClosurePresentationDrain(const FocusPresentationReceipt& receipt) { static_cast<void>(receipt); }
    // The accepted focus a structural redraw is checked against, unless
    // closure work owns focus in that Desktop.
    virtual std::optional<FocusStructuralPresentationAuthorization> structuralPresentationAuthorization(
        const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
        std::function<bool(std::uint64_t)> operationGenerationIsCurrent);
    // Closure work forbids presenting unverified focus in that Desktop now.
    bool shouldSuppressFocusPresentation(const std::string& profileID) const;
    // The closure work that owns the authority (a closure transaction,
    // preflight plan or terminal reconciliation) still authorizes it at
    // `now`; with no closure work, none does. Called with the lock held.
    virtual bool closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now,
                                                             const State& state) const {
        static_cast<void>(authority);
        static_cast<void>(now);
        static_cast<void>(state);
        return false;
    }
    // A receipt consumed for application under exactly this authority, not
    // of a logical launch, whose claim matches the receipt and whose owner
    // is still current by the closure work. Called with the lock held.
    bool consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now, const State& state) const;
    // Focus-mutation tokens and the closure-sensitive commit. Each takes the
    // state lock once and reads the clock for now.
    //
    // A token for the request: none while shutting down, when the request's
    // known-intent revision is not the current one, when its Desktop and
    // Space ids differ, when its owner may not commit now, or when closure
    // work withholds focus from the observed window. A pointer request also
    // uses up its authority, which must be the one issued last.
    virtual std::optional<OwnedFocusMutationToken> issueFocusMutationToken(
        const FocusMutationRequest& request, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority) {
        const double now = clock_->uptime();
        return state_.withLock([&](State& state) -> std::optional<OwnedFocusMutationToken> {
            if (!requestMayBeFiled(request, currentExplicitAuthority, now, state)) return std::nullopt;
            if (const auto* pointer = request.ownerKind.as<ExactPointerFocusAuthority>()) {
                if (state.exactPointerAuthority != *pointer) return std::nullopt;
                state.exactPointerAuthority.reset();
            }
            return fileFocusMutationRequest(request, state);
        });
    }
    // A token for an explicit operation's focus commit: only while the
    // capability's closure record is the stored one and current; its
    // known-intent revision is the record's.
    virtual std::optional<OwnedFocusMutationToken> issueExplicitFocusMutationToken(
        const ExplicitWorkspaceOperationCapability& capability, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
        const std::string& nativeSpaceID, std::uint64_t operationGeneration, const std::optional<NativeWindowIdentity>& observedNativeIdentity) {
        const double now = clock_->uptime();
        const FocusMutationRequest request{.ownerKind = FocusMutationOwnerKind::verifiedUserIntent(capability.workspaceOperation),
                                           .profileID = profileID,
                                           .profileRevision = profileRevision,
                                           .nativeSpaceID = nativeSpaceID,
                                           .knownIntentRevision = capability.closureIntent.knownIntentRevision,
                                           .operationGeneration = operationGeneration,
                                           .observedNativeIdentity = observedNativeIdentity,
                                           .observedTrackingID = std::nullopt};
        return state_.withLock([&](State& state) -> std::optional<OwnedFocusMutationToken> {
            if (state.explicitIntentAuthority != capability.closureIntent ||
                capability.closureIntent.workspaceAuthority != capability.workspaceOperation) {
                return std::nullopt;
            }
            if (!requestMayBeFiled(request, capability.workspaceOperation, now, state)) return std::nullopt;
            return fileFocusMutationRequest(request, state);
        });
    }
    // Consumes the token (once, whatever follows), re-checks its owner and
    // runs the commit's check and operation under the state lock. A commit
    // is accepted only when its revision is the request's or the next one
    // and its baseline names the observed window (none when no window was
    // observed); an accepted commit becomes the recorded accepted focus, a
    // rejected one is rolled back. True when accepted.
    virtual bool commitClosureSensitiveMutationIfAuthorized(const OwnedFocusMutationToken& token,
                                                            const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                                                            const WorkspaceClosureSensitiveCommitOperation& commit) {
        const double now = clock_->uptime();
        return state_.withLock([&](State& state) {
            if (state.isShuttingDown) return false;
            const auto filed = state.ownedFocusMutationRequests.find(token.id);
            if (filed == state.ownedFocusMutationRequests.end()) return false;
            const FocusMutationRequest request = filed->second;
            state.ownedFocusMutationRequests.erase(filed);
            if (request.knownIntentRevision != state.knownIntentRevision || !mutationOwnerMayCommit(request, currentExplicitAuthority, now, state) ||
                isWithheldFocusMutation(request, state) || !commit.validation()) {
                return false;
            }
            WorkspaceClosureSensitiveCommitResult result = commit.operation();
            if (!result.committed) return false;
            if (!closureSensitiveResultIsAcceptable(request, result)) {
                commit.rollbackOperation();
                return false;
            }
            recordAcceptedFocus(request.profileID, *result.postCommitProfileRevision, std::move(result.postCommitBaseline), state);
            noteAcceptedFocusMutation(request, state);
            return true;
        });
    }
    // Files and returns the permission to commit a click on that window of
    // that Desktop at that revision, replacing one not yet used; none when
    // shutting down, closure work owns focus in the Desktop or withholds
    // focus from the window.
    virtual std::optional<ExactPointerFocusAuthority> exactPointerFocusAuthority(const std::string& profileID,
                                                                                 const WorkspaceProfileRevision& profileRevision,
                                                                                 const NativeWindowIdentity& nativeIdentity) {
        const double now = clock_->uptime();
        return state_.withLock([&](State& state) -> std::optional<ExactPointerFocusAuthority> {
            if (state.isShuttingDown || activeFocusOwnerExists(profileID, now, state) ||
                nativeIdentityIsWithheldFallback(nativeIdentity, profileID, profileRevision, state)) {
                return std::nullopt;
            }
            state.exactPointerAuthority =
                ExactPointerFocusAuthority{nextFocusMutationID(state), profileID, profileRevision, nativeIdentity, state.knownIntentRevision};
            return state.exactPointerAuthority;
        });
    }
    std::uint64_t knownIntentRevision() const {
        return state_.withLock([](const State& state) { return state.knownIntentRevision; });
    }

    // Destruction reservations.
    //
    // How long a destroyed window stays reserved for closure work.
    static constexpr double kDestructionReservationLifetime = 1.5;
    // Reserves the destruction of a window inside the explicit effect gate:
    // a new owned reservation, or the live one of that window (not owned).
    // The generic-work release runs once the reservation ends unclaimed (at
    // once while shutting down); an owned reservation expires by itself at
    // its deadline. `now` absent: the arbiter's clock; a destruction time
    // that is absent or not finite counts as now.
    virtual WindowClosureReservationClaim reserveDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                             std::optional<double> destructionObservedAtUptime, std::uint64_t operationGeneration,
                                                             std::optional<double> now, WindowClosureGenericWorkRelease releaseGenericWork,
                                                             WindowClosureTerminalReconciliationStart beginTerminalReconciliation);
    // Ends the reservation when it is still the stored one; a claim only
    // before its deadline and under the intent it was made in. True when
    // it was ended now.
    virtual bool resolveReservation(const WindowClosurePreflightReservation& reservation, WindowClosureReservationResolution resolution);

protected:
    // Focus-mutation tokens and the closure-sensitive commit.
    //
    // Whether the request's owner may change focus now, by kind. The kinds
    // that need closure records (closure transactions, handed-over callbacks,
    // terminal reconciliations) ask `closureRecordOwnerMayCommit`.
    virtual bool mutationOwnerMayCommit(const FocusMutationRequest& request,
                                        const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority, double now,
                                        const State& state) const {
        const bool ownerFree = !activeFocusOwnerExists(request.profileID, now, state);
        if (const auto* automatic = request.ownerKind.as<FocusMutationOwnerKind::AutomaticObservation>()) {
            return automatic->operationGeneration == request.operationGeneration && automatic->knownIntentRevision == request.knownIntentRevision &&
                   automatic->knownIntentRevision == state.knownIntentRevision && ownerFree;
        }
        if (const auto* pointer = request.ownerKind.as<ExactPointerFocusAuthority>()) {
            return pointer->profileID == request.profileID && pointer->profileRevision == request.profileRevision &&
                   request.observedNativeIdentity == pointer->nativeIdentity && pointer->knownIntentRevision == state.knownIntentRevision && ownerFree;
        }
        if (const auto* explicitAuthority = request.ownerKind.as<ExplicitWorkspaceOperationAuthority>()) {
            return currentExplicitAuthority == *explicitAuthority;
        }
        if (request.ownerKind.as<FocusMutationOwnerKind::OrdinaryObservation>()) return ownerFree;
        return closureRecordOwnerMayCommit(request, now, state);
    }
    // Closure work with no records lets none of its kinds commit.
    virtual bool closureRecordOwnerMayCommit(const FocusMutationRequest&, double, const State&) const { return false; }
    // Called under the lock after an accepted commit, for closure work to
    // update its records.
    virtual void noteAcceptedFocusMutation(const FocusMutationRequest&, State&) {}
    // The accepted focus after a commit: its baseline, or the Desktop's
    // accepted focus cleared at that revision. The focus epoch moves on when
    // the accepted focus changed.
    // The baseline is taken by value and moved in: it carries identity sets
    // of every tracked window, too large to copy on every accepted focus.
    static void recordAcceptedFocus(const std::string& profileID, const WorkspaceProfileRevision& revision,
                                    std::optional<WindowClosureFocusBaselineSnapshot> baseline, State& state) {
        bool changed = false;
        if (baseline) {
            state.acceptedFocusClearBaselinesByProfileID.erase(baseline->profileID);
            changed = !acceptedFocusStateMatches(state.focusBaseline, baseline);
            state.focusBaseline = std::move(baseline);
        } else {
            changed = state.focusBaseline && state.focusBaseline->profileID == profileID;
            if (changed) state.focusBaseline.reset();
            state.acceptedFocusClearBaselinesByProfileID[profileID] = {profileID, revision};
        }
        if (changed) ++state.focusEpoch;
    }

protected:
    // The bookkeeping every known intent does, under the lock: the revision
    // moves on; a binding whose expected revision is still the state's
    // becomes the stored authority under the new revision, and anything
    // else leaves no authority stored, which refuses the operation.
    static void recordKnownIntent(State& state, const std::optional<KnownIntentBinding>& binding, const Uuid& authorityID) {
        const bool bindingIsCurrent = binding && !state.isShuttingDown && binding->expectedKnownIntentRevision == state.knownIntentRevision;
        state.knownIntentRevision += 1;
        state.explicitIntentAuthority.reset();
        if (bindingIsCurrent) {
            state.explicitIntentAuthority = WindowClosureExplicitIntentAuthority{authorityID, binding->workspaceAuthority, state.knownIntentRevision};
        }
    }

private:
    // Focus-mutation tokens and the closure-sensitive commit.
    bool requestMayBeFiled(const FocusMutationRequest& request, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                           double now, const State& state) const {
        return !state.isShuttingDown && request.knownIntentRevision == state.knownIntentRevision && request.profileID == request.nativeSpaceID &&
               mutationOwnerMayCommit(request, currentExplicitAuthority, now, state) && !isWithheldFocusMutation(request, state);
    }
    bool isWithheldFocusMutation(const FocusMutationRequest& request, const State& state) const {
        return request.observedNativeIdentity &&
               nativeIdentityIsWithheldFallback(*request.observedNativeIdentity, request.profileID, request.profileRevision, state);
    }
    static bool closureSensitiveResultIsAcceptable(const FocusMutationRequest& request, const WorkspaceClosureSensitiveCommitResult& result) {
        if (!result.postCommitProfileRevision) return false;
        const auto& post = *result.postCommitProfileRevision;
        const auto& source = request.profileRevision;
        const bool revisionFollows =
            post.incarnation == source.incarnation && (post.sequence == source.sequence || post.sequence == source.sequence + 1);
        if (!revisionFollows) return false;
        if (!request.observedNativeIdentity) return !result.postCommitBaseline;
        return result.postCommitBaseline && result.postCommitBaseline->profileID == request.profileID &&
               result.postCommitBaseline->profileRevision == post && result.postCommitBaseline->focusedNativeIdentity == request.observedNativeIdentity;
    }
    static Uuid nextFocusMutationID(State& state) {
        Uuid::Bytes bytes{};
        std::uint64_t serial = ++state.focusMutationSerial;
        for (std::size_t index = 0; index < 8; ++index, serial >>= 8) bytes[15 - index] = static_cast<std::uint8_t>(serial & 0xFF);
        return makeVersion4Uuid(bytes);
    }
    static OwnedFocusMutationToken fileFocusMutationRequest(const FocusMutationRequest& request, State& state) {
        OwnedFocusMutationToken token{nextFocusMutationID(state), request};
        state.ownedFocusMutationRequests[token.id] = request;
        return token;
    }

    const Clock* clock_;
    Locked<State> state_;
    std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate_;
    // Known intents, the revocation slot and shutdown.
    StateLocked<ProvisionalPresentationRevocationHandler> revocationHandler_{{}, "window-closure-revocation-handler"};
    // Focus presentation receipts.
    std::shared_ptr<FocusPresentationApplicationGate> presentationApplicationGate_;
    std::shared_ptr<UuidGenerator> receiptIDs_;
    std::optional<FocusPresentationReceipt> issuePresentationReceipt(State& state, const std::string& profileID,
                                                                      const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
                                                                      FocusPresentationReceipt::Action action,
                                                                      std::optional<FocusTransitionPresentationAuthority> provisionalOwner);
    void requestProvisionalPresentationRevocation(const FocusPresentationReceipt& receipt) const;
    bool claimPresentationApplication(const Uuid& receiptID);
    void finishPresentationApplicationAttempt(const Uuid& receiptID);
    // Quit applications and removals that touch no Desktop.
    std::shared_ptr<DispatchQueue> scheduler_;
    // A live reservation of the current known intent, or closure work that
    // still needs the destroyed window.
    bool hasActiveClosureClaim(const NativeWindowIdentity& identity, double now, const State& state) const {
        const auto reservation = state.reservationsByIdentity.find(identity);
        if (reservation != state.reservationsByIdentity.end() && reservation->second.token.deadlineUptime > now &&
            reservation->second.token.knownIntentRevision == state.knownIntentRevision) {
            return true;
        }
        return closureOwnershipBlocksRetirement(identity, now, state);
    }
    // Destruction reservations: expiry tasks hold this weakly, so one that
    // runs after the arbiter is gone does nothing.
    std::shared_ptr<bool> reservationExpiryLifetime_ = std::make_shared<bool>(true);
};

}  // namespace corvane
