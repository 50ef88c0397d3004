#pragma once

// The closure focus arbiter: the one lock-protected object that decides,
// while a managed window closes, which focus changes may reach the model
// and the screen. It issues one-shot focus-mutation tokens and the explicit
// intent authority, arbitrates model commits against closure work in
// flight, keeps the accepted focus baseline, reserves destroyed windows and
// correlates the system's fallback focus with them.
//
// All mutable state is one record behind one state lock. A locked section
// decides, changes the record and returns the work to run afterwards:
// releases, terminal handlers and starts run only once every lock is
// released, so they may call back in. Lock order: the presentation
// application gate, then the explicit effect application gate, then the
// state lock; a thread holding the state lock takes no gate.
//
// Queries stay virtual so a test can stand in answers of its own.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CorvaneCore/autotile/WindowClosureReservationClaim.hpp"
#include "CorvaneCore/closure/PassiveFallbackSuppression.hpp"
#include "CorvaneCore/closure/PendingPresentationReceipt.hpp"
#include "CorvaneCore/layout/WindowClosureEmptyFocusLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitIntentAuthority.hpp"
#include "CorvaneCore/closure/WindowClosureFocusAuthorization.hpp"
#include "CorvaneCore/closure/WindowClosureLeaseClaim.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightArm.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightCallbackDisposition.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightExecutionState.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/closure/WindowClosureVerifiedCommit.hpp"
#include "CorvaneCore/focus/WindowClosureFocusCallbackDisposition.hpp"
#include "CorvaneCore/layout/FocusDisplacement.hpp"
#include "CorvaneCore/layout/KnownIntentBinding.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/layout/WindowClosureObservationHandoff.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/retirement/WindowClosureRemovalCommitOperation.hpp"
#include "CorvaneCore/shell/UserInputMark.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciliation.hpp"
#include "CorvaneCore/closure/WindowClosureTransactionRecord.hpp"
#include "CorvaneCore/autotile/WindowClosureReservations.hpp"
#include "CorvaneCore/focus/ReservationEmptyFocusAuthority.hpp"
// Focus presentation receipts.
#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/layout/ClosureFocusPresentationAuthority.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/TerminalFocusPresentationConsumeResult.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationAuthority.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
// Focus-mutation tokens and the closure-sensitive commit.
#include "CorvaneCore/layout/ExactPointerFocusAuthority.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/FocusMutationRequest.hpp"
#include "CorvaneCore/layout/OwnedFocusMutationToken.hpp"
#include "CorvaneCore/layout/ClosureFocusArbitration.hpp"
#include "CorvaneCore/layout/FocusTransitionClosureWork.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/layout/WorkspaceClosureSensitiveCommitOperation.hpp"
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

