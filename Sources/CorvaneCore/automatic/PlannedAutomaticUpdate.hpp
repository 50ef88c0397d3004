#pragma once

// The model side of one full automatic transaction: turns the transaction's
// capture of the active Desktop into one proposal (retirements, ownership
// recoveries and rehomes, the tracked windows of the active layer, then the
// visible candidates), assembles and validates it, re-checks everything at
// the commit boundary, commits it under the closure focus arbiter, writes
// its frames and rolls the model back when a write fails. Its concerns live
// in PlannedAutomaticUpdate_<Concern>.cpp.
//
// Built and run once per transaction, on the model queue, inside the
// automatic transaction lock; it holds the planning workspace of that one
// call and drops it at the end.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/automatic/CapturedWindowIndex.hpp"
#include "CorvaneCore/autotile/AutomaticWorkspaceModelAdapter.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowOwnershipRecovery.hpp"
#include "CorvaneCore/enrollment/VisibleSnapshotIndex.hpp"
#include "CorvaneCore/identity/WindowRetirementObservation.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/layout/AutomaticBootstrapContinuation.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/PlannedWindowCohortLedger.hpp"
#include "CorvaneCore/retirement/RetiredWindowTombstone.hpp"
#include "CorvaneCore/retirement/WindowRetirementCommitValidation.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticGeometryLease.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

class LayoutModelAccess;

// How a visible window's window-server identity was settled for planning.
struct AutomaticVisibleCandidateIdentity {
    enum class Kind { resolved, contradictedExact, unresolved };
    Kind kind = Kind::unresolved;
    std::int64_t windowID = 0;
    // The model's binding must be (re)written by the proposal.
    bool requiresBinding = false;
};

struct AutomaticVisiblePlanningCandidate {
    std::shared_ptr<ManagedWindow> window;
    std::optional<Rect> frame{};
    AutomaticVisibleCandidateIdentity identity{};
};

class PlannedAutomaticUpdate {
public:
    // The most frame writes one automatic transaction attempts.
    static constexpr std::int64_t kMaximumWrites = 8;
    // Start-up passes that may follow one another, each taking the next
    // windows past the last one's budget (512 windows in all).
    static constexpr int kMaximumBootstrapContinuations = 64;
    // Start-up passes refused their leases in a row that are asked for again
    // as soon as the leases may be granted; past them the safety ticks look.
    static constexpr int kMaximumBootstrapLeaseRetries = 12;
    // A window within this many points of its target needs no write.
    static constexpr double kFrameTolerance = 2.0;
    // The layer-follow map is emptied before an insertion beyond this size.
    static constexpr std::size_t kLayerFollowLimit = 64;

    PlannedAutomaticUpdate(LayoutModelAccess& model, const PlannedAutomaticUpdateRequest& request);

    // The committed update's short message, none when nothing was committed;
    // throws only a commit error or an effect error the rollback passes on.
    std::optional<std::string> run();

    // Pure graders, shared with tests.
    //
    // How far the capture can be trusted to prove a window gone.
    static WindowRetirementCaptureHealth captureHealth(const AutomaticWorkspaceCapture& capture);
    // That health, with the signature of the capture's rows when they are
    // stable and authoritative: judging the health makes the signature.
    struct RetirementCaptureJudgement {
        WindowRetirementCaptureHealth health;
        std::optional<WindowRetirementSnapshotSignature> signature{};
    };
    static RetirementCaptureJudgement judgeRetirementCapture(const AutomaticWorkspaceCapture& capture);
    // "Committed automatic event …" or "Repaired frame drift …"; none
    // without a committed mutation.
    static std::optional<std::string> committedMessage(const AutomaticUpdateProposal& proposal, const std::vector<AutomaticMutation>& committed,
                                                       std::uint64_t eventID, std::int64_t desktopNumber);
    // Notes that a window rule routed the focused window into a back layer;
    // the map is emptied first once it holds more than the limit.
    static void noteLayerFollow(std::unordered_map<NativeWindowIdentity, double>& follows, const NativeWindowIdentity& identity, double now);
    // The executor's own refusal, none for any other error.
    static std::optional<AutomaticEffectExecutor::ExecutionError> executionError(const std::exception_ptr& failure);

private:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

