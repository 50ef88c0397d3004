/*
 * Turns one directional command into a keyboard-focus step between the WorkAreas of all Desktops
 * on screen. directionalFocusWorkArea reads one Space snapshot, finds where the step starts, picks
 * the nearest candidate, records a route where one is needed, runs the focus executor and then
 * stores where the step ended. That end is kept in the shared anchor and logical-focus stores,
 * stamped with Space and geometry generations, and the next step starts there while both
 * generations still match. stepTowardNoWorkAreaAnswer walks the same search without changing
 * either store, so a caller can learn beforehand that nothing lies that way. The order matters:
 * the pointer, the previous logical focus and the source window are read before the focus moves,
 * because all three are needed afterwards.
 */
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"

#include <cmath>
#include <stdexcept>

#include "CorvaneCore/commands/ActiveWorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/commands/PendingFocusedEnrollmentAdoption.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"

namespace corvane {

// Where a step starts. The WorkArea belongs to the active layer of the profile, and the Space is
// copied from the snapshot the step works on, so all three describe the same moment.
struct CrossDisplayWorkAreaNavigation::FocusSource {
    NativeSpaceInfo space;
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<WorkArea> workArea;
};

namespace {

// Halves the size and adds it to the origin: a frame at (100, 0) of 800 by 600 has its centre at
// (500, 300).
Point crossDisplayFrameCentre(const Rect& frame) { return Point{frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2}; }

// Looks in the active layer alone, so a WorkArea that exists only in another layer gives null.
// Callers treat null as "gone": some throw unknownWorkArea, others fall back.
std::shared_ptr<WorkArea> crossDisplayActiveWorkArea(const DesktopProfile& profile, std::int64_t workAreaID) {
    const auto& workAreas = profile.activeLayer()->workAreas();
    const auto found = workAreas.find(workAreaID);
    return found == workAreas.end() ? nullptr : found->second;
}

}  // namespace

// Shares the enrollment's rule, so that navigation and enrollment agree on which snapshots are
// usable.
bool VisibleWorkAreaTopology::validDirectionalVisibleTopology(const NativeSpaceSnapshot& snapshot) const {
    return LayoutManagerEnrollment::validVisibleSpaceTopology(snapshot);
}

CrossDisplayWorkAreaNavigation::CrossDisplayWorkAreaNavigation(Services services) : services_(std::move(services)) {}

// Builds the candidates for the nearest-WorkArea search. The source's own WorkArea is included,
// because the navigation snapshot is made from this list together with the source's key and id.
std::vector<VisibleWorkAreaNavigationCandidate> CrossDisplayWorkAreaNavigation::visibleWorkAreaCandidates(const NativeSpaceSnapshot& snapshot) const {
    LayoutModelAccess& layout = manager();
    DesktopProfileStore& profiles = *layout.collaborators().runtime->components().profileStore;
    std::vector<VisibleWorkAreaNavigationCandidate> candidates;
    for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
        // Full-screen and other Spaces have no Desktop number and no WorkAreas.
        if (space.desktopIndex < 1) continue;
        const auto profile = profiles.profile(space);
        for (const auto& [workAreaID, workArea] : profile->activeLayer()->workAreas()) {
            const Rect frame = layout.layoutApplier().accessibilityFrameForWorkArea(*workArea, space.displayIdentifier);
            // A WorkArea without width or height has no place on screen to step to, so it is left
            // out. A frame of 0 by 600 is dropped, for example.
            if (frame.width() > 0 && frame.height() > 0) candidates.push_back({space, workAreaID, frame});
        }
    }
    return candidates;
}

// Locks the weak pointer anew on each call and throws focusTransitionSuperseded once the manager
// is gone. The returned reference does not itself keep the manager alive.
LayoutModelAccess& CrossDisplayWorkAreaNavigation::manager() const {
    const auto manager = services_.layoutManager.lock();
    if (!manager) throw DesktopProfileError::focusTransitionSuperseded();
    return *manager;
}