class WindowClosureFocusCoordinator : public WindowModelClosureFocus,
                                      public ReservationEmptyFocusAuthority,
                                      public WindowClosureReservations {
public:
    // The name of the state lock in the runtime's lock table: taken inside
    // both application gates, never the other way round.
    static constexpr const char* kStateLockName = "corvane.window-closure.state";
    // Where its delayed work runs: re-evaluations, reservation expiry and
    // retries, displacement and guard clean-up on the coordinator queue;
    // plan expiry, the transaction watchdog and drains on the watchdog queue.
    static constexpr const char* kSchedulerQueueLabel = "corvane.window-closure.coordinator";
    static constexpr const char* kWatchdogQueueLabel = "corvane.window-closure.watchdog";

    // The lifetimes closure work runs on, in seconds of uptime.
    struct Configuration {
        // A recorded displacement and its recency guard correlate later
        // focus callbacks this long.
        double correlationLifetime = 0.5;
        // A fallback callback may overtake the destruction report by this much.
        double eventOrderingTolerance = 0.05;
        double reservationLifetime = 1.5;
        // The system's first fallback claim after a destruction belongs to it
        // this long.
        double fallbackFirstClaimLifetime = 0.1;
        double transactionLifetime = 1.25;
        double postVerificationDrainLifetime = 0.25;
    };
    // Fixed bounds of the closure records themselves, apart from the
    // configuration above.
    //
    // A destroyed window reserved for closure focus keeps this long.
    static constexpr double kDestructionReservationLifetime = 1.5;
    // A closure transaction's lease runs this long.
    static constexpr double kClosureLeaseLifetime = 1.25;
    // The drain after a verified commit.
    static constexpr double kPostVerificationDrain = 0.25;
    // An open callback hand-off keeps the closed window from retirement
    // this long after the callback.
    static constexpr double kCallbackHandoffRetirementHold = 1.5;
    // A terminal reconciliation that has not settled this long after it was
    // made is abandoned: nothing else ends it, and while it stands its
    // Desktop refuses every highlight and overlay.
    static constexpr double kUnsettledTerminalReconciliationLimit = 3.0;
    // Focus-mutation tokens that were issued and never presented are filed
    // at most this many; beyond it the oldest is dropped (and refused as
    // spent when it comes).
    static constexpr std::size_t kMaximumFiledFocusMutationRequests = 1024;
    // The profile of accepted focus that belongs to no Desktop; its
    // reservations never correlate a fallback.
    static constexpr const char* kLegacyUnboundProfileID = "legacy-unbound-profile";
    // Fixed windows of the closure's own focus callbacks, in seconds. A
    // withheld fallback may be observed this much before the destruction
    // and still account for it; an ordinarily reconciled one, or a callback
    // about a plan, this much.
    static constexpr double kWithheldCallbackLead = 0.1;
    static constexpr double kCallbackLead = 0.05;
    // A first fallback callback belongs to the closure this long after the
    // destruction; a displacement this close correlates with it.
    static constexpr double kFirstFallbackCallbackWindow = 0.1;
    // A displacement this long before the destruction still accounts for
    // its fallback.
    static constexpr double kDisplacementAccountingWindow = 0.5;

    // A Desktop whose accepted focus was cleared at a revision.
    struct AcceptedFocusClearBaseline {
        std::string profileID;
        WorkspaceProfileRevision profileRevision{};
        friend bool operator==(const AcceptedFocusClearBaseline&, const AcceptedFocusClearBaseline&) = default;
    };

    // Focus presentation receipts: one issued receipt while it is pending.
    using PendingPresentationReceipt = corvane::PendingPresentationReceipt;
    using PresentationReceiptOwner = corvane::PresentationReceiptOwner;
    struct AcknowledgedFocusPresentationReceipt {
        Uuid receiptID{};
        FocusPresentationOutcome outcome = FocusPresentationOutcome::applied;
        // Taken only for a desktop change that the overlay observed.
        std::optional<Uuid> desktopSupersessionAuthorityID{};
    };

    // The record that the system's fallback focus displaced a closed window.
    using FocusDisplacement = corvane::FocusDisplacement;
    using ReservationEntry = WindowClosureReservationEntry;
    using TerminalReconciliationRecord = WindowClosureTerminalReconciliationRecord;
    using PendingTerminalReconciliationStart = WindowClosurePendingTerminalReconciliationStart;
    using PendingPreflightTerminal = WindowClosurePendingPreflightTerminal;
    using PreflightFocusPlan = WindowClosurePreflightFocusPlan;
    using TransactionRecord = WindowClosureTransactionRecord;
    using CallbackHandoffEntry = WindowClosureCallbackHandoffEntry;

    struct State {
        std::optional<WindowClosureFocusBaselineSnapshot> focusBaseline{};
        std::map<std::string, AcceptedFocusClearBaseline> acceptedFocusClearBaselinesByProfileID{};
        std::map<Uuid, FocusDisplacement> displacementsByTrackingID{};
        std::unordered_map<NativeWindowIdentity, InvoluntaryFallbackRecencyGuard> involuntaryFallbackRecencyGuards{};
        std::unordered_map<NativeWindowIdentity, ReservationEntry> reservationsByIdentity{};
        std::map<Uuid, PreflightFocusPlan> preflightPlansByID{};
        std::map<Uuid, Uuid> preflightPlanIDByReservationID{};
        std::map<WindowClosureScope, WindowClosureLease> leasesByScope{};
        std::map<WindowClosureScope, Uuid> latestTransactionIDByScope{};
        std::map<Uuid, TransactionRecord> transactionsByID{};
        std::map<Uuid, CallbackHandoffEntry> callbackHandoffsByID{};
        // Issued, unspent focus-mutation tokens. Their ids follow the serial
        // below, so the map is ordered oldest first, and an id that is not
        // filed was spent, dropped or never issued: no list of spent ids is
        // needed.
        std::map<Uuid, FocusMutationRequest> ownedFocusMutationRequestsByID{};
        std::uint64_t focusMutationSerial = 0;
        std::map<std::string, PassiveFallbackSuppression> passiveFallbackSuppressionsByProfileID{};
        // The focused windows that closed before a user's command ended their
        // unclaimed reservations; until the Desktop's focus is committed
        // again, another program's window focused in their place is the
        // window manager's pick, not the user's.
        std::vector<WindowClosurePreflightReservation> focusedPlacesClosedBeforeIntent{};
        std::map<Uuid, ExactPointerFocusAuthority> exactPointerAuthoritiesByID{};
        std::map<Uuid, TerminalReconciliationRecord> terminalReconciliationsByID{};
        // Focus presentation receipts issued and not yet acknowledged.
        std::map<Uuid, PendingPresentationReceipt> pendingPresentationReceiptsByID{};
        // Pending receipt ids in issue order (some may be settled already),
        // so the oldest goes first when too many are pending.
        std::deque<Uuid> presentationReceiptIssueOrder{};
        std::uint64_t highestAcknowledgedPresentationEpoch = 0;
        std::uint64_t highestTerminalSupersedingPresentationEpoch = 0;
        std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority{};
        std::set<Uuid> availableExplicitCompensationLeaseIDs{};
        // Collateral repairs already made. A key goes with its authority, so
        // a gone authority never repairs again and the set stays small.
        std::unordered_set<ClosureCollateralEffectKey> consumedClosureCollateralEffects{};
        std::uint64_t knownIntentRevision = 0;
        std::uint64_t focusEpoch = 0;
        std::uint64_t focusOwnershipGeneration = 0;
        bool isShuttingDown = false;
        // The latest acknowledgements, oldest first, a bounded number.
        std::vector<AcknowledgedFocusPresentationReceipt> acknowledgedPresentationReceipts{};
        // Counts plan armings, to order plans destroyed at the same time.
        std::uint64_t preflightArmingSerial = 0;
    };

    // The coordinator as the start-up builds it: the receipts' ids come from
    // `uuids`, the lifetimes from `configuration`; `userInput` reads the
    // count of the user's key and button presses (without it, no activation
    // is told apart as the window manager's own fallback).
    WindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate,
                                  std::shared_ptr<FocusPresentationApplicationGate> presentationApplicationGate,
                                  std::shared_ptr<UuidGenerator> uuids, Configuration configuration,
                                  std::function<UserInputMark()> userInput = {});
    // Without a presentation gate: no presentation receipt is issued.
    WindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate);
    WindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate,
                                  std::shared_ptr<FocusPresentationApplicationGate> presentationApplicationGate,
                                  std::shared_ptr<UuidGenerator> receiptIDs)
        : WindowClosureFocusCoordinator(runtime, std::move(explicitEffectApplicationGate), std::move(presentationApplicationGate),
                                        std::move(receiptIDs), Configuration{}) {}
    virtual ~WindowClosureFocusCoordinator() = default;

    WindowClosureFocusCoordinator(const WindowClosureFocusCoordinator&) = delete;
    WindowClosureFocusCoordinator& operator=(const WindowClosureFocusCoordinator&) = delete;

    Locked<State>& state() { return state_; }
    const Locked<State>& state() const { return state_; }
    WindowClosureExplicitEffectApplicationGate& explicitEffectApplicationGate() override { return *explicitEffectApplicationGate_; }
    const Clock& clock() const override { return *clock_; }
    const Configuration& configuration() const { return configuration_; }

    // Lifecycle.
    //
    // Every closure work of the old user intent lapses; running terminal
    // reconciliations are abandoned and their work released; the focus
    // baseline, pending receipts, passive suppressions and pointer proofs
    // go. Called when the displays, the active Desktop or management change.
    void invalidateForTopologyOrManagementChange() override;
    // Ends all closure work for good: plans end superseded, held work is
    // released, running transactions are told superseded, and every later
    // request is refused. A second call does nothing.
    void shutdown() override;

    // Closure work owns focus in that Desktop at `now`. Lock held.
    virtual bool activeFocusOwnerExists(const std::string& profileID, double now, const State& state) const;
    // The same, taking the lock at the clock's now; answers after shutdown.
    bool hasActiveFocusOwner(const std::string& profileID) const override;
    // Closure work still needs that destroyed window at `now`. Lock held.
    virtual bool closureOwnershipBlocksRetirement(const NativeWindowIdentity& nativeIdentity, double now, const State& state) const;
    // Not shutting down, the stored explicit intent authority is the lease's
    // and carries the state's known-intent revision, the ownership
    // generation is unchanged, and closure work owns focus in none of the
    // lease's Desktops. Lock held.
    virtual bool explicitEffectLeaseIsCurrent(const WindowClosureExplicitEffectLease& lease, double now, const State& state) const;
    // Closure work withholds focus from that window in that Desktop at that
    // revision: a passive suppression of the same incarnation, an owned,
    // withheld displacement, or a live reservation's sibling window. Lock held.
    virtual bool nativeIdentityIsWithheldFallback(const NativeWindowIdentity& nativeIdentity, const std::string& profileID,
                                                  const WorkspaceProfileRevision& profileRevision, const State& state) const;

    // Both absent, or both present with the same Desktop, WorkArea, focused
    // tracking id and focused native identity; the revision plays no part.
    static bool acceptedFocusStateMatches(const std::optional<WindowClosureFocusBaselineSnapshot>& a,
                                          const std::optional<WindowClosureFocusBaselineSnapshot>& b) {
        if (!a || !b) return !a && !b;
        return a->profileID == b->profileID && a->workAreaID == b->workAreaID && a->focusedTrackingID == b->focusedTrackingID &&
               a->focusedNativeIdentity == b->focusedNativeIdentity;
    }

    // Accepted focus. Each takes the state lock once.
    //
    // The accepted focus of that Desktop was cleared at that revision (at
    // any revision when none is given); false while shutting down.
    bool hasAcceptedFocusClear(const std::string& profileID, const std::optional<WorkspaceProfileRevision>& profileRevision) const override;
    // The accepted focus is that Desktop's at that revision (any revision
    // when none is given); false while shutting down.
    bool hasFocusBaseline(const std::string& profileID, const std::optional<WorkspaceProfileRevision>& profileRevision) const;
    // The accepted focus is exactly that window of that Desktop at that
    // revision; the tracking id and WorkArea are compared when given.
    bool hasExactFocusBaseline(const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                               const NativeWindowIdentity& nativeIdentity, const std::optional<Uuid>& trackingID,
                               const std::optional<std::int64_t>& workAreaID) const override;
    // The Desktop's passive suppression, for a revision of its incarnation
    // (any when none is given).
    std::optional<PassiveFallbackSuppression> passiveFallbackSuppression(const std::string& profileID,
                                                                         const std::optional<WorkspaceProfileRevision>& profileRevision) const;

    // Known intents, the revocation slot and shutdown.
    //
    // An explicit operation binding itself to a known intent.
    using KnownIntentBinding = corvane::KnownIntentBinding;

    // The stored record of that explicit operation while it is the current
    // one; none while shutting down or once the revision moved on.
    std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority(const ExplicitWorkspaceOperationAuthority& workspaceAuthority) override;
    // A known user intent arrived: closure work in flight loses its claim,
    // and a binding operation whose expected revision is still the current
    // one becomes the stored explicit authority. A stale binding changes
    // nothing.
    void invalidateForKnownIntent(const std::optional<KnownIntentBinding>& binding) override;
    // Called with an authorization whose provisional focus highlight must go.
    void setProvisionalPresentationRevocationHandler(ProvisionalPresentationRevocationHandler handler) override {
        revocationHandler_.withLock([&](ProvisionalPresentationRevocationHandler& current) { current = std::move(handler); });
    }
    ProvisionalPresentationRevocationHandler provisionalPresentationRevocationHandler() const { return revocationHandler_.snapshot(); }
    // Focus effects of closure work and accepted-focus suppression.
    //
    // The closure transaction's lease or preflight plan token is current for
    // that workspace operation generation at `now`, and the effect touches
    // exactly its one Desktop. Lock held.
    virtual bool closureFocusEffectIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                             const std::set<std::string>& affectedProfileIDs, double now, const State& state) const;
    // The window must not be accepted as that Desktop's focus because a
    // closure withheld it; false for an absent identity. Takes the lock.
    bool suppressesAcceptedFocus(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                 const WorkspaceProfileRevision& profileRevision) const override;
    bool suppressesAcceptedFocusOnceIntentIsKnown(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                                  const WorkspaceProfileRevision& profileRevision) const override;

    // Quit applications and removals that touch no Desktop.
    //
    // The focused window of the focus baseline when it belongs to that
    // process instance; none while shutting down.
    std::optional<NativeWindowIdentity> focusedIdentityForTerminatedProcess(const ProcessInstanceIdentity& process) const override;
    // Drops the passive suppressions whose fallback window belonged to that
    // process instance.
    void noteFallbackProcessTerminated(const ProcessInstanceIdentity& process) override;

    // Observed focus changes: the closure work an observed focus change
    // settles. When a closed window's focus went to a fallback window, the
    // focus model asks whether the fallback was involuntary, records the
    // displacement and marks it reconciled; a callback that closure work had
    // withheld comes back as a hand-off the commit runs under.
    //
    // A hand-off of exactly this callback to ordinary reconciliation, or
    // none. Hand-offs are made by the closure driver's callback disposition;
    // this asks only for one already made.
    std::optional<WindowClosureObservationHandoff> callbackHandoff(const NativeWindowIdentity& eventNativeIdentity, double observedAtUptime,
                                                                   const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                                                   std::uint64_t operationGeneration) override;
    // Finishes the hand-off with whether the reconciliation committed: true
    // when it was still open.
    bool completeCallbackHandoff(const WindowClosureObservationHandoff& handoff, bool committed) override;
    // The fallback window was a canonical window of the closed window's
    // focused baseline.
    bool wasPresentInFocusedCanonicalBaseline(const Uuid& previousTrackingID, const NativeWindowIdentity& fallbackNativeIdentity) override;
    std::optional<WindowClosureFallbackRestorationState> fallbackRestorationStateInFocusedBaseline(
        const Uuid& previousTrackingID, const NativeWindowIdentity& fallbackNativeIdentity) override;
    // The fallback focus was involuntary, so the WorkArea's activation order
    // must not record it.
    bool shouldPreserveActivationRecencyForInvoluntaryFallback(const std::string& profileID, const Uuid& previousTrackingID,
                                                               std::int64_t previousWorkAreaID, const NativeWindowIdentity& fallbackNativeIdentity,
                                                               double observedAtUptime, std::uint64_t operationGeneration) override;
    // The system moved focus from the closed window to the fallback window:
    // stored under the closed window, replacing an earlier record, and
    // dropped after the correlation lifetime unless closure work owns it.
    void recordFocusDisplacement(const FocusDisplacement& displacement) override;
    // The closed window's displacement was accepted as ordinary focus.
    void markDisplacementReconciledNormally(const Uuid& previousTrackingID) override;
    // The closed window's reservation re-runs its preflight arming soon on
    // the coordinator's queue; nothing without a reservation that can.
    void scheduleArmReevaluation(const Uuid& previousTrackingID) override;

    // Fallback correlation.
    //
    // The one live reservation a focus callback on that window at that time
    // belongs to, or none (none or several match).
    virtual std::optional<WindowClosureReservationCallbackCandidate> reservationCallbackCandidate(
        const std::optional<NativeWindowIdentity>& eventNativeIdentity, double observedAtUptime, std::optional<std::uint64_t> operationGeneration,
        std::optional<double> now);
    // The restoration states of the WorkAreas around the closed window: the
    // baseline's when it was the closed window's, with the displacement's own.
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates(const Uuid& previousTrackingID) const;
    // The Desktop moved from the source to the current revision by the
    // closure's own doing: the ordinary reconciliation of its displacement
    // (exactly one step) or its live preflight plan's commit.
    bool closureAuthorityAcceptsProfileRevision(const Uuid& previousTrackingID, const WorkspaceProfileRevision& sourceRevision,
                                                const WorkspaceProfileRevision& currentRevision) const;

    // Closure transactions and preflight plans as the focus transitions
    // they run under, the Space lease and the presentation find them. Each
    // takes the state lock once, reading the clock before it.
    //
    // The lease of the closure transaction that runs under that focus
    // transition and has not signalled its end; none without one.
    std::optional<WindowClosureLease> transactionLease(FocusTransitionID focusTransitionID) const override;
    // The lease of a registered closure transaction, ended or not.
    std::optional<WindowClosureLease> transactionLease(const Uuid& transactionID) const override;
    // The focus transition a registered closure transaction runs under.
    std::optional<FocusTransitionID> transactionFocusTransitionID(const Uuid& transactionID) const override;
    // The lease is still the one its WorkArea holds, of that operation
    // generation and the current known-intent revision, with at least the
    // minimum remaining time (never below 0) left before its deadline at
    // `now` (absent: the arbiter's clock); the deadline itself still counts.
    bool isCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration, std::optional<double> now,
                   double minimumRemainingTime) const override;
    // The token of the live preflight plan bound to that focus transition.
    std::optional<WindowClosurePreflightFocusPlanToken> preflightPlanToken(FocusTransitionID focusTransitionID) const override;
    // The focus transition a live preflight plan is bound to.
    std::optional<FocusTransitionID> preflightPlanFocusTransitionID(const Uuid& planID) const override;
    // The closure plan or transaction running under that focus transition
    // finds the keyboard with a window mapped since its close, focused and
    // with its process in front: its successor's focus gives way to it.
    bool keyboardIsWithAWindowMappedSinceTheClose(FocusTransitionID focusTransitionID, const std::optional<NativeWindowIdentity>& focused,
                                                  std::optional<std::int32_t> frontmostPID) const;
    // Not shutting down, and the plan still registered and live, of that
    // operation generation and the current known-intent revision, before its
    // deadline.
    bool isCurrent(const WindowClosurePreflightFocusPlanToken& token, std::uint64_t operationGeneration) const override;
    // The revision a plan or lease starts from when no accepted focus gives
    // one: made once, matching no Desktop's.
    const WorkspaceProfileRevision& legacyProfileRevision() const { return legacyProfileRevision_; }

    // Preflight focus plans: the closure's early claim on focus, armed while
    // the closed window's reservation holds, one at a time. Each operation
    // takes the state lock once and delivers terminals after it.
    //
    // Why focus may move for the closing window: the window itself had
    // focus, or a displacement away from it close to its destruction; with
    // what became of the system's fallback focus. None when neither holds.
    std::optional<WindowClosureFocusAuthorization> authorization(const Uuid& closingTrackingID,
                                                                 const std::optional<NativeWindowIdentity>& closingNativeIdentity,
                                                                 const std::optional<std::string>& profileID, std::int64_t workAreaID,
                                                                 bool wasGloballyFocused, double destructionObservedAtUptime,
                                                                 std::optional<std::uint64_t> operationGeneration);
    // Arms a plan for the live reservation, superseding every other plan;
    // the plan expires at the reservation's deadline.
    WindowClosurePreflightArmResult armPreflightFocusPlan(const WindowClosurePreflightArmRequest& request);
    // The live plan of that reservation (when it has one), else the live
    // plan whose window was destroyed last.
    virtual std::optional<WindowClosurePreflightFocusPlanToken> activePreflightFocusPlanToken(const std::optional<Uuid>& reservationID) const;
    // Ends a live plan with that reason; its outcome, or none.
    std::optional<WindowClosurePreflightTerminalOutcome> cancelPreflightFocusPlan(const Uuid& planID, WindowClosureFailureCode reason);
    // Delivers a plan's terminal: its release, then its handler.
    static void signalPreflightTerminal(const std::optional<PendingPreflightTerminal>& terminal) {
        if (terminal) terminal->deliver();
    }

    // Executing a plan: a provisional focus attempt claims the claimed
    // correction, binds its focus transition once and commits the verified
    // focus.
    bool claimPreflightFocusExecution(const Uuid& planID);
    // The window that had the keyboard is seen gone and no fallback was
    // reported yet: the plan's correction is claimed at once, so the
    // successor is asked for without waiting for the window manager's pick
    // to be told. Refused once the user pressed anything since the close,
    // or when the plan has a fallback or no longer holds.
    bool claimPreflightFocusAtClose(const Uuid& planID);
    // An attempt that claimed the execution finds a focus transition of
    // Corvane's own still running: it gives the execution back, claimed
    // again for the attempt after that transition, before the plan's
    // deadline. Refused once the user pressed anything since the close, or
    // when the plan no longer holds, is not executing or has bound its own
    // transition already.
    bool releasePreflightFocusExecution(const Uuid& planID);
    bool bindPreflightFocusTransition(const Uuid& planID, FocusTransitionID transitionID);
    std::optional<WindowClosurePreflightExecutionState> preflightExecutionState(const Uuid& planID) const;
    WindowClosureVerifiedCommitResult commitPreflightFocusIfCurrent(const Uuid& planID, FocusTransitionID transitionID, std::uint64_t operationGeneration,
                                                                    ClosureSuccessorReadinessProof readiness, std::optional<double> now,
                                                                    const WindowClosureVerifiedCommitOperation& commit);
    // The system focused that window for a closure transaction running
    // under that transition and generation, which withholds it.
    virtual bool ownsFallbackActivation(const NativeWindowIdentity& nativeIdentity, FocusTransitionID transitionID,
                                        std::uint64_t operationGeneration) const;
    // An application activation of that process under that transition is
    // closure focus work: a plan's or transaction's successor, or a
    // collateral repair.
    virtual bool ownsFocusActivation(const ProcessInstanceIdentity& processIdentity, FocusTransitionID transitionID) const;
    // The window manager activated that window on its own after a closure:
    // a closure of the focused window is in flight on the window's Desktop
    // (its reservation, or its transaction, whose successor it is not), and
    // the user pressed no key or button since the close.
    virtual bool isWindowManagersClosureFallback(const NativeWindowIdentity& nativeIdentity) const;
    // The same question, asked when that activation is withheld: a true
    // answer also records the window on the reservations that withhold it.
    virtual bool withholdWindowManagersClosureFallback(const NativeWindowIdentity& nativeIdentity);

    // Classifies a focus callback while a reservation or plan is in flight.
    virtual WindowClosurePreflightCallbackDisposition preflightCallbackDisposition(const WindowClosurePreflightCallback& callback);
    // Closure work a focus callback may belong to is in flight: a
    // reservation, plan, transaction, callback hand-off or terminal
    // reconciliation. Without any, every callback is ordinary.
    virtual bool hasFocusCallbackWork() const {
        return state_.withLock([](const State& state) {
            return !state.reservationsByIdentity.empty() || !state.preflightPlansByID.empty() || !state.transactionsByID.empty() ||
                   !state.callbackHandoffsByID.empty() || !state.terminalReconciliationsByID.empty();
        });
    }
    // Settles a hand-off that was never completed.
    void expireCallbackHandoff(const Uuid& handoffID);

    // Closure leases and transactions: one lease per WorkArea; a newer
    // claim or promotion supersedes the older one.
    std::optional<WindowClosureLease> claimLeaseInternal(const WindowClosureLeaseClaimRequest& request);
    std::optional<WindowClosurePreflightPromotionResult> promotePreflightFocusPlan(
        const WindowClosurePreflightFocusPlanToken& token, const WindowClosurePreflightReservation& reservation, std::uint64_t operationGeneration,
        std::function<void(const Uuid&, WindowClosureTerminalReason)> onTerminal);
    // Makes the held lease a transaction; its watchdog fires at the deadline.
    bool registerTransaction(const WindowClosureLease& lease, FocusTransitionID focusTransitionID,
                             std::function<void(WindowClosureTerminalReason)> onTerminal);
    // Gives up a lease never registered.
    bool releaseLease(const WindowClosureLease& lease);
    // No newer lease was claimed or promoted for its WorkArea.
    bool isLatest(const WindowClosureLease& lease) const;
    std::optional<WindowClosureTransactionSuccessor> transactionSuccessor(const Uuid& transactionID) const;

    // A transaction's successor, its verified commit and the drain after it.
    bool setSuccessor(const Uuid& transactionID, const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity, std::int32_t pid,
                      std::optional<ClosureSuccessorReadinessProof> readiness);
    bool skipSuccessor(const Uuid& transactionID, const Uuid& trackingID);
    std::set<Uuid> skippedSuccessorTrackingIDs(const Uuid& transactionID) const;
    // True once per successor: its first focus is claimed now.
    bool noteFocusAttempt(const Uuid& transactionID);
    bool initialFocusWasEstablished(const Uuid& transactionID) const;
    bool transactionRemovalWasCommitted(const Uuid& transactionID) const;
    WindowClosureVerifiedCommitResult commitVerifiedIfCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration,
                                                              ClosureSuccessorReadinessProof readiness, std::optional<double> now,
                                                              const WindowClosureVerifiedCommitOperation& commit);
    // No successor is left: the WorkArea is selected empty, and drains.
    bool markSelectedEmpty(const Uuid& transactionID, std::optional<double> now);
    // Ends every verified transaction whose drain is over.
    virtual void expireCompletedDrains(std::optional<double> now);

    // Late callbacks, finish and watchdog.
    //
    // Classifies a focus callback against the live transaction that
    // started last.
    virtual WindowClosureFocusCallbackDisposition callbackDisposition(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                              const std::optional<NativeWindowIdentity>& freshGlobalNativeIdentity,
                                                              std::optional<std::int32_t> freshFrontmostPID,
                                                              std::optional<std::uint64_t> operationGeneration, double observedAtUptime,
                                                              std::optional<double> now, double minimumCorrectionBudget);
    // Removes the transaction, releases its lease and settles the
    // displacement it owned; none without a record.
    std::optional<WindowClosureFinishOutcome> finish(const Uuid& transactionID, bool positivelyReconciledProvisionalEffects);
    // The lease deadline: ends the transaction unless it already ended.
    void signalWatchdog(const Uuid& transactionID);
    // Ends the transaction for `reason` (as the watchdog judges it when
    // none) unless it already ended.
    void signalTerminal(const Uuid& transactionID, std::optional<WindowClosureTerminalReason> reason);

    // Runs the block on the arbiter's queue after the delay; the work must
    // check for itself that it is still wanted.
    void schedule(double delaySeconds, std::function<void()> block) override { scheduler_->asyncAfter(std::max(0.0, delaySeconds), std::move(block)); }
    // Runs the removal under the state lock unless the arbiter is shutting
    // down or closure work still needs one of the windows: its value, or
    // absent when refused. The removal's error propagates once the lock is
    // released. `now` absent: the arbiter's clock.
    template <class T>
    std::optional<T> commitIfNoActiveReservations(const std::vector<NativeWindowIdentity>& nativeIdentities, std::optional<double> now,
                                                  const WindowClosureRemovalCommitOperation<T>& commit) {
        const double at = now.value_or(clock_->uptime());
        return state_.withLock([&](const State& state) -> std::optional<T> {
            if (state.isShuttingDown) return std::nullopt;
            for (const auto& identity : nativeIdentities) {
                if (closureOwnershipBlocksRetirement(identity, at, state)) return std::nullopt;
            }
            return commit.operation();
        });
    }
    std::optional<bool> commitIfNoActiveReservations(const std::vector<NativeWindowIdentity>& nativeIdentities, std::optional<double> now,
                                                     const WindowClosureRemovalCommitOperation<bool>& commit) override {
        return commitIfNoActiveReservations<bool>(nativeIdentities, now, commit);
    }
    // Removes the closed window under its closure lease: only while the
    // lease is its WorkArea's, its transaction registered and not ended, of
    // that generation and the current intent, strictly before its deadline,
    // and, with a reservation, while that is the window's live one. A
    // reported revision that does not follow the transaction's marks it for
    // broad reconciliation. The removal's error propagates, nothing changed.
    template <class T>
    std::optional<T> commitRemovalIfCurrent(const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation,
                                            std::uint64_t operationGeneration, std::optional<double> now,
                                            const WindowClosureRemovalCommitOperation<T>& commit) {
        const double at = now.value_or(clock_->uptime());
        WindowClosureGenericWorkRelease releaseSupersededReservation;
        std::optional<T> result = state_.withLock([&](State& state) -> std::optional<T> {
            if (!removalIsCurrent(lease, reservation, operationGeneration, at, state)) return std::nullopt;
            T value = commit.operation();
            const auto& provider = commit.postCommitProfileRevision();
            releaseSupersededReservation = noteRemovalCommitted(lease, reservation, provider ? provider() : std::nullopt, state);
            return value;
        });
        if (releaseSupersededReservation) releaseSupersededReservation();
        return result;
    }

    // Focus presentation receipts. Each issues, consumes or settles a
    // receipt under the state lock and calls out only after releasing it.
    // The coordinator never enters the presentation application gate
    // holding its state lock; the gate's claims take the lock inside it.
    //
    // Acknowledgements kept for questions about a settled receipt.
    static constexpr std::size_t kRetainedAcknowledgements = 64;
    // Receipts pending at once at most; beyond, the oldest that no terminal
    // reconciliation owns goes, so a presentation side that never
    // acknowledges cannot grow the record without bound.
    static constexpr std::size_t kMaximumPendingPresentationReceipts = 256;
    // How long a verified closure presentation's drain lasts after its
    // acknowledgement.
    static constexpr double kVerifiedPresentationDrain = 0.25;

    const std::shared_ptr<FocusPresentationApplicationGate>& presentationApplicationGate() const { return presentationApplicationGate_; }
    // The focus epoch now, for traces.
    std::uint64_t focusEpoch() const override {
        return state_.withLock([](const State& state) { return state.focusEpoch; });
    }
    // A receipt to show the accepted focus, when it is exactly that window
    // of that Desktop at that revision and no terminal reconciliation runs.
    // It shares the epoch of the focus change that made the baseline.
    virtual std::optional<FocusPresentationReceipt> acceptedFocusPresentationReceipt(const std::string& profileID,
                                                                                     const WorkspaceProfileRevision& profileRevision,
                                                                                     const NativeWindowIdentity& nativeIdentity,
                                                                                     std::uint64_t operationGeneration) override;
    // A receipt owned by a running transition, while its capability
    // authorizes that window and closure work does not withhold it; the
    // capability's revocation cancels it (at once, giving none, when the
    // capability no longer registers).
    std::optional<FocusPresentationReceipt> provisionalFocusPresentationReceipt(
        const std::string& profileID, const WorkspaceProfileRevision& profileRevision, const NativeWindowIdentity& nativeIdentity,
        const Uuid& trackingID, const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
        std::uint64_t operationGeneration) override;
    // A receipt that removes the highlight of that Desktop (and window); it
    // stays current only while the accepted focus is not that Desktop's.
    virtual std::optional<FocusPresentationReceipt> clearFocusPresentationReceipt(const std::string& profileID,
                                                                                  const WorkspaceProfileRevision& profileRevision,
                                                                                  const std::optional<NativeWindowIdentity>& identity,
                                                                                  std::uint64_t operationGeneration) override;
    // The one receipt of a terminal reconciliation whose model was
    // reconciled: the accepted window, or a clear when none was accepted.
    // Asked again, the same receipt.
    virtual std::optional<FocusPresentationReceipt> terminalFocusPresentationReceipt(const WindowClosureTerminalReconciliationToken& token,
                                                                                     const WorkspaceProfileRevision& profileRevision,
                                                                                     const std::optional<NativeWindowIdentity>& acceptedNativeIdentity);
    // A new receipt in place of the reconciliation's unconsumed one, or of a
    // consumed one whose presentation was reported undelivered. Called
    // inside the presentation application gate.
    virtual std::optional<FocusPresentationReceipt> reissueTerminalFocusPresentationReceipt(const WindowClosureTerminalReconciliationToken& token,
                                                                                            const FocusPresentationReceipt& receipt);
    // Withdraws a pending, unconsumed receipt of that generation (and
    // transition), so it can never be consumed; never a terminal one.
    virtual bool abandonUnconsumedFocusPresentationReceipt(const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
                                                           const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability) override;
    // Consumes a pending receipt for application under that Desktop
    // authorization: the right to apply it, with the claim and attempt
    // callbacks bound to it.
    TerminalFocusPresentationConsumeResult consumeFocusPresentationReceipt(
        const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
        const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
        const std::optional<DesktopPresentationAuthorization>& desktopPresentationAuthorization,
        const std::optional<WindowClosureTerminalReconciliationToken>& expectedTerminalReconciliation) override;
    // Settles a receipt with the outcome of its presentation; true when the
    // acknowledgement was believed. A desktop change counts only with the
    // supersession authority the receipt was consumed under, observed.
    bool acknowledgeFocusPresentationReceipt(const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome,
                                             const std::shared_ptr<DesktopPresentationSupersessionAuthority>& desktopSupersessionAuthority) override;
    // The acknowledgement recorded for a receipt, while it is retained.
    std::optional<AcknowledgedFocusPresentationReceipt> acknowledgedFocusPresentationReceipt(const Uuid& receiptID) const;
    // After a believed releasing acknowledgement: the verified closure
    // transaction that waited for it drains until its drain deadline.
    void scheduleAcknowledgedVerifiedClosurePresentationDrain(const FocusPresentationReceipt& receipt) override;
    // Binds the accepted receipt of a verified closure successor to the
    // closure work that owns its visible authority: a transaction then waits
    // for its acknowledgement; a verified plan needs nothing stored.
    bool bindVerifiedClosurePresentationReceipt(const FocusPresentationReceipt& receipt, const VisibleTargetPresentationOwner& owner) override;
    void unbindVerifiedClosurePresentationReceipt(const FocusPresentationReceipt& receipt, const VisibleTargetPresentationOwner& owner) override;

    // Visible and structural presentation authority.
    //
    // The accepted focus a structural redraw of that Desktop is checked
    // against; none while a terminal reconciliation runs or when neither the
    // focus baseline nor a clear baseline is that revision's.
    virtual std::optional<FocusStructuralPresentationAuthorization> structuralPresentationAuthorization(
        const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
        std::function<bool(std::uint64_t)> operationGenerationIsCurrent) override;
    // Closure work forbids presenting unverified focus in that Desktop now:
    // a plan not yet verified, a passive suppression, an owned withheld
    // displacement, or a held transaction not yet verified or correcting.
    virtual bool shouldSuppressFocusPresentation(const std::string& profileID) const override;
    // Each takes the state lock once at the clock's now.
    bool closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority) const override;
    bool consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority) const override;
    // The closure work that owns the authority (a closure transaction,
    // preflight plan or terminal reconciliation) still authorizes it at
    // `now`; any other owner is current for a focused window and not for a
    // clear. Lock held.
    virtual bool closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now,
                                                             const State& state) const;
    // A receipt consumed for application under exactly this authority, not
    // of a logical launch, whose claim matches the receipt and whose owner
    // is still current by the closure work. Called with the lock held.
    bool consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now, const State& state) const;
    // The authority's claim is what the receipt does: the same window shown,
    // or a clear.
    static bool visibleClaimMatchesReceipt(const VisibleTargetPresentationAuthority& authority, const FocusPresentationReceipt& receipt);
    // Whether the receipt's owner still stands. A provisional owner never
    // does here: its capability is asked instead. Lock held.
    static bool presentationReceiptOwnerIsCurrent(const PendingPresentationReceipt& pending, const State& state);

    // Reservation empty focus and collateral repair.
    //
    // Stores what the closure learned when it claimed the reservation; the
    // arm re-evaluation runs soon when the fallback was already recorded.
    // Whether the reservation still holds.
    bool registerPreflightReevaluation(const WindowClosurePreflightReservation& reservation, const Uuid& destroyedTrackingID,
                                       const std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>& fallbackRestorationStates,
                                       std::function<void()> arm, std::function<void()> claim);
    // Binds the visible Desktop and whether the emptied WorkArea keeps a
    // logical focus; false when it contradicts what is bound already.
    bool bindVisibleTarget(const VisibleDesktopTargetEvidence& target, const Uuid& destroyedTrackingID, bool preservesLogicalEmptyFocus,
                           const WindowClosurePreflightReservation& reservation);
    // Hands the empty-focus lease, when there is one, to the installed
    // handler with no coordinator lock held.
    void requestReservationEmptyFocus(const Uuid& reservationID, const Uuid& displacementID);
    // In the explicit effect gate: takes the reservation's one empty focus
    // and runs the operation; true when it ran and returned true.
    bool performReservationEmptyFocusIfAuthorized(const WindowClosureEmptyFocusLease& lease, std::uint64_t operationGeneration,
                                                  const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence,
                                                  const std::function<bool()>& operation) override;
    // The empty focus the lease gave is still owned: by its reservation, or
    // by the closure transaction that took it over keeping the empty focus.
    bool reservationEmptyFocusOwnershipIsCurrent(const WindowClosureEmptyFocusLease& lease) const override;
    // The collateral repair of the fallback window's WorkArea that the
    // reservation's withheld displacement allows now.
    std::optional<WindowClosureReservationCollateralRepair> reservationCollateralRepair(const Uuid& reservationID, const Uuid& displacementID) const;
    using EmptyFocusRequestHandler = std::function<void(const WindowClosureEmptyFocusLease&)>;
    // Replaces the handler that takes empty-focus leases.
    void setEmptyFocusRequestHandler(EmptyFocusRequestHandler handler) override {
        emptyFocusHandler_.withLock([&](EmptyFocusRequestHandler& current) { current = std::move(handler); });
    }

    // Closure collateral effects. Each runs inside the explicit effect gate:
    // the authority is checked, the operation runs with the state lock
    // released, and its value comes back only when the authority still
    // holds afterwards. Absent: not authorised; the operation's error
    // passes through.
    //
    // A focus effect under a closure transaction or plan of exactly one
    // Desktop.
    template <class T>
    std::optional<T> performClosureEffectIfAuthorizedInline(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                                            const std::set<std::string>& affectedProfileIDs, const std::function<T()>& operation) {
        return explicitEffectApplicationGate_->withCriticalSection([&]() -> std::optional<T> {
            if (!closureEffectAuthorityIsCurrent(authority, operationGeneration, affectedProfileIDs)) return std::nullopt;
            T value = operation();
            if (!closureEffectAuthorityIsCurrent(authority, operationGeneration, affectedProfileIDs)) return std::nullopt;
            return value;
        });
    }
    // Puts back the front of the fallback window's WorkArea, once per
    // authority, fallback window and correction attempt.
    template <class T>
    std::optional<T> performClosureCollateralEffectIfAuthorizedInline(const WindowClosureFocusEffectAuthority& authority,
                                                                      std::uint64_t operationGeneration,
                                                                      const NativeWindowIdentity& fallbackNativeIdentity,
                                                                      const WindowClosureFallbackRestorationState& restoration,
                                                                      const std::function<T()>& operation) {
        return explicitEffectApplicationGate_->withCriticalSection([&]() -> std::optional<T> {
            if (!claimClosureCollateralEffect(authority, operationGeneration, fallbackNativeIdentity, restoration)) return std::nullopt;
            T value = operation();
            if (!collateralAuthorityIsCurrent(authority, operationGeneration, fallbackNativeIdentity, restoration)) return std::nullopt;
            return value;
        });
    }
    // The same under a destruction reservation, before any plan or
    // transaction: once per reservation and fallback window.
    template <class T>
    std::optional<T> performReservationCollateralEffectIfAuthorizedInline(const WindowClosureReservationCollateralRepair& repair,
                                                                          FocusTransitionID transitionID, std::uint64_t operationGeneration,
                                                                          const std::function<T()>& operation) {
        return explicitEffectApplicationGate_->withCriticalSection([&]() -> std::optional<T> {
            if (!claimReservationCollateralEffect(repair, transitionID, operationGeneration)) return std::nullopt;
            T value = operation();
            if (!reservationRepairIsStillCurrent(repair, operationGeneration)) return std::nullopt;
            return value;
        });
    }

    // Focus-mutation tokens and the closure-sensitive commit. Each takes the
    // state lock once and reads the clock for now.
    //
    // A token for the request: none while shutting down, when the request's
    // known-intent revision is not the current one, when its Desktop and
    // Space ids differ, when its owner may not commit now, or when closure
    // work withholds focus from the observed window. A pointer request also
    // uses up its stored authority, which must equal the one it names.
    std::optional<OwnedFocusMutationToken> issueFocusMutationToken(
        const FocusMutationRequest& request, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority) override;
    // A token for an explicit operation's focus commit: only while the
    // capability's closure record is the stored one and current; its
    // known-intent revision is the record's.
    std::optional<OwnedFocusMutationToken> issueExplicitFocusMutationToken(
        const ExplicitWorkspaceOperationCapability& capability, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
        const std::string& nativeSpaceID, std::uint64_t operationGeneration, const std::optional<NativeWindowIdentity>& observedNativeIdentity) override;
    // Spends the token (once, whatever follows), re-checks its owner and
    // runs the commit's check and operation under the state lock. A commit
    // is accepted only when its revision is the request's or the next one
    // and its baseline names the observed window (none when no window was
    // observed); an accepted commit becomes the accepted focus, a rejected
    // one is rolled back. True when accepted.
    bool commitClosureSensitiveMutationIfAuthorized(const OwnedFocusMutationToken& token,
                                                    const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                                                    const WorkspaceClosureSensitiveCommitOperation& commit) override;
    // The proof that a pointer click chose the Desktop's suppressed fallback
    // window itself, under the intent the suppression was admitted in; the
    // stored one while it is equal. None while closure work owns the Desktop.
    std::optional<ExactPointerFocusAuthority> exactPointerFocusAuthority(const std::string& profileID,
                                                                         const WorkspaceProfileRevision& profileRevision,
                                                                         const NativeWindowIdentity& nativeIdentity) override;
    std::uint64_t knownIntentRevision() const override {
        return state_.withLock([](const State& state) { return state.knownIntentRevision; });
    }
    // Shutdown began: every later request is refused.
    bool isShuttingDown() const override {
        return state_.withLock([](const State& state) { return state.isShuttingDown; });
    }

    // Model commits and explicit effects, as the model commit arbitration
    // asks them: each takes the state lock once, reading the clock before it.
    std::optional<WindowClosureAutomaticEffectLease> commitModelMutationIfAuthorized(
        const ModelCommitRequest& request, const WorkspaceAutomaticCommitOperation<std::monostate>& commit, UuidGenerator& leaseIDs,
        std::optional<ModelCommitArbitrationChecks>& refusal, std::optional<ModelCommitPublicationChecks>& rejection) override;
    std::optional<WindowClosureAutomaticEffectLease> commitReservedRetirementIfCurrent(
        const WindowClosurePreflightReservation& reservation, const std::string& profileID, const WorkspaceProfileRevision& sourceProfileRevision,
        const WorkspaceAutomaticCommitOperation<std::monostate>& commit, UuidGenerator& leaseIDs) override;
    bool rollbackCoordinatedMutationIfAuthorized(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                 const WorkspaceAutomaticCommitOperation<std::monostate>& rollback) override;
    bool automaticEffectLeaseIsStillCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration) const override;
    bool explicitIntentIsCurrent(const ExplicitWorkspaceOperationAuthority& workspaceAuthority,
                                 const WindowClosureExplicitIntentAuthority& closureAuthority) const override;
    std::optional<WindowClosureExplicitEffectLease> issueExplicitEffectLease(const WindowClosureExplicitIntentAuthority& authority,
                                                                             const std::set<std::string>& affectedProfileIDs,
                                                                             UuidGenerator& leaseIDs) override;
    std::optional<WindowClosureExplicitCompensationLease> authorizeExplicitEffect(
        const WindowClosureExplicitEffectLease& lease, const std::optional<WindowClosureExplicitCompensationLease>& previous,
        UuidGenerator& leaseIDs) override;
    bool explicitEffectLeaseIsStillCurrent(const WindowClosureExplicitEffectLease& lease) const override;
    bool consumeExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) override;
    void discardExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) override;
    bool closureEffectAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                         const std::set<std::string>& affectedProfileIDs) const override;

    // Destruction reservations.
    //
    // Reserves the destruction of a window inside the explicit effect gate:
    // a new owned reservation, or the live one of that window (not owned).
    // The generic-work release runs once the reservation ends unclaimed (at
    // once while shutting down); an owned reservation expires by itself at
    // its deadline. `now` absent: the arbiter's clock; a destruction time
    // that is absent or not finite counts as now.
    virtual WindowClosureReservationClaim reserveDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                             std::optional<double> destructionObservedAtUptime,
                                                             std::optional<std::uint64_t> operationGeneration, std::optional<double> now,
                                                             WindowClosureGenericWorkRelease releaseGenericWork,
                                                             WindowClosureTerminalReconciliationStart beginTerminalReconciliation) override;
    // Ends the reservation when it is still the stored one; a claim only
    // before its deadline and under the intent it was made in. True when
    // it was ended now.
    virtual bool resolveReservation(const WindowClosurePreflightReservation& reservation, WindowClosureReservationResolution resolution) override;
    // The reservation is the window's stored one, live and of the current intent.
    bool hasReservation(const WindowClosurePreflightReservation& reservation) const;
    // Closure work still needs the window (`now` absent: the clock's).
    bool hasActiveReservation(const NativeWindowIdentity& nativeIdentity, std::optional<double> now) const;
    // The window's destruction reservation is live at `now` and of the
    // current intent; plans play no part.
    bool hasLiveReservation(const NativeWindowIdentity& nativeIdentity, double now) const override;
    bool preflightPlanFocusesProcess(std::int32_t pid) const override;
    std::optional<NativeWindowIdentity> focusedWindowClosedAfter(std::int32_t pid, double activatedAtUptime) const override;
    // Runs the action after the delay while the reservation is still live.
    void scheduleReservationRetry(const WindowClosurePreflightReservation& reservation, double delaySeconds, std::function<void()> action);
    // The process of a reserved window ended: its end is the evidence a
    // claim awaiting corroboration waits for, so the claims of its windows
    // are retried at once instead of at their next delay. Answers how many.
    std::size_t wakeReservationRetries(const ProcessInstanceIdentity& process) override;
    // The terminal reconciliation is still running and owns its displacement.
    bool hasTerminalReconciliation(const WindowClosureTerminalReconciliationToken& token) const;

