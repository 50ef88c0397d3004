// The first model of one Desktop, built from the windows already on screen:
// every manageable visible window goes to a WorkArea (back layer, saved
// place, where it sits, the only WorkArea) or is tracked unassigned; the
// Desktop is marked initialised, its focus settled, and the model is
// published through the closure arbiter. A rollback snapshot taken first
// makes the whole build all-or-nothing for the Desktop.

#include "CorvaneCore/enrollment/ActiveWorkAreasByID.hpp"
#include "CorvaneCore/enrollment/DesktopLayerEnrollmentOperations.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"
#include "CorvaneCore/enrollment/WindowPlacementMemoryLayoutOperations.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Frames agree within this many points on every edge.
constexpr double kFirstModelFrameTolerance = 18.0;
// The share of a window-server row that must lie on the display.
constexpr double kFirstModelDisplayShare = 0.2;
// Delay of the layer-hiding pass after hidden windows were re-enrolled.
constexpr double kFirstModelLayerHidingDelay = 0.05;

// An absent selection stays empty and is unequal to every profile key, so the import below treats
// it like a switch to another Desktop.
std::optional<std::string> selectedSpaceKey(const NativeSpaceSnapshot& snapshot) {
    if (!snapshot.selectedSpace) return std::nullopt;
    return snapshot.selectedSpace->key();
}

}  // namespace

// Settles once under which right the build runs. An explicit capability wins and brings its own
// intent revision; otherwise the given lease is used, or a new one is taken. The later steps use
// this result and do not choose again.
LayoutManagerEnrollment::FirstModelAuthority LayoutManagerEnrollment::resolveFirstModelAuthority(
    const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
    const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability, const std::optional<std::uint64_t>& expectedKnownIntentRevision) const {
    FirstModelAuthority authority;
    if (explicitCapability) {
        authority.capability = explicitCapability;
        authority.knownIntentRevision = explicitCapability->closureIntent.knownIntentRevision;
        return authority;
    }
    // A lease must come with the revision it was taken under.
    if (automaticCapability && !expectedKnownIntentRevision) throw DesktopProfileError::focusTransitionSuperseded();
    authority.lease = automaticCapability ? automaticCapability : collaborators_.operations.automaticOperationLease();
    // A lease that was passed in may have lapsed since it was taken, and a new one may be refused.
    // Both end the build here, before the profile has been touched.
    if (!authority.lease || !collaborators_.operations.isCurrent(*authority.lease)) throw DesktopProfileError::focusTransitionSuperseded();
    // With a lease taken here, the revision is read after it, so the pair describes the moment the
    // build starts. A caller's lease keeps the caller's revision.
    authority.knownIntentRevision = expectedKnownIntentRevision ? *expectedKnownIntentRevision : collaborators_.commitArbitration.knownIntentRevision();
    return authority;
}

// For an explicit operation, both the workspace operation and its closure intent must still be
// current. An authority with neither a capability nor a lease is not current.
bool LayoutManagerEnrollment::firstModelAuthorityIsCurrent(const FirstModelAuthority& authority) const {
    if (authority.capability) {
        const auto& workspace = authority.capability->workspaceOperation;
        return collaborators_.operations.explicitAuthority(workspace.token) == workspace &&
               collaborators_.commitArbitration.explicitIntentIsCurrent(workspace, authority.capability->closureIntent);
    }
    return authority.lease && collaborators_.operations.isCurrent(*authority.lease);
}