// Returns the text for the user. "No WorkArea that way" and "Desktop not available" come back as
// ordinary messages before the focus executor runs, while an unusable topology, a vanished
// WorkArea or a failed focus is thrown.
std::string CrossDisplayWorkAreaNavigation::directionalFocusWorkArea(WorkAreaFocusDirection direction, FocusTransitionID transactionID,
                                                                     const ExplicitWorkspaceOperationCapability& capability,
                                                                     const std::optional<WorkAreaLaunchDestination>& previousLaunchDestination) {
    LayoutModelAccess& layout = manager();
    DesktopProfileStore& profiles = *layout.collaborators().runtime->components().profileStore;
    // This one snapshot serves the topology test, the source, the candidates and the route, so
    // they cannot disagree about which Desktops are shown.
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    if (!VisibleWorkAreaTopology().validDirectionalVisibleTopology(snapshot)) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    // May clear a stale anchor and logical focus and may enroll the focused window, so it has to
    // run before the candidates are collected and before previousFocus is read below.
    const FocusSource source = directionalFocusSource(snapshot, transactionID, capability);
    const auto navigation = VisibleWorkAreaNavigationSnapshot::make(source.space.key(), source.workArea->id(), visibleWorkAreaCandidates(snapshot));
    if (!navigation) throw WindowError::unknownWorkArea(source.workArea->id());
    const auto destination = VisibleWorkAreaNavigator::nearestCandidate(navigation->source, direction, navigation->candidates);
    if (!destination) return noVisibleWorkAreaMessage(direction, *source.profile, *source.workArea);
    const auto destinationProfile = profiles.profile(destination->space);
    // Confirms that the chosen WorkArea is still in its Desktop's active layer before a route is
    // recorded or the focus moves.
    if (!crossDisplayActiveWorkArea(*destinationProfile, destination->workAreaID)) throw WindowError::unknownWorkArea(destination->workAreaID);

    // Read before the focus changes, because warpCursorIfStill later compares the pointer with
    // this position. Without a reader or a reading it stays empty, and then no warp follows.
    const std::optional<Point> start = services_.cursorLocation ? services_.cursorLocation() : std::nullopt;
    const bool sameDisplay = sameDisplayIdentifier(destination->space.displayIdentifier, source.space.displayIdentifier);
    const auto previousFocus = services_.logicalFocus->focus();
    const auto selected = layout.selectedSpace();
    // Only a step within the selected Desktop, on the same display and with no logical focus to
    // leave, does without a route. Going from WorkArea 1 to 2 there records nothing; the same step
    // from a logically focused empty WorkArea does record one.
    const bool stepStaysOnSelectedDesktop = sameDisplay && selected && selected->key() == destination->space.key() && !previousFocus;
    if (!stepStaysOnSelectedDesktop) {
        if (auto refusal = recordDesktopRoute(snapshot, *destination, navigation->source, start, direction, transactionID)) return *refusal;
    }

    // A Desktop seen for the first time gets its model from the windows on screen.
    layout.enrollment().initializeVisibleProfileIfNeeded(destinationProfile, destination->space, transactionID, capability, std::nullopt, std::nullopt, std::nullopt);
    // Comes after the model has been initialized and before the focus runs, so the highlight
    // refers to a ready profile and appears while the step is still under way.
    if (services_.publishFocusVisualIntent) services_.publishFocusVisualIntent(*destinationProfile, destination->workAreaID, transactionID);

    // Taken before the focus moves. If the destination turns out to be empty, this window is the
    // one credited as the source of the next launch.
    std::shared_ptr<ManagedWindow> sourceWindow = focusedWindowOrNone();
    if (!sourceWindow) sourceWindow = retainedSourceForEmptyWorkAreaNavigation(previousFocus, previousLaunchDestination, snapshot);
    // Hidden while the step runs, without a generation step, so a failed
    // step can put back exactly what was there.
    if (previousFocus) services_.logicalFocus->replaceWithoutAdvancing(std::nullopt);
    WorkspaceFocusExecutionResult result;
    try {
        result = services_.focusExecutor->focusActive(destination->workAreaID, destinationProfile, transactionID, WindowFocusRestoration::onApplicationActivation,
                                                      FocusTransitionOwnerMode::explicitOperation(capability), layout);
    } catch (...) {
        // Puts back the value read earlier, including "none", and rethrows the same error, so the
        // caller sees the original failure.
        services_.logicalFocus->replaceWithoutAdvancing(previousFocus);
        throw;
    }
    const std::shared_ptr<ManagedWindow> focusedAfter = focusedWindowOrNone();

    // Read after the focus has run, so that the stored place carries the numbers current at the
    // end of the step. focusSourceAt compares them again when the next step begins.
    const std::uint64_t spaceGeneration = services_.intent->currentSpaceGeneration();
    const std::uint64_t geometryGeneration = services_.intent->currentGeometryGeneration();
    const std::string destinationKey = destination->space.key();
    const std::string& destinationDisplay = destination->space.displayIdentifier;
    // Set for empty and filled destinations alike, so repeated steps go on from the WorkArea
    // reached last instead of asking the system focus again.
    services_.anchor->set({destinationKey, destinationDisplay, destination->workAreaID, spaceGeneration, geometryGeneration});
    std::shared_ptr<ManagedWindow> launchSource = focusedAfter;
    // An empty WorkArea has no window to hold the keyboard focus, so the logical focus stands in
    // for it. The process id and bundle identifier come from the window focused before the step
    // and stay unset when there was none.
    if (result.emptyWorkAreaSelected) {
        services_.logicalFocus->set(LogicalWorkAreaFocus{
            .nativeSpaceID = destinationKey,
            .displayIdentifier = destinationDisplay,
            .workAreaID = destination->workAreaID,
            .spaceGeneration = spaceGeneration,
            .geometryGeneration = geometryGeneration,
            .sourceProcessIdentifier = sourceWindow ? std::optional<std::int32_t>(sourceWindow->pid()) : std::nullopt,
            .sourceBundleIdentifier = sourceWindow ? std::optional<std::string>(sourceWindow->bundleIdentifier()) : std::nullopt,
        });
        if (services_.publishLogicalWorkAreaStructuralPresentation) services_.publishLogicalWorkAreaStructuralPresentation(transactionID);
        // Replaces focusedAfter, which in this case need not belong to the destination, with the
        // window the user came from.
        launchSource = sourceWindow;
    } else {
        // A window was focused, so the logical focus must not linger and mark some empty WorkArea
        // as the place in use. The anchor set above stays.
        services_.logicalFocus->clear();
    }
    if (services_.launchDestinations) {
        services_.launchDestinations->publishActiveWorkAreaLaunchDestination(destinationProfile, destination->workAreaID, launchSource, launchSource);
    }

    const bool cursorMoved = warpCursorIfStill(start, !sameDisplay, destination->frame);
    layout.collaborators().log.trace("workspace.directional-focus.completed", transactionID.rawValue,
                                    {{"cursorMoved", cursorMoved ? "true" : "false"},
                                     {"destinationDesktop", std::to_string(destination->space.desktopIndex)},
                                     {"destinationDisplay", destinationDisplay},
                                     {"destinationWorkArea", std::to_string(destination->workAreaID)},
                                     {"sourceDesktop", std::to_string(source.space.desktopIndex)},
                                     {"sourceDisplay", source.space.displayIdentifier},
                                     {"sourceWorkArea", std::to_string(source.workArea->id())}},
                                    layout.collaborators().log.desktop());
    return result.message;
}

