// One observation of everything on screen before visible Desktops get their
// first model, the tests that decide whether it can be trusted for one
// Desktop (topology, completeness, a recheck of the windows to enrol), and
// the lease validation that proves nothing it rests on has moved.

#include <algorithm>
#include <cmath>

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

constexpr double kVisibleDesktopDisplayShare = 0.2;

// The rectangle has a size, and at least a fifth of it lies on the display.
bool visibleDesktopRowIsOnDisplay(const Rect& row, const Rect& display) {
    // The positive-size test comes first, so an empty rectangle is rejected whatever the share
    // test would say about it.
    return row.width() > 0 && row.height() > 0 && DebugWindows::isMeaningfullyVisible(row, display, kVisibleDesktopDisplayShare);
}

// For the trace only. A std::set iterates in ascending order, so {12, 7} becomes "7,12"; an empty
// set gives an empty string.
std::string visibleDesktopWindowIDList(const std::set<std::int64_t>& windowIDs) {
    std::string text;
    for (const auto windowID : windowIDs) text += (text.empty() ? "" : ",") + std::to_string(windowID);
    return text;
}

// Counting instead of searching makes a Space listed twice fail just as an absent one does.
bool exactlyOneCurrentSpaceEquals(const NativeSpaceSnapshot& topology, const NativeSpaceInfo& space) {
    return std::ranges::count(topology.currentSpaces, space) == 1;
}

// A Space carries two identifiers and a membership answer may match either, so both are accepted.
// The size test must stay first: it keeps begin() from being dereferenced on an empty set, and it
// rejects a window reported on several Spaces, such as {5, 9}, even when one of them is this
// Space.
bool holdsOnlySpace(const std::set<std::uint64_t>& spaces, const NativeSpaceInfo& space) {
    return spaces.size() == 1 && (*spaces.begin() == space.id64 || *spaces.begin() == space.managedSpaceID);
}

}  // namespace

// Accepts a topology only when it is unambiguous: at least one current Space, no two current
// Spaces sharing a display or a key, and no key repeated among all Spaces.
bool LayoutManagerEnrollment::validVisibleSpaceTopology(const NativeSpaceSnapshot& topology) {
    const auto& current = topology.currentSpaces;
    // Without this test the pair loop would have nothing to compare and a topology with no current
    // Space could pass.
    if (current.empty()) return false;
    for (std::size_t first = 0; first < current.size(); ++first) {
        for (std::size_t second = first + 1; second < current.size(); ++second) {
            // Displays are matched through sameDisplayIdentifier instead of plain equality, so
            // each pair is compared here; the keys below only need a set.
            if (sameDisplayIdentifier(current[first].displayIdentifier, current[second].displayIdentifier)) return false;
            if (current[first].key() == current[second].key()) return false;
        }
    }
    std::set<std::string> keys;
    // insert reports false for a key already present, so all_of stops at the first duplicate.
    return std::ranges::all_of(topology.allSpaces, [&](const NativeSpaceInfo& space) { return keys.insert(space.key()).second; });
}

