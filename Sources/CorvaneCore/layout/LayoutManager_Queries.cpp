/*
 * Works out where windows and WorkAreas lie, and from that which windows are managed, which
 * WorkArea a window falls in and which window number it is bound to. The tests combine an observed
 * Accessibility frame, the display's geometry and a snapshot of window rows.
 * promoteVisibleUnassignedWindowsSpatially chains them for an unassigned window: eligibility,
 * capture of its number, a destination, then a commit, with one deduplication pass after the loop.
 * The capture methods are const, yet they can drop or set the binding held by the window itself,
 * so they are not pure reads.
 */
#include <algorithm>
#include <cmath>

#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometryReading.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// How much of a window must lie on its display for it to count as there.
constexpr double kQueriesMinimumDisplayOverlap = 0.2;

double queriesArea(const Rect& rect) { return rect.width() * rect.height(); }

// The overlap of two rectangles; none when it has no positive width or height.
std::optional<Rect> queriesIntersection(const Rect& a, const Rect& b) {
    // The overlap runs from the larger minimum to the smaller maximum on each axis: x spans 0 to
    // 100 and 60 to 160 give 60 to 100, a width of 40.
    const double minX = std::max(a.minX(), b.minX());
    const double minY = std::max(a.minY(), b.minY());
    const double maxX = std::min(a.maxX(), b.maxX());
    const double maxY = std::min(a.maxY(), b.maxY());
    // Rectangles that merely touch, such as one ending at x 100 where the other begins, count as
    // apart. The negated form also turns away NaN coordinates, which a plain <= test would let
    // through.
    if (!(maxX > minX) || !(maxY > minY)) return std::nullopt;
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

double queriesIntersectionArea(const Rect& a, const Rect& b) {
    const auto overlap = queriesIntersection(a, b);
    return overlap ? queriesArea(*overlap) : 0;
}

bool queriesHasPositiveSize(const Rect& rect) { return rect.width() > 0 && rect.height() > 0; }

}  // namespace

std::optional<std::string> LayoutManager::currentSpaceKey() const {
    const auto space = selectedSpace();
    if (!space) return std::nullopt;
    return space->key();
}

// Tries the window's centre first and falls back to the largest overlap, so a small spill into a
// neighbour does not decide the answer. Returns null when the frame overlaps no WorkArea at all.
std::shared_ptr<WorkArea> LayoutManager::workArea(const Rect& frame, const std::vector<std::shared_ptr<WorkArea>>& workAreas,
                                                  const std::optional<std::string>& displayIdentifier) const {
    const Point centre{frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2};
    struct Candidate {
        std::shared_ptr<WorkArea> workArea;
        Rect frame;
    };
    std::vector<Candidate> candidates;
    std::vector<std::shared_ptr<WorkArea>> containing;
    for (const auto& workArea : workAreas) {
        // WorkAreas are compared by their Accessibility frames, so the frame passed in must use
        // those coordinates too.
        const Rect workAreaFrame = layoutApplier().accessibilityFrameForWorkArea(*workArea, displayIdentifier);
        candidates.push_back({workArea, workAreaFrame});
        if (workAreaFrame.contains(centre)) containing.push_back(workArea);
    }
    // The centre decides when exactly one WorkArea holds it. With none (the centre lies in a gap)
    // or several (WorkAreas overlap), the areas below decide. For a window from x 0 to 1000 over
    // WorkAreas 0 to 490 and 510 to 1200 of equal height, the centre 500 is in neither; the widths
    // 490 and 490 tie, and the first one given wins.
    if (containing.size() == 1) return containing.front();

    struct Overlap {
        std::shared_ptr<WorkArea> workArea;
        double area;
    };
    std::vector<Overlap> overlaps;
    for (const auto& candidate : candidates) {
        const double area = queriesIntersectionArea(candidate.frame, frame);
        if (area > 0) overlaps.push_back({candidate.workArea, area});
    }
    // Equal overlaps keep the order the WorkAreas were given in, the
    // layout's order, so a window covering several equally (one in full
    // screen) still has a WorkArea, the same on every run.
    std::stable_sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) { return a.area > b.area; });
    if (overlaps.empty()) return nullptr;
    return overlaps.front().workArea;
}

