#pragma once

// What the window model's facets and the engine ask of the closure focus
// arbiter beyond the model commit arbitration, the running focus
// transition's closure work and the presentation's receipts: its lifecycle
// and known intents, whether closure work withholds or owns a Desktop's
// focus, the focus-mutation tokens and the closure-sensitive commit, the
// closure work an observed focus change settles, quit applications, the
// currency of closure transactions and preflight plans, and the receipts of
// observed focus. Each takes the state lock at most once, as the closure
// focus arbiter's own members say; the closure focus arbiter implements it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/layout/ClosureFocusArbitration.hpp"
#include "CorvaneCore/layout/ClosureFocusPresentationAuthority.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/FocusTransitionClosureWork.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class Clock;
class DesktopPresentationSupersessionAuthority;
class FocusTransitionPresentationCapability;
struct DesktopPresentationAuthorization;
struct ExactPointerFocusAuthority;
struct ExplicitWorkspaceOperationAuthority;
struct ExplicitWorkspaceOperationCapability;
struct FocusDisplacement;
struct FocusMutationRequest;
struct FocusPresentationReceipt;
struct FocusProvisionalPresentationRevocationAuthorization;
struct KnownIntentBinding;
struct OwnedFocusMutationToken;
struct ProcessInstanceIdentity;
struct TerminalFocusPresentationConsumeResult;
struct VisibleTargetPresentationAuthority;
struct VisibleTargetPresentationOwner;
struct WindowClosureExplicitIntentAuthority;
struct WindowClosureFallbackRestorationState;
struct WindowClosureObservationHandoff;
struct WindowClosureTerminalReconciliationToken;
struct WorkspaceClosureSensitiveCommitOperation;
template <class T>
class WindowClosureRemovalCommitOperation;

class WindowModelClosureFocus : public ClosureFocusArbitration, public ClosureFocusPresentationAuthority, public FocusTransitionClosureWork {
public:
    ~WindowModelClosureFocus() override = default;

    using ProvisionalPresentationRevocationHandler = std::function<void(const FocusProvisionalPresentationRevocationAuthorization&)>;

    // Lifecycle.
    //
    // The clock closure work reads its now from.
    virtual const Clock& clock() const = 0;
    // Runs the block on the arbiter's queue after the delay; the work must
    // check for itself that it is still wanted.
    virtual void schedule(double delaySeconds, std::function<void()> block) = 0;
    // Every closure work of the old user intent lapses. Called when the
    // displays, the active Desktop or management change.
    virtual void invalidateForTopologyOrManagementChange() = 0;
    // Ends all closure work for good; a second call does nothing.
    virtual void shutdown() = 0;
    // Shutdown began: every later request is refused.
    virtual bool isShuttingDown() const = 0;

    // Known intents and the revocation slot.
    //
    // The stored record of that explicit operation while it is the current
    // one; none while shutting down or once the revision moved on.
    virtual std::optional<WindowClosureExplicitIntentAuthority> explicitIntentAuthority(const ExplicitWorkspaceOperationAuthority& workspaceAuthority) = 0;
    // A known user intent arrived: closure work in flight loses its claim,
    // and a binding operation whose expected revision is still the current
    // one becomes the stored explicit authority.
    virtual void invalidateForKnownIntent(const std::optional<KnownIntentBinding>& binding) = 0;
    // Called with an authorization whose provisional focus highlight must go.
    virtual void setProvisionalPresentationRevocationHandler(ProvisionalPresentationRevocationHandler handler) = 0;

