/*
 * Finds windows whose Desktop in the models differs from where the window server shows them, as
 * happens when a window is moved to another Desktop natively. A pass first builds sightings from a
 * capture, using only strongly identified windows drawn on exactly one current Space. It then
 * gathers the tracked records of those windows from all Desktop profiles and keeps the sightings
 * the records contradict. Any missing or ambiguous evidence drops the window. Separately, one
 * Desktop can be asked whether a window tracked elsewhere is already visible on it. Nothing here
 * changes a model; the results are only reported.
 */
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferDiscovery.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/autotile/SpaceTransferDiscoveryCandidate.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// A fifth of a window on a display makes it shown there.
constexpr double kSpaceTransferMinimumVisibleRatio = 0.2;
// How far a window may sit from its WorkArea frame and still be in place.
constexpr double kSpaceTransferPlacementTolerance = 2.0;

// The reported id may be either of the two ids a Space carries, so a match on one of them is
// enough.
bool spaceTransferHoldsSpace(const NativeSpaceInfo& space, std::uint64_t spaceID) { return space.id64 == spaceID || space.managedSpaceID == spaceID; }

// The one Space id the window server reports for the window, else none.
std::optional<std::uint64_t> spaceTransferSoleSpace(const WindowSpaceMembershipProviding& membership, std::int64_t windowID) {
    // A window reported on two Spaces, such as one shown on every Desktop, has no single place it
    // could have moved to and is treated like one with no report.
    const auto ids = membership.spaceIDs(windowID);
    if (!ids || ids->size() != 1) return std::nullopt;
    return *ids->begin();
}

// The one layer-0 row of the window with a positive size, else none.
std::optional<Rect> spaceTransferSoleBounds(const std::vector<DebugWindowSnapshot>& rows, const NativeWindowIdentity& identity) {
    // Empty rows are skipped before duplicates are counted. One row of 800 by 600 beside one of
    // width 0 still gives the 800 by 600 bounds, while two rows with a positive size give none.
    std::optional<Rect> found;
    for (const auto& row : rows) {
        if (row.ownerPID != identity.process.pid || row.windowID != identity.windowID || row.layer != 0) continue;
        if (row.bounds.width <= 0 || row.bounds.height <= 0) continue;
        if (found) return std::nullopt;
        found = row.bounds.rect();
    }
    return found;
}

// The launch date is part of the order because the system reuses process ids: a new process with
// an old id must not share an entry with the records of the one before it.
struct SpaceTransferIdentityOrder {
    bool operator()(const NativeWindowIdentity& a, const NativeWindowIdentity& b) const {
        return std::tuple(a.process.pid, a.process.launchDate.secondsSinceReferenceDate, a.windowID) <
               std::tuple(b.process.pid, b.process.launchDate.secondsSinceReferenceDate, b.windowID);
    }
};

// Two absent launch dates would compare equal here. A sighted window has a date, though, so a
// tracked record without one does not match it.
bool spaceTransferSameProcessEpoch(const ManagedWindow& a, const ManagedWindow& b) {
    return a.pid() == b.pid() && a.processLaunchDate() == b.processLaunchDate();
}

// Each display's geometry, read once per pass: reading the screens is far
// dearer than judging a window.
class SpaceTransferDisplays {
public:
    explicit SpaceTransferDisplays(std::shared_ptr<DisplayGeometryProviding> provider) : provider_(std::move(provider)) {}

    // A failed read is remembered as well, so a display without geometry is asked for only once
    // per pass. The returned reference stays valid while other displays are added, because map
    // entries do not move.
    const std::optional<DisplayGeometry>& geometry(const std::string& displayIdentifier) {
        auto known = geometries_.find(displayIdentifier);
        if (known == geometries_.end()) {
            known = geometries_.emplace(displayIdentifier, provider_ ? provider_->exactGeometry(displayIdentifier) : std::nullopt).first;
        }
        return known->second;
    }

private:
    std::shared_ptr<DisplayGeometryProviding> provider_;
    std::map<std::string, std::optional<DisplayGeometry>> geometries_;
};

// The one current Space on whose display the bounds are meaningfully
// visible; none when no Space or several qualify.
std::optional<NativeSpaceInfo> spaceTransferDestination(const NativeSpaceSnapshot& snapshot, std::uint64_t spaceID, const Rect& bounds,
                                                        SpaceTransferDisplays& displays) {
    // Several current Spaces can match the id on different displays, and the visible share decides
    // between them. A window lying 85 to 15 percent across two such displays belongs to the first;
    // at 70 to 30 both reach the fifth that is needed, and the answer is none.
    std::optional<NativeSpaceInfo> destination;
    for (const auto& space : snapshot.currentSpaces) {
        if (!spaceTransferHoldsSpace(space, spaceID)) continue;
        const auto& display = displays.geometry(space.displayIdentifier);
        if (!display || !DebugWindows::isMeaningfullyVisible(bounds, display->accessibilityFrame, kSpaceTransferMinimumVisibleRatio)) continue;
        if (destination) return std::nullopt;
        destination = space;
    }
    return destination;
}

