// The event-driven enrollment of one window: decide on the caller's
// capture, claim the exact window, wait for a stable observation and its
// Space ownership lease, take a geometry lease, capture and decide again,
// and go on only when both decisions name the same window, Space and
// geometry. Then build and validate the mutations, commit them under the
// closure focus arbiter, write the frame inside the Space ownership
// coordinator's section with every lease and the window's identity
// re-validated before each write and after the last, publish the focus
// baseline, complete the intent and record the transaction. A failure after
// the commit is compensated (LayoutManagerRestrictedCandidates_Rollback.cpp).
// Every way out after the lease was granted releases the window's
// restricted entries with the Space ownership coordinator.

#include "CorvaneCore/enrollment/CommittedSpaceTransferFocusing.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateExecutionResult.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateDecisionState.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateTransactionState.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowProposalValidator.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/AutomaticFocusedEnrollmentPublishing.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using Rejection = RestrictedCandidateRejection;
using ExecutionResult = RestrictedCandidateExecutionResult;
using ExecutionError = AutomaticEffectExecutor::ExecutionError;

// Upper limit on frame writes in one transaction: 8 pass and 9 are withheld. transactionMutations
// itself adds at most one frame write to a list, so this is a bound on what comes back from the
// commit.
constexpr std::size_t kRestrictedMaximumFrameEffects = 8;
// The limit is the first refused value: with 3 simultaneous geometry changes in the confirming
// capture the write goes ahead, with 4 it is withheld.
constexpr std::int64_t kRestrictedGeometryCircuitBreaker = 4;

ExecutionResult transactionRejected(Rejection rejection) { return {ExecutionResult::Rejected{rejection}}; }
ExecutionResult transactionSuperseded() { return {ExecutionResult::Superseded{}}; }

// Two alternatives carry a frame: one names the window by pid and window ID, the other by tracking
// ID. The write loop uses this test to pick what it may send to the screen, so a new frame-writing
// mutation has to be added here and in transactionEffectFrame together.
bool transactionIsFrameEffect(const AutomaticMutation& mutation) {
    return std::holds_alternative<AutomaticMutation::WriteFrame>(mutation.value) || std::holds_alternative<AutomaticMutation::WriteTrackedFrame>(mutation.value);
}

// The mutation must already have passed transactionIsFrameEffect. For another alternative std::get
// throws std::bad_variant_access.
Rect transactionEffectFrame(const AutomaticMutation& mutation) {
    if (const auto* write = std::get_if<AutomaticMutation::WriteFrame>(&mutation.value)) return write->frame;
    return std::get<AutomaticMutation::WriteTrackedFrame>(mutation.value).frame;
}

// Frame repair is tested before ownershipOnly, so it decides the wording if both hold. A repair of
// window 42 on Desktop 3 reads "Repaired frame drift for window 42 on Desktop 3."; a key without a
// window ID is shown as window 0.
std::string transactionMessage(const RestrictedWindowCandidate& candidate, const DesktopProfile& desktop) {
    std::string prefix = "Committed event-driven enrollment for window ";
    if (candidate.isFrameRepair()) {
        prefix = "Repaired frame drift for window ";
    } else if (candidate.ownershipOnly) {
        prefix = "Reconciled stale ownership for window ";
    }
    return prefix + std::to_string(candidate.key.windowID.value_or(0)) + " on Desktop " + std::to_string(desktop.id()) + ".";
}

// Both decisions name the same window, Space and geometry.
std::optional<Rejection> transactionConfirmationRefusal(const RestrictedWindowCandidate& first, const RestrictedWindowCandidate& confirmed) {
    // The window IDs are optionals, so two absent IDs compare as equal, while an ID present on one
    // side only is a refusal.
    if (first.key.pid != confirmed.key.pid || first.key.windowID != confirmed.key.windowID) return Rejection::identityAmbiguous;
    // With an exact window identity the frames may differ between the two captures, since the
    // identity already ties them to one window. On another basis both the accessibility frame and
    // the window server frame have to agree within kRestrictedFrameAgreement; one of them is not
    // enough.
    const bool sameGeometry = first.geometryBasis == RestrictedCandidateGeometryBasis::exactWindowIdentity ||
                              (LayoutModelAccess::approximatelySameFrame(first.observedAXFrame, confirmed.observedAXFrame, kRestrictedFrameAgreement) &&
                               LayoutModelAccess::approximatelySameFrame(first.observedWindowServerFrame, confirmed.observedWindowServerFrame,
                                                                     kRestrictedFrameAgreement));
    // The basis is compared as well, so reading only the first candidate's basis above is enough:
    // a confirmation that changed its basis is refused here whatever sameGeometry says.
    if (first.activeSpaceDescriptor != confirmed.activeSpaceDescriptor || first.membershipSpaceIDs != confirmed.membershipSpaceIDs ||
        first.geometryBasis != confirmed.geometryBasis || !sameGeometry) {
        return Rejection::geometryMismatch;
    }
    return std::nullopt;
}