    // Admission and passes (PlannedAutomaticUpdate.cpp).
    bool admitDesktop();
    void takePendingRecoveryKeys();
    bool acquireLeases();
    void planFocusMutation();
    // The windows the rule detachments from `firstDetachment` on remove.
    void takeInRuleDetachments(std::size_t firstDetachment);
    void applyRetirementOnlyRule();
    std::optional<std::string> assembleAndCommit();
    // After a committed start-up pass that made `writes` frame writes.
    void continueBootstrapAfterCommit(std::int64_t writes) const;
    // After a start-up pass withheld for `reason`.
    void continueBootstrapAfterOwnWritesWithheld(const std::string& reason) const;
    // After a start-up pass refused its leases.
    void askAgainWhenLeasesMayBeGranted() const;
    // The start-up has taken in every window, or given up.
    void endBootstrap() const;
    WorkspaceObservation makeObservation() const;
    AutomaticProposalAssemblyContext makeContext() const;
    Rect workAreaTarget(const WorkArea& workArea) const;
    bool isCapturedFocus(const ManagedWindow& window) const;
    bool isCapturedFocusElement(const ManagedWindow& window) const;
    bool isInvalidInCapture(const ManagedWindow& window) const;
    void trace(const std::string& event, const TraceDetails& details, bool desktopCategory = false) const;

    // Retirement (…_Retirement.cpp).
    std::vector<WindowRetirementAuthorization> observeRetirements();
    void planRetirements(const std::vector<WindowRetirementAuthorization>& authorizations);
    struct RetirementPeers;
    RetirementPeers retirementPeers(const std::optional<WindowRetirementSnapshotSignature>& signature) const;
    // Of the tracked window at that index.
    WindowRetirementObservation retirementObservation(std::size_t trackedIndex,
                                                      const std::optional<WindowRetirementSnapshotSignature>& signature,
                                                      const RetirementPeers& peers) const;
    // The process evidence of the observations the signature left without
    // it: the running processes are asked about all of them at once.
    void settleProcessEvidence(std::vector<WindowRetirementObservation>& observations, const RetirementPeers& peers) const;
    bool peersShowProcess(std::size_t trackedIndex, const RetirementPeers& peers) const;
    std::optional<WindowRetirementCommitValidation> retirementValidation(const WindowRetirementAuthorization& authorization,
                                                                         const std::vector<DebugWindowSnapshot>& freshSnapshots,
                                                                         WindowRetirementCaptureHealth health,
                                                                         const std::optional<WindowRetirementSnapshotSignature>& signature) const;
    std::optional<NativeWindowIdentity> registryIdentity(const Uuid& trackingID, const ManagedWindow& window) const;

    // Ownership recovery and rehome (…_Recovery.cpp).
    std::shared_ptr<ManagedWindow> canonicalRecoveryWindow(const AutomaticWindowOwnershipRecovery& recovery) const;
    void scheduleConflicts(const AutomaticWindowOwnershipRecovery& recovery, bool includeCurrent);
    void planRecoveryPlacements();

    // Tracked windows of the active layer (…_TrackedWindows.cpp).
    void planTrackedWindows(const std::set<Uuid>& detached, const std::map<Uuid, std::shared_ptr<WorkArea>>& ruleMoves);
    bool isCapturedVisible(const ManagedWindow& window) const;

    // Visible candidates (…_Candidates.cpp).
    std::vector<AutomaticVisiblePlanningCandidate> visibleCandidates();
    AutomaticVisibleCandidateIdentity candidateIdentity(const std::shared_ptr<ManagedWindow>& window, const std::optional<Rect>& frame);
    std::optional<NativeWindowIdentity> planningNative(const ManagedWindow& window, std::int64_t windowID) const;
    void noteNewWindows(const std::vector<AutomaticVisiblePlanningCandidate>& candidates);
    void noteNewCanonicalWindows(const std::vector<AutomaticVisiblePlanningCandidate>& candidates,
                                 const std::vector<std::shared_ptr<ManagedWindow>>& unassigned);
    void planUnresolvedCohorts(const std::vector<AutomaticVisiblePlanningCandidate>& candidates);
    bool projectedCohortsHold();
    WindowCohortCapacity cohortCapacity(const ManagedWindow& window) const;
    // The tracked windows the capture does not prove gone, looked up by what
    // a candidate is compared with; built once, before the candidates.
    struct TrackedWindowLookup {
        // By native identity, when the canonical identities decide.
        std::unordered_map<NativeWindowIdentity, std::shared_ptr<ManagedWindow>> byNative;
        // By record or element, and by process and bound window number, otherwise.
        CapturedWindowIndex byElement;
        std::set<AutomaticWindowKey> boundNumbers;
    };
    void indexTrackedWindows();
    // The first valid tracked window that is the candidate itself, none otherwise.
    std::shared_ptr<ManagedWindow> trackedCandidate(const ManagedWindow& candidate, const std::optional<NativeWindowIdentity>& native) const;
    // A valid tracked window holds the candidate's window number.
    bool trackedHoldsCandidate(std::int32_t pid, std::int64_t windowID, const std::optional<NativeWindowIdentity>& native) const;

    // The decision for one resolved candidate (…_CandidateDecision.cpp).
    void planCandidate(const AutomaticVisiblePlanningCandidate& candidate);
    void noteRuleLayerFollow(const NativeWindowIdentity& identity);