// Without a transaction the change runs directly. With one, it runs under the focus model's lease
// for this profile, and is skipped by an exception if the transition has been superseded.
void LayoutManagerEnrollment::underFirstModelTransition(const std::optional<FocusTransitionID>& transactionID, const FirstModelAuthority& authority,
                                              const std::string& profileID, const std::function<void()>& change) {
    if (!transactionID) {
        change();
        return;
    }
    model_.modelFocusTransitions().requireCurrentFocusTransition(*transactionID);
    // The owner built next dereferences the lease whenever no capability is set, so one of the two
    // must be present.
    if (!authority.capability && !authority.lease) throw DesktopProfileError::focusTransitionSuperseded();
    const auto owner = authority.capability
                           ? FocusTransitionOwnerMode::explicitOperation(*authority.capability)
                           : FocusTransitionOwnerMode::automatic(AutomaticFocusTransitionAuthority{*authority.lease, authority.knownIntentRevision});
    collaborators_.focusModel.withFocusTransitionLease(*transactionID, owner, {profileID}, [&] {
        // Checked again inside the lease, because the transition may have been superseded between
        // the first check and the moment the lease was granted.
        model_.modelFocusTransitions().requireCurrentFocusTransition(*transactionID);
        change();
    });
}

// Hands the prepared model to the commit arbiter as one operation: a preflight, a validation, the
// commit and a rollback. False means it was refused, and the caller turns that into an exception.
bool LayoutManagerEnrollment::publishFirstModels(const FirstModelAuthority& authority, const FirstModelPublication& publication) {
    const auto& baselineProfile = publication.baselineProfile;
    const WorkspaceAutomaticCommitOperation<std::monostate> operation(
        [this, &authority, &publication] { return firstModelAuthorityIsCurrent(authority) && publication.preflight(); },
        publication.lockedValidation,
        [this, &publication, baselineProfile] {
            publication.commitPrepared();
            // Read after the prepared state is committed, so the revision and focus baseline
            // returned to the arbiter belong to the new model. The last field of the result is
            // true exactly when there is no baseline.
            const auto baseline = collaborators_.focusModel.currentFocusBaselineSnapshot(*baselineProfile);
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, baselineProfile->revision(), baseline, !baseline.has_value()};
        },
        publication.rollback);
    // Besides avoiding a pointless request, a passed preflight proves that a capability or a lease
    // exists, and the request below relies on that when it reads the generation.
    if (!operation.preflightValidation()) return false;

    const ModelCommitRequest request{
        .profileID = baselineProfile->nativeSpaceID(),
        .affectedProfileIDs = publication.affectedProfileIDs,
        .sourceProfileRevision = publication.baselineSourceRevision,
        .operationGeneration = authority.capability ? authority.capability->workspaceOperation.generation : authority.lease->generation,
        .expectedKnownIntentRevision = authority.knownIntentRevision,
        .explicitIntentAuthority = authority.capability ? std::optional(authority.capability->closureIntent) : std::nullopt,
        .retirementNativeIdentities = {},
    };
    return collaborators_.commitArbitration.commitMutationIfAuthorized(request, operation).has_value();
}

// Used when no focused window was located. The saved selection is preferred and the primary
// WorkArea is the default; the focus is then cleared, and a refusal by the store undoes the whole
// build through the exception.
void LayoutManagerEnrollment::selectFirstModelWorkAreaWithoutFocus(const std::shared_ptr<DesktopProfile>& profile) {
    std::optional<std::int64_t> saved;
    if (enrollmentServices_.placementMemory) saved = enrollmentServices_.placementMemory->savedSelectedWorkAreaID(*profile);
    profile->setSelectedWorkAreaID(saved.value_or(profile->primaryWorkAreaID()));
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    if (!store.commitAcceptedFocusClear(profile, false)) throw DesktopProfileError::focusTransitionSuperseded();
}

// Places a single window by sending the store a proposal with one mutation, so the first model is
// filled through the same commit that automatic updates use.
void LayoutManagerEnrollment::enrollIntoFirstModel(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID,
                                         const std::shared_ptr<DesktopProfile>& profile) {
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    const WorkspaceProfileRevision before = profile->revision();
    const AutomaticUpdateProposal proposal{
        .eventID = 0,
        .spaceDescriptor = profile->nativeSpaceID(),
        .mutations = {AutomaticMutation::place(window->pid(), window->windowID(), profile->nativeSpaceID(), workAreaID)},
        .withholdingReason = std::nullopt,
    };
    // The map holds the window object under the pid and window number that the mutation names.
    // Both are read from the window here, so its number should be captured before this call.
    store.commit(proposal, profile, {{AutomaticWindowKey{window->pid(), window->windowID()}, window}}, {}, {}, true, false);
    // Each window's commit leaves the revision where it was; the whole
    // model is published once, at the end.
    if (profile->revision() != before) profile->restoreUnpublishedRevision(before);
}