// The commit's mutation list, in the order the validator expects.
std::optional<std::vector<AutomaticMutation>> transactionMutations(const RestrictedWindowCandidate& c, bool placesTracked) {
    using M = AutomaticMutation;
    // The order is binding, removals on this Desktop, removals on other Desktops, placement,
    // frame, then focus. A focused enrollment with a binding, one conflict here and one elsewhere
    // gives six entries: bind, remove, remove from profile, place, write frame, set focused.
    std::vector<M> mutations;
    if (c.isFrameRepair()) {
        // A repair concerns a window the model already tracks, so it names the tracking ID and
        // adds no placement.
        mutations.push_back(M::writeTrackedFrame(c.trackingID, c.targetFrame));
        if (c.repairsTransferredFocus()) mutations.push_back(M::setFocused(c.trackingID, c.destinationWorkAreaID));
    } else if (!c.ownershipOnly) {
        if (c.requiresIdentityBinding) {
            // Without a window ID there is nothing to bind to. The empty result makes the caller
            // reject the candidate as ambiguous before it commits.
            if (!c.key.windowID) return std::nullopt;
            mutations.push_back(M::bindIdentity(c.trackingID, c.key.pid, *c.key.windowID));
        }
        for (const auto& id : c.activeConflictTrackingIDs) mutations.push_back(M::removeTracked(id));
    }
    // This loop runs for all three kinds of candidate. For an ownershipOnly candidate these
    // removals are the whole list, and no frame is written.
    for (const auto& [profileID, ids] : c.foreignConflictTrackingIDsByProfile) {
        for (const auto& id : ids) mutations.push_back(M::removeTrackedFromProfile(id, profileID));
    }
    if (!c.isFrameRepair() && !c.ownershipOnly) {
        // A window the canonical registry knows is placed by its tracking ID; otherwise the
        // process and window ID stand for it.
        mutations.push_back(placesTracked ? M::placeTracked(c.trackingID, c.activeSpaceDescriptor, c.destinationWorkAreaID)
                                          : M::place(c.key.pid, c.key.windowID, c.activeSpaceDescriptor, c.destinationWorkAreaID));
        mutations.push_back(M::writeFrame(c.key.pid, c.key.windowID, c.targetFrame));
        // A window that is focused now takes the focus. One that was focused only when its intent
        // was captured goes to the front of its WorkArea and leaves the focus where it has moved
        // since. With neither flag the focus is not touched.
        if (c.isFocused) {
            mutations.push_back(M::setFocused(c.trackingID, c.destinationWorkAreaID));
        } else if (c.wasFocusedWhenIntentCaptured) {
            mutations.push_back(M::setWorkAreaFront(c.trackingID, c.destinationWorkAreaID));
        }
    }
    return mutations;
}

// One remaining value, WorkArea or window, is enough for the focus not to count as clear.
bool transactionAcceptedFocusIsClear(const DesktopProfile& desktop) {
    return !desktop.focusedWorkAreaID().has_value() && !desktop.focusedWindowTrackingID().has_value();
}

}  // namespace