    // Commit boundary, commit and effects (…_CommitBoundary.cpp, …_Effects.cpp).
    std::optional<std::string> commitBoundary(const AutomaticUpdateProposal& proposal);
    bool rehomedWindowsAreOnActiveSpaceAlone() const;
    bool retirementsAreCurrent(const std::vector<WindowRetirementAuthorization>& authorizations);
    bool effectLeasesAreCurrent() const;
    bool managementIsUnavailable() const;
    void applyEffect(const AutomaticMutation& mutation) const;
    std::optional<std::string> finishAfterEffects(const std::vector<AutomaticMutation>& committed);
    // Shows and forgets the layer-hidden windows whose rule removal was committed.
    void showReleasedLayerHiddenWindows(const std::vector<AutomaticMutation>& committed) const;
    std::optional<std::string> recoverFromEffectFailure(const std::vector<AutomaticMutation>& committed, const std::exception_ptr& failure);
    bool frameRefusalAbsorbed(const std::exception_ptr& failure);
    void completeRetiredWindows() const;
    // Ends the pass: the observation and the planner inputs move into the record.
    void recordDetails(const std::vector<AutomaticMutation>& committed);
    void traceRehome(const std::string& event, const TraceDetails& extra) const;

    LayoutModelAccess& model_;
    AutomaticBootstrapContinuation& bootstrap_;
    const PlannedAutomaticUpdateRequest& request_;
    const AutomaticWorkspaceCapture& capture_;
    const bool canonical_;
    // The capture's visible windows, looked up once per tracked window.
    const CapturedWindowIndex capturedVisible_;
    const VisibleSnapshotIndex visibleRows_;
    // The tracking ids the capture read as invalid, sorted: asked of every
    // tracked window several times a pass, and almost always none.
    const std::vector<Uuid> invalidInCapture_;

    // The Desktop and its classification.
    std::shared_ptr<DesktopProfile> profile_;
    Windows tracked_;
    bool isBootstrap_ = false;
    bool initialized_ = false;
    bool focusIsSuppressed_ = false;
    std::optional<AutomaticGeometryLease> geometryLease_;
    std::optional<AutomaticSpaceOwnershipLease> spaceLease_;

    // The planning workspace.
    std::vector<AutomaticMutation> identityMutations_;
    std::vector<AutomaticMutation> lifecycleMutations_;
    std::map<AutomaticWindowKey, WindowPlacement> placements_;
    std::map<AutomaticWindowKey, std::int64_t> enrollmentDestinations_;
    std::set<AutomaticWindowKey> suppressedDriftWindows_;
    std::map<AutomaticWindowKey, std::shared_ptr<ManagedWindow>> plannedWindowsByKey_;
    std::map<Uuid, std::shared_ptr<ManagedWindow>> touchedWindowsByTrackingID_;
    std::vector<WorkspaceObservation::Window> observationWindows_;
    PlannedWindowCohortLedger cohorts_;
    TrackedWindowLookup trackedLookup_;
    std::vector<AutomaticWindowOwnershipRecovery> recoveries_;
    std::map<AutomaticWindowKey, AutomaticWindowOwnershipRecovery> recoveriesByKey_;
    std::set<Uuid> conflictTrackingIDs_;
    std::set<AutomaticWindowKey> rehomedWindowKeys_;
    // Windows the recovery placement pass placed; no candidate plans them again.
    std::set<AutomaticWindowKey> placedRecoveryKeys_;
    std::set<Uuid> scheduledConflictIDs_;
    std::set<Uuid> scheduledForeignConflictIDs_;
    std::map<Uuid, RetiredWindowTombstone> tombstonesToRestore_;
    std::set<AutomaticWindowKey> pendingRecoveryKeys_;
    std::map<std::int32_t, std::vector<AutomaticWindowKey>> newWindowKeysByPID_;
    std::optional<std::pair<Uuid, std::int64_t>> focusedAssignment_;
    // Windows a layer keeps minimised among those a window rule detaches.
    Windows layerHiddenDetachments_;

    // The commit and its effects.
    WorkspaceObservation observation_{};
    AutomaticProposalAssemblyContext context_{};
    AutomaticUpdateProposal proposal_{};
    std::vector<WindowRetirementAuthorization> retirementAuthorizations_;
    std::vector<WindowRetirementCommitValidation> retirementValidations_;
    std::set<std::string> sourceProfileIDs_;
    std::optional<WindowClosureAutomaticEffectLease> effectLease_;
    std::vector<AutomaticEffectRecord> effects_;
};

// The planned automatic update's entry: plans, commits and writes one
// automatic update of the manager's active Desktop from the transaction's
// capture; on the model queue, inside the automatic transaction lock. The
// committed update's message, none, or the commit's or an unabsorbed
// effect's error.
std::optional<std::string> executePlannedAutomaticUpdate(LayoutModelAccess& model, const PlannedAutomaticUpdateRequest& request);

}  // namespace corvane