    // Accepted focus and what closure work withholds or owns.
    //
    // The accepted focus of that Desktop was cleared at that revision (at
    // any revision when none is given); false while shutting down.
    virtual bool hasAcceptedFocusClear(const std::string& profileID, const std::optional<WorkspaceProfileRevision>& profileRevision) const = 0;
    // Closure work owns focus in that Desktop at the clock's now.
    virtual bool hasActiveFocusOwner(const std::string& profileID) const = 0;
    // The window must not be accepted as that Desktop's focus because a
    // closure withheld it; false for an absent identity.
    virtual bool suppressesAcceptedFocus(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                         const WorkspaceProfileRevision& profileRevision) const = 0;
    // The same as a user command bound now would find it, changing nothing:
    // the binding ends the closure's reservations and keeps the window
    // manager's withheld fallback and the closed window's place.
    virtual bool suppressesAcceptedFocusOnceIntentIsKnown(const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                                          const WorkspaceProfileRevision& profileRevision) const = 0;
    // The window's destruction reservation is live at `now` and of the
    // current intent.
    virtual bool hasLiveReservation(const NativeWindowIdentity& nativeIdentity, double now) const = 0;
    // A live preflight focus plan will give the keyboard to a window of
    // that process (its successor), whether or not its focus transition
    // has begun; false while shutting down.
    virtual bool preflightPlanFocusesProcess(std::int32_t pid) const = 0;
    // The focused window of that process whose close, observed after
    // `activatedAtUptime`, live closure work is handling (its reservation
    // or its transaction); none while shutting down.
    virtual std::optional<NativeWindowIdentity> focusedWindowClosedAfter(std::int32_t pid, double activatedAtUptime) const = 0;

    // Quit applications and removals that touch no Desktop.
    //
    // The focused window of the focus baseline when it belongs to that
    // process instance; none while shutting down.
    virtual std::optional<NativeWindowIdentity> focusedIdentityForTerminatedProcess(const ProcessInstanceIdentity& process) const = 0;
    // Drops the passive suppressions whose fallback window belonged to that
    // process instance.
    virtual void noteFallbackProcessTerminated(const ProcessInstanceIdentity& process) = 0;
    // Retries the claims of that process's reserved windows at once;
    // answers how many.
    virtual std::size_t wakeReservationRetries(const ProcessInstanceIdentity& process) = 0;
    // Runs the removal under the state lock unless the arbiter is shutting
    // down or closure work still needs one of the windows: its value, or
    // absent when refused. `now` absent: the arbiter's clock.
    virtual std::optional<bool> commitIfNoActiveReservations(const std::vector<NativeWindowIdentity>& nativeIdentities, std::optional<double> now,
                                                             const WindowClosureRemovalCommitOperation<bool>& commit) = 0;

    // Observed focus changes: the closure work an observed focus change
    // settles.
    //
    // A hand-off of exactly this callback to ordinary reconciliation, or none.
    virtual std::optional<WindowClosureObservationHandoff> callbackHandoff(const NativeWindowIdentity& eventNativeIdentity, double observedAtUptime,
                                                                           const std::string& profileID,
                                                                           const WorkspaceProfileRevision& profileRevision,
                                                                           std::uint64_t operationGeneration) = 0;
    // Finishes the hand-off with whether the reconciliation committed: true
    // when it was still open.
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
    // The system moved focus from the closed window to the fallback window.
    virtual void recordFocusDisplacement(const FocusDisplacement& displacement) = 0;
    // The closed window's displacement was accepted as ordinary focus.
    virtual void markDisplacementReconciledNormally(const Uuid& previousTrackingID) = 0;
    // The closed window's reservation re-runs its preflight arming soon.
    virtual void scheduleArmReevaluation(const Uuid& previousTrackingID) = 0;
    // The proof that a pointer click chose the Desktop's suppressed fallback
    // window itself; none while closure work owns the Desktop.
    virtual std::optional<ExactPointerFocusAuthority> exactPointerFocusAuthority(const std::string& profileID,
                                                                                 const WorkspaceProfileRevision& profileRevision,
                                                                                 const NativeWindowIdentity& nativeIdentity) = 0;

