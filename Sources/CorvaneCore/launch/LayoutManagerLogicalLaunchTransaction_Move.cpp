// The handoff's move: every lease the claim rests on re-validated, a
// memento taken, the window's frame written to the destination WorkArea and
// verified, then both Desktop models committed in one arbitrated commit that
// places the window as the destination WorkArea's focused window. Before
// the memento a failure is a plain handoff error (nothing changed); after it
// a LogicalLaunchApplyFailure says what may have happened.

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/launch/EnrollmentCommitScope.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

using MoveError = LogicalLaunchHandoffError::Case;

// Used by planning and by the entry point, where no memento exists yet. Once the plan holds one,
// failures go through MovePlan::fail instead, because only that carries the memento and the effect
// flags to the caller.
[[noreturn]] void throwMoveError(MoveError kind) { throw LogicalLaunchHandoffError(kind); }

// Edges are inclusive and there is no tolerance. With an outer frame spanning x 0 to 1440, an
// inner frame spanning 0 to 1440 passes and one reaching 1441 does not.
bool moveFrameEncloses(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// The single shown Space with that key (and display, when given); none when
// there is none or more than one.
std::optional<NativeSpaceInfo> moveShownSpace(const NativeSpaceSnapshot& snapshot, const std::string& key, const std::optional<std::string>& display) {
    std::optional<NativeSpaceInfo> found;
    for (const auto& space : snapshot.currentSpaces) {
        if (space.key() != key || (display && !sameDisplayIdentifier(space.displayIdentifier, *display))) continue;
        if (found) return std::nullopt;
        found = space;
    }
    return found;
}

std::string moveFlag(bool value) { return value ? "true" : "false"; }

}  // namespace