// Gathers one set of facts that is later filtered per Desktop by
// completeVisibleDesktopObservation. Topology and both generations are read before the slower
// window queries, so a change during those queries shows up as a mismatch when
// validateVisibleProfileInitializationLease compares them again. Windows that cannot be resolved
// are left out here without an error; whether their absence matters is decided per Desktop.
VisibleDesktopInitializationObservation LayoutManagerEnrollment::captureVisibleDesktopInitializationObservation(
    const WindowSpaceMembershipProviding& membershipProvider) {
    const double startedAt = collaborators_.runtime->clock().uptime();
    VisibleDesktopInitializationObservation observation;
    observation.topology = model_.spaceSnapshot();
    // The lease validation uses the same fallback of 0, so running without an authority compares
    // as unchanged.
    observation.spaceGeneration = collaborators_.desktopShortcutAuthority ? collaborators_.desktopShortcutAuthority->generation() : 0;
    observation.geometryGeneration = collaborators_.geometryGate.systemLayoutGeneration();
    // Thrown before any accessibility query is made, since no window could be assigned to a
    // Desktop reliably.
    if (!validVisibleSpaceTopology(observation.topology)) throw DesktopProfileError::activeSpaceChangedDuringObservation();

    observation.snapshots = model_.currentSnapshots();
    const auto windows = collaborators_.accessibility.visibleWindows(observation.snapshots, true);
    const auto& reconciler = *collaborators_.runtime->components().windowIdentityReconciler;
    for (const auto& window : windows) {
        // The process's own windows are skipped here and in both passes over the snapshot rows, so
        // they never count as unaccounted.
        if (window->pid() == collaborators_.ownProcessIdentifier) continue;
        // Valid means the element answered for its own process and its role
        // could be read; unknown keeps the window with an unreadable role.
        const WindowLiveness liveness = collaborators_.accessibility.liveness(*window);
        if (liveness == WindowLiveness::invalid) continue;
        const auto frame = collaborators_.accessibility.frameAccessor().frame(window->element());
        // Written as a negated comparison so that a NaN size is rejected too; a test for <= 0
        // would let it through.
        if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) continue;
        const auto resolution = reconciler.visibleSnapshotResolution(window, observation.snapshots, frame);
        // A weaker match is dropped instead of risking the wrong window. If its row lies on the
        // Desktop being initialised, the completeness check then finds it unaccounted and fails.
        if (!resolution || resolution->confidence < WindowIdentityConfidence::strong || resolution->snapshot.layer != 0) continue;

        VisibleDesktopInitializationObservation::Window record{.window = window, .frame = *frame, .resolution = *resolution};
        // Only a window whose liveness is valid can be marked known unmanaged. One with unknown
        // liveness goes through the ordinary manageability test, and so stays subject to the
        // completeness check.
        if (liveness == WindowLiveness::valid && collaborators_.accessibility.isKnownUnmanaged(*window)) {
            record.knownUnmanaged = true;
            record.manageability = WindowManageability::unmanageable("identified utility window");
        } else {
            record.manageability = collaborators_.accessibility.manageability(*window);
        }
        observation.windows.push_back(std::move(record));
    }

    for (const auto& row : observation.snapshots) {
        if (row.layer != 0 || row.ownerPID == collaborators_.ownProcessIdentifier) continue;
        // An entry means the provider answered, even with an empty set; a missing entry means it
        // did not. The later checks rely on that difference.
        if (auto spaces = membershipProvider.spaceIDs(row.windowID)) {
            observation.memberships[row.windowID] = std::move(*spaces);
        } else {
            // Matters when a window ID appears in more than one row: a later failed answer removes
            // the earlier one, leaving the membership unknown.
            observation.memberships.erase(row.windowID);
        }
    }

    const double elapsed = collaborators_.runtime->clock().uptime() - startedAt;
    collaborators_.log.trace("workspace.visible-desktop.capture", {},
                             {{"desktopCount", std::to_string(observation.topology.currentSpaces.size())},
                              {"axWindowCount", std::to_string(windows.size())},
                              {"resolvedWindowCount", std::to_string(observation.windows.size())},
                              {"elapsedMs", std::to_string(static_cast<std::int64_t>(std::trunc(elapsed * 1000)))}},
                             collaborators_.log.desktop());
    return observation;
}

// Works in two passes. The first goes from resolved windows to the enrolment list; the second goes
// from the window server's rows back to those windows, to prove that none on this Desktop was
// missed. The result is either a complete list, possibly empty, or an exception, never a partial
// list.
LayoutManagerEnrollment::VisibleEnrollmentList LayoutManagerEnrollment::completeVisibleDesktopObservation(const VisibleDesktopInitializationObservation& observation,
                                                                                      const NativeSpaceInfo& space, const DesktopProfile& profile,
                                                                                      const Rect& displayFrame) {
    VisibleEnrollmentList enrollment;
    std::set<std::int64_t> seen;
    std::set<std::int64_t> knownUnmanaged;
    std::set<std::int64_t> resolved;
    for (const auto& record : observation.windows) {
        const DebugWindowSnapshot& row = record.resolution.snapshot;
        // The ID is marked as seen before the other tests, so the first record for a window
        // decides and a later duplicate is not tried, even if the first was skipped.
        if (!seen.insert(row.windowID).second) continue;
        if (!visibleDesktopRowIsOnDisplay(row.bounds.rect(), displayFrame)) continue;
        if (record.knownUnmanaged) {
            knownUnmanaged.insert(row.windowID);
            continue;
        }
        const auto membership = observation.memberships.find(row.windowID);
        // Skipping is not yet a failure: the second pass decides whether the row belongs to
        // another display's current Desktop or makes the observation incomplete.
        if (membership == observation.memberships.end() || !holdsOnlySpace(membership->second, space)) continue;
        // Recorded before eligibility is tested, so a window that is found but not manageable
        // counts as accounted for and does not block the Desktop.
        resolved.insert(row.windowID);
        if (row.windowID >= 1) {
            const auto binding = record.window->cgBinding();
            // Evidence from an existing binding is carried over; uniqueFrame is used only when the
            // window has none.
            record.window->bindCGWindowID(row.windowID, binding ? binding->evidence : CGWindowBindingEvidence::uniqueFrame);
        }
        if (model_.managementEligibility(*record.window, profile, observation.snapshots, record.frame, record.manageability).isManageable) {
            enrollment.emplace_back(record.window, record.frame);
        }
    }

    std::set<std::int64_t> onDesktop;
    std::set<std::int64_t> unknownMembership;
    for (const auto& row : observation.snapshots) {
        if (row.ownerPID == collaborators_.ownProcessIdentifier || row.layer != 0 || knownUnmanaged.contains(row.windowID)) continue;
        if (row.bounds.width < 1 || row.bounds.height < 1 || !visibleDesktopRowIsOnDisplay(row.bounds.rect(), displayFrame)) continue;
        const auto membership = observation.memberships.find(row.windowID);
        // No entry, an empty set and several Spaces all fall through to unknown membership.
        if (membership != observation.memberships.end() && membership->second.size() == 1) {
            std::vector<NativeSpaceInfo> holders;
            for (const auto& current : observation.topology.currentSpaces) {
                if (holdsOnlySpace(membership->second, current)) holders.push_back(current);
            }
            // With current Spaces 5 and 8 and this Desktop on 5, a row on {5} is added to
            // onDesktop and a row on {8} is ignored. A row on {11} matches no current Space
            // although it is visible here, so it is recorded as unknown.
            if (holders.size() == 1) {
                if (holders.front() == space) onDesktop.insert(row.windowID);
                continue;  // another display's current Desktop: not this one's concern
            }
        }
        unknownMembership.insert(row.windowID);
    }

    std::set<std::int64_t> unaccounted;
    // Both inputs are ordered sets, as set_difference requires. With {3, 7, 9} on the Desktop and
    // {3, 9, 12} resolved, 7 is unaccounted.
    std::ranges::set_difference(onDesktop, resolved, std::inserter(unaccounted, unaccounted.end()));
    // Either set is enough to fail: an unknown window might belong to this Desktop, and an
    // unaccounted one certainly does but has no resolved window behind it.
    if (!unknownMembership.empty() || !unaccounted.empty()) {
        collaborators_.log.trace("workspace.visible-desktop.observation-incomplete", {},
                                 {{"desktop", std::to_string(space.desktopIndex)},
                                  {"unknownMembershipWindowIDs", visibleDesktopWindowIDList(unknownMembership)},
                                  {"unaccountedWindowIDs", visibleDesktopWindowIDList(unaccounted)},
                                  {"knownUnmanagedWindowCount", std::to_string(knownUnmanaged.size())}},
                                 collaborators_.log.desktop());
        throw DesktopProfileError::incompleteVisibleWindowObservation();
    }
    return enrollment;
}

