/*
 * Turns a closure lease and a registry into one of three answers: a window to focus, a window or
 * nothing to wait for, or an empty WorkArea. Tracking IDs of the registry's windows go through the
 * successor choice, and the position that comes back picks the window from the same list. On
 * request, a chosen window that fails readiness as unavailable may give way to the window the
 * system itself focused. Otherwise the chosen one must pass liveness and manageability.
 */
#include "CorvaneCore/closure/WindowClosureSuccessorResolver.hpp"

#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorChoice.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

WindowClosureSuccessorResolution WindowClosureSuccessorResolver::resolveCanonicalClosureSuccessor(const WindowClosureLease& lease,
                                                                                                 const ProfileWindowRegistry& registry,
                                                                                                 bool allowingVerifiedLocalFallback) const {
    const auto windows = registry.windows(lease.workAreaID);
    if (windows.empty()) return {WindowClosureSuccessorResolution::Empty{}};
    const std::set<Uuid> skipped = c_.closureFocus.skippedSuccessorTrackingIDs(lease.transactionID);
    // Windows walked past (closing too, as when a program quits with all its
    // windows, or on another Desktop) wait in the stack for their own
    // retirement: with nothing else left, the WorkArea has no successor and
    // its empty panel takes the keyboard, rather than the window manager's
    // fallback in another WorkArea.
    const bool onlyWalkedPast =
        std::ranges::all_of(windows, [&](const std::shared_ptr<ManagedWindow>& window) { return skipped.contains(window->trackingID()); });
    if (onlyWalkedPast) return {WindowClosureSuccessorResolution::Empty{}};

    // The focused index is raised to at least 0 before the cast, since a negative value would turn
    // into a huge unsigned one.
    WindowClosureSuccessorChoiceInput input{.returnCandidates = lease.returnCandidateTrackingIDs,
                                            .focused = registry.focusedTrackingID(lease.workAreaID),
                                            .focusedIndex = static_cast<std::size_t>(std::max(0, registry.focusedIndex(lease.workAreaID))),
                                            .destroyed = lease.destroyedTrackingID,
                                            .skipped = skipped};
    // The stack must keep the order of the window list, because the chosen position indexes that
    // list directly. Filtering or sorting one without the other would pick the wrong window.
    for (const auto& window : windows) input.stack.push_back(window->trackingID());
    const auto chosen = chooseWindowClosureSuccessor(input);
    if (!chosen) return {WindowClosureSuccessorResolution::Unready{}};
    const std::shared_ptr<ManagedWindow>& candidate = windows[*chosen];

    if (allowingVerifiedLocalFallback) {
        const auto readiness = c_.readiness.workAreaReturnCandidateReadiness(*candidate, lease.visibleTarget);
        const auto* failure = std::get_if<WindowClosureFailureCode>(&readiness);
        // Only an unavailable candidate opens the fallback. Any other readiness result, and a
        // fallback that finds nothing, leaves the chosen candidate to the gate below.
        if (failure && *failure == WindowClosureFailureCode::successorUnavailable) {
            if (auto fallback = verifiedLocalFallback(lease, windows, skipped)) return {WindowClosureSuccessorResolution::Ready{fallback}};
        }
    }
    // The candidate goes along with the unready answer, so the caller can tell which window held
    // up the closure.
    if (c_.accessibility.liveness(*candidate) != WindowLiveness::valid) return {WindowClosureSuccessorResolution::Unready{candidate}};
    if (!c_.accessibility.manageability(*candidate).isManageable) return {WindowClosureSuccessorResolution::Unready{candidate}};
    return {WindowClosureSuccessorResolution::Ready{candidate}};
}

// Accepts the system's focused window only when independent checks agree: its process is
// frontmost, its native identity matches a window of this WorkArea, that window is an unskipped
// return candidate other than the closed one, and it passes the full readiness test. Null means
// that no fallback applies, and the caller goes on with its own candidate.
std::shared_ptr<ManagedWindow> WindowClosureSuccessorResolver::verifiedLocalFallback(const WindowClosureLease& lease,
                                                                                     const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                                                                                     const std::set<Uuid>& skipped) const {
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = c_.focusedWindow ? c_.focusedWindow() : nullptr;
    } catch (const RuntimeFault&) {
        // A runtime fault must reach the caller. Any other exception from the focus query only
        // means that there is no fallback, so this handler has to stand before the catch-all.
        throw;
    } catch (...) {
        return nullptr;
    }
    if (!focused) return nullptr;
    const auto identity = focused->nativeWindowIdentity();
    if (!identity) return nullptr;
    const auto frontmost = c_.frontmostPID ? c_.frontmostPID() : std::nullopt;
    if (!frontmost || *frontmost != identity->process.pid) return nullptr;
    // The match is by native identity and not by pointer, as the focus query may hand back a
    // different object for the same window. The registry's own object is the one returned.
    const auto found = std::ranges::find_if(windows, [&](const std::shared_ptr<ManagedWindow>& window) {
        return window->nativeWindowIdentity() == identity && window->trackingID() != lease.destroyedTrackingID &&
               std::ranges::find(lease.returnCandidateTrackingIDs, window->trackingID()) != lease.returnCandidateTrackingIDs.end() &&
               !skipped.contains(window->trackingID());
    });
    if (found == windows.end()) return nullptr;
    const auto readiness = c_.readiness.workAreaReturnCandidateReadiness(**found, lease.visibleTarget);
    if (!std::holds_alternative<ClosureSuccessorReadinessProof>(readiness)) return nullptr;
    return *found;
}

}  // namespace corvane