// What the window server says of one captured window.
struct SpaceTransferSighting {
    std::shared_ptr<ManagedWindow> window;
    NativeWindowIdentity identity;
    Rect bounds;
    NativeSpaceInfo destination;
};

// The Desktop models' records of one window, with the model of each.
using SpaceTransferInstances = std::vector<std::pair<std::shared_ptr<DesktopProfile>, std::shared_ptr<ManagedWindow>>>;

// A captured window that is manageable, strongly identified, drawn once by
// the window server and shown on exactly one current Space; none otherwise.
std::optional<SpaceTransferSighting> spaceTransferSighting(const std::shared_ptr<ManagedWindow>& window, const AutomaticWorkspaceCapture& capture,
                                                           std::int32_t ownPID, const WindowSpaceMembershipProviding& membership,
                                                           const NativeSpaceSnapshot& snapshot, SpaceTransferDisplays& displays) {
    if (window->pid() == ownPID) return std::nullopt;
    const auto liveness = capture.livenessByTrackingID.find(window->trackingID());
    // Missing liveness is no objection, only a recorded invalid state is. Manageability below
    // works the other way round: without a positive entry the window is refused.
    if (liveness != capture.livenessByTrackingID.end() && liveness->second == WindowLiveness::invalid) return std::nullopt;
    const auto manageability = capture.manageabilityByTrackingID.find(window->trackingID());
    if (manageability == capture.manageabilityByTrackingID.end() || !manageability->second.isManageable) return std::nullopt;
    const auto association = capture.identityResolution.association(*window);
    if (!association || !association->evidence || !association->nativeIdentity) return std::nullopt;
    if (association->confidence != WindowIdentityConfidence::strong && association->confidence != WindowIdentityConfidence::exact) return std::nullopt;
    const NativeWindowIdentity identity = *association->nativeIdentity;
    // The resolved identity has to name the same process run as the window, by id and launch date.
    // Otherwise a reused process id could tie the sighting to the window of another application.
    if (identity.process.pid != window->pid() || !window->processLaunchDate() || *window->processLaunchDate() != identity.process.launchDate) {
        return std::nullopt;
    }
    const auto bounds = spaceTransferSoleBounds(capture.snapshots, identity);
    if (!bounds) return std::nullopt;
    const auto spaceID = spaceTransferSoleSpace(membership, identity.windowID);
    if (!spaceID) return std::nullopt;
    auto destination = spaceTransferDestination(snapshot, *spaceID, *bounds, displays);
    if (!destination) return std::nullopt;
    return SpaceTransferSighting{window, identity, *bounds, std::move(*destination)};
}

// Whether the models hold the sighted window otherwise than the window
// server shows it: tracked on another Desktop, not as this element here,
// drawn away from its WorkArea here, or focused without the model
// recording it. `drawnInPlace` tells whether the bounds satisfy the
// WorkArea's frame for that record.
bool spaceTransferModelsDisagree(const SpaceTransferSighting& sighting, const SpaceTransferInstances& instances,
                                 const std::shared_ptr<ManagedWindow>& focusedWindow,
                                 const std::function<bool(const DesktopProfile&, const WorkArea&, const ManagedWindow&)>& drawnInPlace) {
    // The first contradiction decides; agreement needs every record to pass and at least one to be
    // this very window. With no records at all the loop is skipped and the answer is true, so an
    // untracked window counts as a disagreement.
    const ManagedWindow& window = *sighting.window;
    const std::string destinationKey = sighting.destination.key();
    const bool isFocused = focusedWindow && focusedWindow->hasCompatibleProcessEpoch(window) && focusedWindow->element() == window.element();
    bool trackedHereAsThisWindow = false;
    for (const auto& [profile, tracked] : instances) {
        // A record on another Desktop is enough even when the destination holds one too. A window
        // tracked on Desktops A and B but shown on B is therefore still reported, because of A.
        if (profile->nativeSpaceID() != destinationKey) return true;
        // A match is only noted and not returned, since its placement and focus, and the remaining
        // records, may still contradict the sighting.
        if (spaceTransferSameProcessEpoch(*tracked, window) && tracked->element() == window.element()) trackedHereAsThisWindow = true;
        const auto placement = profile->placementByTrackingID().find(tracked->trackingID());
        const auto* assigned = placement == profile->placementByTrackingID().end() ? nullptr : placement->second.asAssigned();
        // A record without an assigned WorkArea, or with one the profile does not hold, has no
        // frame or focus to compare. It can still count as this window being tracked here.
        if (!assigned) continue;
        const auto workArea = profile->workAreas().find(assigned->workAreaID);
        if (workArea == profile->workAreas().end()) continue;
        if (!drawnInPlace(*profile, *workArea->second, *tracked)) return true;
        // Focus is recorded only when the profile's window, the profile's WorkArea and the
        // registry's entry for that WorkArea all agree. One stale value among the three is enough
        // to make the record incomplete.
        const bool recordedFocused = profile->focusedWindowTrackingID() == tracked->trackingID() && profile->focusedWorkAreaID() == assigned->workAreaID &&
                                     profile->runtimeWindowRegistry()->focusedTrackingID(assigned->workAreaID) == tracked->trackingID();
        // The test works in one direction: a window the model calls focused but the capture does
        // not is no disagreement.
        if (isFocused && !recordedFocused) return true;
    }
    return !trackedHereAsThisWindow;
}

}  // namespace