// Runs the steps that need no geometry lease. Rejected names a reason the candidate does not
// qualify, Superseded says that newer state or another claim has overtaken the attempt, and
// CandidateEligible says that the window qualifies but has no Space lease yet, so nothing was
// committed. Errors thrown later in the transaction pass through to the caller after the
// restricted entries are released.
RestrictedCandidateExecutionResult LayoutManagerRestrictedCandidates::executeRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                                   const AutomaticWorkspaceCapture& capture,
                                                                                   const AutomaticWorkspaceOperationLease& operationLease,
                                                                                   std::uint64_t expectedKnownIntentRevision,
                                                                                   const ClaimExactWindow& claimExactWindow) {
    if (!collaborators_.operations.isCurrent(operationLease)) return transactionSuperseded();
    try {
        // Initialization comes before the decision, so that the candidate is judged against
        // initialized profiles. An interruption of the runtime is passed on; another error ends
        // the attempt as superseded.
        model_.enrollment().initializeCurrentlyVisibleManagedProfilesIfNeededOnModelQueue(operationLease, expectedKnownIntentRevision);
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return transactionSuperseded();
    }
    const AutomaticCandidateCaptureRequest request(hint);
    const bool scoped = restrictedScopedCaptureApplies(request);
    // A scoped decision may use only a capture made for this same process and window hint. A
    // capture of another scope is refused instead of being read as if the windows it leaves out
    // did not exist.
    if (scoped && !(capture.scope == AutomaticCaptureScope::candidate(request))) return transactionRejected(Rejection::captureScopeMismatch);
    const auto decision = restrictedWindowCandidateUnlocked(hint.event, hint, capture);
    if (const auto rejection = decision.rejection()) return transactionRejected(*rejection);
    const RestrictedWindowCandidate candidate = *decision.candidate();
    // The claim waits for the decision because only then are the exact key and native identity
    // known. An empty callback counts as a refused claim.
    if (!claimExactWindow || !claimExactWindow(candidate.key, candidate.nativeIdentity)) return transactionSuperseded();
    // The uptime passed in lets the observation be timed. As long as no lease comes back the
    // window is merely eligible, and there are no entries to release on this path.
    const auto spaceLease = observeAutomaticRestrictedCandidate(candidate, collaborators_.automaticOwnershipUptimeProvider());
    if (!spaceLease) return {ExecutionResult::CandidateEligible{candidate}};

    // From here on every way out, an error included, gives the window's entries back.
    struct RestrictedEntriesRelease {
        ModelSpaceOwnership& ownership;
        // The key is a copy, so the destructor does not depend on the candidate, which the
        // confirming capture replaces during the transaction.
        AutomaticWindowKey key;
        ~RestrictedEntriesRelease() { ownership.releaseRestrictedCandidate(key); }
    } release{*collaborators_.spaceOwnership, candidate.key};
    RestrictedTransaction transaction{event, hint, operationLease, expectedKnownIntentRevision, request, scoped, candidate, *spaceLease};
    return runRestrictedTransaction(transaction);
}

// Fills in what the commit relies on: the geometry lease, the confirmed candidate, the Desktop and
// the management lease. Commit and write dereference these without testing them, so a new step
// belongs before the final call and has to return if it cannot supply its value.
RestrictedCandidateExecutionResult LayoutManagerRestrictedCandidates::runRestrictedTransaction(RestrictedTransaction& t) {
    if (!collaborators_.operations.isCurrent(t.operationLease)) return transactionSuperseded();
    // The scope of the lease follows the evidence: a candidate resting on exact window identity
    // asks for the restricted scope, another one for authoritative geometry.
    const auto scope = t.candidate.geometryBasis == RestrictedCandidateGeometryBasis::exactWindowIdentity
                           ? AutomaticGeometryLeaseScope::exactIdentityRestricted
                           : AutomaticGeometryLeaseScope::authoritative;
    t.geometryLease = collaborators_.geometryGate.acquireLease(scope);
    if (!t.geometryLease) return transactionRejected(Rejection::geometryMismatch);
    auto& ownership = *collaborators_.spaceOwnership;
    // Checked before the second capture, so that a lost Space lease ends the attempt without the
    // cost of capturing.
    if (!ownership.isCurrent(t.spaceLease, t.candidate.activeSpaceDescriptor)) return transactionSuperseded();

    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    // A scoped capture reads only the tracked windows of the request's process.
    Windows tracked;
    for (const auto& [key, profile] : profiles) {
        const auto windows = t.scopedCapture ? profile->processWindows(t.request.pid) : profile->allWindows();
        tracked.insert(tracked.end(), windows.begin(), windows.end());
    }
    auto* factory = restrictedObservationFactory();
    // Nothing has been committed here, so the error needs no compensation; the caller's release
    // object still gives the entries back while it unwinds.
    if (!factory) throw std::runtime_error("No automatic capture is available to confirm the candidate window.");
    const auto second = t.scopedCapture ? factory->captureCandidate(t.event, t.request, tracked) : factory->captureBroad(t.event, tracked);
    if (t.scopedCapture && !(second.scope == AutomaticCaptureScope::candidate(t.request))) return transactionRejected(Rejection::captureScopeMismatch);
    // Hint and event are the same as in the first decision, so a different answer comes from the
    // new capture or from model state that changed in between.
    const auto confirmation = restrictedWindowCandidateUnlocked(t.hint.event, t.hint, second);
    if (const auto rejection = confirmation.rejection()) return transactionRejected(*rejection);
    if (const auto refusal = transactionConfirmationRefusal(t.candidate, *confirmation.candidate())) return transactionRejected(*refusal);
    // Replaced only after the comparison, which needs both values. From here the later steps work
    // with the newer frames and runtime window, not with those of the caller's capture.
    t.candidate = *confirmation.candidate();
    // Kept apart from the candidate because the observation built for the validator carries zero;
    // this count is tested just before the frames are written.
    t.simultaneousGeometryChanges = second.simultaneousGeometryChanges;

    std::optional<NativeSpaceInfo> space;
    for (const auto& current : model_.spaceSnapshot().currentSpaces) {
        if (current.key() == t.candidate.activeSpaceDescriptor) {
            space = current;
            break;
        }
    }
    // The candidate's Space has to be among those now shown. If the user has switched away since
    // the capture, the window is not placed on a Desktop that is out of sight.
    if (!space) return transactionSuperseded();
    const auto desktop = profiles.find(t.candidate.activeSpaceDescriptor);
    if (desktop == profiles.end() || !desktop->second->isInitialized()) return transactionSuperseded();
    t.desktop = desktop->second;
    const auto availability = model_.effectiveManagementAvailability(*space);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    if (!available) return transactionRejected(Rejection::managementUnavailable);
    t.managementLease = available->lease;
    // Asked again because the second capture and the availability check took time in which the
    // Space lease may have ended.
    if (!ownership.isCurrent(t.spaceLease, t.desktop->nativeSpaceID())) return transactionSuperseded();
    // The commit maps the candidate's key to this object and the writer needs its element, so a
    // candidate without a live window stops here, before the model changes.
    if (!t.candidate.runtimeWindow) return transactionRejected(Rejection::observerNotReady);
    return commitAndWriteRestrictedCandidate(t);
}

