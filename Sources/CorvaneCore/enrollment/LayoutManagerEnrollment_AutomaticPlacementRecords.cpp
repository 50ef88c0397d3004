// The automatic update's memory of windows it has seen but not yet placed,
// and what a change of a Desktop's WorkArea layout makes it forget. Every
// change of the records is one locked update of the enrollment controller,
// so a writer on another queue (the focus executor) never loses its write;
// the Accessibility reads that decide whether a window is gone happen
// before, with no lock held.

#include "CorvaneCore/enrollment/AutomaticWindowObservation.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// The same object, or the same process instance (two absent launch dates
// count as the same) with an equal Accessibility element.
bool placementRecordHoldsSameRuntimeWindow(const std::shared_ptr<ManagedWindow>& a, const std::shared_ptr<ManagedWindow>& b) {
    // Two null pointers count as the same, while one null never matches a window.
    return a == b || (a && b && a->isSameRuntimeAXWindow(*b));
}

}  // namespace

// Only an invalid answer counts as gone; with any other liveness the window keeps its record.
bool LayoutManagerEnrollment::automaticWindowIsGone(const ManagedWindow& window) const {
    return collaborators_.accessibility.liveness(window) == WindowLiveness::invalid;
}

// Works in three steps: finds the gone windows, then erases and inserts in one locked update, then
// trims. Entries of the visible list must not be null, since each is dereferenced; the focused
// window may be.
void LayoutManagerEnrollment::rememberUnownedAutomaticCandidates(const std::shared_ptr<ManagedWindow>& focusedWindow, const Windows& visibleWindows) {
    // These pointers serve as identities only and are not dereferenced later. Null is never
    // inserted, so a record without a window survives the erase below.
    std::set<const ManagedWindow*> goneWindows;
    for (const auto& [trackingID, record] : model_.enrollmentController().placements()) {
        if (record.window && automaticWindowIsGone(*record.window)) goneWindows.insert(record.window.get());
    }
    // Keeps the event ID at 1 or above: an absent ID and 0 both become 1, while 7 stays 7.
    const std::uint64_t eventID = std::max<std::uint64_t>(collaborators_.operationControllers.automatic->contextEventID().value_or(1), 1);

    Windows candidates;
    if (focusedWindow) candidates.push_back(focusedWindow);
    candidates.insert(candidates.end(), visibleWindows.begin(), visibleWindows.end());

    model_.enrollmentController().updatePlacements([&](AutomaticWindowPlacementRecords& records) {
        // Erasing comes first so that the duplicate test below sees only the remaining records. A
        // record written since the liveness reads stays unless its window was found gone there.
        records.eraseIf([&](const Uuid&, const AutomaticWindowPlacementRecord& record) { return goneWindows.contains(record.window.get()); });
        for (const auto& candidate : candidates) {
            if (candidate->pid() == collaborators_.ownProcessIdentifier) continue;
            // Compares runtime windows, not tracking IDs, because two objects can stand for one
            // window. The scan also sees records inserted earlier in this loop, so a focused
            // window that is listed again among the visible ones gets one record.
            const bool known = std::ranges::any_of(records, [&](const AutomaticWindowPlacementRecords::Entry& entry) {
                return placementRecordHoldsSameRuntimeWindow(entry.second.window, candidate);
            });
            if (known) continue;
            records.insert_or_assign(candidate->trackingID(),
                                     {candidate, WindowPlacement::pending(PendingReason::spaceOwnership, eventID), std::nullopt, std::nullopt});
        }
    });
    // A separate locked update, so the limit can be exceeded briefly: 127 records and 3 new ones
    // make 130 until this cuts them to 128.
    trimAutomaticWindowPlacements();
}

void LayoutManagerEnrollment::clearUnownedAutomaticCandidate(const ManagedWindow& window) { removeAutomaticPlacementRecords(window, std::nullopt); }

void LayoutManagerEnrollment::removeAutomaticPlacementRecords(const ManagedWindow& window, const std::optional<std::string>& desktopKey) {
    model_.enrollmentController().updatePlacements([&](AutomaticWindowPlacementRecords& records) {
        records.eraseIf([&](const Uuid&, const AutomaticWindowPlacementRecord& record) {
            // A record with no Desktop key differs from any given key and is kept; without a given
            // key this test is skipped.
            if (desktopKey && record.desktopKey != desktopKey) return false;
            if (!record.window) return false;
            // Any one of the three identity tests is enough, and the placement is not looked at,
            // so records that are no longer pending go too.
            return record.window.get() == &window || record.window->isSameRuntimeAXWindow(window) || window.isSameWindow(*record.window);
        });
    });
}