// Gives the step's own message only when it is certain that the step would find nothing. No value
// means either that a WorkArea lies that way or that only the real step can tell, so it must not
// be read as "the step will succeed".
std::optional<std::string> CrossDisplayWorkAreaNavigation::stepTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) const {
    LayoutModelAccess& layout = manager();
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    if (!VisibleWorkAreaTopology().validDirectionalVisibleTopology(snapshot)) return std::nullopt;
    const auto source = focusSourceKnownWithoutChange(snapshot);
    if (!source) return std::nullopt;
    const auto navigation = VisibleWorkAreaNavigationSnapshot::make(source->space.key(), source->workArea->id(), visibleWorkAreaCandidates(snapshot));
    // Both outcomes end in "no answer": the navigation snapshot could not be made, or there is a
    // destination and the step should run.
    if (!navigation || VisibleWorkAreaNavigator::nearestCandidate(navigation->source, direction, navigation->candidates)) return std::nullopt;
    return noVisibleWorkAreaMessage(direction, *source->profile, *source->workArea);
}

// Shared by the step and the advance answer so both give the same wording. The Desktop and
// WorkArea named are the start of the step, not a destination.
std::string CrossDisplayWorkAreaNavigation::noVisibleWorkAreaMessage(WorkAreaFocusDirection direction, const DesktopProfile& profile, const WorkArea& workArea) {
    return "No visible WorkArea " + workAreaFocusDirectionWord(direction) + " of Desktop " + std::to_string(profile.id()) + ", WorkArea " +
           std::to_string(workArea.id()) + ".";
}