// Both optional leases must be set, as they are once runRestrictedTransaction has reached the
// commit. Pass true for spaceOwnershipUnderLock only from inside withCurrentLease; elsewhere it
// would skip the Space check altogether.
bool LayoutManagerRestrictedCandidates::restrictedLeasesAreCurrent(const RestrictedTransaction& t, bool spaceOwnershipUnderLock) const {
    const auto& runtime = *collaborators_.runtime;
    const bool managementAvailable = !runtime.isShuttingDown() && !collaborators_.managementState->isUserPaused() &&
                                     !collaborators_.managementState->hasSafetyPause() &&
                                     collaborators_.managementStore->isCurrent(*t.managementLease, t.candidate.activeSpaceDescriptor, false);
    if (!managementAvailable) return false;
    if (!collaborators_.operations.isCurrent(t.operationLease) || !collaborators_.geometryGate.isCurrent(*t.geometryLease)) return false;
    // Inside the ownership coordinator's section its lease is current by construction.
    return spaceOwnershipUnderLock || collaborators_.spaceOwnership->isCurrent(t.spaceLease, t.candidate.activeSpaceDescriptor);
}

// Resolves every tracking ID to a live window first, so that the commit never meets an ID it
// cannot find. Up to the commit a way out is a plain rejection with nothing to undo; after it, a
// failure goes through compensateOrKeepRestrictedCandidate, because the model already holds the
// enrollment.
RestrictedCandidateExecutionResult LayoutManagerRestrictedCandidates::commitAndWriteRestrictedCandidate(RestrictedTransaction& t) {
    const auto& candidate = t.candidate;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    WorkspaceStateStore::KeyedWindows windowsByKey{{candidate.key, candidate.runtimeWindow}};
    WorkspaceStateStore::TrackedWindows trackedWindows;
    const auto desktopWindows = t.desktop->allWindows();
    // An ID that no longer names a window of this Desktop means that the model has changed since
    // the decision, so the whole candidate is refused and not just the one removal.
    for (const auto& id : candidate.activeConflictTrackingIDs) {
        const auto found = std::ranges::find_if(desktopWindows, [&](const auto& window) { return window->trackingID() == id; });
        if (found == desktopWindows.end()) return transactionRejected(Rejection::identityAmbiguous);
        trackedWindows[id] = *found;
    }
    WorkspaceStateStore::ProfilesByID inScope;
    for (const auto& [key, profile] : profiles) {
        const auto& id = profile->nativeSpaceID();
        // With the candidate on Desktop A and a conflict on Desktop B, the scope is A and B; an
        // unrelated Desktop C is neither passed to the commit nor marked as affected.
        if (id == t.desktop->nativeSpaceID() || candidate.foreignConflictTrackingIDsByProfile.contains(id)) inScope.emplace(id, profile);
    }
    for (const auto& [profileID, ids] : candidate.foreignConflictTrackingIDsByProfile) {
        const auto foreign = inScope.find(profileID);
        if (foreign == inScope.end()) return transactionRejected(Rejection::identityAmbiguous);
        const auto windows = foreign->second->allWindows();
        for (const auto& id : ids) {
            const auto found = std::ranges::find_if(windows, [&](const auto& window) { return window->trackingID() == id; });
            if (found == windows.end()) return transactionRejected(Rejection::identityAmbiguous);
            // The candidate's own ID may appear here when the window came from another Desktop. It
            // is skipped because its entry is the runtime window set after the loop.
            if (id != candidate.trackingID) trackedWindows[id] = *found;
        }
    }
    // Set last, so that the confirmed runtime window wins over an entry a conflict list may have
    // left under the same tracking ID.
    trackedWindows[candidate.trackingID] = candidate.runtimeWindow;

    const auto& registry = collaborators_.runtime->components().workspaceStateStore->canonicalRegistry();
    // All three are needed: the feature switched on, a registry present and a record for this very
    // window. Otherwise the placement goes by process and window ID.
    const bool placesTracked = collaborators_.configuration.canonicalIdentityEnabled && registry && registry->record(candidate.trackingID);
    const auto mutations = transactionMutations(candidate, placesTracked);
    if (!mutations) return transactionRejected(Rejection::identityAmbiguous);

    // Built from the confirmed candidate and limited to its one window, so the validator judges
    // the same facts the decision was made on.
    WorkspaceObservation observation;
    observation.event = t.event;
    observation.spaceDescriptor = candidate.activeSpaceDescriptor;
    observation.activationGeneration = collaborators_.spaceOwnership->currentGeneration();
    observation.geometryIsAuthoritative = true;
    observation.windows = {{candidate.key.pid, candidate.key.windowID, candidate.observedWindowServerFrame, candidate.nativeIdentity}};
    // An unknown display leaves the frame empty, and writeRestrictedFrames then skips its test
    // that the target lies inside the display.
    if (const auto display = model_.displayGeometryProvider()->exactGeometry(candidate.displayIdentifier)) {
        observation.visibleDisplayFrame = display->accessibilityFrame;
    }
    observation.simultaneousGeometryChanges = 0;
    observation.workspaceOperationIsCurrent = true;
    const AutomaticUpdateProposal proposal =
        RestrictedWindowProposalValidator{}.validate({t.event.id, candidate.activeSpaceDescriptor, *mutations, std::nullopt}, candidate, observation);
    if (proposal.withholdingReason) return transactionRejected(Rejection::identityAmbiguous);

    // The compensation record, taken just before the commit.
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    RestrictedCandidateRollbackMemento memento{
        .desktop = t.desktop,
        .snapshot = store.capture(*t.desktop, {}),
        .desktopsInScope = inScope,
        .operationLease = t.operationLease,
        .expectedKnownIntentRevision = t.expectedKnownIntentRevision,
        .spaceLease = t.spaceLease,
        .geometryLease = *t.geometryLease,
        .managementLease = *t.managementLease,
        .candidate = candidate,
        .event = t.event,
        .request = t.request,
        .liveWindow = candidate.runtimeWindow,
        .observation = observation,
        .proposal = proposal,
    };
    // Read once and used three times: in the guard, in the request and when the commit is taken
    // back. If it is 12 here and another change makes it 13 before the guard runs, the guard
    // answers false.
    const WorkspaceProfileRevision sourceRevision = t.desktop->revision();
    std::map<std::string, WorkspaceProfileRevision> foreignRevisions;
    // Both maps need an entry for each foreign profile, because the restore callback looks the
    // revision up with at, which throws if it is missing.
    for (const auto& [profileID, ids] : candidate.foreignConflictTrackingIDsByProfile) {
        const auto& foreign = inScope.at(profileID);
        memento.foreignSnapshots.emplace(profileID, store.capture(*foreign, {}));
        foreignRevisions.emplace(profileID, foreign->revision());
    }
    // The binding and its mismatch are state of the window, which a bindIdentity mutation can
    // change, so they are noted beside the profile snapshots before the commit.
    const auto keepEvidence = [&memento](const Uuid& id, const std::shared_ptr<ManagedWindow>& window) {
        memento.identityEvidence[id] = {window, window->cgBinding(), window->cgIdentityMismatch()};
    };
    for (const auto& [key, window] : windowsByKey) keepEvidence(window->trackingID(), window);
    for (const auto& [id, window] : trackedWindows) keepEvidence(id, window);
    // Read from the live window before anything is written, since afterwards the old frame can no
    // longer be asked for. If the read gives nothing, the frame seen by the confirming capture
    // stands in.
    memento.preWriteFrame =
        collaborators_.accessibility.frameAccessor().frame(candidate.runtimeWindow->element()).value_or(candidate.observedAXFrame);
    std::set<std::string> affected;
    for (const auto& [id, profile] : inScope) affected.insert(id);
    affected.insert(t.desktop->nativeSpaceID());

    const auto desktop = t.desktop;
    // The arbiter gets four callbacks: one that sets no further condition, the guard, the commit
    // itself and its reversal. The last two use locals of this function by reference, so the
    // operation must not be kept beyond this call.
    const WorkspaceAutomaticCommitOperation<std::vector<AutomaticMutation>> commit(
        [] { return true; },
        [this, desktop, sourceRevision, lease = t.operationLease] {
            return desktop->revision() == sourceRevision && collaborators_.operations.isCurrent(lease);
        },
        [&] {
            auto effects = store.commit(proposal, desktop, windowsByKey, trackedWindows, inScope, true, false);
            // Read after the mutations, so the baseline describes the focus the commit has
            // produced and not the one before it.
            const auto baseline = collaborators_.focusModel.currentFocusBaselineSnapshot(*desktop);
            return WorkspaceAutomaticCommitResult<std::vector<AutomaticMutation>>{std::move(effects), desktop->revision(), baseline,
                                                                                  transactionAcceptedFocusIsClear(*desktop)};
        },
        [&] {
            // Contents go back first and the revision number second, so the profile ends at the
            // number it had before the commit. The foreign profiles follow in the same way;
            // leaving one out would lose the windows removed from it.
            store.restore(memento.snapshot, *desktop);
            desktop->restoreUnpublishedRevision(sourceRevision);
            for (const auto& [profileID, foreignSnapshot] : memento.foreignSnapshots) {
                const auto& foreign = inScope.at(profileID);
                store.restore(foreignSnapshot, *foreign);
                foreign->restoreUnpublishedRevision(foreignRevisions.at(profileID));
            }
        });
    const ModelCommitRequest commitRequest{
        .profileID = desktop->nativeSpaceID(),
        .affectedProfileIDs = affected,
        .sourceProfileRevision = sourceRevision,
        .operationGeneration = t.operationLease.generation,
        .expectedKnownIntentRevision = t.expectedKnownIntentRevision,
        .explicitIntentAuthority = std::nullopt,
        .retirementNativeIdentities = {},
    };
    auto committed = collaborators_.commitArbitration.commitMutationIfAuthorized(commitRequest, commit);
    // An empty result means the arbiter did not authorize the commit. No frame has been written by
    // then, so a rejection is enough.
    if (!committed) return transactionRejected(Rejection::focusTransition);
    // Has to be set before the frames are written: the writer and the focus check below both
    // dereference it.
    memento.effectLease = committed->effectLease;

    try {
        writeRestrictedFrames(t, memento, committed->value);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Compensation runs before the interruption is passed on, so an interrupted transaction is
        // also undone where possible. For an interruption the result is dropped and the caller
        // sees the exception.
        auto compensated = compensateOrKeepRestrictedCandidate(t, memento, failure);
        rethrowIfRuntimeInterruption(failure);
        return compensated;
    }

    // A focused new enrollment publishes. An ownershipOnly candidate does not, even when focused,
    // and a focused frame repair does so only if it also repairs a transferred focus, which
    // matches the mutations that set the focus.
    const bool publishesFocus = candidate.isFocused && !candidate.ownershipOnly && (!candidate.isFrameRepair() || candidate.repairsTransferredFocus());
    // The service is copied out under the lock and called after the lock is released, so its work
    // does not hold up other users of the services.
    const auto publisher = restrictedCandidateServices_.withLock([](const RestrictedCandidateServices& services) { return services.focusedEnrollment; });
    if (publishesFocus) {
        // The last identity check was made inside the ownership section. The window can have
        // changed since that section ended, and a baseline for the wrong window would misstate the
        // focus.
        if (!restrictedWindowIdentityBoundaryIsCurrentUnlocked(candidate, t.event, t.request)) {
            collaborators_.log.trace("model.focus.baseline-withheld", TraceTransactionID(t.event.id),
                                     {{"cause", "automatic-restricted-enrollment"},
                                      {"reason", "post-effect-native-boundary-changed"},
                                      {"trackingID", candidate.trackingID.uuidString()},
                                      {"workArea", std::to_string(candidate.destinationWorkAreaID)}},
                                     collaborators_.log.desktop());
            return compensateOrKeepRestrictedCandidate(t, memento, std::make_exception_ptr(AutomaticEffectExecutor::Failure(ExecutionError::leaseChanged)));
        }
        const auto effectLease = *memento.effectLease;
        const auto authority = [this, &t, effectLease] {
            // False is passed because the ownership section has been left, so the Space lease must
            // be asked for again each time the publisher calls this.
            return restrictedLeasesAreCurrent(t, false) && collaborators_.commitArbitration.isCurrent(effectLease, t.operationLease.generation);
        };
        // Without the focus model's publication there is no baseline to publish.
        if (publisher && !publisher->publishAutomaticFocusedEnrollmentBaselineIfCurrent(candidate.trackingID, candidate.destinationWorkAreaID, desktop, t.event.id,
                                                                           "automatic-restricted-enrollment", model_.currentSnapshots(),
                                                                           t.operationLease.generation, authority)) {
            return compensateOrKeepRestrictedCandidate(t, memento, std::make_exception_ptr(AutomaticEffectExecutor::Failure(ExecutionError::leaseChanged)));
        }
    }

    // The failing paths above have returned, so a transaction that was compensated or kept after a
    // failure does not reach this record.
    collaborators_.operationControllers.automatic->record({t.event.id, observation, std::nullopt, proposal, proposal.mutations, memento.effects});
    // Only a discovered Space transfer that really took the window from another Desktop asks for
    // this focus. It follows the record, and its answer does not alter the result.
    if (t.hint.event.kind == ManagedWindowEventKind::spaceTransferDiscovered && !candidate.foreignConflictTrackingIDsByProfile.empty()) {
        const auto transfer = restrictedCandidateServices_.withLock([](const RestrictedCandidateServices& services) { return services.spaceTransferFocus; });
        if (transfer) transfer->focusCommittedSpaceTransferIfCurrent(candidate, t.operationLease, t.expectedKnownIntentRevision);
    }
    return completeRestrictedCandidate(t);
}