// The window and the snapshots have no influence on the verdict; what is known of the window
// arrives through the observed frame and the base manageability.
WindowManageability LayoutManager::managementEligibility(const ManagedWindow&, const DesktopProfile& profile, const Snapshots&,
                                                         const std::optional<Rect>& observedFrame,
                                                         const WindowManageability& baseManageability) const {
    // Only the profile's own display counts: judging the window against
    // another screen would manage it where it is not.
    const DisplayGeometryReading display(collaborators_.runtime->components().displayGeometryProvider.get(), profile.displayIdentifier());
    return managementEligibility(display, observedFrame, baseManageability);
}

WindowManageability LayoutManager::managementEligibility(const DisplayGeometryReading& profileDisplay, const std::optional<Rect>& observedFrame,
                                                         const WindowManageability& baseManageability) const {
    // An earlier refusal is returned unchanged, so its own reason survives instead of being
    // replaced by a geometric one.
    if (!baseManageability.isManageable) return baseManageability;
    // Past this point the window's area is positive, which the division below relies on.
    if (!observedFrame || !queriesHasPositiveSize(*observedFrame)) return WindowManageability::unmanageable("window has no readable AX frame");
    // Without exact geometry for the profile's display the window is refused; no other display
    // stands in for it.
    const auto& geometry = profileDisplay.exactGeometry();
    if (!geometry) return WindowManageability::unmanageable("active display geometry is unavailable");

    const Rect& display = geometry->accessibilityFrame;
    const double windowArea = queriesArea(*observedFrame);
    const double onDisplay = queriesIntersectionArea(*observedFrame, display);
    // A window of 1000 by 800 has area 800000 and needs 160000 on the display: a full-height strip
    // 200 wide passes and one 199 wide does not. For areas up to 1 the overlap itself is compared
    // with 0.2 instead of the share, so a 1 by 0.5 window needs 0.2 of area, not 0.1.
    const bool isOnDisplay = windowArea <= 1 ? onDisplay >= kQueriesMinimumDisplayOverlap : onDisplay / windowArea >= kQueriesMinimumDisplayOverlap;
    // A window that covers the display is managed like any other unless it
    // is in full screen, which its base manageability has already told: a
    // maximised or screen-sized window is tiled.
    if (!isOnDisplay) return WindowManageability::unmanageable("window is outside active display " + geometry->identifier);
    return {true, baseManageability.reason};
}

// Origin and size are compared one by one, with the tolerance included. Right and bottom edges can
// therefore differ by twice as much: at tolerance 2, an origin off by 2 and a width off by 2 the
// same way put the right edge 4 away.
bool LayoutModelAccess::approximatelySameFrame(const Rect& a, const Rect& b, double tolerance) {
    const auto within = [tolerance](double x, double y) { return std::abs(x - y) <= tolerance; };
    return within(a.minX(), b.minX()) && within(a.minY(), b.minY()) && within(a.width(), b.width()) && within(a.height(), b.height());
}

// Accepts the target, or the frame the mover computes for this window from that target. The second
// test keeps a window from being judged out of place when its fitted frame differs from the
// target; without a fitted frame only the target counts.
bool LayoutManager::frameSatisfies(const Rect& frame, const Rect& target, const ManagedWindow& window, double tolerance) const {
    if (approximatelySameFrame(frame, target, tolerance)) return true;
    const auto fitted = collaborators_.accessibility.frameMover().fittedFrame(window, target);
    return fitted && approximatelySameFrame(frame, *fitted, tolerance);
}

// The system can reuse a process number after a process ends, so the launch dates must be equal as
// well. Bundle identifiers tell two processes apart only when both are known; an empty one is no
// evidence either way.
bool LayoutModelAccess::hasSameProcessIdentity(const ManagedWindow& a, const ManagedWindow& b) {
    if (a.pid() != b.pid()) return false;
    const std::string aBundle = a.bundleIdentifier();
    const std::string bBundle = b.bundleIdentifier();
    if (!aBundle.empty() && !bBundle.empty() && aBundle != bBundle) return false;
    return a.processLaunchDate() == b.processLaunchDate();
}