// An unknown display gives an empty rectangle, not an error. The import goes on with it and passes
// it to the visible-frame match.
Rect LayoutManagerEnrollment::displayFrame(const DesktopProfile& profile) const {
    const auto geometry = collaborators_.runtime->components().displayGeometryProvider->geometry(profile.displayIdentifier());
    return geometry ? geometry->accessibilityFrame : Rect();
}

// Returns nothing if no build was needed, and otherwise the number of windows taken in, which may
// be 0. The model is built on the live profile, copied, rolled back and then committed in one step
// through the arbiter. A failure at any stage restores the profile and rethrows.
std::optional<int> LayoutManagerEnrollment::initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile,
                                                            const std::optional<FocusTransitionID>& transactionID,
                                                            const std::function<void()>& beforeCommitValidation, bool publishModel,
                                                            const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                            const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                            const std::optional<std::uint64_t>& expectedKnownIntentRevision) {
    if (transactionID) model_.modelFocusTransitions().requireCurrentFocusTransition(*transactionID);
    // A Desktop that already has its model is left alone, so repeated calls do nothing. This comes
    // before the authority is resolved, so such calls cannot fail for want of a lease.
    if (!collaborators_.configuration.startupBootstrapEnabled || profile->isInitialized()) return std::nullopt;
    const FirstModelAuthority authority = resolveFirstModelAuthority(explicitCapability, automaticCapability, expectedKnownIntentRevision);

    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    // Taken before the first change, together with the revision. Anything altered earlier than
    // this would not be undone by the rollback.
    const auto rollbackSnapshot = store.capture(*profile, {});
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    // Restores the contents first and then the revision. It can run more than once in a build:
    // before publishing, from the arbiter, and again in the handler below, each time to the same
    // state.
    const auto rollBack = [&store, rollbackSnapshot, profile, sourceRevision] {
        store.restore(rollbackSnapshot, *profile);
        profile->restoreUnpublishedRevision(sourceRevision);
    };
    try {
        // An explicit operation supersedes any automatic transaction still
        // running: the rows that transaction read predate the operation, and
        // may show another Desktop than the one the user has just shown.
        const int count = importVisibleWindows(profile, transactionID, /*mayReadAutomaticTransactionRows=*/!authority.capability);
        // Set only after the import has succeeded, and under the focus transition if there is one.
        // The rollback snapshot predates it, so a failed build leaves the Desktop uninitialised
        // and it can be tried again.
        underFirstModelTransition(transactionID, authority, profile->nativeSpaceID(), [&] { profile->setInitialized(true); });

        std::optional<FocusedWindowLocation> focused;
        if (enrollmentServices_.focusLocation) focused = enrollmentServices_.focusLocation->focusedWindowLocation(*profile);
        if (focused) {
            const auto stack = focused->workArea->windows();
            // With three windows in the stack, indexes 0 to 2 are accepted. An index outside the
            // stack, or a focus the store refuses, ends the build instead of publishing a model
            // with a doubtful focus.
            if (focused->index < 0 || static_cast<std::size_t>(focused->index) >= stack.size() ||
                !store.commitFocus(*stack[static_cast<std::size_t>(focused->index)], focused->workAreaID, profile, true, true, false)) {
                throw DesktopProfileError::focusTransitionSuperseded();
            }
        } else {
            selectFirstModelWorkAreaWithoutFocus(profile);
        }
        // Runs here against the finished model and again in the publication's preflight, so the
        // callback must bear repetition. An exception from it at this point undoes the build.
        if (beforeCommitValidation) beforeCommitValidation();
        // The built state then stays in the live profile, with neither a rollback nor a commit
        // through the arbiter.
        if (!publishModel) return count;

        // The order matters. The finished model is copied first, then the profile goes back to its
        // starting state and revision. The publication's validation expects exactly that revision,
        // and the commit then puts the copy in place.
        const auto prepared = store.snapshot(*profile);
        rollBack();
        const bool published = publishFirstModels(
            authority, {
                           .baselineProfile = profile,
                           .baselineSourceRevision = sourceRevision,
                           .affectedProfileIDs = {profile->nativeSpaceID()},
                           .preflight =
                               [&beforeCommitValidation] {
                                   if (!beforeCommitValidation) return true;
                                   // In the preflight a failed validation becomes a plain refusal,
                                   // which the arbiter can handle. An interruption still passes
                                   // through.
                                   try {
                                       beforeCommitValidation();
                                       return true;
                                   } catch (...) {
                                       rethrowIfRuntimeInterruption(std::current_exception());
                                       return false;
                                   }
                               },
                           .lockedValidation = [profile, sourceRevision] { return profile->revision() == sourceRevision; },
                           .commitPrepared = [&store, &prepared, profile] { store.commitPreparedProfileMutation(prepared, profile); },
                           .rollback = rollBack,
                       });
        // The handler below catches this and rolls back again, which does no harm because the same
        // snapshot is restored.
        if (!published) throw DesktopProfileError::focusTransitionSuperseded();
        return count;
    } catch (...) {
        rollBack();
        // The rollback covers one profile, while the registry spans them all. The records are
        // therefore synchronised from every known profile once this one is back in its former
        // state.
        if (store.enforceCanonicalIdentity() && store.canonicalRegistry()) {
            WorkspaceStateStore::Profiles profiles;
            for (const auto& [key, each] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) profiles.push_back(each);
            try {
                store.synchronizeCanonicalRecords(profiles, *store.canonicalRegistry(), 0);
            } catch (...) {
                // The rollback's own failure to resync must not hide the cause.
                rethrowIfRuntimeInterruption(std::current_exception());
            }
        }
        // Rethrows the error that ended the build, since the inner handler is finished by now.
        // Only an interruption during the resync takes its place.
        throw;
    }
}

