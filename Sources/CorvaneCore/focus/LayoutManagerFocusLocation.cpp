/*
 * Answers where a window sits in the profile's WorkArea stacks and which front windows must be
 * raised again around a focus change. A live window is first resolved to a tracked one, by native
 * identity or, if the policy allows, by cohort; the stacks are then searched for it. The
 * preservation path goes on from the location: for each other WorkArea it finds the visible
 * indices, picks the front and compares snapshot orders, where a smaller order counts as further
 * in front. Callers pass one set of snapshots through the steps, so that the comparisons rest on
 * the same listing.
 */
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"

#include <algorithm>
#include <set>

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/identity/WindowCohortResolver.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

// Where a window sits in the active layer's stacks, and which front windows
// of the other WorkAreas must be raised again after a focus change so every
// WorkArea keeps showing its own front window. Reads only; the one model
// change is the metadata refresh of a resolved focused window.

namespace corvane {

namespace {

// Tells a process from a later one that was given the same pid. Two absent dates also compare
// equal, which callers that need proof must rule out themselves.
bool focusLocationSameLaunchDate(const ManagedWindow& a, const ManagedWindow& b) { return a.processLaunchDate() == b.processLaunchDate(); }

// The comparisons are strict, so rectangles that merely share an edge don't intersect: spans of 0
// to 100 and 100 to 200 fail at 100 < 100.
bool focusLocationRectsIntersect(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

LayoutManagerFocusLocation::LayoutManagerFocusLocation(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

const FrontWindowRestorer& LayoutManagerFocusLocation::frontWindowRestorer() const { return frontWindowRestorer_; }

// Follows the same switch as isSameLocatedWindow, so that resolving a window and locating it use
// the same idea of identity.
LayoutManagerFocusLocation::TrackedWindowResolutionPolicy LayoutManagerFocusLocation::trackedWindowResolutionPolicy() const {
    return collaborators_.configuration.canonicalIdentityEnabled ? TrackedWindowResolutionPolicy::exactIdentityOnly
                                                                 : TrackedWindowResolutionPolicy::cohortFallback;
}

bool LayoutManagerFocusLocation::isSameLocatedWindow(const ManagedWindow& entry, const ManagedWindow& window) const {
    if (collaborators_.configuration.canonicalIdentityEnabled) {
        const auto identity = entry.nativeWindowIdentity();
        // The first test matters: without it, two windows that both lack an identity would compare
        // equal.
        return identity && identity == window.nativeWindowIdentity();
    }
    // Past this line both windows belong to the same process, and each later test may rely on
    // that.
    if (entry.pid() != window.pid() || !focusLocationSameLaunchDate(entry, window)) return false;
    if (entry.trackingID() == window.trackingID()) return true;
    if (entry.element() == window.element()) return true;
    // The tracking ID and the element are accepted without launch dates, but a window number is
    // not. Absent dates pass the equality above, so a match by number would otherwise rest on a
    // pid that may have been reused.
    if (!entry.processLaunchDate() || !window.processLaunchDate()) return false;
    const auto entryBinding = entry.cgBinding();
    const auto windowBinding = window.cgBinding();
    return entryBinding && windowBinding && entryBinding->windowID == windowBinding->windowID;
}

std::optional<FocusedWindowLocation> LayoutManagerFocusLocation::workAreaLocation(const ManagedWindow& window, const DesktopProfile& profile,
                                                                     const Snapshots&) const {
    // With canonical identity only the native identity decides: the
    // window's own is read once for the whole search, and without one no
    // entry can be it.
    std::optional<NativeWindowIdentity> identity;
    if (collaborators_.configuration.canonicalIdentityEnabled) {
        identity = window.nativeWindowIdentity();
        if (!identity) return std::nullopt;
    }
    // The identity is set only in canonical mode, so its presence also selects the comparison.
    const auto isLocated = [&](const ManagedWindow& entry) {
        return identity ? entry.nativeWindowIdentity() == identity : isSameLocatedWindow(entry, window);
    };
    for (const auto& [id, workArea] : profile.workAreas()) {
        const auto stack = workArea->windows();
        for (std::size_t index = 0; index < stack.size(); ++index) {
            // The first match wins, in the order of the WorkArea map and then of the stack. Null
            // entries are skipped.
            if (stack[index] && isLocated(*stack[index])) return FocusedWindowLocation{id, workArea, static_cast<int>(index)};
        }
    }
    return std::nullopt;
}

// The plain form takes the closure state as it is now; callers that want the other withholding
// must say so.
std::optional<FocusedWindowLocation> LayoutManagerFocusLocation::observedFocusedWindowLocation(const DesktopProfile& profile, const Snapshots& snapshots) {
    return observedFocusedWindowLocation(profile, snapshots, ClosureWithholding::asItStands);
}

// An empty result has three causes that the caller can't tell apart: the system reports no focused
// window, a window closure withholds it, or it has no place in the stacks.
std::optional<FocusedWindowLocation> LayoutManagerFocusLocation::observedFocusedWindowLocation(const DesktopProfile& profile, const Snapshots& snapshots,
                                                                                              ClosureWithholding withholding) {
    const auto focused = model_.systemFocusedWindow();
    if (!focused) return std::nullopt;
    if (const auto& closure = collaborators_.closureFocus) {
        const auto identity = focused->nativeWindowIdentity();
        // Both questions are bound to this Space and to the profile's current revision; the mode
        // only chooses which of them is asked.
        const bool withheld = withholding == ClosureWithholding::asItStands
                                  ? closure->suppressesAcceptedFocus(identity, profile.nativeSpaceID(), profile.revision())
                                  : closure->suppressesAcceptedFocusOnceIntentIsKnown(identity, profile.nativeSpaceID(), profile.revision());
        if (withheld) return std::nullopt;
    }
    return workAreaLocation(*focused, profile, snapshots);
}

// Uses the profile's own records alone and never asks the system, so the result may differ from
// what is focused now.
std::shared_ptr<ManagedWindow> LayoutManagerFocusLocation::savedFocusTarget(const DesktopProfile& profile) const {
    // An ID that matches no window isn't an error; the search falls through to the WorkArea's
    // focused index.
    if (const auto& trackingID = profile.focusedWindowTrackingID()) {
        for (const auto& window : profile.allWindows()) {
            if (window->trackingID() == *trackingID) return window;
        }
    }
    const auto& workAreas = profile.workAreas();
    // The active WorkArea may no longer exist in the profile, in which case the primary one stands
    // in. If that is missing too, there is no target.
    std::int64_t chosen = workAreas.contains(profile.activeWorkAreaID()) ? profile.activeWorkAreaID() : profile.primaryWorkAreaID();
    const auto found = workAreas.find(chosen);
    if (found == workAreas.end()) return nullptr;
    const auto stack = found->second->windows();
    if (stack.empty()) return nullptr;
    // The saved index may be stale: with three windows, 5 becomes 2 and -1 becomes 0. The empty
    // stack has to be ruled out first, because the upper bound would be -1 and below the lower
    // one.
    const int focusedIndex = std::clamp(found->second->focusedIndex(), 0, static_cast<int>(stack.size()) - 1);
    return stack[static_cast<std::size_t>(focusedIndex)];
}

std::optional<VisibleSnapshotResolution> LayoutManagerFocusLocation::snapshotRow(const std::shared_ptr<ManagedWindow>& window, const Snapshots& snapshots) const {
    const auto& reconciler = collaborators_.runtime->components().windowIdentityReconciler;
    if (!reconciler) return std::nullopt;
    // The frame is a live Accessibility read, so it is made only for windows whose match in the
    // snapshots uses it.
    const std::optional<Rect> frame =
        WindowIdentityReconciler::usesObservedFrame(*window) ? collaborators_.accessibility.frameAccessor().frame(window->element()) : std::nullopt;
    return reconciler->visibleSnapshotResolution(window, snapshots, frame);
}

std::vector<int> LayoutManagerFocusLocation::visibleIndices(const WorkArea& workArea, const Windows& visibilityCandidates, const Snapshots& snapshots) const {
    // Builds the row index for this one call. The preservation loop calls the applier directly so
    // that it can share one index among all WorkAreas.
    return model_.layoutApplier().currentDesktopWindowIndices(workArea, visibilityCandidates, snapshots, DebugWindows::ListedWindowRows(snapshots));
}

// Doubt counts as a need to restore: a window without a location or outside the visible indices
// gives true before any order is compared.
bool LayoutManagerFocusLocation::targetFrontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                      const Snapshots& snapshots) const {
    const auto location = workAreaLocation(*window, profile, snapshots);
    if (!location) return true;
    const auto visible = visibleIndices(*location->workArea, profile.allWindows(), snapshots);
    if (std::find(visible.begin(), visible.end(), location->index) == visible.end()) return true;
    return frontWindowNeedsRestoration(window, *location->workArea, visible, snapshots);
}

bool LayoutManagerFocusLocation::frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const WorkArea& workArea,
                                                const std::vector<int>& visibleIndices, const Snapshots& snapshots) const {
    // Repeats the test of the overload below so that the stack isn't fetched when the answer is
    // already known.
    if (visibleIndices.size() < 2) return false;
    return frontWindowNeedsRestoration(window, workArea.windows(), visibleIndices, snapshots);
}

bool LayoutManagerFocusLocation::frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const Windows& stack,
                                                const std::vector<int>& visibleIndices, const Snapshots& snapshots) const {
    // With one visible window or none there is no second one that could lie in front.
    if (visibleIndices.size() < 2) return false;
    const auto own = snapshotRow(window, snapshots);
    // Without a row there is no order to compare, and raising a window that is already in front is
    // preferred to leaving it covered.
    if (!own) return true;
    for (const int index : visibleIndices) {
        // An index outside the stack means that the two were read at different times, so the order
        // can't be confirmed.
        if (index < 0 || index >= static_cast<int>(stack.size())) return true;
        const auto& entry = stack[static_cast<std::size_t>(index)];
        if (entry->trackingID() == window->trackingID()) continue;
        const auto row = snapshotRow(entry, snapshots);
        // A window with order 4 needs restoring if another visible one has order 2. If its own
        // order is 2 and the others have 4 and 7, it is already in front.
        if (!row || row->snapshot.order < own->snapshot.order) return true;
    }
    return false;
}

// Returns at most one window for each other WorkArea, in ascending order of WorkArea ID. A
// focusing window without a location gives an empty list, since there is no WorkArea to treat as
// its own.
LayoutManagerFocusLocation::Windows LayoutManagerFocusLocation::frontWindowsToPreserve(const std::shared_ptr<ManagedWindow>& focusing, const DesktopProfile& profile,
                                                             const Snapshots& snapshots, WindowFocusRestoration restoration,
                                                             bool applicationActivationRequired) const {
    const auto location = workAreaLocation(*focusing, profile, snapshots);
    if (!location) return {};
    Windows kept;
    std::set<Uuid> keptIDs;
    const Windows candidates = profile.allWindows();
    const DebugWindows::ListedWindowRows listed(snapshots);
    // The outer optional tells whether the lookup has been made, the inner one whether it found a
    // WorkArea. A plain optional would repeat the lookup each time it had found none.
    std::optional<std::optional<std::int64_t>> withheldWorkAreaID;
    const FrontWindowRestorer::Resolve resolve = [&](const std::shared_ptr<ManagedWindow>& window) { return snapshotRow(window, snapshots); };
    // The WorkArea map is ordered by id.
    for (const auto& [id, workArea] : profile.workAreas()) {
        // This WorkArea is meant to show the window that receives the focus, so its former front
        // isn't kept.
        if (id == location->workAreaID) continue;
        // Resolved once: every step below reads the same stack.
        const auto stack = workArea->windows();
        const auto visible = model_.layoutApplier().currentDesktopStackIndices(stack, candidates, snapshots, listed);
        if (visible.empty()) continue;
        // Only visible windows count: a hidden window of the same process doesn't make the
        // WorkArea share it.
        const bool sharesProcess = std::any_of(visible.begin(), visible.end(), [&](int index) {
            return index >= 0 && index < static_cast<int>(stack.size()) && stack[static_cast<std::size_t>(index)]->pid() == focusing->pid();
        });
        // Under this restoration a WorkArea concerns the call only if it shows a window of the
        // process being activated.
        if (!sharesProcess && restoration == WindowFocusRestoration::onApplicationActivation) continue;
        const auto front = frontWindowRestorer_.frontToPreserve(stack, workArea->focusedIndex(), visible, resolve);
        if (!front) continue;
        // Read once per call, and only once some WorkArea has a front to keep.
        if (!withheldWorkAreaID) withheldWorkAreaID = untrackedFocusedWindowWorkAreaID(profile, snapshots);
        // An untracked window holds the focus in this WorkArea, and raising the tracked front
        // would cover it. An empty inner value equals no ID, so nothing is withheld then.
        if (*withheldWorkAreaID == id) {
            collaborators_.log.trace("focus.front-preservation.withheld", {},
                                     {{"reason", "exact-untracked-focused-window"}, {"workArea", std::to_string(id)}}, collaborators_.log.desktop());
            continue;
        }
        // Any one of three reasons is enough: the front is already behind another window of its
        // stack, activating the application can disturb the order, or a window of another layer
        // covers it.
        const bool keep = frontWindowNeedsRestoration(front, stack, visible, snapshots) || (applicationActivationRequired && sharesProcess) ||
                          (restoration == WindowFocusRestoration::layerActivation && backLayerWindowCovers(front, profile, snapshots));
        // The set keeps a window from being listed twice if its tracking ID turns up in more than
        // one WorkArea.
        if (keep && keptIDs.insert(front->trackingID()).second) kept.push_back(front);
    }
    return kept;
}

// Finds the WorkArea under a focused window that the profile doesn't track. Each step that can't
// be proved returns empty, so a front is withheld only on exact evidence.
std::optional<std::int64_t> LayoutManagerFocusLocation::untrackedFocusedWindowWorkAreaID(const DesktopProfile& profile, const Snapshots& snapshots) const {
    const auto focused = model_.systemFocusedWindow();
    if (!focused) return std::nullopt;
    for (const auto& window : profile.allWindows()) {
        if (window == focused) return std::nullopt;
        // The system may hand out a new object for a tracked window, so the same element in the
        // same process counts as tracked too.
        if (window->pid() == focused->pid() && focusLocationSameLaunchDate(*window, *focused) && window->element() == focused->element()) return std::nullopt;
    }
    const auto binding = focused->cgBinding();
    if (!binding) return std::nullopt;
    // The window must be listed under its own process and number in layer 0. Zero rows mean it
    // isn't shown there, and several would leave open which one is meant.
    const auto rows = std::count_if(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
        return row.ownerPID == focused->pid() && row.windowID == binding->windowID && row.layer == 0;
    });
    if (rows != 1) return std::nullopt;
    const auto frame = collaborators_.accessibility.frameAccessor().frame(focused->element());
    if (!frame) return std::nullopt;
    std::vector<std::shared_ptr<WorkArea>> workAreas;
    for (const auto& [id, candidate] : profile.workAreas()) workAreas.push_back(candidate);
    // Decided by the live frame, because an untracked window has no stack that would name its
    // WorkArea.
    const auto containing = model_.workArea(*frame, workAreas, profile.displayIdentifier());
    if (!containing) return std::nullopt;
    return containing->id();
}

