#pragma once

// The layout manager's closure facet: what the model says about a closed
// managed window. It finds the Desktop the window came from and the one
// tracked window that is exactly it, tells whether that Desktop is still
// the one on screen, prepares a closure claim on the model queue (the
// WorkArea, its return candidates, the fallback windows tolerated), turns
// window retirement's verdict into a claim result (a fresh lease, a
// promoted preflight plan, or a retirement without any focus handoff) and
// retires windows that close in the background.
//
// It runs the claim through the preflight claim it owns; the entry points
// enter the model queue synchronously and must not be called on it. No
// state of its own: every lock it takes belongs to a collaborator and is
// taken alone for one read or change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "CorvaneCore/autotile/DestroyedWindowClosure.hpp"
#include "CorvaneCore/autotile/WindowClosureReservationClaim.hpp"
#include "CorvaneCore/closure/WindowClosureClaimStages.hpp"
#include "CorvaneCore/closure/WindowClosureCollateralFocusAuthority.hpp"
#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/closure/WindowClosureLeaseClaim.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightArmAttemptResult.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightExecutionState.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/shell/FocusHealthSample.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class AutomaticSpaceOwnershipCoordinator;
class ModelLaunchArbitration;
class UuidGenerator;
class WindowSpaceMembershipProviding;
struct WorkAreaLaunchDestination;
class DesktopManagementStore;
class DesktopProfile;
class DesktopTrackingLayoutOperations;
class LayoutModelAccess;
class LayoutManagerWindowClosureRestorationModel;
class WindowClosureSuccessorReadiness;
class WorkspaceFocusExecutor;
struct WindowClosureTerminalReconciliationToken;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class ManagementStateController;
class ModelCommitArbitration;
class NativeSpaceProviding;
class ProcessServices;
class VisibleDesktopTargetCurrency;
class WindowClosureFocusCallbackHandling;
class WindowClosureFocusCoordinator;
class WindowClosurePreflightClaim;
class WindowClosureRetirementEvidenceReader;
class WorkspaceFocusController;
class WorkspaceModelRuntime;
class WorkspaceOperationCoordinator;
class WorkspacePresentationController;
struct VisibleDesktopTargetEvidence;
struct WindowFocusPreservationPlan;
struct WindowRetirementAuthorization;
struct WindowRetirementSnapshotSignature;
enum class WindowRetirementCaptureHealth;