// Uses a current anchor or logical focus first and returns without changing anything. Otherwise
// both are out of date or missing, and the start is found from the active Desktop.
CrossDisplayWorkAreaNavigation::FocusSource CrossDisplayWorkAreaNavigation::directionalFocusSource(
    const NativeSpaceSnapshot& snapshot, FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability) const {
    if (auto placed = placedFocusSource(snapshot)) return *placed;
    // Neither place passed the checks in focusSourceAt, so both are dropped; what follows then
    // cannot mistake them for the current position.
    services_.anchor->clear();
    services_.logicalFocus->clear();

    const auto profile = manager().initializedActiveProfile(capability, std::nullopt);
    // Must come before activeDesktopWorkArea: adopting the focused window can give it a WorkArea,
    // and that WorkArea is then where the step starts.
    if (services_.pendingEnrollment) services_.pendingEnrollment->adoptPendingFocusedEnrollmentBeforeExplicitFocus(profile, transactionID, capability);
    auto active = activeDesktopWorkArea(snapshot, profile);
    return {std::move(active.space), std::move(active.profile), std::move(active.workArea)};
}

// The anchor goes first. A stale anchor does not end the search, as the logical focus is still
// tried after it.
std::optional<CrossDisplayWorkAreaNavigation::FocusSource> CrossDisplayWorkAreaNavigation::placedFocusSource(const NativeSpaceSnapshot& snapshot) const {
    if (auto anchored = anchoredFocusSource(snapshot)) return anchored;
    // A logical focus set without an anchor (a Desktop visit that chose an
    // empty WorkArea) is where the step starts, and is kept when the step
    // finds no WorkArea.
    const auto focus = services_.logicalFocus->focus();
    if (!focus) return std::nullopt;
    // Recast in the anchor's shape so that the logical focus passes the same generation,
    // visibility and active-layer checks.
    return focusSourceAt({focus->nativeSpaceID, focus->displayIdentifier, focus->workAreaID, focus->spaceGeneration, focus->geometryGeneration}, snapshot);
}

// Reads the start without clearing, initializing or enrolling. It gives no value wherever
// directionalFocusSource would have to do one of these first, since its result might then differ.
std::optional<CrossDisplayWorkAreaNavigation::FocusSource> CrossDisplayWorkAreaNavigation::focusSourceKnownWithoutChange(
    const NativeSpaceSnapshot& snapshot) const {
    if (auto placed = placedFocusSource(snapshot)) return placed;
    // The step itself clears a stale anchor or logical focus, builds a
    // Desktop's first model and enrolls a focused window no WorkArea holds
    // yet; each may move where it starts.
    if (services_.anchor->anchor() || services_.logicalFocus->focus()) return std::nullopt;
    LayoutModelAccess& layout = manager();
    const auto profile = layout.activeProfile();
    if (!profile->isInitialized()) return std::nullopt;
    // A focused window that no WorkArea of the profile holds would be adopted by the real step.
    // Without the enrollment service there is no adoption, so the window's location does not
    // matter here.
    if (const auto focused = layout.systemFocusedWindow();
        focused && services_.pendingEnrollment && !layout.focusLocation().workAreaLocation(*focused, *profile, layout.currentSnapshots())) {
        return std::nullopt;
    }
    // The command is bound before it reads the focus: a fallback the
    // binding withholds is not where it starts.
    auto active = activeDesktopWorkArea(snapshot, profile, LayoutManagerFocusLocation::ClosureWithholding::onceIntentIsKnown);
    return FocusSource{std::move(active.space), std::move(active.profile), std::move(active.workArea)};
}

