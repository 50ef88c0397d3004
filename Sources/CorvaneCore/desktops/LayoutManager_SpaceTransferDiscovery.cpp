// Space-transfer discovery, the model's side: which tracked windows a
// discovery capture must look at, and which captured windows the window
// server shows on a current Desktop other than, or otherwise than, the
// models say. A window is proposed only when every fact about it is
// unambiguous; a stale or paused pass proposes nothing.

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/desktops/SpaceTransferDiscoveryCandidate.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/identity/WindowIdentityResolution.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// A fifth of a window on a display makes it shown there.
constexpr double kSpaceTransferMinimumVisibleRatio = 0.2;
// How far a window may sit from its WorkArea frame and still be in place.
constexpr double kSpaceTransferPlacementTolerance = 2.0;

// Either of a Space's two ids counts as a match, so callers need not know which kind the
// membership provider returned.
bool spaceTransferHoldsSpace(const NativeSpaceInfo& space, std::uint64_t spaceID) { return space.id64 == spaceID || space.managedSpaceID == spaceID; }

// The one Space id the window server reports for the window, else none.
std::optional<std::uint64_t> spaceTransferSoleSpace(const WindowSpaceMembershipProviding& membership, std::int64_t windowID) {
    // An unknown membership, an empty set and a window on several Spaces all give none, since none
    // of them names a single place where the window is.
    const auto ids = membership.spaceIDs(windowID);
    if (!ids || ids->size() != 1) return std::nullopt;
    return *ids->begin();
}

// The one layer-0 row of the window with a positive size, else none.
std::optional<Rect> spaceTransferSoleBounds(const LayoutManager::Snapshots& rows, const NativeWindowIdentity& identity) {
    // Rows without a positive size are skipped before duplicates are counted. One empty row and
    // one of 800 by 600 give the 800 by 600 frame, while two positive rows give none, even if
    // their frames are equal.
    std::optional<Rect> found;
    for (const auto& row : rows) {
        if (row.ownerPID != identity.process.pid || row.windowID != identity.windowID || row.layer != 0) continue;
        if (row.bounds.width <= 0 || row.bounds.height <= 0) continue;
        if (found) return std::nullopt;
        found = row.bounds.rect();
    }
    return found;
}

// Orders by process id, launch date and window number, so identities are one map key only when all
// three agree. A process id reused after a relaunch therefore does not mix old windows with new
// ones.
struct SpaceTransferIdentityOrder {
    bool operator()(const NativeWindowIdentity& a, const NativeWindowIdentity& b) const {
        return std::tuple(a.process.pid, a.process.launchDate.secondsSinceReferenceDate, a.windowID) <
               std::tuple(b.process.pid, b.process.launchDate.secondsSinceReferenceDate, b.windowID);
    }
};

// A process id can be reused, so the launch date must match as well before two windows count as
// belonging to the same run of a process.
bool spaceTransferSameProcessEpoch(const ManagedWindow& a, const ManagedWindow& b) {
    return a.pid() == b.pid() && a.processLaunchDate() == b.processLaunchDate();
}

}  // namespace

// Collects the keys of the current Spaces, one or more depending on the displays, and then gathers
// the windows of the profiles under those keys. Profiles of Desktops not shown are left out.
LayoutManager::Windows LayoutManager::automaticTrackedWindowsForSpaceTransferDiscovery() {
    const auto snapshot = spaceSnapshot();
    std::set<std::string> shownKeys;
    for (const auto& space : snapshot.currentSpaces) shownKeys.insert(space.key());
    Windows windows;
    std::set<Uuid> seen;
    for (const auto& [key, profile] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        if (!shownKeys.contains(profile->nativeSpaceID())) continue;
        for (const auto& window : profile->allWindows()) {
            // The insertion result decides: a window tracked by two shown Desktops is added at its
            // first appearance and skipped at the second.
            if (seen.insert(window->trackingID()).second) windows.push_back(window);
        }
    }
    return windows;
}

