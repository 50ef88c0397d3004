// First models of the visible managed Desktops: resolve the authority,
// observe the screen once, build the model from the windows proven to be on
// the Desktop, validate that nothing moved underneath and commit the
// prepared models through the closure arbiter. Every Desktop model is
// captured first and restored on any failure, so a withheld attempt leaves
// them all as they were. No window frame is written.

#include "CorvaneCore/enrollment/ActiveWorkAreasByID.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/enrollment/DesktopLayerEnrollmentOperations.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/enrollment/WindowPlacementMemoryLayoutOperations.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Delay of the layer-hiding pass after hidden windows came back.
constexpr double kVisibleDesktopLayerHidingDelay = 0.05;

// With a native identity, the same identity; otherwise the same process
// instance and an equal Accessibility element.
bool visibleDesktopSameWindow(const ManagedWindow& listed, const ManagedWindow& tracked) {
    // The listed window's identity decides alone. If the tracked window has none, the comparison
    // is false and the element is not tried, so such a record counts as a different window.
    if (const auto identity = listed.nativeWindowIdentity()) return tracked.nativeWindowIdentity() == identity;
    return listed.isSameRuntimeAXWindow(tracked);
}

// What putting back one Desktop model takes: the memento holds its contents. The revision is kept
// beside it because it is also compared under the arbiter's lock to prove that the model did not
// change in between.
struct VisibleDesktopCapture {
    std::shared_ptr<DesktopProfile> profile;
    WorkspaceStateStore::Memento memento;
    WorkspaceProfileRevision revision;
};

}  // namespace