// Reads the rows and windows, confirms that this Desktop was shown throughout, and then places the
// windows one by one. The count covers windows placed on the active layer, on a back layer and
// unassigned ones. It does not cover skipped windows or those enrolled as hidden.
int LayoutManagerEnrollment::importVisibleWindows(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                                                  bool mayReadAutomaticTransactionRows) {
    if (transactionID) model_.modelFocusTransitions().requireCurrentFocusTransition(*transactionID);
    const std::int64_t primaryID = profile->primaryWorkAreaID();
    // Checked before anything is read, because the fallback for a Desktop with a single WorkArea
    // looks the primary up with at(), which throws if it is missing.
    if (!profile->workAreas().contains(primaryID)) throw WindowError::unknownWorkArea(primaryID);
    // The first of two samples around the reading of rows and windows. Both must name this
    // Desktop, or the windows might belong to one that was shown in between.
    const auto firstSample = selectedSpaceKey(model_.spaceSnapshot());

    std::optional<Snapshots> contextRows;
    if (mayReadAutomaticTransactionRows) contextRows = collaborators_.operationControllers.automatic->context().snapshots;
    // Rows of the automatic transaction are used only if they are allowed and not empty. An empty
    // set is not taken to mean an empty Desktop; the rows are read afresh.
    const Snapshots rows = contextRows && !contextRows->empty() ? std::move(*contextRows) : model_.currentSnapshots();
    const auto windows = collaborators_.accessibility.visibleWindows(rows, false);
    // Reading the windows takes time in which the transition can be superseded, so it is checked
    // once more before the result is used.
    if (transactionID) model_.modelFocusTransitions().requireCurrentFocusTransition(*transactionID);

    const auto workAreas = activeWorkAreasByID(*profile);
    const Rect display = displayFrame(*profile);
    // Nothing has been enrolled at this point, so a Desktop switch during the reading costs only
    // the attempt.
    if (firstSample != profile->nativeSpaceID() || selectedSpaceKey(model_.spaceSnapshot()) != profile->nativeSpaceID()) {
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }
    const auto& provider = enrollmentServices_.windowSpaceMembershipProvider;
    std::optional<NativeSpaceInfo> shownSpace;
    if (provider) {
        // If the selection has moved by this third sample, the shown Space stays empty. No
        // recovery windows are recorded then, and the membership filter below lets the windows
        // through.
        const auto third = model_.spaceSnapshot();
        if (third.selectedSpace && third.selectedSpace->key() == profile->nativeSpaceID()) {
            shownSpace = *third.selectedSpace;
            recordInitializationRecoveryWindows(*profile, *third.selectedSpace, rows,
                                                [&provider](std::int64_t windowID) { return provider->spaceIDs(windowID); });
        }
    }
    // The rows may have been read while the window manager was already
    // showing another Desktop that this model has not heard of yet: a window
    // the server places on another Desktop belongs to that Desktop's model
    // alone, and is taken in there when that Desktop is visited.
    const auto onAnotherDesktop = [&](const ManagedWindow& window) {
        const auto windowID = window.windowID();
        // A window is left out only on positive evidence. Without a provider, a shown Space or a
        // window number it counts as being here.
        return provider && shownSpace && windowID && reportsWindowOnlyElsewhere(*provider, *windowID, *shownSpace);
    };

    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto& reconciler = *collaborators_.runtime->components().windowIdentityReconciler;
    const auto& placementMemory = enrollmentServices_.placementMemory;
    int count = 0;
    for (const auto& window : windows) {
        if (transactionID) model_.modelFocusTransitions().requireCurrentFocusTransition(*transactionID);
        if (window->pid() == collaborators_.ownProcessIdentifier || onAnotherDesktop(*window)) continue;
        const auto frame = collaborators_.accessibility.frameAccessor().frame(window->element());
        if (!model_.managementEligibility(*window, *profile, rows, frame, collaborators_.accessibility.manageability(*window)).isManageable) continue;
        // A window held by restart restore is passed over entirely: it is neither placed, nor
        // tracked as unassigned, nor counted.
        if (enrollmentServices_.restartRestore && enrollmentServices_.restartRestore->restartRestoreHolds(*window)) continue;
        // Has to come before the placement, because enrollIntoFirstModel builds the window's key
        // from the number captured here.
        model_.captureCurrentWindowIDIfNeeded(window, profile.get(), rows);

        if (placementMemory && frame) {
            // Only a layer other than the active one is handled here. If no WorkArea is found for
            // the window on that back layer, it goes on to the ordinary placement below.
            const auto layer = placementMemory->startupRecoveryLayer(*window, *profile);
            if (layer && layer->id() != profile->activeLayerID()) {
                if (const auto destination = placementMemory->backLayerDestination(*window, *profile, layer, *frame)) {
                    store.commitAssignment(window, destination->second->id(), destination->first, profile, false);
                    ++count;
                    continue;
                }
            }
        }

        // The saved place comes first, ahead of where the window now sits. The steps after this
        // one run only while no destination has been found.
        std::shared_ptr<WorkArea> destination = placementMemory ? placementMemory->savedPlacementWorkArea(*window, *profile, nullptr) : nullptr;
        // The window's own frame is trusted only if a visible row bears it out. With the left edge
        // at 100, a row starting at 118 still agrees and one at 119 does not; the row must also
        // have a fifth of itself on the display.
        if (!destination && frame &&
            DebugWindows::hasVisibleFrameMatch(*window, *frame, rows, display, kFirstModelFrameTolerance, kFirstModelDisplayShare)) {
            destination = model_.workArea(*frame, workAreas, profile->displayIdentifier());
        }
        if (!destination) {
            // The second attempt uses the bounds of the row the reconciler assigns to the window,
            // so a window whose own frame was unreadable or unmatched can still be placed.
            if (const auto resolution = reconciler.visibleSnapshotResolution(window, rows, frame)) {
                destination = model_.workArea(resolution->snapshot.bounds.rect(), workAreas, profile->displayIdentifier());
            }
        }
        // With a single active WorkArea there is nothing to choose, so the position does not
        // matter. With two or more, a window that matched none of the steps above is left
        // unassigned.
        if (!destination && workAreas.size() == 1) destination = profile->workAreas().at(primaryID);

        if (destination) {
            enrollIntoFirstModel(window, destination->id(), profile);
        } else {
            // The window is still tracked, with the reason recorded, so the model knows of it
            // although no WorkArea holds it.
            store.commitUnassigned(window, UnassignedReason::noDestination, profile, false);
        }
        ++count;
    }

    // Adds saved hidden windows after the visible ones. The hiding pass is scheduled only if at
    // least one was enrolled, and these windows do not enter the returned count.
    if (enrollmentServices_.layers && enrollmentServices_.layers->enrollSavedHiddenWindows(profile) > 0) {
        enrollmentServices_.layers->scheduleLayerHidingReconciliation(kFirstModelLayerHidingDelay);
    }
    // Runs after both the visible and the hidden windows are in, so that a window taken in by both
    // routes can be found. Numbers still missing are looked up in the same rows the import used.
    reconciler.deduplicateTrackedWindows(profile, false, [&](const std::shared_ptr<ManagedWindow>& window) {
        model_.captureCurrentWindowIDIfNeeded(window, profile.get(), rows);
    });
    if (placementMemory) {
        // Comes last, since enrolling or removing windows afterwards would disturb the order.
        // Every layer is covered, because windows may have gone to back layers too.
        for (const auto& layer : profile->layers()) placementMemory->restoreSavedStackOrder(layer, profile);
    }
    return count;
}