// A newer owner of the Desktop (the window manager's activation of the very
// window, say) that refuses the rollback keeps the enrollment in its model:
// the window is in its WorkArea, so it is reported and its intent completed
// as for any enrollment, and the broad pass already asked for puts right a
// frame the failure left unwritten. Reported as superseded, it would stand
// in the model with no word of it and its intent left open.
RestrictedCandidateExecutionResult LayoutManagerRestrictedCandidates::compensateOrKeepRestrictedCandidate(const RestrictedTransaction& t,
                                                                                                           const RestrictedCandidateRollbackMemento& memento,
                                                                                                           const std::exception_ptr& failure) {
    // A value means the compensation has settled the outcome; an empty optional means the rollback
    // was refused.
    if (auto compensated = compensateRestrictedCandidate(memento, failure)) return *compensated;
    return completeRestrictedCandidate(t);
}

RestrictedCandidateExecutionResult LayoutManagerRestrictedCandidates::completeRestrictedCandidate(const RestrictedTransaction& t) {
    const auto& candidate = t.candidate;
    // A frame repair leaves the intent alone, while an enrollment and an ownershipOnly
    // reconciliation both close it.
    if (!candidate.isFrameRepair()) model_.enrollmentController().completeIntent(candidate.key, t.hint.enrollmentIntentID);
    return {ExecutionResult::Committed{candidate, transactionMessage(candidate, *t.desktop), t.desktop->id()}};
}