// Combines the profile with its Space from the snapshot and settles the WorkArea. The last two
// fields of the result stay null, and the callers here take only the Space, profile and WorkArea.
DirectionalWindowMoveSource CrossDisplayWorkAreaNavigation::activeDesktopWorkArea(const NativeSpaceSnapshot& snapshot,
                                                                                  const std::shared_ptr<DesktopProfile>& profile,
                                                                                  LayoutManagerFocusLocation::ClosureWithholding withholding) const {
    LayoutModelAccess& layout = manager();
    // Key and display must both match the profile. If no current Space does, the user has changed
    // Desktops since the profile was fetched, and the step is abandoned with an error.
    const auto space = std::ranges::find_if(snapshot.currentSpaces, [&](const NativeSpaceInfo& current) {
        return current.key() == profile->nativeSpaceID() && current.displayIdentifier == profile->displayIdentifier();
    });
    if (space == snapshot.currentSpaces.end()) throw DesktopProfileError::activeSpaceChangedDuringObservation();

    const std::vector<DebugWindowSnapshot> windows = layout.currentSnapshots();
    // The selected WorkArea is the default, and the observed focus overrides it only while the
    // selected one holds windows. With 2 selected and focus seen in 3, the start is 3; if 2 is
    // empty, it stays 2, so a deliberately chosen empty WorkArea is not lost to a window
    // elsewhere.
    std::int64_t workAreaID = profile->activeLayer()->selectedWorkAreaID();
    if (!layout.selectedWorkAreaIsEmpty(*profile, windows)) {
        if (const auto location = layout.focusLocation().observedFocusedWindowLocation(*profile, windows, withholding)) workAreaID = location->workAreaID;
    }
    auto workArea = crossDisplayActiveWorkArea(*profile, workAreaID);
    if (!workArea) throw WindowError::unknownWorkArea(workAreaID);
    return {*space, profile, std::move(workArea), nullptr, nullptr};
}

std::optional<CrossDisplayWorkAreaNavigation::FocusSource> CrossDisplayWorkAreaNavigation::anchoredFocusSource(const NativeSpaceSnapshot& snapshot) const {
    const auto anchor = services_.anchor->anchor();
    if (!anchor) return std::nullopt;
    return focusSourceAt(*anchor, snapshot);
}

// Resolves a stored place against the present. With a stored Space generation of 7 and a current
// one of 8 the place is rejected even if its Desktop is still shown. The Space must also be
// current and the WorkArea still in the active layer; each failure gives no value rather than an
// error, so callers can try the next source.
std::optional<CrossDisplayWorkAreaNavigation::FocusSource> CrossDisplayWorkAreaNavigation::focusSourceAt(const WorkAreaNavigationAnchor& place,
                                                                                                        const NativeSpaceSnapshot& snapshot) const {
    // A place from before a Space, wake or display change is not used.
    if (place.spaceGeneration != services_.intent->currentSpaceGeneration() ||
        place.geometryGeneration != services_.intent->currentGeometryGeneration()) {
        return std::nullopt;
    }
    const auto space = std::ranges::find_if(snapshot.currentSpaces, [&](const NativeSpaceInfo& current) {
        return current.key() == place.nativeSpaceID && sameDisplayIdentifier(current.displayIdentifier, place.displayIdentifier);
    });
    if (space == snapshot.currentSpaces.end()) return std::nullopt;
    const auto profile = manager().collaborators().runtime->components().profileStore->profile(*space);
    auto workArea = crossDisplayActiveWorkArea(*profile, place.workAreaID);
    if (!workArea) return std::nullopt;
    return FocusSource{*space, profile, std::move(workArea)};
}