    // Focus-mutation tokens and the closure-sensitive commit.
    //
    // A token for the request; none when its owner may not commit now.
    virtual std::optional<OwnedFocusMutationToken> issueFocusMutationToken(
        const FocusMutationRequest& request, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority) = 0;
    // A token for an explicit operation's focus commit.
    virtual std::optional<OwnedFocusMutationToken> issueExplicitFocusMutationToken(
        const ExplicitWorkspaceOperationCapability& capability, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
        const std::string& nativeSpaceID, std::uint64_t operationGeneration, const std::optional<NativeWindowIdentity>& observedNativeIdentity) = 0;
    // Spends the token and runs the commit under the state lock; true when
    // accepted.
    virtual bool commitClosureSensitiveMutationIfAuthorized(const OwnedFocusMutationToken& token,
                                                            const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                                                            const WorkspaceClosureSensitiveCommitOperation& commit) = 0;

    // Closure transactions and preflight plans as the Space lease and the
    // presentation find them.
    using FocusTransitionClosureWork::transactionLease;
    // The lease of a registered closure transaction, ended or not.
    virtual std::optional<WindowClosureLease> transactionLease(const Uuid& transactionID) const = 0;
    // The focus transition a registered closure transaction runs under.
    virtual std::optional<FocusTransitionID> transactionFocusTransitionID(const Uuid& transactionID) const = 0;
    // The lease is still the one its WorkArea holds, of that operation
    // generation and the current known-intent revision, with at least the
    // minimum remaining time left (`now` absent: the arbiter's clock).
    virtual bool isCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration, std::optional<double> now,
                           double minimumRemainingTime) const = 0;
    // The focus transition a live preflight plan is bound to.
    virtual std::optional<FocusTransitionID> preflightPlanFocusTransitionID(const Uuid& planID) const = 0;
    // The plan is still registered and live, of that operation generation
    // and the current known-intent revision.
    virtual bool isCurrent(const WindowClosurePreflightFocusPlanToken& token, std::uint64_t operationGeneration) const = 0;

    // Focus presentation receipts of observed focus and their visible
    // authority.
    //
    // The focus epoch now, for traces.
    virtual std::uint64_t focusEpoch() const = 0;
    // A receipt owned by a running transition, while its capability
    // authorizes that window and closure work does not withhold it.
    virtual std::optional<FocusPresentationReceipt> provisionalFocusPresentationReceipt(
        const std::string& profileID, const WorkspaceProfileRevision& profileRevision, const NativeWindowIdentity& nativeIdentity,
        const Uuid& trackingID, const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
        std::uint64_t operationGeneration) = 0;
    // Consumes a pending receipt for application under that Desktop
    // authorization.
    virtual TerminalFocusPresentationConsumeResult consumeFocusPresentationReceipt(
        const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
        const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
        const std::optional<DesktopPresentationAuthorization>& desktopPresentationAuthorization,
        const std::optional<WindowClosureTerminalReconciliationToken>& expectedTerminalReconciliation) = 0;
    // Settles a receipt with the outcome of its presentation; true when the
    // acknowledgement was believed.
    virtual bool acknowledgeFocusPresentationReceipt(const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome,
                                                     const std::shared_ptr<DesktopPresentationSupersessionAuthority>& desktopSupersessionAuthority) = 0;
    // After a believed releasing acknowledgement: the verified closure
    // transaction that waited for it drains until its drain deadline.
    virtual void scheduleAcknowledgedVerifiedClosurePresentationDrain(const FocusPresentationReceipt& receipt) = 0;
    // Binds the accepted receipt of a verified closure successor to the
    // closure work that owns its visible authority, and undoes it.
    virtual bool bindVerifiedClosurePresentationReceipt(const FocusPresentationReceipt& receipt, const VisibleTargetPresentationOwner& owner) = 0;
    virtual void unbindVerifiedClosurePresentationReceipt(const FocusPresentationReceipt& receipt, const VisibleTargetPresentationOwner& owner) = 0;
    // The closure work that owns the authority still authorizes it, and a
    // receipt consumed under exactly this authority is still current; each
    // at the clock's now.
    virtual bool closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority) const = 0;
    virtual bool consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority) const = 0;
};

}  // namespace corvane
