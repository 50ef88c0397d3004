/*
 * Decides whether the Dock's overview covers a display from three samples: the Dock's process ids,
 * the display bounds and the window list. The member overload gathers them and returns early when
 * there is no Dock or no display list, before the window list is read. The static overload holds
 * the matching rule and works only on what it is given.
 */
#include "CorvaneCore/system/MissionControlPresence.hpp"

#include <algorithm>

namespace corvane {
namespace {

// A rectangle with a negative width or height describes the same area as
// its mirror; two rectangles are equal when their standardised forms are.
bool rectanglesAreEqual(const Rect& a, const Rect& b) { return a.standardized() == b.standardized(); }

bool isOverviewLayer(std::int64_t layer) { return layer >= 1 && layer <= 19; }

}  // namespace

MissionControlPresence::MissionControlPresence(ApplicationWorkspace& applications, WindowServer& windowServer,
                                               DebugWindowSnapshotProvider windowSnapshots)
    : applications_(&applications), windowServer_(&windowServer), windowSnapshots_(std::move(windowSnapshots)) {}

bool MissionControlPresence::isPresented() const {
    std::set<ProcessID> dockPIDs;
    for (const auto& application : applications_->applications(kDockBundleIdentifier)) {
        if (application) dockPIDs.insert(application->processIdentifier());
    }
    if (dockPIDs.empty()) return false;

    auto displays = windowServer_->activeDisplays(kMaximumDisplays);
    if (!displays) return false;
    std::vector<Rect> displayBounds;
    // The limit goes to the server and is applied again here, so a longer answer still yields at
    // most 16 bounds.
    const std::size_t displayCount = std::min<std::size_t>(displays->size(), kMaximumDisplays);
    for (std::size_t index = 0; index < displayCount; ++index) displayBounds.push_back(windowServer_->displayBounds((*displays)[index]));

    return isPresented(windowSnapshots_(), dockPIDs, displayBounds);
}

bool MissionControlPresence::isPresented(const std::vector<DebugWindowSnapshot>& snapshots, const std::set<ProcessID>& dockPIDs,
                                         const std::vector<Rect>& displayBounds) {
    if (dockPIDs.empty()) return false;
    return std::ranges::any_of(snapshots, [&](const DebugWindowSnapshot& snapshot) {
        // The lookup narrows the owner to ProcessID, so the second test compares it with the full
        // number: an owner too wide for ProcessID could otherwise be cut down to a Dock pid and
        // match.
        if (!dockPIDs.contains(static_cast<ProcessID>(snapshot.ownerPID)) || snapshot.ownerPID != static_cast<ProcessID>(snapshot.ownerPID)) {
            return false;
        }
        if (!isOverviewLayer(snapshot.layer)) return false;
        const Rect bounds = snapshot.bounds.rect();
        return std::ranges::any_of(displayBounds, [&](const Rect& display) { return rectanglesAreEqual(bounds, display); });
    });
}

}  // namespace corvane