// A returned text refuses the step, while no value lets it go on. The caller passes that text
// straight to the user, before the focus has moved.
std::optional<std::string> CrossDisplayWorkAreaNavigation::recordDesktopRoute(const NativeSpaceSnapshot& snapshot,
                                                                             const VisibleWorkAreaNavigationCandidate& destination,
                                                                             const VisibleWorkAreaNavigationCandidate& source,
                                                                             const std::optional<Point>& start, WorkAreaFocusDirection direction,
                                                                             FocusTransitionID transactionID) const {
    LayoutModelAccess& layout = manager();
    // Freezes the Spaces together with the time and both generations, so the recorded route states
    // exactly which arrangement it was planned for.
    const ConfiguredDesktopShortcutSnapshot captured{.capturedAtUptime = layout.collaborators().runtime->clock().uptime(),
                                                     .allSpaces = snapshot.allSpaces,
                                                     .currentSpaces = snapshot.currentSpaces,
                                                     .selectedSpace = snapshot.selectedSpace,
                                                     .spaceGeneration = services_.intent->currentSpaceGeneration(),
                                                     .geometryGeneration = services_.intent->currentGeometryGeneration()};
    const auto availability = layout.effectiveManagementAvailability(destination.space);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    const auto geometries = layout.displayGeometryProvider();
    const auto destinationGeometry = geometries ? geometries->geometry(destination.space.displayIdentifier) : std::nullopt;
    const auto sourceGeometry = geometries ? geometries->geometry(source.space.displayIdentifier) : std::nullopt;
    // The availability must be for exactly the Space the snapshot showed; if its info differs, the
    // Desktop has changed since. Both displays need a readable geometry, as a missing provider or
    // a failed lookup refuses the step too.
    if (!available || available->info != destination.space || !destinationGeometry || !sourceGeometry) {
        return "The visible Desktop " + std::to_string(destination.space.desktopIndex) + " " + workAreaFocusDirectionWord(direction) +
               " is not currently available for management.";
    }
    // Tested after the availability, so an unavailable Desktop refuses the step even when there is
    // no store to record a route in.
    if (!services_.desktopShortcutTransactions) return std::nullopt;
    // The cursor context describes the WorkArea the step starts from, using its centre when the
    // pointer could not be read. The source Space, by contrast, is the snapshot's selected one,
    // which can differ from the start when an anchor lies on another display.
    ConfiguredDesktopShortcutRoutePlan plan{
        .intent = {.desktopNumber = destination.space.desktopIndex,
                   .timestamp = captured.capturedAtUptime,
                   .eventSequence = 0,
                   .configurationSource = DesktopShortcutConfigurationSource::directionalWorkAreaNavigation,
                   .configurationRevision = "directional-work-area-navigation"},
        .sourceCursorContext = {.location = start.value_or(crossDisplayFrameCentre(source.frame)),
                                .displayIdentifier = source.space.displayIdentifier,
                                .displayFrame = sourceGeometry->accessibilityFrame},
        .sourceSpace = snapshot.selectedSpace,
        .targetSpace = destination.space,
        .targetGeometry = *destinationGeometry,
        .snapshot = captured,
    };
    // Plan and management lease are stored together under the transaction, so the route is tied to
    // the availability it was checked against.
    services_.desktopShortcutTransactions->set({std::move(plan), available->lease}, transactionID);
    return std::nullopt;
}

// Returns true only when the warp itself reports that it moved the pointer. A step within one
// display, or a missing reading or service, leaves the pointer where it is.
bool CrossDisplayWorkAreaNavigation::warpCursorIfStill(const std::optional<Point>& start, bool crossesDisplays, const Rect& destinationFrame) const {
    if (!crossesDisplays || !start || !services_.cursorLocation || !services_.cursorWarp) return false;
    // A second reading shows whether the user took over during the step. Starting at x = 100, a
    // pointer at 100.5 still counts as resting, while 100.6 prevents the warp; each axis is tested
    // by itself.
    const auto now = services_.cursorLocation();
    // The user moved the pointer meanwhile, or it already rests there.
    if (!now || std::abs(now->x - start->x) > kCursorStillTolerance || std::abs(now->y - start->y) > kCursorStillTolerance) return false;
    if (destinationFrame.contains(*now)) return false;
    return services_.cursorWarp(crossDisplayFrameCentre(destinationFrame));
}