protected:
    // Whether the request's owner may change focus now, by kind. The kinds
    // that need closure records (closure transactions, handed-over callbacks,
    // terminal reconciliations) ask `closureRecordOwnerMayCommit`.
    virtual bool mutationOwnerMayCommit(const FocusMutationRequest& request,
                                        const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority, double now,
                                        const State& state) const;
    virtual bool closureRecordOwnerMayCommit(const FocusMutationRequest& request, double now, const State& state) const;
    // The request would put focus on a window closure work withholds and its
    // owner does not own that very window.
    bool mutationIsSuppressedFallback(const FocusMutationRequest& request, const State& state) const;
    // Called under the lock after an accepted commit, for closure work to
    // update its records.
    virtual void noteAcceptedFocusMutation(const FocusMutationRequest&, State&) {}
    // The accepted focus after a commit: its baseline, or the Desktop's
    // accepted focus cleared at that revision. The focus epoch moves on when
    // the accepted focus changed. The baseline is moved in: it carries
    // identity sets of every tracked window, too large to copy each time.
    static void recordAcceptedFocus(const std::string& profileID, const WorkspaceProfileRevision& revision,
                                    std::optional<WindowClosureFocusBaselineSnapshot> baseline, State& state) {
        const bool changed = installAcceptedFocus(profileID, revision, std::move(baseline), state);
        if (changed) ++state.focusEpoch;
    }
    // The same without moving the epoch; true when the accepted focus changed.
    static bool installAcceptedFocus(const std::string& profileID, const WorkspaceProfileRevision& revision,
                                     std::optional<WindowClosureFocusBaselineSnapshot> baseline, State& state);
    // The bookkeeping every known intent does, under the lock: the revision
    // moves on; a binding whose expected revision is still the state's
    // becomes the stored authority under the new revision. False, changing
    // nothing, for a stale binding or while shutting down.
    static bool recordKnownIntent(State& state, const std::optional<KnownIntentBinding>& binding, const Uuid& authorityID);

    // Closure records, under the lock. Each returns the work its callers run
    // after unlocking.
    //
    // Ends a plan (its terminal, unless it had signalled one) and settles
    // its reservation and displacement. The id is a copy: callers may name
    // it from the very records this erases.
    std::optional<PendingPreflightTerminal> removePreflightPlan(Uuid planID, WindowClosureFailureCode reason, State& state);
    // Turns a displacement the reservation still owns into a terminal
    // reconciliation; none when it owns none or one cannot be made.
    std::optional<PendingTerminalReconciliationStart> terminalizeReservationDisplacement(const ReservationEntry& entry, State& state);
    std::optional<PendingTerminalReconciliationStart> createTerminalReconciliation(
        const FocusDisplacement& displacement, const NativeWindowIdentity& destroyedNativeIdentity,
        const std::optional<WorkspaceProfileRevision>& sourceProfileRevision, std::optional<std::uint64_t> operationGeneration,
        const std::optional<Uuid>& knownSuccessorTrackingID, const std::optional<NativeWindowIdentity>& knownSuccessorNativeIdentity,
        std::function<void()> releaseGenericWork, std::function<void(const WindowClosureTerminalReconciliationToken&)> handler, State& state);
    // Removes every terminal reconciliation, its displacement and receipts;
    // the releases it still held, for the caller to run.
    static std::vector<std::function<void()>> abandonTerminalReconciliations(State& state);
    static void installPassiveSuppression(const FocusDisplacement& displacement, const NativeWindowIdentity& destroyedNativeIdentity, State& state);

