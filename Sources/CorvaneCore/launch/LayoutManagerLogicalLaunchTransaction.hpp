#pragma once

// The launch handoff transaction: a staged launch window is revalidated,
// claims its destination at the arbiter, is moved into the destination
// WorkArea (frame written and verified, then both Desktop models in one
// commit), focused in a focus transition of its own and completed at the
// arbiter; any failure after the claim hands everything it holds to the
// rollback. The focus highlight is then presented by continuations that
// park while no presentation path exists and retry on a wake or on the
// window's focus event, until the claim's session deadline.
//
// Threads: the transaction runs on its caller's thread and enters the model
// queue synchronously for each model step, holding no lock across one.
// Presentation outcomes may arrive on any thread; the expiry runs on the
// closure coordinator's queue. Lock order: the focus-transition
// coordinator's lock, then the launch store's, then the leaves (arbiter,
// management store, shortcut authority, geometry gate).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/launch/LogicalLaunchHandoffError.hpp"
#include "CorvaneCore/launch/LogicalLaunchHandoffPerforming.hpp"
#include "CorvaneCore/launch/LogicalLaunchRollbackMemento.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchClaimAttempt.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"

namespace corvane {

class DesktopProfile;
class LaunchArbiter;
class LayoutModelAccess;
class LogicalLaunchFocusTransactionStore;
class LogicalWorkAreaFocusStore;
class ManagedWindow;
class WindowSpaceMembershipProviding;
struct RestrictedWindowCandidate;

class LayoutManagerLogicalLaunchTransaction final : public LogicalLaunchHandoffPerforming,
                                                    public LaunchPresentationContinuations,
                                                    public std::enable_shared_from_this<LayoutManagerLogicalLaunchTransaction> {
public:
    struct Collaborators {
        // The layout manager, looked up at each use: it reaches this through
        // its launch presentations, so it is made after this and a strong
        // hold would keep both alive for ever. None after its end.
        std::function<std::shared_ptr<LayoutModelAccess>()> layoutManager;
        std::shared_ptr<LaunchArbiter> arbiter;
        // The arbiter's own clock, on which every claim currency test runs.
        std::function<double()> arbiterNow;
        std::shared_ptr<LogicalLaunchFocusTransactionStore> focusTransactions;
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus;
        std::shared_ptr<WorkAreaNavigationAnchorStore> anchor;
        // Absent: no window's Space can be confirmed.
        std::shared_ptr<const WindowSpaceMembershipProviding> membership;
        // Blocks the calling thread (runtime time).
        std::function<void(double seconds)> sleep;
        // Runs the presentation expiry later (the closure coordinator's queue).
        CandidateRetryScheduler expiryScheduler;
        // System uptime.
        std::function<double()> uptime;
    };

    static constexpr double kMaximumSessionAge = 3.0;
    static constexpr double kMaximumCandidateAge = 3.0;
    static constexpr double kRevalidationFrameTolerance = 18.0;
    static constexpr double kWrittenFrameTolerance = 3.0;
    static constexpr double kMinimumDisplayCoverage = 0.2;

    static std::shared_ptr<LayoutManagerLogicalLaunchTransaction> make(Collaborators collaborators);

    // The transaction.
    LogicalLaunchAttemptResult performLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& evidence,
                                                                         const ExplicitWorkspaceOperationCapability& capability) override;
    static std::optional<LaunchTerminalResolution> terminalResolution(const WorkAreaLaunchClaimAttempt& attempt,
                                                                      const WorkAreaLaunchCandidateEvidence& evidence);

    // Leases and revalidation, on the model queue except the membership.
    std::optional<RestrictedWindowCandidate> revalidatedLogicalLaunchCandidate(const WorkAreaLaunchCandidateEvidence& evidence);
    struct ManagementLeases {
        DesktopManagementLease source;
        DesktopManagementLease target;
    };
    std::optional<ManagementLeases> logicalLaunchManagementLeases(const RestrictedWindowCandidate& candidate, const Uuid& destinationRevision);
    bool uniqueLogicalLaunchOwnership(const RestrictedWindowCandidate& candidate, const DesktopProfile& profile) const;
    // Up to three tries (0, 0.04 and 0.1 s apart); blocks the calling thread.
    bool confirmWindowMembership(const AutomaticWindowKey& key, const NativeSpaceInfo& space) const;

    // The move and model commit, on the model queue. Throws a
    // LogicalLaunchHandoffError before anything changed, else a
    // LogicalLaunchApplyFailure.
    LogicalLaunchHandoffCommit applyLogicalLaunchHandoff(const WorkAreaLaunchClaimLease& claim, const RestrictedWindowCandidate& candidate,
                                                         const ExplicitWorkspaceOperationCapability& capability);

    // The rollback, on the model queue; never throws.
    LogicalLaunchRollbackOutcome completeLogicalLaunchFailureAndRollback(
        const WorkAreaLaunchClaimLease& claim, const std::optional<LogicalLaunchRollbackMemento>& memento,
        const std::optional<WindowClosureAutomaticEffectLease>& modelEffectLease,
        const std::optional<WindowClosureExplicitCompensationLease>& effectCompensation, bool restorePhysicalFrame,
        const std::optional<LogicalWorkAreaFocus>& priorLogicalFocus, const std::optional<WorkAreaNavigationAnchor>& priorNavigationAnchor);
    bool logicalLaunchRollbackAuthorityIsCurrent(const LogicalLaunchRollbackMemento& memento, bool allowClosedWindow) const;
    void clearLogicalLaunchStateOwnedByFailedClaim(const WorkAreaLaunchClaimLease& claim);