// Works directly on the live models and may take windows out of other Desktops as well, and a
// throw can leave the work half done. The caller must therefore have captured all models
// beforehand and put them back afterwards. The count of hidden windows is returned through the
// reference parameter.
void LayoutManagerEnrollment::buildVisibleDesktopModel(const std::shared_ptr<DesktopProfile>& profile, const VisibleEnrollmentList& windows,
                                             int& hiddenWindowCount, const Snapshots& snapshots) {
    const std::int64_t primaryID = profile->primaryWorkAreaID();
    // Checked before any window is touched. The fallback to the primary WorkArea further down
    // reads it with at() and relies on this.
    if (!profile->workAreas().contains(primaryID)) throw WindowError::unknownWorkArea(primaryID);
    const auto workAreas = activeWorkAreasByID(*profile);

    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto& placementMemory = enrollmentServices_.placementMemory;
    for (const auto& [window, frame] : windows) {
        // A window held by the restart restore is skipped before the detachments below, so this
        // pass neither removes it from another model nor adds it here.
        if (enrollmentServices_.restartRestore && enrollmentServices_.restartRestore->restartRestoreHolds(*window)) continue;
        for (const auto& [key, other] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
            if (key == profile->nativeSpaceID()) continue;
            for (const auto& tracked : other->allWindows()) {
                // There is no break after a hit: a window recorded in two other Desktops, or twice
                // in one, is detached from each before it is enrolled here. This is how building
                // one Desktop comes to change the others.
                if (visibleDesktopSameWindow(*window, *tracked)) store.commitDetachment(tracked, other, false);
            }
        }
        // Read anew in each round, so windows enrolled by earlier rounds count too and a window
        // listed twice is enrolled once.
        const auto tracked = profile->allWindows();
        if (std::ranges::any_of(tracked, [&](const auto& each) { return visibleDesktopSameWindow(*window, *each); })) continue;

        if (placementMemory) {
            const auto layer = placementMemory->startupRecoveryLayer(*window, *profile);
            // A window remembered in a layer that is not active goes straight to a WorkArea of
            // that layer. Without a destination there it falls through and is placed in the active
            // layer like the others.
            if (layer && layer->id() != profile->activeLayerID()) {
                if (const auto destination = placementMemory->backLayerDestination(*window, *profile, layer, frame)) {
                    store.commitAssignment(window, destination->second->id(), destination->first, profile, false);
                    continue;
                }
            }
        }
        // The destinations are tried in order of strength: the saved placement, then the WorkArea
        // that the observed frame points to, then the only WorkArea there is.
        std::shared_ptr<WorkArea> destination = placementMemory ? placementMemory->savedPlacementWorkArea(*window, *profile, nullptr) : nullptr;
        if (!destination) destination = model_.workArea(frame, workAreas, profile->displayIdentifier());
        // With a single WorkArea there is nothing to choose, so a frame that matched nothing still
        // lands in the primary one. With two, the same window stays without a destination, since
        // picking either would be a guess.
        if (!destination && workAreas.size() == 1) destination = profile->workAreas().at(primaryID);
        if (destination) {
            enrollIntoFirstModel(window, destination->id(), profile);
        } else {
            // The window stays in the model with the reason for having no place, instead of being
            // left out of it.
            store.commitUnassigned(window, UnassignedReason::noDestination, profile, false);
        }
    }

    // Hidden windows join after the visible ones, so the pass below sees both groups and can find
    // a record that came in through each. Without a layer service the count is 0, and the caller
    // then schedules no hiding pass.
    hiddenWindowCount = enrollmentServices_.layers ? enrollmentServices_.layers->enrollSavedHiddenWindows(profile) : 0;
    collaborators_.runtime->components().windowIdentityReconciler->deduplicateTrackedWindows(
        profile, false, [&](const std::shared_ptr<ManagedWindow>& window) { model_.captureCurrentWindowIDIfNeeded(window, profile.get(), snapshots); });
    // Saved stack orders are applied last, once windows have been added and duplicates merged.
    // Applied earlier, they would order stacks that still change.
    if (placementMemory) {
        for (const auto& layer : profile->layers()) placementMemory->restoreSavedStackOrder(layer, profile);
    }
    profile->setInitialized(true);

    // Focus is looked up only for the selected Desktop. A Desktop that is merely visible, such as
    // one on another display, gets a chosen WorkArea but no focused window.
    const auto selected = model_.selectedSpace();
    if (selected && selected->key() == profile->nativeSpaceID() && enrollmentServices_.focusLocation) {
        if (const auto focused = enrollmentServices_.focusLocation->focusedWindowLocation(*profile)) {
            const auto stack = focused->workArea->windows();
            // The index must lie within the stack as it is now: with three windows 0 to 2 pass,
            // while -1 and 3 do not. A bad index or a refused focus commit gives up the whole
            // build rather than leave a model whose focus disagrees with the system.
            if (focused->index < 0 || static_cast<std::size_t>(focused->index) >= stack.size() ||
                !store.commitFocus(*stack[static_cast<std::size_t>(focused->index)], focused->workAreaID, profile, true, true, false)) {
                throw DesktopProfileError::focusTransitionSuperseded();
            }
            return;
        }
    }
    // Reached when the Desktop is not selected, when there is no focus service, or when the
    // focused window was not found in this model.
    selectFirstModelWorkAreaWithoutFocus(profile);
}