// Guards against two tracked windows claiming one window number. The window is skipped by its
// tracking ID, so a number it already holds is no conflict with itself.
bool LayoutManager::bindsAnotherWindow(const ManagedWindow& window, const DesktopProfile& profile, std::int64_t windowID) const {
    std::optional<NativeWindowIdentity> candidate;
    if (const auto process = window.processInstanceIdentity()) candidate = NativeWindowIdentity{*process, windowID};
    for (const auto& other : profile.allWindows()) {
        if (other->trackingID() == window.trackingID()) continue;
        // In canonical mode a clash needs the same process instance as well as the same number,
        // and a window whose process instance is unknown clashes with nothing. Otherwise the
        // number alone decides, except between two entries for the same runtime AX window, which
        // may share it.
        if (collaborators_.configuration.canonicalIdentityEnabled) {
            if (candidate && other->nativeWindowIdentity() == candidate) return true;
        } else if (!other->isSameRuntimeAXWindow(window) && other->windowID() == windowID) {
            return true;
        }
    }
    return false;
}

void LayoutManager::captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile,
                                                   const std::optional<Snapshots>& snapshots) const {
    if (snapshots) return captureCurrentWindowIDIfNeeded(window, profile, *snapshots);
    // Repeats a check made by the overload below so that no snapshot is taken for a window that
    // would be turned away anyway.
    if (window->cgIdentityMismatch()) return;
    captureCurrentWindowIDIfNeeded(window, profile, currentSnapshots());
}

// Binds the window to the number of the row it matches. It gives up without binding when the
// window has a recorded mismatch, when the match is less than strong or when another window of the
// profile holds the number. Without a profile that last check is skipped.
void LayoutManager::captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile,
                                                   const Snapshots& rows) const {
    if (window->cgIdentityMismatch()) return;
    if (const auto binding = window->cgBinding()) {
        // A binding is confirmed by a row with the same owner, the same number and layer 0; a
        // matching number on another layer does not confirm it.
        const bool stillListed = std::any_of(rows.begin(), rows.end(), [&](const DebugWindowSnapshot& row) {
            return row.ownerPID == window->pid() && row.layer == 0 && row.windowID == binding->windowID;
        });
        if (stillListed) return;
        // Absence from the rows is enough to drop a unique-frame binding, and only outside
        // canonical mode. A binding on other evidence stays although its row is gone.
        if (binding->evidence != CGWindowBindingEvidence::uniqueFrame || collaborators_.configuration.canonicalIdentityEnabled) return;
        // The old binding goes before a new match is sought, so if none is found the window ends
        // up unbound instead of keeping a number that is no longer listed.
        window->invalidateStrongCGWindowBinding();
    }

    const auto frame = collaborators_.accessibility.frameAccessor().frame(window->element());
    const auto resolution = collaborators_.runtime->components().windowIdentityReconciler->visibleSnapshotResolution(window, rows, frame);
    if (!resolution || resolution->confidence != WindowIdentityConfidence::strong) return;
    const std::int64_t windowID = resolution->snapshot.windowID;
    if (profile && bindsAnotherWindow(*window, *profile, windowID)) return;
    // The window's own lock keeps a stronger binding or a mismatch recorded
    // meanwhile: only no binding or a unique-frame one to another number is replaced.
    window->bindCGWindowID(windowID, CGWindowBindingEvidence::uniqueFrame);
}

bool LayoutManager::selectedWorkAreaIsEmpty(const DesktopProfile& profile, const Snapshots& snapshots) const {
    const auto& workAreas = profile.workAreas();
    const auto selected = workAreas.find(profile.activeWorkAreaID());
    // An active WorkArea that cannot be found is reported as not empty, so callers do not take an
    // unknown state for a free WorkArea.
    if (selected == workAreas.end()) return false;
    return layoutApplier().currentDesktopWindowIndices(*selected->second, profile.allWindows(), snapshots).empty();
}