// Remembers which windows the server placed on this Desktop when its model was built. It works
// from rows, not window objects, so it also notes windows that the import then skips as not
// manageable.
void LayoutManagerEnrollment::recordInitializationRecoveryWindows(const DesktopProfile& profile, const NativeSpaceInfo& space, const Snapshots& snapshots,
                                                        const SpaceMembership& membership) {
    std::set<AutomaticWindowKey> keys;
    for (const auto& row : snapshots) {
        if (row.layer != 0 || row.ownerPID == collaborators_.ownProcessIdentifier) continue;
        const auto spaces = membership(row.windowID);
        // Unknown membership, no Space and several Spaces are all passed over: only a window on
        // exactly one Space can be tied to this Desktop.
        if (!spaces || spaces->size() != 1) continue;
        const std::uint64_t only = *spaces->begin();
        // The provider's number may match either id of the Space. With id 5 and managed id 3, a
        // window reported on 3 alone or on 5 alone is kept, while one reported on both was already
        // dropped as being on two Spaces.
        if (only == space.id64 || only == space.managedSpaceID) keys.insert({static_cast<std::int32_t>(row.ownerPID), row.windowID});
    }
    // Leaves before the lock is taken, and keeps the subscript below from creating an empty entry
    // for the Desktop.
    if (keys.empty()) return;
    // Merging adds to what earlier builds of this Desktop recorded, so keys from a previous
    // attempt remain.
    initializationRecoveryWindows_.withLock([&](auto& byDesktop) { byDesktop[profile.nativeSpaceID()].merge(keys); });
}

// Answers from the recorded set under its lock. A Desktop with no record gives false, and the
// lookup adds no entry for it.
bool LayoutManagerEnrollment::isInitializationRecoveryWindow(const AutomaticWindowKey& key, const DesktopProfile& profile) const {
    return initializationRecoveryWindows_.withLock([&](const auto& byDesktop) {
        const auto set = byDesktop.find(profile.nativeSpaceID());
        return set != byDesktop.end() && set->second.contains(key);
    });
}

}  // namespace corvane