// What the move has found and holds from phase 2 on.
struct LayoutManagerLogicalLaunchTransaction::MovePlan {
    WorkAreaLaunchClaimLease claim{};
    ExplicitWorkspaceOperationCapability capability{};
    LogicalWorkAreaFocus focus{};
    NativeSpaceSnapshot topology{};
    std::shared_ptr<DesktopProfile> sourceProfile{};
    std::shared_ptr<DesktopProfile> targetProfile{};
    NativeSpaceInfo sourceSpace{};
    NativeSpaceInfo targetSpace{};
    std::int64_t workAreaID = 0;
    // Decides how many models the commit touches: when true, nothing is removed from the source,
    // no second model is passed along, and a rollback restores the target alone.
    bool sameDesktop = false;
    std::shared_ptr<ManagedWindow> window{};
    Rect targetFrame{};
    DisplayGeometry sourceGeometry{};
    DisplayGeometry targetGeometry{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    // Issued at the end of planning for both Desktops. The frame write runs under it, and the
    // model commit checks that it is still current.
    std::optional<WindowClosureExplicitEffectLease> effectLease{};
    // Empty until the last step of planning. The later steps can rely on it, since they receive
    // the plan only after planning has returned.
    LogicalLaunchRollbackMemento memento{};
    // Leans towards true: it is raised just before the write starts, and again for any exception
    // that leaves the write step. False therefore means that the write operation was never
    // entered.
    bool physicalEffectMayHaveRun = false;
    // True only when the frame can't be read back and the window's liveness is invalid. It excuses
    // the frame and membership checks, and it is passed on when the commit asks for rollback
    // authority.
    bool windowClosed = false;
    // Stays empty until the model commit has returned a result, so a failure that carries it was
    // raised after both models had been committed.
    std::optional<WindowClosureAutomaticEffectLease> modelEffectLease{};
    std::optional<WindowClosureExplicitCompensationLease> compensation{};

    // Builds the failure from the plan as it stands now, so a flag or lease that belongs in the
    // report must be set before the call. The pointer must not be null, because it is rethrown to
    // obtain the error text.
    [[noreturn]] void fail(std::exception_ptr underlying) const {
        std::string description;
        try {
            std::rethrow_exception(underlying);
        } catch (const std::exception& error) {
            description = error.what();
        } catch (...) {
            description = "unknown error";
        }
        throw LogicalLaunchApplyFailure(underlying, description, memento, physicalEffectMayHaveRun, modelEffectLease, compensation);
    }
    // Wraps a plain error so that its concrete type survives inside the failure. A call with an
    // exception_ptr picks the non-template overload, so a caught exception isn't wrapped a second
    // time.
    template <class Error>
    [[noreturn]] void fail(Error error) const {
        fail(std::make_exception_ptr(std::move(error)));
    }
};

// Gathers by value what the write and the commit will later compare against, and checks it from
// the cheapest authority down to the window itself. The memento is filled last, from fields that
// have already been validated, so any throw on the way simply discards the plan.
LayoutManagerLogicalLaunchTransaction::MovePlan LayoutManagerLogicalLaunchTransaction::planLogicalLaunchMove(
    LayoutModelAccess& layout, const WorkAreaLaunchClaimLease& claim, const RestrictedWindowCandidate& candidate,
    const ExplicitWorkspaceOperationCapability& capability) {
    const WorkAreaLaunchDestination& destination = claim.destination;
    // The focus is copied from the claim's destination, not from what is on screen now; the checks
    // below then establish that the destination still holds. Without a source process identity the
    // process identifier stays empty.
    MovePlan plan{.claim = claim,
                  .capability = capability,
                  .focus = {.nativeSpaceID = destination.nativeSpaceID,
                            .displayIdentifier = destination.displayIdentifier,
                            .workAreaID = destination.workAreaID,
                            .spaceGeneration = destination.spaceGeneration,
                            .geometryGeneration = destination.geometryGeneration,
                            .sourceProcessIdentifier = destination.sourceProcessIdentity
                                                           ? std::optional<std::int32_t>(destination.sourceProcessIdentity->pid)
                                                           : std::nullopt,
                            .sourceBundleIdentifier = destination.sourceBundleIdentifier}};
    // Phase 1: authority.
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    if (!layout.explicitOperationIsCurrent(capability)) throwMoveError(MoveError::staleGeneration);
    if (!arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent)) throwMoveError(MoveError::staleGeneration);
    if (!claimIsCurrent(claim)) throwMoveError(MoveError::staleGeneration);
    // The arbiter is asked for the narrow scope of placing this one launched window, at the
    // current uptime. A refusal is reported as the same stale error as the other authority checks,
    // so callers can't tell them apart by case.
    if (!c_.arbiter->admitsEnrollmentCommit({EnrollmentCommitScope::LaunchPlacement{claim.candidate.nativeIdentity}}, c_.uptime())) {
        throwMoveError(MoveError::staleGeneration);
    }
    const auto& shortcuts = layout.collaborators().desktopShortcutAuthority;
    // Two generations come from the claim and the third from the candidate, and all must match
    // exactly. A claim made at space generation 4 is stale once the authority reports 5. Without a
    // shortcut authority the current generation counts as 0, so only a claim that recorded 0
    // passes.
    if (destination.spaceGeneration != (shortcuts ? shortcuts->generation() : 0) ||
        destination.geometryGeneration != layout.collaborators().geometryGate.systemLayoutGeneration() ||
        candidate.spaceGeneration != layout.enrollment().currentSpaceGeneration()) {
        throwMoveError(MoveError::staleGeneration);
    }