// Builds on the live models, takes snapshots of the result, puts the live models back and only
// then publishes the snapshots through the arbiter. The unpublished build thus never becomes the
// baseline that the arbiter checks. Returns nothing when there was no work to do, and throws when
// the attempt is withheld.
std::optional<int> LayoutManagerEnrollment::initializeVisibleProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile, const NativeSpaceInfo& space,
                                                                   const std::optional<FocusTransitionID>& transactionID,
                                                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                                   const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                                   const std::optional<std::uint64_t>& expectedKnownIntentRevision,
                                                                   const std::optional<VisibleDesktopInitializationObservation>& givenObservation) {
    if (!collaborators_.configuration.startupBootstrapEnabled || profile->isInitialized()) return std::nullopt;
    const FirstModelAuthority authority = resolveFirstModelAuthority(explicitCapability, automaticCapability, expectedKnownIntentRevision);

    const auto& provider = enrollmentServices_.windowSpaceMembershipProvider;
    // Without a membership provider no window can be tied to a Desktop that is not selected, so
    // only the selected one is accepted, and it takes the single-Desktop route.
    if (!provider) {
        const auto selected = model_.selectedSpace();
        if (!selected || selected->key() != space.key()) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        // The Space lease is checked at the commit too, because the Desktop may change while that
        // route is observing. The profile and the transaction are captured by value.
        const auto beforeCommit = [this, profile, transactionID] {
            if (transactionID) collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transactionID);
        };
        return initializeProfileIfNeeded(profile, transactionID, beforeCommit, true, authority.capability, authority.lease,
                                         authority.knownIntentRevision);
    }

    const auto availability = model_.effectiveManagementAvailability(space);
    // Being available is not enough: the reported Space must equal the requested one in full, so a
    // caller holding an outdated description is turned away. The lease taken here is validated
    // again at each later check.
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    if (!available || available->info != space) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    const DesktopManagementLease managementLease = available->lease;
    const auto geometry = collaborators_.runtime->components().displayGeometryProvider->exactGeometry(space.displayIdentifier);
    if (!geometry) throw DesktopProfileError::activeSpaceChangedDuringObservation();

    // A pass over several Desktops hands in one observation for all of them; a single call makes
    // its own. Either way the checks below compare it with this Desktop, as a shared one may have
    // been made before another Desktop was built.
    const VisibleDesktopInitializationObservation observation =
        givenObservation ? *givenObservation : captureVisibleDesktopInitializationObservation(*provider);
    // Exactly one entry must match. None means the Desktop was not on screen when observed, and
    // two would leave open which display the windows belong to.
    if (!validVisibleSpaceTopology(observation.topology) || std::ranges::count(observation.topology.currentSpaces, space) != 1) {
        throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }
    if (transactionID) collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transactionID);
    // Recorded ahead of the completeness checks, which can throw, so this happens even for an
    // attempt that is then withheld. A window number missing from the observation yields no value,
    // which keeps unknown membership apart from a known set of Spaces.
    recordInitializationRecoveryWindows(*profile, space, observation.snapshots, [&observation](std::int64_t windowID) {
        const auto found = observation.memberships.find(windowID);
        return found == observation.memberships.end() ? std::nullopt : std::optional(found->second);
    });
    const VisibleEnrollmentList enrollment = completeVisibleDesktopObservation(observation, space, *profile, geometry->accessibilityFrame);
    if (!visibleEnrollmentWindowsUnchanged(enrollment, observation)) throw DesktopProfileError::incompleteVisibleWindowObservation();
    // Runs before the build, after it and in the arbiter's preflight, each time against the same
    // observed topology, geometry and generations. It reports a change by throwing.
    const auto validateLease = [&] {
        validateVisibleProfileInitializationLease(observation.topology, space, *geometry, managementLease, observation.spaceGeneration,
                                                  observation.geometryGeneration, transactionID, *profile);
    };
    validateLease();

    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto& profileStore = *collaborators_.runtime->components().profileStore;
    std::vector<VisibleDesktopCapture> captures;
    // Captures every Desktop in the store and not just this one, since the build may detach
    // windows from any of them.
    for (const auto& [key, each] : profileStore.profilesBySpaceID()) captures.push_back({each, store.capture(*each, {}), each->revision()});
    // Serves three times: to withdraw the trial build, as the arbiter's rollback and in the catch
    // block. It may run more than once in a single attempt, so it has to stay repeatable. It owns
    // a copy of the captures.
    const auto restoreAll = [&store, captures] {
        for (const auto& capture : captures) {
            store.restore(capture.memento, *capture.profile);
            // The revision is put back after the contents, so the model ends on the captured
            // number whatever the restore did to it. The locked validation below compares against
            // exactly that number.
            capture.profile->restoreUnpublishedRevision(capture.revision);
        }
    };

    int hiddenWindowCount = 0;
    try {
        underFirstModelTransition(transactionID, authority, profile->nativeSpaceID(),
                                  [&] { buildVisibleDesktopModel(profile, enrollment, hiddenWindowCount, observation.snapshots); });
        validateLease();

        std::map<std::string, WorkspaceStateStore::Snapshot> prepared;
        // The snapshots must be taken before the restore that follows, which wipes the build from
        // the live models. From here on the result exists only in this map.
        for (const auto& capture : captures) prepared.emplace(capture.profile->nativeSpaceID(), store.snapshot(*capture.profile));
        restoreAll();

        std::map<std::string, std::shared_ptr<DesktopProfile>> profilesByID;
        std::map<std::string, WorkspaceProfileRevision> sourceRevisions;
        for (const auto& capture : captures) {
            profilesByID[capture.profile->nativeSpaceID()] = capture.profile;
            sourceRevisions[capture.profile->nativeSpaceID()] = capture.revision;
        }
        const auto selected = model_.selectedSpace();
        const auto baselineEntry = selected ? profilesByID.find(selected->key()) : profilesByID.end();
        // The arbiter's baseline is the selected Desktop even when another one is being built, for
        // example one visible on a second display. This profile stands in when nothing is selected
        // or the selected Desktop was not captured. The baseline needs a captured revision, so the
        // profile must come from the store.
        const auto baselineProfile = baselineEntry != profilesByID.end() ? baselineEntry->second : profile;
        std::set<std::string> affected;
        for (const auto& [key, snapshot] : prepared) affected.insert(key);

        const bool published = publishFirstModels(
            authority, {
                           .baselineProfile = baselineProfile,
                           .baselineSourceRevision = sourceRevisions.at(baselineProfile->nativeSpaceID()),
                           .affectedProfileIDs = affected,
                           .preflight =
                               [&] {
                                   // Windows and leases are compared once more right before
                                   // publishing. A thrown lease failure becomes a plain refusal
                                   // here, while a runtime interruption passes through.
                                   if (!visibleEnrollmentWindowsUnchanged(enrollment, observation)) return false;
                                   try {
                                       validateLease();
                                       return true;
                                   } catch (...) {
                                       rethrowIfRuntimeInterruption(std::current_exception());
                                       return false;
                                   }
                               },
                           .lockedValidation =
                               [&] {
                                   // Any Desktop whose revision moved blocks the commit: one
                                   // captured at 7 and now at 8 was changed by someone else, and
                                   // the prepared snapshot would overwrite that change.
                                   return std::ranges::all_of(sourceRevisions, [&](const auto& entry) {
                                       const auto found = profilesByID.find(entry.first);
                                       return found != profilesByID.end() && found->second->revision() == entry.second;
                                   });
                               },
                           .commitPrepared =
                               [&] {
                                   for (const auto& [key, snapshot] : prepared) {
                                       if (const auto found = profilesByID.find(key); found != profilesByID.end()) {
                                           store.commitPreparedProfileMutation(snapshot, found->second);
                                       }
                                   }
                               },
                           .rollback = restoreAll,
                       });
        // A refusal is turned into an exception so that it takes the same restoring path as the
        // other failures.
        if (!published) throw DesktopProfileError::focusTransitionSuperseded();
    } catch (...) {
        // The failure may have come in the middle of the build or after the models were already
        // put back, so they are restored in either case. The identity resync has to follow, as it
        // must read the restored models.
        restoreAll();
        WorkspaceStateStore::Profiles profiles;
        for (const auto& capture : captures) profiles.push_back(capture.profile);
        try {
            store.synchronizeCanonicalIdentity(profiles, 0);
        } catch (...) {
            // The rollback's own failure to resync must not hide the cause.
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        // Rethrows the original failure, even if the resync threw and was caught in between.
        throw;
    }

    // Counts the observed list, including windows the build skipped because they were held or
    // already tracked. Hidden windows are not part of it.
    const auto windowCount = static_cast<int>(enrollment.size());
    collaborators_.log.trace("workspace.visible-desktop.initialized",
                             transactionID ? TraceTransactionID(transactionID->rawValue) : TraceTransactionID(),
                             {{"desktop", std::to_string(space.desktopIndex)},
                              {"displayIdentifier", space.displayIdentifier},
                              {"windowCount", std::to_string(windowCount)}},
                             collaborators_.log.desktop());
    if (enrollmentServices_.requestLifecycleRefresh) enrollmentServices_.requestLifecycleRefresh();
    if (hiddenWindowCount >= 1 && enrollmentServices_.layers) {
        enrollmentServices_.layers->scheduleLayerHidingReconciliation(kVisibleDesktopLayerHidingDelay);
    }
    // Zero is a valid result for an empty Desktop that was initialized, and differs from the empty
    // optional of a call that did nothing.
    return windowCount;
}