LayoutManagerSpaceTransferDiscovery::LayoutManagerSpaceTransferDiscovery(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

// Collects the windows tracked on the Desktops shown now. A window that several of them track
// appears once, where it was first met, because the tracking id is entered in the set before the
// window is added.
LayoutManagerSpaceTransferDiscovery::Windows LayoutManagerSpaceTransferDiscovery::automaticTrackedWindowsForSpaceTransferDiscovery() {
    const auto snapshot = model_.spaceSnapshot();
    std::set<std::string> shownKeys;
    for (const auto& space : snapshot.currentSpaces) shownKeys.insert(space.key());
    Windows windows;
    std::set<Uuid> seen;
    for (const auto& [key, profile] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        if (!shownKeys.contains(profile->nativeSpaceID())) continue;
        for (const auto& window : profile->allWindows()) {
            if (seen.insert(window->trackingID()).second) windows.push_back(window);
        }
    }
    return windows;
}

// An empty result can mean that nothing moved or that the pass was not allowed to judge, so
// callers must not read it as proof that models and screen agree. Both expected generations have
// to be the ones the capture was taken under.
std::vector<SpaceTransferDiscoveryCandidate> LayoutManagerSpaceTransferDiscovery::automaticSpaceTransferDiscoveryCandidates(
    const AutomaticWorkspaceCapture& capture, std::uint64_t expectedSpaceGeneration, std::uint64_t expectedOperationGeneration) {
    if (collaborators_.runtime->isShuttingDown()) return {};
    if (collaborators_.managementState->isUserPaused() || collaborators_.managementState->hasSafetyPause()) return {};
    // While a focus transition runs, the shown Desktop may still be changing, and a difference
    // seen now could be gone when it ends.
    if (collaborators_.focusTransitions.currentTransitionID()) return {};
    // A capture from an earlier ownership generation describes a Desktop situation that has since
    // changed, so comparing it with the present Spaces would produce false moves.
    if (collaborators_.spaceOwnership->currentGeneration() != expectedSpaceGeneration) return {};
    // An explicit operation begun since the pass started makes it stale.
    if (collaborators_.operations.currentGeneration() != expectedOperationGeneration) return {};
    if (!capture.scope.isBroad()) return {};
    const auto membership = model_.windowSpaceMembershipProvider();
    if (!membership) return {};
    const auto snapshot = model_.spaceSnapshot();
    // Every destination is drawn from this snapshot, so an invalid set of visible Spaces ends the
    // pass before any window is judged.
    if (!LayoutManagerEnrollment::validVisibleSpaceTopology(snapshot)) return {};

    // First what the window server says of each captured window, on its own.
    SpaceTransferDisplays displays(model_.displayGeometryProvider());
    // Availability is asked once per destination Desktop and reused for the other windows sighted
    // there, which also gives all of them the same answer within the pass.
    std::map<std::string, bool> availableByDestination;
    const auto destinationIsAvailable = [&](const NativeSpaceInfo& destination) {
        const auto known = availableByDestination.find(destination.key());
        if (known != availableByDestination.end()) return known->second;
        return availableByDestination.emplace(destination.key(), model_.effectiveManagementAvailability(destination).isAvailable()).first->second;
    };
    std::vector<SpaceTransferSighting> sightings;
    for (const auto& window : capture.visibleWindows) {
        auto sighting = spaceTransferSighting(window, capture, collaborators_.ownProcessIdentifier, *membership, snapshot, displays);
        if (sighting && destinationIsAvailable(sighting->destination)) sightings.push_back(std::move(*sighting));
    }
    // Without sightings the walk over all profiles, with its lock for each window, is spared.
    if (sightings.empty()) return {};

    // Then what the models say of just those windows: every tracked
    // instance, read in one pass over the Desktops.
    std::map<NativeWindowIdentity, SpaceTransferInstances, SpaceTransferIdentityOrder> instancesByIdentity;
    std::set<std::int32_t> sightedProcesses;
    for (const auto& sighting : sightings) {
        // Each sighting gets an entry even if no record is found later. That lets the lookup with
        // at() below succeed and leaves an empty list to stand for an untracked window.
        instancesByIdentity.try_emplace(sighting.identity);
        sightedProcesses.insert(sighting.identity.process.pid);
    }
    // All profiles are walked, not just the shown ones, because the old record of a moved window
    // usually sits on a Desktop that is no longer visible.
    for (const auto& [key, profile] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        for (const auto& tracked : profile->allWindows()) {
            // The process id comes free; the identity is read under the window's lock.
            if (!sightedProcesses.contains(tracked->pid())) continue;
            const auto identity = tracked->nativeWindowIdentity();
            if (!identity) continue;
            if (const auto instances = instancesByIdentity.find(*identity); instances != instancesByIdentity.end()) instances->second.emplace_back(profile, tracked);
        }
    }

    // The key gives the result a fixed order by process id and then window id, whatever order the
    // capture had: windows 12 and 7 of process 300 come out as 7, then 12.
    std::map<std::pair<std::int32_t, std::int64_t>, SpaceTransferDiscoveryCandidate> candidates;
    for (const auto& sighting : sightings) {
        // The sighted bounds are compared with the frame its recorded WorkArea would give it now,
        // computed for the display of that record's profile.
        const auto drawnInPlace = [&](const DesktopProfile& profile, const WorkArea& workArea, const ManagedWindow& tracked) {
            const Rect target = model_.layoutApplier().accessibilityFrameForWorkArea(workArea, profile.displayIdentifier());
            return model_.frameSatisfies(sighting.bounds, target, tracked, kSpaceTransferPlacementTolerance);
        };
        if (!spaceTransferModelsDisagree(sighting, instancesByIdentity.at(sighting.identity), capture.focusedWindow, drawnInPlace)) continue;
        // A later window of the same identity replaces an earlier one.
        candidates.insert_or_assign({sighting.identity.process.pid, sighting.identity.windowID},
                                    SpaceTransferDiscoveryCandidate{sighting.identity, sighting.destination.key(), sighting.destination.displayIdentifier});
    }
    std::vector<SpaceTransferDiscoveryCandidate> ordered;
    for (auto& [order, candidate] : candidates) ordered.push_back(std::move(candidate));
    return ordered;
}

// Looks from the Desktop's side and reads the current rows instead of a capture. A Desktop that is
// not shown, or whose display geometry or membership source is absent, answers false, which means
// no transfer could be established. The first visible window tracked elsewhere ends the search.
bool LayoutManagerSpaceTransferDiscovery::hasPendingVisibleSpaceTransfer(const DesktopProfile& profile) {
    const auto snapshot = model_.spaceSnapshot();
    const auto shown = std::ranges::find_if(snapshot.currentSpaces, [&](const NativeSpaceInfo& space) { return space.key() == profile.nativeSpaceID(); });
    if (shown == snapshot.currentSpaces.end()) return false;
    const auto membership = model_.windowSpaceMembershipProvider();
    const auto geometryProvider = model_.displayGeometryProvider();
    const auto display = geometryProvider ? geometryProvider->exactGeometry(shown->displayIdentifier) : std::nullopt;
    if (!membership || !display) return false;
    // The rows are read once for all windows, so every profile is judged against the same picture
    // of the screen.
    const auto rows = model_.currentSnapshots();
    for (const auto& [key, other] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        // Windows already tracked on this Desktop are no transfer to it, so its own profile is
        // left out.
        if (other->nativeSpaceID() == profile.nativeSpaceID()) continue;
        for (const auto& window : other->allWindows()) {
            const auto identity = window->nativeWindowIdentity();
            if (!identity) continue;
            const auto spaceID = spaceTransferSoleSpace(*membership, identity->windowID);
            if (!spaceID || !spaceTransferHoldsSpace(*shown, *spaceID)) continue;
            // Any one matching row suffices here, while a sighting demands exactly one. Only the
            // existence of a visible window matters, not which bounds it has.
            const bool visible = std::ranges::any_of(rows, [&](const DebugWindowSnapshot& row) {
                return row.ownerPID == identity->process.pid && row.windowID == identity->windowID && row.layer == 0 &&
                       DebugWindows::isMeaningfullyVisible(row.bounds.rect(), display->accessibilityFrame, kSpaceTransferMinimumVisibleRatio);
            });
            if (visible) return true;
        }
    }
    return false;
}

}  // namespace corvane