    // The window focus: off the model queue; the open transition's id, or none.
    std::optional<FocusTransitionID> focusLogicalLaunchWindow(const std::shared_ptr<ManagedWindow>& window, const NativeSpaceInfo& sourceSpace,
                                                              const NativeSpaceInfo& targetSpace, const NativeSpaceSnapshot& topology,
                                                              const DisplayGeometry& sourceGeometry, const DisplayGeometry& targetGeometry,
                                                              const WorkAreaLaunchClaimLease& claim, const ExplicitWorkspaceOperationCapability& capability);
    // On the model queue.
    bool logicalLaunchPublicationPostconditions(const LogicalLaunchHandoffCommit& commit, const RestrictedWindowCandidate& candidate);

    // Presentation continuations.
    void wakeLogicalLaunchPresentationContinuations() override;
    // Enters the model queue: never call it there.
    void retryLogicalLaunchPresentation(FocusTransitionID transactionID, std::uint64_t afterAttempt, const NativeWindowIdentity& nativeIdentity) override;
    void completeLogicalLaunchPresentationAttempt(FocusTransitionID transactionID, std::uint64_t attempt, const NativeWindowIdentity& nativeIdentity,
                                                  FocusPresentationOutcome outcome, bool acknowledged);
    void failLogicalLaunchPresentationContinuation(FocusTransitionID transactionID, std::uint64_t attempt, const NativeWindowIdentity& nativeIdentity,
                                                   const std::string& outcome);
    void awaitLogicalLaunchPresentationEvent(FocusTransitionID transactionID, std::uint64_t afterAttempt, const NativeWindowIdentity& nativeIdentity,
                                             FocusPresentationOutcome outcome);
    void scheduleLogicalLaunchPresentationExpiry(FocusTransitionID transactionID, const NativeWindowIdentity& nativeIdentity, double deadlineUptime);

private:
    explicit LayoutManagerLogicalLaunchTransaction(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // The layout manager; none after its end.
    std::shared_ptr<LayoutModelAccess> manager() const;
    bool claimIsCurrent(const WorkAreaLaunchClaimLease& claim) const;
    template <class Body>
    auto onModelQueue(LayoutModelAccess& layout, Body&& body) const;  // in LayoutManagerLogicalLaunchTransactionQueue.hpp

    // The transaction's ends.
    LogicalLaunchAttemptResult rejectLogicalLaunch(const WorkAreaLaunchCandidateEvidence& evidence, const std::string& reason);
    struct ClaimedAttempt;
    LogicalLaunchAttemptResult failClaimedLogicalLaunch(const ClaimedAttempt& attempt, const std::string& stage, std::exception_ptr error);
    LogicalLaunchAttemptResult commitLogicalLaunch(const ClaimedAttempt& attempt, FocusTransitionID transition);

    // Move phases.
    struct MovePlan;
    MovePlan planLogicalLaunchMove(LayoutModelAccess& layout, const WorkAreaLaunchClaimLease& claim, const RestrictedWindowCandidate& candidate,
                                   const ExplicitWorkspaceOperationCapability& capability);
    void writeAndVerifyLogicalLaunchFrame(LayoutModelAccess& layout, MovePlan& plan, const RestrictedWindowCandidate& candidate);
    void commitLogicalLaunchModels(LayoutModelAccess& layout, MovePlan& plan, const RestrictedWindowCandidate& candidate);

    // Rollback steps.
    bool restoreLogicalLaunchFrame(LayoutModelAccess& layout, const LogicalLaunchRollbackMemento& memento,
                                   const std::optional<WindowClosureExplicitCompensationLease>& effectCompensation);
    bool restoreLogicalLaunchModels(LayoutModelAccess& layout, const LogicalLaunchRollbackMemento& memento, const WindowClosureAutomaticEffectLease& lease);
    void checkLogicalLaunchCanonicalIdentity(LayoutModelAccess& layout) const;
    void requestWindowServerUpdate(LayoutModelAccess& layout) const;

    // Presentation.
    struct CompletionFlag;
    bool presentLogicalLaunchAttempt(LayoutModelAccess& layout, const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                     FocusTransitionID transactionID, std::uint64_t attempt, const NativeWindowIdentity& nativeIdentity,
                                     const std::shared_ptr<CompletionFlag>& flag);
    void endContinuationAsFailed(FocusTransitionID transactionID, std::uint64_t attempt, const NativeWindowIdentity& nativeIdentity,
                                 const std::string& outcome);
    void traceContinuation(const std::string& event, FocusTransitionID transactionID, std::uint64_t attempt, const NativeWindowIdentity& nativeIdentity,
                           const std::string& outcome) const;
    bool isCurrentTransition(FocusTransitionID transactionID) const;
    void requestAccessibilityUpdate() const;
    void expireLogicalLaunchPresentation(FocusTransitionID transactionID, const NativeWindowIdentity& nativeIdentity, double deadlineUptime);

    Collaborators c_;
};

}  // namespace corvane