class LayoutManagerWindowClosure final : public WindowClosureClaimStages,
                                         public DestroyedWindowClosure,
                                         public std::enable_shared_from_this<LayoutManagerWindowClosure> {
public:
    // The highlight of a successor that closure work focused and committed,
    // owned by that closure work (a plan or a transaction); true when
    // published.
    using SuccessorHighlight =
        std::function<bool(const std::shared_ptr<ManagedWindow>& successor, const FocusedWindowLocation& location,
                           const std::vector<DebugWindowSnapshot>& snapshots, const DesktopProfile& profile, FocusTransitionID transitionID,
                           const VisibleTargetPresentationOwner& owner)>;

    struct Collaborators {
        std::shared_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<WorkspaceModelRuntime> modelRuntime;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        std::shared_ptr<const WorkspaceOperationCoordinator> operations;
        std::shared_ptr<const ManagementStateController> management;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        // Visible-Desktop proofs: captured and re-proved on the live screen.
        std::shared_ptr<const VisibleDesktopTargetCurrency> visibleTargets;
        // Whether a Desktop is the selected Space.
        std::shared_ptr<DesktopTrackingLayoutOperations> desktopTracking;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        std::shared_ptr<ModelLaunchArbitration> launchArbiter;
        std::shared_ptr<AccessibilityWindowController> accessibility;
        std::shared_ptr<ProcessServices> processes;
        bool canonicalIdentityEnabled = false;
        // Whether the system's fallback after the focused window closes may
        // go untold: only then is the successor asked for at the close, not
        // once that fallback is reported.
        bool mayLeaveTheFallbackAfterACloseUntold = false;
        // One window-server list.
        std::function<std::vector<DebugWindowSnapshot>()> snapshots;
        std::shared_ptr<WindowClosureFocusCallbackHandling> closureCallbacks;
        WorkspaceFocusController& focusTransitions;
        std::shared_ptr<const LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        std::shared_ptr<WorkspacePresentationController> presentation;
        ModelCommitArbitration& commitArbitration;
        // The clock of automatic ownership; the process's uptime.
        std::function<double()> automaticOwnershipUptime;
        std::function<double()> systemUptime;
        // Ends a registered closure transaction, with a failure code or none.
        std::function<void(const Uuid& transactionID, std::optional<WindowClosureFailureCode> reason)> terminalWindowClosure;
        // Runs a claimed closure's transaction; absent: the lease is given
        // back and the model follows the window the system focused.
        WindowClosurePreflightClaim::RestorationStart beginWindowClosureRestoration{};
        const AppLog& log;
        // Preflight focus: the successor's readiness, the closure's
        // collateral front windows and verified commit, the focus executor
        // and the highlight; absent, no plan is armed or carried out.
        std::shared_ptr<const WindowClosureSuccessorReadiness> successorReadiness{};
        std::shared_ptr<LayoutManagerWindowClosureRestorationModel> restorationModel{};
        std::shared_ptr<WorkspaceFocusExecutor> focusExecutor{};
        SuccessorHighlight publishSuccessorHighlight{};
        // Starts the terminal reconciliation an ended plan hands back.
        std::function<void(const WindowClosureTerminalReconciliationToken&, bool requiresBroadReconciliation)> beginTerminalReconciliation{};
        // A launch's window that closed before the model took it in: the
        // pending enrollment it leaves, the Spaces another window of its
        // application sits in (absent: never asked) and the ids that stand
        // for the untracked window in its lease.
        std::shared_ptr<AutomaticSpaceOwnershipCoordinator> spaceOwnership{};
        std::shared_ptr<const WindowSpaceMembershipProviding> spaceMembership{};
        std::shared_ptr<UuidGenerator> syntheticTrackingIDs{};
    };

    static std::shared_ptr<LayoutManagerWindowClosure> make(Collaborators collaborators);

    // Entries, on the auto-tile controller's queue.
    //
    // A destroyed window whose reservation the caller owns: false when the
    // closure is not carried on (the caller declines the reservation).
    bool restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                  const WindowClosurePreflightReservation& reservation) override;
    // A destroyed window that did not have focus: true when it needs nothing
    // more from this path (retired, or no longer tracked).
    bool reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) override;

    // Source profile and read context; pure reads of the model.
    std::shared_ptr<ManagedWindow> exactWindowClosureCandidate(const NativeWindowIdentity& nativeIdentity, const DesktopProfile& profile) const;
    // The profile's one window with this native identity; none when there is
    // none, or when two entries for one native window make it ambiguous.
    static std::shared_ptr<ManagedWindow> onlyWindowWithNativeIdentity(const NativeWindowIdentity& nativeIdentity, const DesktopProfile& profile);
    struct SourceProfile {
        std::shared_ptr<DesktopProfile> profile;
        std::optional<VisibleDesktopTargetEvidence> visibleTarget;
    };
    std::optional<SourceProfile> windowClosureSourceProfile(const NativeWindowIdentity& nativeIdentity,
                                                            const std::optional<WindowClosurePreflightReservation>& reservation,
                                                            double observedAtUptime) const;
    bool closureTargetIsCurrent(const DesktopProfile& profile, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const;
    using ReadContext = std::pair<std::shared_ptr<DesktopProfile>, std::shared_ptr<ManagedWindow>>;
    std::variant<ReadContext, WindowClosurePreflightDeclineReason> validateWindowClosureReadContext(const WindowClosurePendingContext& context) const;
    // The Space's key, UUID and display (ignoring case) are the profile's.
    static bool spaceMatchesProfile(const NativeSpaceInfo& space, const DesktopProfile& profile);

    // Focused-window callbacks during a closure, on the model queue.
    //
    // Exactly one tracked window of the Desktop is that window, live and
    // manageable, and the canonical registry (when on) binds it there.
    bool isEligibleWindowClosureCallbackIdentity(const NativeWindowIdentity& nativeIdentity, const DesktopProfile& profile) const;
    // The visible Desktop of the reservation's closure, bound to the
    // reservation when it had none yet; none when it cannot be proved.
    std::optional<VisibleDesktopTargetEvidence> prepareWindowClosureReservationCallbackTarget(
        const std::optional<WindowClosureReservationCallbackCandidate>& candidate) const;
    // The callback's window may be the closure's fallback: off the commit,
    // and for the Desktop the focus model is about to commit into.
    bool windowClosureFallbackIsEligible(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                         const std::optional<WindowClosurePreflightFocusPlanToken>& activePlan,
                                         const std::optional<WindowClosureReservationCallbackCandidate>& candidate) const;
    bool windowClosureFallbackIsEligibleForCommit(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                  const std::optional<WindowClosurePreflightFocusPlanToken>& activePlan,
                                                  const std::optional<WindowClosureReservationCallbackCandidate>& candidate,
                                                  const DesktopProfile& profile) const;

    // Preflight focus arming, on the model queue: the successor chosen,
    // proved ready and planned with the coordinator while the reservation
    // holds. The re-attempt enters the model queue itself.
    WindowClosurePreflightArmAttemptResult armWindowClosurePreflightFocusIfPossible(const WindowClosurePendingContext& context,
                                                                                   const DesktopProfile& profile, const ManagedWindow& destroyedWindow,
                                                                                   const std::string& source);
    void reattemptWindowClosurePreflightFocusArming(const WindowClosurePendingContext& context, const std::string& source);
    WindowClosurePreflightArmAttemptResult traceWindowClosurePreflightArmDecline(const WindowClosurePendingContext& context, const std::string& source,
                                                                               const std::string& reason) const;
    // An armed plan ended: its transition finished, its reconciliation begun.
    void terminalWindowClosurePreflightFocus(const WindowClosurePreflightFocusPlanToken& token, const WindowClosurePreflightTerminalOutcome& outcome,
                                             WindowClosureFailureCode reason);
    static std::string fallbackAccountingDiagnostic(const WindowClosureFallbackAccounting& accounting);

    // Provisional focus of an armed plan, on the coordinator's queue.
    void scheduleWindowClosureProvisionalFocus(const Uuid& planID);
    void attemptWindowClosureProvisionalFocus(const Uuid& planID);
    static TraceDetails preflightTraceDetails(const WindowClosurePreflightExecutionState& state, FocusTransitionID transitionID);

    // Collateral front restoration: the front window the system's fallback
    // pushed aside in another WorkArea is focused again and verified, in
    // the caller's focus transition; waits up to 0.5 s for focus to settle.
    std::optional<WindowClosureFailureCode> restoreSelectedEmptyClosureCollateralFront(const WindowClosureCollateralFocusAuthority& authority,
                                                                                      FocusTransitionID transitionID);
    // The same under a reservation's withheld fallback, in a transition of
    // its own, before its empty focus is asked for. On the model queue.
    void performReservationCollateralFrontRepair(const Uuid& reservationID, const Uuid& displacementID);

    // Provisional launch closure. The plan, on the model queue inside the
    // claim's preparation: this is the closure of a launch's new window,
    // its destination and source window are as they were and the system's
    // focus is where such a closure leaves it. Once every test held, the
    // arbiter has consumed the creation and the window's pending enrollment
    // is forgotten. The restoration, off the model queue: focus back on the
    // source window as a closure transaction; the message on success.
    static const char* const kProvisionalLaunchFocusedMessage;
    std::optional<WindowClosurePreflightClaimResult> provisionalLaunchClosurePlan(const NativeWindowIdentity& nativeIdentity,
                                                                                  const ManagedWindowEvent& event,
                                                                                  const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                                  std::uint64_t expectedOperationGeneration, const DesktopProfile& profile,
                                                                                  const std::optional<VisibleDesktopTargetEvidence>& visibleTarget);
    std::optional<std::string> beginProvisionalLaunchClosureRestoration(const WindowClosureProvisionalLaunchPlan& plan);

    // The claim's stages.
    WindowClosurePreflightPreparation prepareWindowClosurePreflight(const ManagedWindowEvent& event, const NativeWindowIdentity& destroyedIdentity,
                                                                    std::uint64_t expectedOperationGeneration,
                                                                    const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                    bool retirementOnly) override;
    std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason> windowClosureRetirementReadRequest(
        const WindowClosurePendingContext& context) override;
    WindowClosureRetirementReadResult readWindowClosureRetirementEvidence(const WindowClosurePendingContext& context,
                                                                          const WindowClosureRetirementReadRequest& request) override;
    WindowClosurePreflightClaimResult observeAndClaimWindowClosure(const WindowClosurePendingContext& context,
                                                                   const WindowClosureRetirementReadResult& evidence) override;
    void cancelWindowClosurePreflightFocusSynchronously(const WindowClosurePendingContext& context, WindowClosureFailureCode reason);

    // The background commit, on the model queue: true when the window left the model.
    bool commitVisibleBackgroundRetirement(const WindowClosurePendingContext& context, const std::shared_ptr<DesktopProfile>& profile,
                                           const std::shared_ptr<ManagedWindow>& window, const WindowRetirementAuthorization& authorization,
                                           WindowRetirementCaptureHealth captureHealth,
                                           const std::optional<WindowRetirementSnapshotSignature>& captureSignature,
                                           bool targetProcessEvidenceIsPresent);

    // The details every trace about a closure transaction carries.
    static TraceDetails closureTraceDetails(const WindowClosureLease& lease, const ManagedWindow* successor,
                                            std::optional<ClosureSuccessorReadinessProof> readiness, std::optional<int> convergenceAttempt,
                                            std::optional<WindowClosureFailureCode> terminalReason);

    const std::shared_ptr<WindowClosurePreflightClaim>& claim() const { return claim_; }

    explicit LayoutManagerWindowClosure(Collaborators collaborators);

private:
    // Source-profile routes, in the order they are tried.
    std::optional<std::optional<SourceProfile>> baselineSourceProfile(const NativeWindowIdentity& nativeIdentity,
                                                                      const std::optional<WindowClosurePreflightReservation>& reservation) const;
    std::optional<std::optional<SourceProfile>> visibleDesktopSourceProfile(const NativeWindowIdentity& nativeIdentity,
                                                                            const NativeSpaceSnapshot& snapshot) const;
    std::optional<SourceProfile> launchDestinationSourceProfile(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                                                const NativeSpaceSnapshot& snapshot) const;
    std::optional<SourceProfile> activeSourceProfile(const NativeSpaceSnapshot& snapshot) const;
    std::shared_ptr<DesktopProfile> loadedProfile(const std::string& profileID) const;
    bool managementIsUnavailable() const;

    // Preparation pieces.
    bool everyOtherWindowIsParked(const std::vector<std::shared_ptr<ManagedWindow>>& others) const;
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> mergedFallbackRestorationStates(const DesktopProfile& profile,
                                                                                                                 const Uuid& destroyedTrackingID) const;
    void registerReevaluation(const WindowClosurePendingContext& context);

    // Observe-and-claim pieces.
    WindowClosurePreflightClaimResult claimAuthorizedRetirement(const WindowClosurePendingContext& context, const ReadContext& read,
                                                                const WindowRetirementAuthorization& authorization,
                                                                const WindowClosureRetirementReadResult& evidence);
    WindowClosurePreflightClaimResult promotePreflightPlan(const WindowClosurePendingContext& context, const WindowClosurePreflightFocusPlanToken& token);
    bool windowManagersFallbackHoldsClosedWindowsFocus(const WindowClosurePromotionFocusRequirement& requirement,
                                                       const WindowClosurePreflightFocusPlanToken& token,
                                                       const std::optional<NativeWindowIdentity>& observed, std::optional<std::int32_t> frontmostPID) const;
    WindowClosurePreflightClaimResult claimFreshLease(const WindowClosurePendingContext& context, const DesktopProfile& profile);
    bool wasGloballyFocused(const WindowClosurePendingContext& context, const DesktopProfile& profile) const;
    std::optional<WindowClosureFocusAuthorization> focusAuthorization(const WindowClosurePendingContext& context, const DesktopProfile& profile);

    // Arming and provisional focus pieces.
    static bool placementIsClosingWorkArea(const DesktopProfile& profile, const Uuid& trackingID, const std::string& profileID, std::int64_t workAreaID);
    std::optional<WindowClosureFocusAuthorization> armingAuthorization(const WindowClosurePendingContext& context, bool wasGloballyFocused);
    bool closingWindowHoldsModelFocus(const WindowClosurePendingContext& context, const DesktopProfile& profile) const;
    std::shared_ptr<ManagedWindow> armingSuccessor(const WindowClosurePendingContext& context, const DesktopProfile& profile) const;
    bool armingSuccessorIsUsable(const WindowClosurePendingContext& context, const DesktopProfile& profile, ManagedWindow& successor) const;
    bool correctsAtClose(const WindowClosurePreflightFocusPlanToken& token, const ManagedWindow& destroyedWindow,
                         const WindowClosureFocusAuthorization& authorization);
    bool destroyedWindowIsLiveAgain(const ManagedWindow& closing) const;
    bool keyboardIsWhereTheCloseLeftIt(const WindowClosurePreflightExecutionState& state) const;
    bool awaitsFocusIdle(const Uuid& planID, const WindowClosurePreflightExecutionState& state);
    std::shared_ptr<ManagedWindow> provisionalSuccessor(const WindowClosurePreflightExecutionState& state, const DesktopProfile& profile) const;
    bool isFocusedAndFrontmost(const NativeWindowIdentity& identity) const;
    std::optional<WindowClosureFailureCode> provisionalFocusOnModelQueue(const Uuid& planID, FocusTransitionID transitionID,
                                                                        const std::optional<NativeWindowIdentity>& fallback);
    std::optional<WindowClosureFailureCode> executeProvisionalFocus(const std::shared_ptr<ManagedWindow>& successor,
                                                                   const std::shared_ptr<DesktopProfile>& profile,
                                                                   const WindowClosurePreflightExecutionState& state,
                                                                   const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                   FocusTransitionID transitionID);
    std::optional<WindowClosureFailureCode> commitProvisionalFocus(const WindowClosurePreflightExecutionState& state, FocusTransitionID transitionID,
                                                                  const std::shared_ptr<ManagedWindow>& successor,
                                                                  const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                  ClosureSuccessorReadinessProof readiness, bool alreadyCurrent);

    // Provisional launch closure pieces.
    std::optional<NativeWindowIdentity> launchClosureFocusedIdentity() const;
    std::shared_ptr<ManagedWindow> launchSourceWindow(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile) const;
    bool isShownSiblingOfClosedWindow(const NativeWindowIdentity& focused, const DesktopProfile& sourceProfile) const;
    bool launchClosureFocusIsWhereItLeaves(const NativeWindowIdentity& destroyed, const ManagedWindow& source, const DesktopProfile& profile,
                                           NativeWindowIdentity& focusedOut) const;
    void forgetPendingEnrollment(const NativeWindowIdentity& destroyed) const;
    std::optional<WindowClosureFailureCode> provisionalLaunchFocusOnModelQueue(const WindowClosureProvisionalLaunchPlan& plan, const WindowClosureLease& lease,
                                                                              FocusTransitionID transitionID);
    std::optional<WindowClosureFailureCode> focusLaunchSource(const std::shared_ptr<ManagedWindow>& successor,
                                                             const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                             const std::vector<std::shared_ptr<ManagedWindow>>& collateral, FocusTransitionID transitionID,
                                                             const WindowClosureFocusEffectAuthority& authority);
    std::optional<WindowClosureFailureCode> commitLaunchSourceFocus(const WindowClosureProvisionalLaunchPlan& plan, const WindowClosureLease& lease,
                                                                   FocusTransitionID transitionID, const std::shared_ptr<ManagedWindow>& successor,
                                                                   const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                   ClosureSuccessorReadinessProof readiness);

    // Collateral restoration pieces.
    struct CollateralFront {
        std::shared_ptr<DesktopProfile> profile;
        std::shared_ptr<ManagedWindow> fallback;
        std::shared_ptr<ManagedWindow> front;
        WindowClosureFallbackRestorationState state;
        NativeWindowIdentity focusedIdentity;
        std::int32_t focusedPID = 0;
    };
    std::shared_ptr<ManagedWindow> collateralFocusedWindow() const;
    std::optional<std::int32_t> collateralFrontmostPID() const;
    std::optional<CollateralFront> collateralFrontToRestore(const WindowClosureCollateralFocusAuthority& authority) const;
    bool collateralRevisionHolds(const WindowClosureCollateralFocusAuthority& authority, const WindowClosureFallbackRestorationState& state,
                                 const DesktopProfile& profile) const;
    std::optional<WindowClosureFailureCode> focusCollateralFrontInLease(const WindowClosureCollateralFocusAuthority& authority,
                                                                       const CollateralFront& found, const WindowFocusPreservationPlan& plan,
                                                                       FocusTransitionID transitionID);

    bool otherProfileFallbackIsEligible(const NativeWindowIdentity& eventNativeIdentity,
                                        const std::optional<WindowClosurePreflightFocusPlanToken>& activePlan, const std::string& profileAtHand) const;

    // Background retirement pieces.
    bool anyLoadedProfileTracks(const NativeWindowIdentity& nativeIdentity) const;
    void announceUntrackedWindow() const;

    Collaborators c_;
    std::shared_ptr<WindowClosureRetirementEvidenceReader> reader_;
    std::shared_ptr<WindowClosurePreflightClaim> claim_;
};

}  // namespace corvane