    // Phase 2: Spaces and models.
    const auto& components = layout.collaborators().runtime->components();
    // One snapshot serves both Space lookups, the visibility evidence and the memento, so they all
    // describe the same moment. Taking a fresh one for a single step could mix two arrangements of
    // Spaces.
    plan.topology = components.profileStore->spaceProvider().spaceSnapshot();
    const auto& profiles = components.profileStore->profilesBySpaceID();
    const auto source = profiles.find(candidate.activeSpaceDescriptor);
    if (source == profiles.end()) throwMoveError(MoveError::sourceUnavailable);
    plan.sourceProfile = source->second;
    // The candidate supplies no display here, so a key shown on two displays is ambiguous and ends
    // the move. The target lookup below is narrowed by the claim's display.
    const auto sourceSpace = moveShownSpace(plan.topology, candidate.activeSpaceDescriptor, std::nullopt);
    if (!sourceSpace) throwMoveError(MoveError::sourceUnavailable);
    plan.sourceSpace = *sourceSpace;
    const auto targetSpace = moveShownSpace(plan.topology, destination.nativeSpaceID, destination.displayIdentifier);
    if (!targetSpace) throwMoveError(MoveError::destinationUnavailable);
    plan.targetSpace = *targetSpace;
    const auto target = profiles.find(plan.targetSpace.key());
    // A Desktop whose model exists but isn't initialized is treated like a missing one, before its
    // active layer is asked for WorkAreas.
    if (target == profiles.end() || !target->second->isInitialized()) throwMoveError(MoveError::destinationUnavailable);
    plan.targetProfile = target->second;
    const auto& workAreas = plan.targetProfile->activeLayer()->workAreas();
    // The WorkArea must still be in the target's active layer; an identifier known only to another
    // layer counts as unavailable.
    const auto workArea = workAreas.find(destination.workAreaID);
    if (workArea == workAreas.end()) throwMoveError(MoveError::destinationUnavailable);
    plan.workAreaID = workArea->first;

    // Phase 3: management, keyed by each Space's management key.
    const DesktopManagementStore& management = *layout.collaborators().managementStore;
    // Both management leases and the destination are checked here and again after the frame write,
    // because the write takes time in which any of them can lapse.
    if (!management.isCurrent(claim.sourceManagementLease, plan.sourceSpace.desktopManagementKey(), false) ||
        !management.isCurrent(claim.targetManagementLease, plan.targetSpace.desktopManagementKey(), false) ||
        !c_.arbiter->workAreaLaunchDestinationIsCurrent(destination, *plan.targetProfile, plan.targetSpace)) {
        throwMoveError(MoveError::managementUnavailable);
    }

    // Phase 4: the window, in its own Desktop's model and in no other.
    plan.sameDesktop = plan.targetSpace.key() == plan.sourceProfile->nativeSpaceID();
    // Native identity and tracking ID must both match. A window with the right identity under
    // another tracking ID is passed over, and the move then ends as an ownership mismatch.
    for (const auto& window : plan.sourceProfile->allWindows()) {
        if (window->nativeWindowIdentity() == candidate.nativeIdentity && window->trackingID() == candidate.trackingID) {
            plan.window = window;
            break;
        }
    }
    if (!plan.window) throwMoveError(MoveError::windowOwnershipMismatch);
    if (!plan.sameDesktop) {
        // Here one match is enough to refuse. If the target already tracks the same native window
        // under a different ID, placing it again would give one window two entries.
        for (const auto& window : plan.targetProfile->allWindows()) {
            if (window->nativeWindowIdentity() == candidate.nativeIdentity || window->trackingID() == candidate.trackingID) {
                throwMoveError(MoveError::windowOwnershipMismatch);
            }
        }
    }