// Refuses the whole pass first if any global condition fails, then indexes the tracked windows by
// identity, then filters the captured windows one at a time. What survives is compared with the
// model, and only a disagreement yields a candidate. Nothing in the model is changed here.
std::vector<SpaceTransferDiscoveryCandidate> LayoutManager::automaticSpaceTransferDiscoveryCandidates(const AutomaticWorkspaceCapture& capture,
                                                                                                      std::uint64_t expectedSpaceGeneration,
                                                                                                      std::uint64_t expectedOperationGeneration) {
    if (collaborators_.runtime->isShuttingDown()) return {};
    if (collaborators_.managementState->isUserPaused() || collaborators_.managementState->hasSafetyPause()) return {};
    // While a focus transition runs, the recorded focus may lag behind the live one, and the
    // comparison below would read that as a disagreement.
    if (collaborators_.focusTransitions.currentTransitionID()) return {};
    if (collaborators_.spaceOwnership->currentGeneration() != expectedSpaceGeneration) return {};
    // An explicit operation begun since the pass started makes it stale.
    if (collaborators_.operations.currentGeneration() != expectedOperationGeneration) return {};
    if (!capture.scope.isBroad()) return {};
    const auto membership = enrollmentServices_.windowSpaceMembershipProvider;
    if (!membership) return {};
    const auto snapshot = spaceSnapshot();
    if (!validVisibleSpaceTopology(snapshot)) return {};

    // Every tracked instance of a window, by its identity, read once per pass.
    std::map<NativeWindowIdentity, std::vector<std::pair<std::shared_ptr<DesktopProfile>, std::shared_ptr<ManagedWindow>>>, SpaceTransferIdentityOrder>
        trackedByIdentity;
    // Profiles of hidden Desktops are indexed too, because a window carried to a shown Desktop may
    // still be tracked by the one it left. Tracked windows without a native identity cannot be
    // matched and are left out.
    for (const auto& [key, profile] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        for (const auto& tracked : profile->allWindows()) {
            if (const auto identity = tracked->nativeWindowIdentity()) trackedByIdentity[*identity].emplace_back(profile, tracked);
        }
    }
    const auto geometryProvider = displayGeometryProvider();
    // Availability is worked out once per destination and reused for the rest of the pass, so
    // windows going to the same Desktop get the same answer.
    std::map<std::string, bool> availableByDestination;
    // Keyed by process id and window number, which gives the result its order as well as one
    // candidate per window.
    std::map<std::pair<std::int32_t, std::int64_t>, SpaceTransferDiscoveryCandidate> candidates;
    for (const auto& window : capture.visibleWindows) {
        if (window->pid() == collaborators_.ownProcessIdentifier) continue;
        const auto liveness = capture.livenessByTrackingID.find(window->trackingID());
        // A missing liveness entry lets the window through and only a known invalid one stops it.
        // Manageability below works the other way: a missing entry rejects the window.
        if (liveness != capture.livenessByTrackingID.end() && liveness->second == WindowLiveness::invalid) continue;
        const auto manageability = capture.manageabilityByTrackingID.find(window->trackingID());
        if (manageability == capture.manageabilityByTrackingID.end() || !manageability->second.isManageable) continue;
        const auto association = capture.identityResolution.association(*window);
        if (!association || !association->evidence || !association->nativeIdentity) continue;
        if (association->confidence != WindowIdentityConfidence::strong && association->confidence != WindowIdentityConfidence::exact) continue;
        const NativeWindowIdentity identity = *association->nativeIdentity;
        // The resolved identity must belong to the same run of the process as the captured window.
        // An unknown launch date rejects the window, since a reused process id could not be told
        // apart.
        if (identity.process.pid != window->pid() || !window->processLaunchDate() || *window->processLaunchDate() != identity.process.launchDate) continue;
        const auto bounds = spaceTransferSoleBounds(capture.snapshots, identity);
        if (!bounds) continue;
        const auto spaceID = spaceTransferSoleSpace(*membership, identity.windowID);
        if (!spaceID) continue;

        std::optional<NativeSpaceInfo> destination;
        bool ambiguous = false;
        // Looks for the one current Space that both holds the reported id and has the window
        // visible on its display. A window with 0.15 of its area there falls short of the 0.2
        // needed, and a Space whose display geometry is unknown cannot be the destination.
        for (const auto& space : snapshot.currentSpaces) {
            if (!spaceTransferHoldsSpace(space, *spaceID)) continue;
            const auto display = geometryProvider ? geometryProvider->exactGeometry(space.displayIdentifier) : std::nullopt;
            if (!display || !DebugWindows::isMeaningfullyVisible(*bounds, display->accessibilityFrame, kSpaceTransferMinimumVisibleRatio)) continue;
            // The second match sets this, and later matches keep it set because the destination is
            // not cleared in between. A window matching two current Spaces is dropped below.
            ambiguous = destination.has_value();
            destination = space;
        }
        if (!destination || ambiguous) continue;
        const auto availability = availableByDestination.find(destination->key());
        // emplace returns the stored entry, so the first window for a destination computes the
        // answer and caches it in one step.
        const bool available = availability != availableByDestination.end()
                                   ? availability->second
                                   : availableByDestination.emplace(destination->key(), effectiveManagementAvailability(*destination).isAvailable()).first->second;
        if (!available) continue;

        const std::string destinationKey = destination->key();
        bool trackedElsewhere = false;
        bool trackedHereAsThisWindow = false;
        bool misplacedHere = false;
        bool focusUnrecordedHere = false;
        // Both the process run and the element must match the captured focused window. Without a
        // focused window in the capture this is false and the focus comparison below has no
        // effect.
        const bool isFocused = capture.focusedWindow && capture.focusedWindow->hasCompatibleProcessEpoch(*window) &&
                               capture.focusedWindow->element() == window->element();
        const auto instances = trackedByIdentity.find(identity);
        // A window with no tracked instance skips the loop with all four flags false. It is then
        // proposed, because trackedHereAsThisWindow was never set.
        if (instances != trackedByIdentity.end()) {
            for (const auto& [profile, tracked] : instances->second) {
                if (profile->nativeSpaceID() != destinationKey) {
                    trackedElsewhere = true;
                    continue;
                }
                // The model may track this identity through a different element. That instance
                // does not set the flag, so the window is still proposed unless another instance
                // matches.
                if (spaceTransferSameProcessEpoch(*tracked, *window) && tracked->element() == window->element()) trackedHereAsThisWindow = true;
                const auto placement = profile->placementByTrackingID().find(tracked->trackingID());
                const auto* assigned = placement == profile->placementByTrackingID().end() ? nullptr : placement->second.asAssigned();
                // An instance without an assigned WorkArea has no target frame and no recorded
                // focus to compare, so it adds nothing to the two flags below.
                if (!assigned) continue;
                const auto workArea = profile->workAreas().find(assigned->workAreaID);
                if (workArea == profile->workAreas().end()) continue;
                const Rect target = layoutApplier().accessibilityFrameForWorkArea(*workArea->second, profile->displayIdentifier());
                // An edge off by 1.5 is within the tolerance of 2.0. The flag is not reset, so one
                // misplaced instance is enough.
                if (!frameSatisfies(*bounds, target, *tracked, kSpaceTransferPlacementTolerance)) misplacedHere = true;
                // Three records must agree: the Desktop's focused window, its focused WorkArea,
                // and the registry's focused window for that WorkArea. If one differs while the
                // window really has focus, the model has missed the change.
                const bool recordedFocused = profile->focusedWindowTrackingID() == tracked->trackingID() &&
                                             profile->focusedWorkAreaID() == assigned->workAreaID &&
                                             profile->runtimeWindowRegistry()->focusedTrackingID(assigned->workAreaID) == tracked->trackingID();
                if (isFocused && !recordedFocused) focusUnrecordedHere = true;
            }
        }
        // Skipped only when model and window server agree in full. A window tracked on Desktops A
        // and B and shown on B is still proposed, because the entry on A alone is a disagreement.
        if (!trackedElsewhere && trackedHereAsThisWindow && !misplacedHere && !focusUnrecordedHere) continue;
        // A later window of the same identity replaces an earlier one.
        candidates.insert_or_assign({identity.process.pid, identity.windowID},
                                    SpaceTransferDiscoveryCandidate{identity, destinationKey, destination->displayIdentifier});
    }
    // Walking the map gives the promised order, for example (40, 9), (40, 12), (51, 3) as process
    // id and window number.
    std::vector<SpaceTransferDiscoveryCandidate> ordered;
    for (auto& [order, candidate] : candidates) ordered.push_back(std::move(candidate));
    return ordered;
}