// Returns how many Desktops were initialized, not how many windows. One Desktop's failure is
// logged and the next one is tried; a missing lease, an invalid topology or a runtime interruption
// ends the whole pass with a throw.
int LayoutManagerEnrollment::initializeCurrentlyVisibleManagedProfilesIfNeededOnModelQueue(
    const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability, const std::optional<std::uint64_t>& expectedKnownIntentRevision) {
    if (!collaborators_.configuration.startupBootstrapEnabled || !enrollmentServices_.windowSpaceMembershipProvider) return 0;
    // A lease from the caller must bring the intent revision that belongs to it. Filling in the
    // current revision instead could hide an intent that arrived after the lease was taken.
    if (automaticCapability && !expectedKnownIntentRevision) throw DesktopProfileError::focusTransitionSuperseded();
    const auto lease = automaticCapability ? automaticCapability : collaborators_.operations.automaticOperationLease();
    if (!lease) throw DesktopProfileError::focusTransitionSuperseded();
    const std::uint64_t revision = expectedKnownIntentRevision ? *expectedKnownIntentRevision : collaborators_.commitArbitration.knownIntentRevision();

    const NativeSpaceSnapshot topology = model_.spaceSnapshot();
    if (!validVisibleSpaceTopology(topology)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    const auto withheld = [this](const NativeSpaceInfo& space, const std::exception_ptr& error) {
        collaborators_.log.trace("workspace.visible-desktop.initialization-withheld", {},
                                 {{"desktop", std::to_string(space.desktopIndex)},
                                  {"displayIdentifier", space.displayIdentifier},
                                  {"reason", describeError(error)}},
                                 collaborators_.log.desktop());
    };

    // Made only when the first Desktop needs it, so a pass that finds them all initialized never
    // observes the screen. If the capture fails it stays empty and the next Desktop tries again.
    std::optional<VisibleDesktopInitializationObservation> observation;
    int initialized = 0;
    for (const auto& space : topology.currentSpaces) {
        if (space.desktopIndex < 1) continue;
        const auto profile = collaborators_.runtime->components().profileStore->profile(space);
        if (profile->isInitialized() || !model_.effectiveManagementAvailability(space).isAvailable()) continue;
        if (!observation) {
            try {
                observation = captureVisibleDesktopInitializationObservation(*enrollmentServices_.windowSpaceMembershipProvider);
            } catch (...) {
                // Logged before the interruption check, so an interrupted attempt leaves a trace
                // as well.
                withheld(space, std::current_exception());
                rethrowIfRuntimeInterruption(std::current_exception());
                continue;
            }
        }
        try {
            // Tests whether there is a value, not what it is: a Desktop initialized with 0 windows
            // counts.
            if (initializeVisibleProfileIfNeeded(profile, space, std::nullopt, std::nullopt, lease, revision, observation)) ++initialized;
        } catch (...) {
            withheld(space, std::current_exception());
            rethrowIfRuntimeInterruption(std::current_exception());
        }
    }
    return initialized;
}

int LayoutManagerEnrollment::initializeCurrentlyVisibleManagedProfilesIfNeeded() {
    if (!collaborators_.configuration.startupBootstrapEnabled || !enrollmentServices_.windowSpaceMembershipProvider) return 0;
    const auto lease = collaborators_.operations.automaticOperationLease();
    if (!lease) throw DesktopProfileError::focusTransitionSuperseded();
    // Lease and revision are read before waiting for the model queue. The work therefore runs
    // under the intent known at the time of the call, and not under one that arrived during the
    // wait.
    const std::uint64_t revision = collaborators_.commitArbitration.knownIntentRevision();
    std::exception_ptr failure;
    const int initialized = collaborators_.runtime->queue()->syncResult([&] {
        try {
            return initializeCurrentlyVisibleManagedProfilesIfNeededOnModelQueue(lease, revision);
        } catch (...) {
            // The exception is carried out of the queue's closure by hand and thrown again on the
            // calling side. The 0 only satisfies the return type and never reaches the caller.
            failure = std::current_exception();
            return 0;
        }
    });
    if (failure) std::rethrow_exception(failure);
    return initialized;
}

}  // namespace corvane