// Reports failure only by throwing, and leaves in the memento what was tried and how far it got,
// which the caller uses for compensation and for the record.
void LayoutManagerRestrictedCandidates::writeRestrictedFrames(RestrictedTransaction& t, RestrictedCandidateRollbackMemento& memento,
                                          const std::vector<AutomaticMutation>& frameEffects) {
    const auto& effectLease = *memento.effectLease;
    const auto fail = [](ExecutionError error) { throw AutomaticEffectExecutor::Failure(error); };
    // restrictedLeasesAreCurrent tests the same conditions, but gives one answer for all of them.
    // Asking here first lets a pause or shutdown surface as managementPaused and not as
    // leaseChanged.
    const auto managementUnavailable = [&] {
        return collaborators_.runtime->isShuttingDown() || collaborators_.managementState->isUserPaused() ||
               collaborators_.managementState->hasSafetyPause() ||
               !collaborators_.managementStore->isCurrent(*t.managementLease, t.candidate.activeSpaceDescriptor, false);
    };
    // Nothing in here may call back into the ownership coordinator: its lock is held.
    const auto leasesHold = [&] {
        return restrictedLeasesAreCurrent(t, true) && collaborators_.commitArbitration.isCurrent(effectLease, t.operationLease.generation) &&
               restrictedWindowIdentityBoundaryIsCurrentUnlocked(t.candidate, t.event, t.request);
    };
    const auto spaceGeneration = t.spaceLease.generation;
    const auto geometryGeneration = t.geometryLease->generation;
    const bool ran = collaborators_.spaceOwnership->withCurrentLease(t.spaceLease, t.candidate.activeSpaceDescriptor, [&] {
        if (managementUnavailable()) fail(ExecutionError::managementPaused);
        std::vector<AutomaticMutation> writes;
        std::copy_if(frameEffects.begin(), frameEffects.end(), std::back_inserter(writes), transactionIsFrameEffect);
        // The limits and the display test below cover the whole list before the first write, so a
        // bad second frame cannot leave the first one already moved.
        if (writes.size() > kRestrictedMaximumFrameEffects || t.simultaneousGeometryChanges >= kRestrictedGeometryCircuitBreaker) {
            fail(ExecutionError::withheld);
        }
        if (const auto& visible = memento.observation.visibleDisplayFrame) {
            for (const auto& write : writes) {
                if (!AutomaticUpdateEngine::liesInside(transactionEffectFrame(write), *visible)) fail(ExecutionError::withheld);
            }
        }
        for (const auto& effect : frameEffects) {
            if (managementUnavailable()) fail(ExecutionError::managementPaused);
            if (!leasesHold()) fail(ExecutionError::leaseChanged);
            // Noted before the window is looked up, so a failed lookup also leaves a trace. One
            // successful write gives two records, attempted and then succeeded.
            memento.effects.push_back({effect, AutomaticEffectRecord::Outcome::attempted, spaceGeneration, geometryGeneration, std::nullopt});
            // The window is looked up right before the write and not taken from the candidate. A
            // mutation without a frame gets no window and so takes the failure path below.
            const auto window = transactionIsFrameEffect(effect) ? restrictedWindowAtPreWriteBoundary(t.candidate, t.event, t.request) : nullptr;
            if (!window) {
                memento.effects.push_back({effect, AutomaticEffectRecord::Outcome::failed, spaceGeneration, geometryGeneration, "leaseChanged"});
                fail(ExecutionError::leaseChanged);
            }
            // Set before the call, because a call that throws may already have moved the window.
            // With writeCompleted still false, the memento then shows a write of uncertain effect.
            memento.writeAttempted = true;
            try {
                collaborators_.frameEffects.execute(window, transactionEffectFrame(effect), WindowFrameEffectContext::automatic(t.event.id));
            } catch (...) {
                memento.effects.push_back({effect, AutomaticEffectRecord::Outcome::failed, spaceGeneration, geometryGeneration,
                                           describeError(std::current_exception())});
                // The bare throw keeps the original exception, so the caller can still recognize
                // an interruption.
                throw;
            }
            memento.writeCompleted = true;
            memento.effects.push_back({effect, AutomaticEffectRecord::Outcome::succeeded, spaceGeneration, geometryGeneration, std::nullopt});
        }
        // Covers changes during the last write. With an empty effect list, as for ownershipOnly,
        // the loop does not run and this is still a full check of pause and leases.
        if (managementUnavailable()) fail(ExecutionError::managementPaused);
        if (!leasesHold()) fail(ExecutionError::leaseChanged);
    });
    // The body did not run because the Space lease was no longer current, so no frame was touched;
    // the commit still has to be compensated.
    if (!ran) fail(ExecutionError::leaseChanged);
}

}  // namespace corvane