private:
    // The commit may leave the revision as it was (nothing changed) or publish
    // exactly one step of the same incarnation; anything else means another
    // writer got in between or the profile was replaced.
    static bool revisionFollows(const WorkspaceProfileRevision& reported, const WorkspaceProfileRevision& source);

    // Model commits, under the lock.
    ModelCommitArbitrationChecks evaluateModelCommit(const ModelCommitRequest& request, const std::function<bool()>& lockedValidation, double now,
                                                     const State& state) const;
    ModelCommitPublicationChecks checkModelCommitPublication(const ModelCommitRequest& request, const WorkspaceProfileRevision& postCommitRevision,
                                                             const std::optional<WindowClosureFocusBaselineSnapshot>& baseline,
                                                             bool acceptedFocusIsClear, const State& state) const;
    // Records the new accepted focus and issues the effect lease.
    static WindowClosureAutomaticEffectLease publishModelCommit(const ModelCommitRequest& request, const WorkspaceProfileRevision& postCommitRevision,
                                                                std::optional<WindowClosureFocusBaselineSnapshot> baseline,
                                                                UuidGenerator& leaseIDs, State& state);
    bool rollbackResultIsAcceptable(const WindowClosureAutomaticEffectLease& lease, const WorkspaceAutomaticCommitResult<std::monostate>& result,
                                    const State& state) const;
    // Installs an undo's accepted focus: as a commit of its one Desktop, or,
    // across several without a focused window, clearing every record.
    static void publishRollback(const WindowClosureAutomaticEffectLease& lease, const WorkspaceProfileRevision& revision,
                                const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, State& state);
    static bool reservedRetirementIsCurrent(const WindowClosurePreflightReservation& reservation, double now, const State& state);
    static bool reservedRetirementKeepsFocus(const std::optional<WindowClosureFocusBaselineSnapshot>& before, const std::string& profileID,
                                             const WorkspaceProfileRevision& sourceProfileRevision,
                                             const WorkspaceProfileRevision& postCommitRevision,
                                             const std::optional<WindowClosureFocusBaselineSnapshot>& after);
    static void publishReservedRetirement(const std::string& profileID, const WindowClosurePreflightReservation& reservation,
                                          std::optional<WindowClosureFocusBaselineSnapshot> after, State& state);
    bool automaticEffectLeaseIsCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration, double now,
                                       const State& state) const;
    // The work a locked section leaves to run once every lock is released.
    struct Released {
        std::vector<std::function<void()>> releases;
        std::vector<PendingPreflightTerminal> preflight;
        std::vector<PendingTerminalReconciliationStart> terminalStarts;
        std::vector<std::function<void(WindowClosureTerminalReason)>> handlers;
        std::vector<FocusPresentationReceipt> provisionalOwnersToRevoke;

        // Invalidations: plan terminals, then reconciliation starts, then
        // releases, then transaction handlers told `superseded`.
        void deliverInvalidation() const;
        // A reservation ending: its release, then its plan's terminal, then
        // the start of its terminal reconciliation.
        void deliverResolution() const;
    };
    // Both invalidations: every plan ends as superseded.
    void supersedePreflightPlans(State& state, Released& released);
    // Both invalidations: the open transactions' handlers are to be told, and
    // the records of closure work in flight go.
    static void dropClosureWorkInFlight(State& state, Released& released);
    // Runs `body(coordinator)` on the queue after the delay, unless the
    // coordinator is gone by then.
    void scheduleChecked(DispatchQueue& queue, double delaySeconds, std::function<void(WindowClosureFocusCoordinator&)> body);
    // Runs the reservation's pending retry if it is still the one `ticket` names.
    void runReservationRetry(const WindowClosurePreflightReservation& reservation, std::uint64_t ticket);
    // Takes both application gates in their rank order around the body.
    template <class Body>
    void withApplicationGates(Body&& body);
    // Plans, under the lock.
    static bool planIsLive(const PreflightFocusPlan& plan, double now, const State& state) {
        return !plan.terminalSignaled && now < plan.token.deadlineUptime && plan.token.knownIntentRevision == state.knownIntentRevision;
    }
    // The plan under `planID` while it is live, or null.
    template <class PlanState>
    static auto* livePlan(const Uuid& planID, double now, PlanState& state) {
        const auto found = state.preflightPlansByID.find(planID);
        return found == state.preflightPlansByID.end() || !planIsLive(found->second, now, state) ? nullptr : &found->second;
    }
    // The live plan whose window was destroyed last; of equal times the
    // one armed first.
    static std::optional<Uuid> activePreflightPlanID(double now, const State& state);
    // The plan owns the displacement of its closed window, onto that fallback.
    static bool planHoldsFallback(const Uuid& planID, const NativeWindowIdentity& fallbackNativeIdentity, const State& state);
    bool installPreflightWithheldDisplacement(const PreflightFocusPlan& plan, const NativeWindowIdentity& fallbackNativeIdentity, double observedAtUptime,
                                              State& state);
    struct CallbackHandoffTransfer {
        WindowClosureObservationHandoff handoff;
        PendingPreflightTerminal terminal;
    };
    std::optional<CallbackHandoffTransfer> transferPreflightPlanToExactCallbackHandoff(const Uuid& planID, const NativeWindowIdentity& callbackNativeIdentity,
                                                                                     double observedAtUptime, State& state);
    WindowClosurePreflightCallbackDisposition reservationCallbackDisposition(const WindowClosurePreflightCallback& callback, double now, State& state);
    WindowClosurePreflightCallbackDisposition planCallbackDisposition(const WindowClosurePreflightCallback& callback, PreflightFocusPlan& plan, double now,
                                                                      const std::optional<UserInputMark>& userInput,
                                                                      std::optional<PendingPreflightTerminal>& terminal, State& state);
    WindowClosurePreflightCallbackDisposition recordReservationWithheldDisplacement(const WindowClosurePreflightCallback& callback, double now, State& state);
    // Settles a hand-off's displacement: a terminal reconciliation, or the
    // displacement dropped and the work released.
    std::optional<PendingTerminalReconciliationStart> settleHandoffDisplacement(CallbackHandoffEntry& entry, std::function<void()>& release, State& state);
    // The user's input count now; none when the program does not count it.
    // Read before the lock: the counter has a lock of its own.
    std::optional<UserInputMark> currentUserInput() const;
    // The rule of isWindowManagersClosureFallback, under the lock.
    bool isWindowManagersFallbackUnderLock(const NativeWindowIdentity& nativeIdentity, const std::optional<UserInputMark>& userInput, double now,
                                           const State& state) const;
    // The reservation's part of that rule.
    bool reservationWithholdsWindowManagersFallback(const ReservationEntry& entry, const NativeWindowIdentity& nativeIdentity,
                                                    const UserInputMark& userInput, double now, const State& state) const;
    // A reservation ended by the user's command before its claim keeps the
    // window manager's withheld fallback from being taken as the user's focus.
    static void installWindowManagersFallbackSuppression(const ReservationEntry& entry, State& state);
    // Keeps the closed window's place for the command that ended its
    // reservation: the window manager's pick may have the keyboard before
    // its activation is heard.
    static void recordFocusedPlaceClosedBeforeIntent(const ReservationEntry& entry, double now, State& state);
    // The reservation has a place to keep: it is live and its window had the keyboard.
    static bool keepsClosedPlaceAtIntent(const WindowClosurePreflightReservation& token, double now);
    // Another program's window of that Desktop, in the place the closed window left.
    static bool isInClosedPlace(const WindowClosurePreflightReservation& token, const NativeWindowIdentity& window, const std::string& profileID,
                                const WorkspaceProfileRevision& profileRevision);
    // A focus withheld by what lies outside the reservations, or by a
    // reservation as `reservationWithholds` reads it. Takes the lock.
    using ReservationWithholds = std::function<bool(const ReservationEntry& entry, const NativeWindowIdentity& window, double now)>;
    bool withholdsAcceptedFocus(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                const WorkspaceProfileRevision& profileRevision, const ReservationWithholds& reservationWithholds) const;
    // Passive suppressions, kept closed places and owned displacements:
    // what withholds a focus besides the live reservations. Lock held.
    bool withholdsOutsideReservations(const NativeWindowIdentity& window, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                      double now, const State& state) const;
    // Another program's window of that Desktop, focused in a closed window's place.
    bool isFocusedInClosedPlace(const NativeWindowIdentity& window, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                double now, const State& state) const;
    // No key or button pressed since a close observed at `closedAtUptime`,
    // when the count stood at `revisionAtClose`.
    bool userHasNotActedSince(std::optional<std::uint64_t> revisionAtClose, double closedAtUptime, const UserInputMark& userInput) const;
    // The same for a plan, counted from its reservation; false once the
    // reservation is gone.
    bool userHasNotActedSinceClose(const PreflightFocusPlan& plan, const std::optional<UserInputMark>& userInput, const State& state) const;
    // Transactions, under the lock.
    static bool leaseIsHeld(const WindowClosureLease& lease, const State& state) {
        const auto held = state.leasesByScope.find(WindowClosureScope::of(lease));
        return held != state.leasesByScope.end() && held->second.transactionID == lease.transactionID;
    }
    // Stores the lease for its scope; the handler of the transaction it
    // superseded, if any.
    static std::function<void(WindowClosureTerminalReason)> holdLease(const WindowClosureLease& lease, State& state);
    void armWatchdog(const WindowClosureLease& lease, double now);
    void scheduleDrainCompletion(const Uuid& transactionID, double drainDeadlineUptime, double now);
    void signalDrainComplete(const Uuid& transactionID);
    // The post-commit check of a verified commit: the model's new focus is
    // the expected window of that Desktop, at the commit's revision or one
    // after it; then it becomes the accepted focus.
    static std::optional<WorkspaceProfileRevision> acceptVerifiedBaseline(const WindowClosureVerifiedCommitOperation& commit, const std::string& profileID,
                                                                        State& state);
    void finishReservation(const WindowClosurePreflightReservation& reservation, WindowClosureReservationResolution resolution, double now,
                           Released& released, State& state);
    void abandonUnsettledTerminalReconciliation(const Uuid& reconciliationID);
    bool removalIsCurrent(const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation,
                          std::uint64_t operationGeneration, double now, const State& state) const;
    // Returns the generic work release of another reservation of the removed
    // window that the removal ended, to be called outside the state lock.
    static WindowClosureGenericWorkRelease noteRemovalCommitted(const WindowClosureLease& lease,
                                                                const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                const std::optional<WorkspaceProfileRevision>& reportedRevision, State& state);
    static WindowClosureGenericWorkRelease endSupersededReservation(const WindowClosureLease& lease, State& state);
    static void handDisplacementToTransaction(const WindowClosurePreflightReservation& reservation, const Uuid& transactionID, State& state);
    bool displacementHasLiveOwner(const FocusDisplacement& displacement, const State& state) const;
    static void dropStaleRecencyGuards(double now, State& state);
    bool requestMayBeFiled(const FocusMutationRequest& request, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                           double now, const State& state) const;
    static bool closureSensitiveResultIsAcceptable(const FocusMutationRequest& request, const WorkspaceClosureSensitiveCommitResult& result);
    static Uuid nextFocusMutationID(State& state);
    static OwnedFocusMutationToken fileFocusMutationRequest(const FocusMutationRequest& request, State& state);
    static void settleSuppressionAfterCommit(const FocusMutationRequest& request, State& state);
    Uuid makeUuid();

    const Clock* clock_;
    Configuration configuration_;
    std::function<UserInputMark()> userInput_;
    Locked<State> state_;
    std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate_;
    // Known intents, the revocation slot and shutdown.
    StateLocked<ProvisionalPresentationRevocationHandler> revocationHandler_{{}, "window-closure-revocation-handler"};
    // Focus presentation receipts.
    std::shared_ptr<FocusPresentationApplicationGate> presentationApplicationGate_;
    std::shared_ptr<UuidGenerator> receiptIDs_;
    // Stores a fresh pending record; the receipt of a provisional owner
    // that the bound pushed out, for revocation.
    FocusPresentationReceipt storePresentationReceipt(State& state, FocusPresentationReceipt receipt, PresentationReceiptOwner owner,
                                                      std::vector<FocusPresentationReceipt>& revoke);
    void requestProvisionalPresentationRevocation(const FocusPresentationReceipt& receipt) const;
    void cancelProvisionalFocusPresentationReceipt(const FocusPresentationReceipt& receipt, const FocusTransitionPresentationAuthority& authority);
    bool claimFocusPresentationReceiptForApplication(const FocusPresentationReceipt& receipt,
                                                     const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability);
    void finishFocusPresentationApplicationAttempt(const FocusPresentationReceipt& receipt);
    // Empty focus, under the lock.
    std::optional<WindowClosureEmptyFocusLease> reservationEmptyFocusLease(const Uuid& reservationID, const Uuid& displacementID, double now,
                                                                           const State& state) const;
    std::optional<WindowClosureReservationCollateralRepair> reservationCollateralRepair(const Uuid& reservationID, const Uuid& displacementID,
                                                                                       double now, const State& state) const;
    // Collateral effects.
    bool collateralAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                      const NativeWindowIdentity& fallbackNativeIdentity, const WindowClosureFallbackRestorationState& restoration) const;
    bool collateralAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                      const NativeWindowIdentity& fallbackNativeIdentity, const WindowClosureFallbackRestorationState& restoration,
                                      double now, const State& state) const;
    bool claimClosureCollateralEffect(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                      const NativeWindowIdentity& fallbackNativeIdentity, const WindowClosureFallbackRestorationState& restoration);
    bool reservationRepairIsCurrent(const WindowClosureReservationCollateralRepair& repair, std::uint64_t operationGeneration, double now,
                                    const State& state) const;
    bool claimReservationCollateralEffect(const WindowClosureReservationCollateralRepair& repair, FocusTransitionID transitionID,
                                          std::uint64_t operationGeneration);
    bool reservationRepairIsStillCurrent(const WindowClosureReservationCollateralRepair& repair, std::uint64_t operationGeneration);
    // The focus callbacks a reservation's collateral repair causes belong to
    // it this long after the claim.
    static constexpr double kCollateralFocusCallbackWindow = 0.1;
    // Drops the collateral keys whose authority (transaction, plan or
    // reservation) is gone: it can never pass its check again.
    static void pruneCollateralEffectKeys(State& state);
    StateLocked<EmptyFocusRequestHandler> emptyFocusHandler_{{}, "window-closure-empty-focus-handler"};
    std::shared_ptr<DispatchQueue> scheduler_;
    std::shared_ptr<DispatchQueue> watchdogScheduler_;
    // Scheduled work holds this weakly, so work that fires after the
    // coordinator is gone does nothing.
    std::shared_ptr<WindowClosureFocusCoordinator*> lifetime_;
    WorkspaceProfileRevision legacyProfileRevision_{};
};

}  // namespace corvane