// A standard exception while asking for the focused window counts as "no window", because the step
// can go on without one and should not fail over it.
std::shared_ptr<ManagedWindow> CrossDisplayWorkAreaNavigation::focusedWindowOrNone() const {
    try {
        return manager().collaborators().accessibility.focusedWindow();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Finds the earlier launch source again by checking it against live state step by step. Each
// mismatch gives null, so the next launch goes without a source rather than being credited to the
// wrong window.
std::shared_ptr<ManagedWindow> CrossDisplayWorkAreaNavigation::retainedSourceForEmptyWorkAreaNavigation(
    const std::optional<LogicalWorkAreaFocus>& previousFocus, const std::optional<WorkAreaLaunchDestination>& destination,
    const NativeSpaceSnapshot& topology) const {
    LayoutModelAccess& layout = manager();
    if (!previousFocus || !destination) return nullptr;
    // Keyboard focus rests on this program's own empty-WorkArea panel.
    const auto& frontmost = layout.collaborators().accessibility.frontmostApplicationProvider();
    if (!frontmost || frontmost() != layout.collaborators().ownProcessIdentifier) return nullptr;
    // The launch destination must name the very WorkArea that held the logical focus; otherwise
    // its recorded source belongs to some other place.
    if (destination->nativeSpaceID != previousFocus->nativeSpaceID || destination->workAreaID != previousFocus->workAreaID ||
        destination->displayIdentifier != previousFocus->displayIdentifier) {
        return nullptr;
    }
    const auto space = std::ranges::find_if(topology.currentSpaces, [&](const NativeSpaceInfo& current) { return current.key() == previousFocus->nativeSpaceID; });
    if (space == topology.currentSpaces.end()) return nullptr;
    const auto& known = layout.collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto profile = known.find(previousFocus->nativeSpaceID);
    if (profile == known.end()) return nullptr;
    const auto workArea = crossDisplayActiveWorkArea(*profile->second, previousFocus->workAreaID);
    // If a window has arrived in the WorkArea meanwhile, it is no longer the empty one this
    // fallback is meant for.
    if (!workArea || !workArea->windows().empty()) return nullptr;
    if (!layout.collaborators().launchArbiter->workAreaLaunchDestinationIsCurrent(*destination, *profile->second, *space)) return nullptr;
    // The launch's source process is still the same instance.
    if (!destination->sourceProcessIdentity || !destination->sourceWindowIdentity || !layout.collaborators().processServices) return nullptr;
    // Reads the identity now behind the same pid and compares it with the recorded one. The system
    // may reuse a pid, so an equal number alone would not prove that it is the same process.
    if (ProcessInstanceIdentity::current(destination->sourceProcessIdentity->pid, *layout.collaborators().processServices) != destination->sourceProcessIdentity) {
        return nullptr;
    }
    std::shared_ptr<ManagedWindow> match;
    // Searches every known Desktop, not just the visible ones, because the source window may be on
    // a Desktop that is no longer shown. A second hit makes the identity ambiguous and ends the
    // search with null.
    for (const auto& [key, candidateProfile] : known) {
        for (const auto& window : candidateProfile->allWindows()) {
            if (window->nativeWindowIdentity() != destination->sourceWindowIdentity) continue;
            if (match) return nullptr;
            match = window;
        }
    }
    if (!match || layout.collaborators().accessibility.liveness(*match) != WindowLiveness::valid) return nullptr;
    const auto rows = layout.currentSnapshots();
    // The window list must confirm the match with exactly one row of the same process, window id
    // and layer 0. No row means the window is not listed, and two rows would leave open which one
    // is meant.
    const auto listed = std::ranges::count_if(rows, [&](const DebugWindowSnapshot& row) {
        return row.ownerPID == match->pid() && row.windowID == destination->sourceWindowIdentity->windowID && row.layer == 0;
    });
    return listed == 1 ? match : nullptr;
}

}  // namespace corvane