    // Phase 5: geometry and identity.
    plan.targetFrame = layout.layoutApplier().accessibilityFrameForWorkArea(*workArea->second, plan.targetSpace.displayIdentifier);
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (!(plan.targetFrame.width() > 0) || !(plan.targetFrame.height() > 0)) throwMoveError(MoveError::geometryUnavailable);
    const auto displays = layout.displayGeometryProvider();
    const auto sourceGeometry = displays ? displays->geometry(plan.sourceSpace.displayIdentifier) : std::nullopt;
    // The target display is asked for only when the source geometry was found. A target value
    // therefore implies a source value, which is why the single check below covers a missing
    // provider and either missing geometry, and why both can be dereferenced after it.
    const auto targetGeometry = sourceGeometry ? displays->geometry(plan.targetSpace.displayIdentifier) : std::nullopt;
    if (!targetGeometry || !moveFrameEncloses(targetGeometry->accessibilityFrame, plan.targetFrame)) throwMoveError(MoveError::geometryUnavailable);
    plan.sourceGeometry = *sourceGeometry;
    plan.targetGeometry = *targetGeometry;
    // Read from the live window before anything is written. This is the frame the memento keeps as
    // the original, so a window whose frame can't be read isn't moved at all.
    const auto originalFrame = layout.collaborators().accessibility.frameAccessor().frame(plan.window->element());
    if (!originalFrame) throwMoveError(MoveError::geometryUnavailable);
    const auto identity = plan.window->nativeWindowIdentity();
    // The identity is read again from the window that was found, and its process instance must
    // agree with the process inside that identity. This also guarantees a value for the memento,
    // which dereferences it.
    if (!identity || identity != candidate.nativeIdentity || plan.window->processInstanceIdentity() != identity->process) {
        throwMoveError(MoveError::geometryUnavailable);
    }

    // Phase 6: evidence, capture and the effect lease.
    const auto presentation = layout.focusModelServices().presentation;
    // Without a presentation publisher there is no evidence and the move stops here. The commit
    // needs this value later to take the focus baseline, when refusing would come after the frame
    // has moved.
    plan.visibleTarget = presentation ? presentation->visibleDesktopTargetEvidence(*plan.targetProfile, plan.topology, plan.targetSpace) : std::nullopt;
    if (!plan.visibleTarget) throwMoveError(MoveError::staleGeneration);
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    // Both models are captured before the first change. When source and target are the same
    // Desktop, both snapshots describe it, and the rollback uses only the target's.
    WorkspaceStateStore::Memento sourceSnapshot = stateStore.capture(*plan.sourceProfile, {});
    WorkspaceStateStore::Memento targetSnapshot = stateStore.capture(*plan.targetProfile, {});
    // Covers both Desktops by their profile identifiers. A refusal here is still a plain handoff
    // error, since the memento hasn't been handed out and the window hasn't moved.
    plan.effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, {plan.sourceProfile->nativeSpaceID(), plan.targetProfile->nativeSpaceID()});
    if (!plan.effectLease) throwMoveError(MoveError::staleGeneration);
    // The snapshots are moved in, so the two locals must not be used after this. The workspace
    // authority is stored as well, because the commit rebuilds its capability from the memento.
    plan.memento = LogicalLaunchRollbackMemento{.claim = claim,
                                                .window = plan.window,
                                                .nativeIdentity = *identity,
                                                .topology = plan.topology,
                                                .sourceSpace = plan.sourceSpace,
                                                .targetSpace = plan.targetSpace,
                                                .sourceGeometry = plan.sourceGeometry,
                                                .targetGeometry = plan.targetGeometry,
                                                .originalFrame = *originalFrame,
                                                .operationGeneration = capability.workspaceOperation.generation,
                                                .knownIntentRevision = capability.closureIntent.knownIntentRevision,
                                                .explicitWorkspaceAuthority = capability.workspaceOperation,
                                                .explicitClosureAuthority = capability.closureIntent,
                                                .sourceSnapshot = std::move(sourceSnapshot),
                                                .targetSnapshot = std::move(targetSnapshot)};
    return plan;
}