// Looks for windows of inactive layers that lie over this one. The stack comparison can't find
// them, since it sees only the windows of one WorkArea.
bool LayoutManagerFocusLocation::backLayerWindowCovers(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) const {
    if (profile.layers().size() <= 1) return false;
    const auto own = snapshotRow(window, snapshots);
    // Here a missing row means false, unlike in the stack comparison: without bounds and an order
    // no cover can be shown.
    if (!own) return false;
    for (const auto& layer : profile.layers()) {
        if (layer->id() == profile.activeLayerID()) continue;
        for (const auto& other : layer->allWindows()) {
            const auto row = snapshotRow(other, snapshots);
            // Both conditions are needed. A window with order 1 beside a front of order 3 hides
            // nothing unless their bounds overlap, and an overlapping one with order 5 lies
            // behind.
            if (row && row->snapshot.order < own->snapshot.order && focusLocationRectsIntersect(row->snapshot.bounds.rect(), own->snapshot.bounds.rect())) return true;
        }
    }
    return false;
}

}  // namespace corvane

namespace corvane {

// Returns the tracked window that stands for an observed one, or null. It writes to the model only
// when refreshMetadata is true, so callers without the right to change it must pass false.
std::shared_ptr<ManagedWindow> LayoutManagerFocusLocation::resolvedTrackedWindow(const std::shared_ptr<ManagedWindow>& observed, const DesktopProfile& profile,
                                                                    const Snapshots& snapshots, bool refreshMetadata,
                                                                    TrackedWindowResolutionPolicy policy) {
    if (const auto identity = observed->nativeWindowIdentity()) {
        std::vector<std::shared_ptr<ManagedWindow>> matches;
        for (const auto& window : profile.allWindows()) {
            if (window->nativeWindowIdentity() == identity) matches.push_back(window);
        }
        // Only a single match is proof. If two tracked windows carry the identity, neither is
        // chosen here and the policy decides what follows.
        if (matches.size() == 1) {
            if (refreshMetadata) matches.front()->refreshMetadata(*observed);
            return matches.front();
        }
    }
    // Under the exact policy nothing weaker than the identity may decide, not even an equal frame
    // or title.
    if (policy == TrackedWindowResolutionPolicy::exactIdentityOnly) return nullptr;
    constexpr double kFocusResolutionFrameTolerance = 18.0;
    // The resolver gets its means of comparison as callbacks, so frames and titles are read live,
    // when it asks for them. They refer to locals of this call and must not be kept beyond it.
    return WindowCohortResolver{}.resolveTrackedWindow(
        observed, profile, refreshMetadata, true,
        [&](const ManagedWindow& live) { return model_.exactFocusProof().locatedStackEntry(live, profile, snapshots); },
        [](const ManagedWindow& tracked, const ManagedWindow& live) { return LayoutModelAccess::hasSameProcessIdentity(tracked, live); },
        [&](const ManagedWindow& window) { return collaborators_.accessibility.frameAccessor().frame(window.element()); },
        [](const Rect& live, const Rect& tracked) { return LayoutModelAccess::approximatelySameFrame(live, tracked, kFocusResolutionFrameTolerance); },
        [&](const ManagedWindow& tracked) { return collaborators_.accessibility.shownTitle(tracked); });
}

// Does the whole path from the system focus to a stack position and takes its own snapshots, after
// the focused window has been read.
std::optional<FocusedWindowLocation> LayoutManagerFocusLocation::focusedWindowLocation(const DesktopProfile& profile) {
    const auto focused = model_.systemFocusedWindow();
    if (!focused) return std::nullopt;
    const Snapshots snapshots = model_.currentSnapshots();
    // Done before the resolution and the search, both of which may compare the window's identity
    // or binding.
    model_.captureCurrentWindowIDIfNeeded(focused, &profile, snapshots);
    const auto resolved = resolvedTrackedWindow(focused, profile, snapshots, true, trackedWindowResolutionPolicy());
    // Without a tracked match the focused window itself is searched for, so the result is empty
    // only if the stacks don't hold it either.
    return workAreaLocation(resolved ? *resolved : *focused, profile, snapshots);
}

}  // namespace corvane