std::shared_ptr<WorkArea> LayoutManagerEnrollment::pendingAutomaticDestination(const ManagedWindow& window, const DesktopProfile& profile) const {
    const auto records = model_.enrollmentController().placements();
    const auto found = std::ranges::find_if(records, [&](const AutomaticWindowPlacementRecords::Entry& entry) {
        return entry.second.desktopKey == profile.nativeSpaceID() && entry.second.window && window.isSameWindow(*entry.second.window);
    });
    // The end test must come first, as the others dereference the iterator. Only the first
    // matching record counts: if it is not pending or names no destination, the answer is null and
    // no later record is tried.
    if (found == records.end() || !found->second.placement.isPending() || !found->second.destinationWorkAreaID) return nullptr;
    const auto workArea = profile.workAreas().find(*found->second.destinationWorkAreaID);
    // The recorded ID may name a WorkArea the profile no longer has, which also gives null.
    return workArea == profile.workAreas().end() ? nullptr : workArea->second;
}

void LayoutManagerEnrollment::trimAutomaticWindowPlacements() {
    model_.enrollmentController().updatePlacements(
        [](AutomaticWindowPlacementRecords& records) { records.keepNewest(kMaximumAutomaticPlacementRecords); });
}

void LayoutManagerEnrollment::invalidateAutomaticEnrollmentStateAfterLayoutChange(const std::shared_ptr<DesktopProfile>& profile) {
    // The controller drops its state first and hands back the windows concerned, which the loop
    // then checks against the Desktop's own model.
    const auto windows = model_.enrollmentController().invalidateLayoutBoundState(profile->nativeSpaceID());
    for (const auto& window : windows) {
        if (!window) continue;
        const auto layer = profile->layerContaining(window->trackingID());
        if (!layer) continue;
        const auto registry = layer->runtimeWindowRegistry();
        const auto placement = registry->placementsByID().find(window->trackingID());
        // A window with a settled placement stays in the registry; only a pending one is taken
        // out.
        if (placement != registry->placementsByID().end() && placement->second.isPending()) registry->removeWindow(window->trackingID());
    }
    // The traced number is the size of the returned list, including entries the loop skipped: with
    // 3 returned, one of them null and one already placed, it reads 3 though 1 was removed.
    collaborators_.log.trace("autotile.layout-bound-state-invalidated", {},
                             {{"profileID", profile->nativeSpaceID()}, {"pendingWindows", std::to_string(windows.size())}},
                             collaborators_.log.autoTile());
}

AutomaticWindowObservation LayoutManagerEnrollment::automaticWindowObservation(const Snapshots& snapshots, bool requiresFocusedWindow) {
    if (auto observation = collaborators_.operationControllers.automatic->currentWindowObservation()) {
        // A transaction's observation without a focused window is an error for a caller that needs
        // one, even if it holds visible windows; there is no fallback to a live read.
        if (requiresFocusedWindow && !observation->focusedWindow) throw WindowError::noFocusedWindow();
        return std::move(*observation);
    }
    AutomaticWindowObservation observation;
    try {
        observation.focusedWindow = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        if (requiresFocusedWindow) throw;
        // A runtime interruption must still reach the caller. Any other failure just leaves the
        // focused window empty, and the visible windows are collected all the same.
        rethrowIfRuntimeInterruption(std::current_exception());
    }
    for (auto& window : collaborators_.accessibility.visibleWindows(snapshots, false)) {
        if (!automaticWindowIsGone(*window)) observation.visibleWindows.push_back(std::move(window));
    }
    if (observation.focusedWindow) {
        const auto visible = std::ranges::find_if(observation.visibleWindows, [&](const std::shared_ptr<ManagedWindow>& window) {
            return placementRecordHoldsSameRuntimeWindow(window, observation.focusedWindow);
        });
        // Swaps in the object from the visible list, so that both fields share one object and
        // pointer or tracking ID comparisons agree. Without a match the focused window stays as
        // read and is absent from the list.
        if (visible != observation.visibleWindows.end()) observation.focusedWindow = *visible;
    }
    return observation;
}

}  // namespace corvane