// Writes the target frame under the effect lease, then reads the result back and repeats the
// planning checks that could have lapsed meanwhile. It returns normally only if the models may now
// be committed; every failure it raises itself carries the memento.
void LayoutManagerLogicalLaunchTransaction::writeAndVerifyLogicalLaunchFrame(LayoutModelAccess& layout, MovePlan& plan,
                                                                            const RestrictedWindowCandidate& candidate) {
    // Phase 7: the frame write.
    if (!claimIsCurrent(plan.claim)) plan.fail(DesktopProfileError::focusTransitionSuperseded());
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    std::optional<bool> written;
    try {
        // The authorization and the write share one critical section of the effect gate. Taking
        // the gate around the write alone would leave a gap between being allowed and acting.
        written = arbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitEffectIfAuthorized<bool>(*plan.effectLease, plan.compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                // Raised before the call, not after it: if the write throws halfway, the window
                // may already have moved.
                plan.physicalEffectMayHaveRun = true;
                layout.collaborators().frameEffects.execute(plan.window, plan.targetFrame, WindowFrameEffectContext::explicitLayout());
                // The value itself says nothing. Its presence is what separates a write that ran
                // from one that was refused, for which the optional stays empty.
                return true;
            }));
        });
    } catch (...) {
        // Covers exceptions from the gate and the authorization too. Where it isn't known whether
        // the write ran, the failure reports that it may have.
        plan.physicalEffectMayHaveRun = true;
        plan.fail(std::current_exception());
    }
    // A refused effect never ran: nothing on screen to put back.
    if (!written) plan.fail(LogicalLaunchHandoffError(MoveError::staleGeneration));

    // Phase 8: verification.
    AccessibilityWindowController& accessibility = layout.collaborators().accessibility;
    const auto frame = accessibility.frameAccessor().frame(plan.window->element());
    // A missing frame alone isn't taken as closure. If the window isn't reported as invalid, the
    // unreadable frame counts as unrealized and the move is rejected below.
    plan.windowClosed = !frame && accessibility.liveness(*plan.window) == WindowLiveness::invalid;
    const bool membership = confirmWindowMembership(candidate.key, plan.targetSpace);
    const bool destinationCurrent = c_.arbiter->workAreaLaunchDestinationIsCurrent(plan.claim.destination, *plan.targetProfile, plan.targetSpace);
    // Ownership is checked against the source model, because the window is still recorded there.
    // The same check after the commit uses the target model.
    const bool ownershipUnique = uniqueLogicalLaunchOwnership(candidate, *plan.sourceProfile);
    const auto fitted = accessibility.frameMover().fittedFrame(*plan.window, plan.targetFrame);
    // A window may not take the exact size asked for, so landing on the frame mover's fitted frame
    // is accepted as well, within the same tolerance. Without a frame to compare, neither
    // alternative holds.
    const bool realized = frame && (LayoutModelAccess::approximatelySameFrame(*frame, plan.targetFrame, kWrittenFrameTolerance) ||
                                    (fitted && LayoutModelAccess::approximatelySameFrame(*frame, *fitted, kWrittenFrameTolerance)));
    const auto& shortcuts = layout.collaborators().desktopShortcutAuthority;
    const DesktopManagementStore& management = *layout.collaborators().managementStore;
    const bool generationsCurrent = plan.claim.destination.spaceGeneration == (shortcuts ? shortcuts->generation() : 0) &&
                                    plan.claim.destination.geometryGeneration == layout.collaborators().geometryGate.systemLayoutGeneration();
    const bool leasesCurrent = management.isCurrent(plan.claim.sourceManagementLease, plan.sourceSpace.desktopManagementKey(), false) &&
                               management.isCurrent(plan.claim.targetManagementLease, plan.targetSpace.desktopManagementKey(), false);
    // A closed window is excused only from the frame and membership tests. With windowClosed true
    // and both of those false, the move still goes on if claim, generations, leases, destination
    // and ownership all hold; if any of these has lapsed, it is rejected.
    const bool rejected = !claimIsCurrent(plan.claim) || (!plan.windowClosed && (!realized || !membership)) || !generationsCurrent || !leasesCurrent ||
                          !destinationCurrent || !ownershipUnique;
    if (rejected) {
        // The generation and lease results aren't part of this trace, so they must be considered
        // when the listed flags don't explain a rejection. For a closed window, false values for
        // the frame and membership are expected and aren't the cause.
        layout.collaborators().log.trace("workspace.logical-launch-handoff.effect-rejected", {},
                                        {{"claimCurrent", moveFlag(claimIsCurrent(plan.claim))},
                                         {"destinationCurrent", moveFlag(destinationCurrent)},
                                         {"frameRealized", moveFlag(realized)},
                                         {"membershipMatches", moveFlag(membership)},
                                         {"sourceOwnershipUnique", moveFlag(ownershipUnique)}},
                                        layout.collaborators().log.autoTile());
        plan.fail(DesktopProfileError::activeSpaceChangedDuringObservation());
    }
    // The checks above take time, so the claim is asked once more at the end. Losing it here is
    // reported as superseded, not as a change of Space.
    if (!claimIsCurrent(plan.claim)) plan.fail(DesktopProfileError::focusTransitionSuperseded());
}