// Looks from one shown Desktop at the windows tracked by the others, and stops at the first that
// is already on this Desktop's Space and visible on its display. It uses the current snapshots
// instead of a capture and reads no generations or pauses.
bool LayoutManager::hasPendingVisibleSpaceTransfer(const DesktopProfile& profile) {
    const auto snapshot = spaceSnapshot();
    const auto shown = std::ranges::find_if(snapshot.currentSpaces, [&](const NativeSpaceInfo& space) { return space.key() == profile.nativeSpaceID(); });
    // A Desktop that is not current on any display cannot show a transferred window, so the answer
    // is false before any window is queried.
    if (shown == snapshot.currentSpaces.end()) return false;
    const auto membership = enrollmentServices_.windowSpaceMembershipProvider;
    const auto geometryProvider = displayGeometryProvider();
    const auto display = geometryProvider ? geometryProvider->exactGeometry(shown->displayIdentifier) : std::nullopt;
    if (!membership || !display) return false;
    // Read once, so that all windows below are judged against the same rows.
    const auto rows = currentSnapshots();
    for (const auto& [key, other] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        // The Desktop's own windows are expected here and say nothing about a transfer.
        if (other->nativeSpaceID() == profile.nativeSpaceID()) continue;
        for (const auto& window : other->allWindows()) {
            const auto identity = window->nativeWindowIdentity();
            if (!identity) continue;
            const auto spaceID = spaceTransferSoleSpace(*membership, identity->windowID);
            if (!spaceID || !spaceTransferHoldsSpace(*shown, *spaceID)) continue;
            // One visible layer-0 row is enough here, even if the window has several. The
            // discovery pass is stricter and drops a window with two sized rows, because it needs
            // a single frame to compare.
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