// Rechecks each window to enrol against the earlier observation. One missing ID, vanished window
// or changed membership fails the whole list; an empty list passes.
bool LayoutManagerEnrollment::visibleEnrollmentWindowsUnchanged(const VisibleEnrollmentList& windows,
                                                      const VisibleDesktopInitializationObservation& observation) const {
    const auto& provider = enrollmentServices_.windowSpaceMembershipProvider;
    return std::ranges::all_of(windows, [&](const auto& entry) {
        const auto& window = entry.first;
        const auto windowID = window->windowID();
        if (!windowID) return false;
        if (automaticWindowIsGone(*window)) return false;
        const auto now = provider ? provider->spaceIDs(*windowID) : std::nullopt;
        const auto observed = observation.memberships.find(*windowID);
        // A membership that was unknown at capture must still be unknown; an answer arriving since
        // then counts as a change.
        if (observed == observation.memberships.end()) return !now.has_value();
        // The whole set must match, so going from {5} to {5, 8} fails. Without a provider there is
        // no current answer, and a window with a recorded membership fails as well.
        return now && *now == observed->second;
    });
}

// Throws unless everything the observation rests on still holds: both generations, the topology,
// the display's geometry and the management lease.
void LayoutManagerEnrollment::validateVisibleProfileInitializationLease(const NativeSpaceSnapshot& topology, const NativeSpaceInfo& space,
                                                              const DisplayGeometry& geometry, const DesktopManagementLease& managementLease,
                                                              std::uint64_t spaceGeneration, std::uint64_t geometryGeneration,
                                                              const std::optional<FocusTransitionID>& transactionID, const DesktopProfile& profile) {
    // The active-Space lease is checked only when a focus transition is under way, and it may
    // throw before the comparisons below are reached.
    if (transactionID) collaborators_.desktopTracking.validateActiveSpaceLease(profile, transactionID);
    const auto currentSpaceGeneration = collaborators_.desktopShortcutAuthority ? collaborators_.desktopShortcutAuthority->generation() : 0;
    const auto currentGeometry = collaborators_.runtime->components().displayGeometryProvider->exactGeometry(space.displayIdentifier);
    // Equal generations alone are not enough; the topology and geometry are also compared by
    // value. A missing management store counts as not current, unlike a missing shortcut
    // authority, which reads as generation 0.
    const bool current = currentSpaceGeneration == spaceGeneration && collaborators_.geometryGate.systemLayoutGeneration() == geometryGeneration &&
                         model_.spaceSnapshot() == topology && exactlyOneCurrentSpaceEquals(topology, space) && currentGeometry == geometry &&
                         collaborators_.managementStore && collaborators_.managementStore->isCurrent(managementLease, space.desktopManagementKey(), false);
    if (!current) throw DesktopProfileError::activeSpaceChangedDuringObservation();
}

}  // namespace corvane