// Turns the move into mutations on both models, and gives the arbitration the checks, the change
// and its undo as one operation. What follows the commit can still fail, and that failure then
// carries the model lease.
void LayoutManagerLogicalLaunchTransaction::commitLogicalLaunchModels(LayoutModelAccess& layout, MovePlan& plan, const RestrictedWindowCandidate& candidate) {
    // Phase 9: one arbitrated commit of both models.
    const auto& components = layout.collaborators().runtime->components();
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    // These revisions serve twice: the commit is refused if either model has moved on from them,
    // and the rollback puts them back.
    const WorkspaceProfileRevision sourceRevision = plan.sourceProfile->revision();
    const WorkspaceProfileRevision targetRevision = plan.targetProfile->revision();
    const std::string sourceID = plan.sourceProfile->nativeSpaceID();
    const std::string targetID = plan.targetProfile->nativeSpaceID();
    const Uuid trackingID = plan.window->trackingID();
    std::vector<AutomaticMutation> mutations;
    // Order matters: the window leaves its source, is placed in the target and is then focused
    // there. A move from Desktop A to WorkArea 2 on B gives remove from A, place on B in 2, focus
    // in 2. Within one Desktop only the last two remain.
    if (!plan.sameDesktop) mutations.push_back(AutomaticMutation::removeTrackedFromProfile(trackingID, sourceID));
    mutations.push_back(AutomaticMutation::placeTracked(trackingID, targetID, plan.workAreaID));
    mutations.push_back(AutomaticMutation::setFocused(trackingID, plan.workAreaID));
    const AutomaticUpdateProposal proposal{.eventID = 0, .spaceDescriptor = targetID, .mutations = std::move(mutations), .withholdingReason = std::nullopt};
    std::map<std::string, std::shared_ptr<DesktopProfile>> passedModels;
    // The proposal names just the target Desktop, so the source model has to be passed separately
    // for the removal to reach it.
    if (!plan.sameDesktop) passedModels.emplace(sourceID, plan.sourceProfile);

    // The four callbacks are positional: authority, unchanged state, the change and its undo. They
    // capture locals by reference, so the operation must not outlive this call.
    const auto operation = WorkspaceAutomaticCommitOperation<std::monostate>(
        [&] { return logicalLaunchRollbackAuthorityIsCurrent(plan.memento, plan.windowClosed) && arbitration.isCurrent(*plan.effectLease); },
        [&] {
            // Guards against a model that was edited after its revision was read above. The
            // capability is put together from the memento's workspace authority and the plan's
            // closure intent, then checked as a whole.
            return plan.sourceProfile->revision() == sourceRevision && plan.targetProfile->revision() == targetRevision && claimIsCurrent(plan.claim) &&
                   layout.explicitOperationIsCurrent(ExplicitWorkspaceOperationCapability{plan.memento.explicitWorkspaceAuthority, plan.capability.closureIntent});
        },
        [&] {
            stateStore.commit(proposal, plan.targetProfile, {}, {{trackingID, plan.window}}, passedModels, true, false);
            // The WorkArea is selected after the window has been placed and before the baseline is
            // taken, so the baseline is read from the finished target model.
            plan.targetProfile->activeLayer()->setSelectedWorkAreaID(plan.workAreaID);
            auto baseline = layout.focusBaselines().focusBaselineSnapshot(*plan.window, *plan.targetProfile, plan.visibleTarget);
            // Without a baseline there is no complete result to hand back, so this throws even
            // though the models have already been changed inside the callback.
            if (!baseline) throw DesktopProfileError::activeSpaceChangedDuringObservation();
            return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, plan.targetProfile->revision(), std::move(baseline), false};
        },
        [&] {
            // Content goes back first and the revision number after it, so the model ends on the
            // revision read before the commit. The source is skipped when it is the same Desktop,
            // which the target's snapshot already covers.
            stateStore.restore(plan.memento.targetSnapshot, *plan.targetProfile);
            plan.targetProfile->restoreUnpublishedRevision(targetRevision);
            if (!plan.sameDesktop) {
                stateStore.restore(plan.memento.sourceSnapshot, *plan.sourceProfile);
                plan.sourceProfile->restoreUnpublishedRevision(sourceRevision);
            }
        });
    std::optional<ArbitratedCommit<std::monostate>> committed;
    try {
        committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            ModelCommitRequest::explicitOperation(targetID, {sourceID, targetID}, targetRevision, plan.capability.workspaceOperation.generation,
                                                  plan.capability.closureIntent),
            operation);
    } catch (...) {
        plan.fail(std::current_exception());
    }
    // An empty result means the commit was refused, not that it threw. The window may already
    // stand at its new frame by now, which the failure reports through the plan's flag.
    if (!committed) plan.fail(DesktopProfileError::focusTransitionSuperseded());
    // Stored before the closing checks, so that a failure from them tells the caller about the
    // committed models.
    plan.modelEffectLease = committed->effectLease;

    // Phase 10: after the commit.
    if (!plan.sameDesktop) layout.enrollment().removeAutomaticPlacementRecords(*plan.window, sourceID);
    // Ownership must now be unique as seen from the target model. A failure here comes after both
    // the frame and the models have changed, so the caller needs the memento and both leases it
    // carries.
    if (!claimIsCurrent(plan.claim) || !uniqueLogicalLaunchOwnership(candidate, *plan.targetProfile)) {
        plan.fail(DesktopProfileError::focusTransitionSuperseded());
    }
}

