/*
 * Finds the tracked window that a live one continues and counts how full its process cohort is.
 * resolveTrackedWindow leaves the search to findTrackedWindow, which goes from exact tests to
 * guesses by title and frame and stops at the first answer. The capacity count uses
 * canShareLiveProcessCohort, where unknown data does not separate two windows. Frames, tracked
 * titles and the process test come from functions the caller passes in.
 */
#include "CorvaneCore/identity/WindowCohortResolver.hpp"

#include <algorithm>
#include <string>

namespace corvane {
namespace {

// Another wrapper of the same live window among the unassigned ones: the
// same tracking id, or the same Accessibility element, or (with known and
// equal launch dates) the same bound window number, always of the same
// process launch.
bool isSameUnassignedWrapper(const ManagedWindow& tracked, const ManagedWindow& live) {
    // Guards the tests below: an equal tracking id or element does not count once the process
    // launches are incompatible.
    if (!tracked.hasCompatibleProcessEpoch(live)) return false;
    if (tracked.trackingID() == live.trackingID()) return true;
    if (tracked.element() == live.element()) return true;
    // An equal window number counts only under this stricter launch test, and a missing binding on
    // either side means no match.
    if (!tracked.hasStrongProcessEpoch(live)) return false;
    const auto trackedBinding = tracked.cgBinding();
    const auto liveBinding = live.cgBinding();
    return trackedBinding && liveBinding && trackedBinding->windowID == liveBinding->windowID;
}

}  // namespace

bool WindowCohortResolver::canShareLiveProcessCohort(const ManagedWindow& first, const ManagedWindow& second) const {
    if (first.pid() != second.pid()) return false;
    const std::string firstBundle = first.bundleIdentifier();
    const std::string secondBundle = second.bundleIdentifier();
    if (!firstBundle.empty() && !secondBundle.empty() && firstBundle != secondBundle) return false;
    const auto& firstLaunch = first.processLaunchDate();
    const auto& secondLaunch = second.processLaunchDate();
    // An unknown date matches any date, so the relation is not transitive: windows launched at 1
    // and at 2 each match one of unknown date, but not each other.
    return !firstLaunch || !secondLaunch || *firstLaunch == *secondLaunch;
}

WindowCohortCapacity WindowCohortResolver::processCohortCapacity(const ManagedWindow& window, const DesktopProfile& profile,
                                                                 const std::vector<DebugWindowSnapshot>& snapshots,
                                                                 const WindowCohortProjection& projection) const {
    const auto tracked = profile.allWindows();
    const auto trackedCount = std::count_if(tracked.begin(), tracked.end(), [&](const std::shared_ptr<ManagedWindow>& trackedWindow) {
        return canShareLiveProcessCohort(*trackedWindow, window);
    });
    // Rows are matched by pid alone, without the bundle and launch tests that the tracked windows
    // go through.
    const auto visibleCount = std::count_if(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
        return row.ownerPID == window.pid() && row.layer == 0 && row.bounds.width > 0 && row.bounds.height > 0;
    });
    return {trackedCount, visibleCount, projection.plannedEnrollmentCount, projection.plannedRemovalCount};
}

std::shared_ptr<ManagedWindow> WindowCohortResolver::resolveTrackedWindow(
    const std::shared_ptr<ManagedWindow>& live, const DesktopProfile& profile, bool refreshMetadata, bool allowsSemanticRecovery,
    const ExactWorkAreaWindow& exactWorkAreaWindow, const SameProcessIdentity& hasSameProcessIdentity, const FrameReader& frame,
    const FrameComparison& approximatelySameFrame, const TitleReader& title) const {
    auto found = findTrackedWindow(live, profile, allowsSemanticRecovery, exactWorkAreaWindow, hasSameProcessIdentity, frame,
                                   approximatelySameFrame, title);
    // Refreshing waits until the search is over, so the title and frame steps compare against the
    // tracked windows as they were before.
    if (found && refreshMetadata) found->refreshMetadata(*live);
    return found;
}

std::shared_ptr<ManagedWindow> WindowCohortResolver::findTrackedWindow(
    const std::shared_ptr<ManagedWindow>& live, const DesktopProfile& profile, bool allowsSemanticRecovery,
    const ExactWorkAreaWindow& exactWorkAreaWindow, const SameProcessIdentity& hasSameProcessIdentity, const FrameReader& frame,
    const FrameComparison& approximatelySameFrame, const TitleReader& title) const {
    if (auto exact = exactWorkAreaWindow(*live)) return exact;

    for (const auto& unassigned : profile.allUnassignedWindows()) {
        if (isSameUnassignedWrapper(*unassigned, *live)) return unassigned;
    }

    std::vector<std::shared_ptr<ManagedWindow>> sameProcess;
    for (const auto& tracked : profile.allWindows()) {
        if (hasSameProcessIdentity(*tracked, *live)) sameProcess.push_back(tracked);
    }
    // Up to here only the caller's exact test or a shared wrapper could give an answer. Without
    // semantic recovery nothing is guessed from title or frame.
    if (sameProcess.empty() || !allowsSemanticRecovery) return nullptr;

    // A semantic step decides only when exactly one window qualifies.
    // The live window was just read: its own title is the one it shows.
    const std::string liveTitle = live->title();
    // An empty title would match every untitled window, so it goes straight to the frames. If two
    // windows share the live title, the frame decides among all of sameProcess, not just among
    // those two.
    if (!liveTitle.empty()) {
        std::vector<std::shared_ptr<ManagedWindow>> byTitle;
        for (const auto& tracked : sameProcess) {
            if (title(*tracked) == liveTitle) byTitle.push_back(tracked);
        }
        if (byTitle.size() == 1) return byTitle.front();
    }

    const auto liveFrame = frame(*live);
    if (!liveFrame) return nullptr;
    std::vector<std::shared_ptr<ManagedWindow>> byFrame;
    for (const auto& tracked : sameProcess) {
        const auto trackedFrame = frame(*tracked);
        if (trackedFrame && approximatelySameFrame(*liveFrame, *trackedFrame)) byFrame.push_back(tracked);
    }
    // Two windows with nearly the same frame leave the live window unmatched rather than tied to
    // an arbitrary one of them.
    return byFrame.size() == 1 ? byFrame.front() : nullptr;
}

}  // namespace corvane