// Gives its answer from frames captured beforehand, keyed by tracking ID, and not from the layout
// applier's window indices. All windows of the profile become candidates, while only those of the
// selected WorkArea are tested against them.
bool LayoutManager::selectedWorkAreaIsEmpty(const DesktopProfile& profile, const Snapshots& snapshots,
                                            const std::map<Uuid, Rect>& capturedFrames) const {
    const auto& workAreas = profile.workAreas();
    const auto selected = workAreas.find(profile.activeWorkAreaID());
    if (selected == workAreas.end()) return false;
    std::vector<WindowVisibilityCandidate> candidates;
    for (const auto& window : profile.allWindows()) {
        const auto captured = capturedFrames.find(window->trackingID());
        // A window with no captured frame stays among the candidates without one, so the
        // visibility test still knows that it exists.
        candidates.push_back({window, captured == capturedFrames.end() ? std::nullopt : std::optional<Rect>(captured->second)});
    }
    // The stack reads the registry, or the WorkArea's own list before it is attached.
    for (const auto& window : selected->second->windows()) {
        if (DebugWindows::isOnCurrentDesktop(*window, candidates, snapshots)) return false;
    }
    return true;
}

// Returns how many windows were committed to a WorkArea. Windows that are not eligible or have no
// destination are passed over and stay unassigned.
int LayoutManager::promoteVisibleUnassignedWindowsSpatially(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots) {
    const auto& components = collaborators_.runtime->components();
    auto& frames = collaborators_.accessibility.frameAccessor();
    int placed = 0;
    for (const auto& window : profile->runtimeWindowRegistry()->unassignedWindows()) {
        const auto observed = frames.frame(window->element());
        const WindowManageability base = collaborators_.accessibility.manageability(*window);
        if (!managementEligibility(*window, *profile, snapshots, observed, base).isManageable) continue;
        // The proposal and its key both name the window by process and window number, so the
        // number is captured before either reads it.
        captureCurrentWindowIDIfNeeded(window, profile.get(), snapshots);
        const auto destination = collaborators_.enrollment.spatialDestinationWorkArea(window, *profile, snapshots, frames.frame(window->element()));
        if (!destination) continue;
        const AutomaticUpdateProposal proposal{
            .eventID = 0,
            .spaceDescriptor = profile->nativeSpaceID(),
            .mutations = {AutomaticMutation::place(window->pid(), window->windowID(), profile->nativeSpaceID(), destination->id())},
            .withholdingReason = std::nullopt,
        };
        // A failed commit costs only its own window, but a runtime interruption is passed on: it
        // ends the loop, skips the deduplication and leaves earlier commits in place.
        try {
            components.workspaceStateStore->commit(proposal, profile, {{AutomaticWindowKey{window->pid(), window->windowID()}, window}}, {}, {}, true,
                                                   false);
            ++placed;
        } catch (...) {
            // A window that cannot be placed stays unassigned; the count
            // tells the user only about those that moved.
            rethrowIfRuntimeInterruption(std::current_exception());
        }
    }
    // Runs even when nothing was placed. The callback passes no snapshot, so the capture takes
    // current rows instead of those given to this method, which predate the commits.
    components.windowIdentityReconciler->deduplicateTrackedWindows(profile, true, [this, profile](const std::shared_ptr<ManagedWindow>& window) {
        captureCurrentWindowIDIfNeeded(window, profile.get());
    });
    return placed;
}

// Collects everything in one synchronous step on the runtime's queue, so the Space, its profile
// and the WorkAreas are read together. The frames are AppKit ones, with the origin at the bottom
// left, and must not be mixed with the Accessibility frames used above. Without an active Space
// the list is empty.
std::vector<WorkAreaGeometry> LayoutManager::overlayGeometries() {
    const auto& components = collaborators_.runtime->components();
    return collaborators_.runtime->queue()->syncResult([&] {
        std::vector<WorkAreaGeometry> geometries;
        const auto space = components.profileStore->activeSpaceInfo();
        if (!space) return geometries;
        const auto profile = components.profileStore->profile(*space);
        for (const auto& [id, workArea] : profile->workAreas()) {
            geometries.push_back({id, layoutApplier().appKitFrameForWorkArea(*workArea, profile->displayIdentifier())});
        }
        return geometries;
    });
}

}  // namespace corvane