// Runs planning, frame write and commit in that order on one plan. The manager is held in a local
// for the whole call, so all three steps work on the same layout.
LogicalLaunchHandoffCommit LayoutManagerLogicalLaunchTransaction::applyLogicalLaunchHandoff(const WorkAreaLaunchClaimLease& claim,
                                                                                           const RestrictedWindowCandidate& candidate,
                                                                                           const ExplicitWorkspaceOperationCapability& capability) {
    const auto layout = manager();
    if (!layout) throwMoveError(MoveError::staleGeneration);
    MovePlan plan = planLogicalLaunchMove(*layout, claim, candidate, capability);
    writeAndVerifyLogicalLaunchFrame(*layout, plan, candidate);
    commitLogicalLaunchModels(*layout, plan, candidate);
    // Reached only when all steps succeeded. alreadyOnDestination says that the window's Desktop
    // didn't change; the frame write and the commit ran in that case too. The memento is returned
    // on success as well, so the caller can still undo the move later.
    return LogicalLaunchHandoffCommit{.window = plan.window,
                                      .sourceSpace = plan.sourceSpace,
                                      .targetSpace = plan.targetSpace,
                                      .focus = plan.focus,
                                      .alreadyOnDestination = plan.sameDesktop,
                                      .rollbackMemento = plan.memento,
                                      .modelEffectLease = plan.modelEffectLease,
                                      .effectCompensation = plan.compensation};
}

}  // namespace corvane
