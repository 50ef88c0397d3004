// Keeping the launch destination alive when the window it was published
// from closes and focus verifiably moves to a successor in the same
// WorkArea: the destination moves onto the successor, or, when that cannot
// be proven, is dropped while nothing hangs on it.

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

// The successor stands in the destination's WorkArea of the active layer,
// as the very window it is (tracking id and native identity).
bool successorIsInWorkArea(const DesktopProfile& profile, std::int64_t workAreaID, const ManagedWindow& successor,
                           const NativeWindowIdentity& successorIdentity) {
    // Only the active layer is searched, so a WorkArea that exists in another layer of the same
    // profile counts as missing here and the answer is false.
    const auto& areas = profile.activeLayer()->workAreas();
    const auto area = areas.find(workAreaID);
    if (area == areas.end()) return false;
    for (const auto& window : area->second->windows()) {
        // Both halves are needed. A tracking id alone would accept a record whose native identity
        // has changed since the caller read it, and a window that currently has no native identity
        // compares unequal and is passed over.
        if (window->trackingID() == successor.trackingID() && window->nativeWindowIdentity() == successorIdentity) return true;
    }
    return false;
}

}  // namespace

// True means the arbiter moved the destination and handed back its replacement; every other
// outcome is false. False alone does not tell whether the destination was left as it was, because
// some failures ask the arbiter to drop it and others do not touch it. The checks run from cheap
// to costly: whose destination it is, who the successor is, whether the Space and layout still
// agree, and last the exchange in the arbiter.
bool LayoutManagerWorkAreaLaunchDestination::rebaseWorkAreaLaunchDestinationAfterVerifiedWindowClosure(const WindowClosureLease& lease,
                                                                                                       const std::shared_ptr<ManagedWindow>& successor,
                                                                                                       const DesktopProfile& profile,
                                                                                                       FocusTransitionID transitionID) {
    LaunchArbiter& arbiter = *collaborators_.arbiter;
    // One copy is judged from here to the end. Its revision is handed back to the arbiter with
    // each request, naming exactly the destination these checks were made on.
    const std::optional<WorkAreaLaunchDestination> destination = arbiter.currentDestination();
    if (!destination) return false;
    // Another closure's destination is not ours to move.
    if (destination->nativeSpaceID != lease.profileID || destination->workAreaID != lease.workAreaID ||
        destination->sourceWindowIdentity != lease.destroyedNativeIdentity) {
        // This return comes before any clearIdle on purpose: a destination published from window 9
        // must survive the closing of window 7, so a mismatch neither moves nor drops it.
        return false;
    }
    const NativeWindowIdentity& closed = lease.destroyedNativeIdentity;
    // Shared by the failures below. They have established that the destination belonged to the
    // closed window, so leaving it would keep it tied to a window that is gone. The request
    // carries the revision and the closed identity rather than asking for whatever destination
    // stands now.
    const auto clearIdle = [&] { arbiter.clearIdleDestinationAfterVerifiedWindowClosure(destination->revision, closed); };
    // Empty both when there is no successor and when the successor has no native identity, so one
    // test below covers the two cases. The later steps and the log all use this copy, even if the
    // window's record changes meanwhile.
    const std::optional<NativeWindowIdentity> successorIdentity = successor ? successor->nativeWindowIdentity() : std::nullopt;
    // The order matters: the first test protects the dereferences of successor and
    // successorIdentity in the ones after it.
    if (!successorIdentity || successor->bundleIdentifier().empty() ||
        !successorIsInWorkArea(profile, destination->workAreaID, *successor, *successorIdentity)) {
        clearIdle();
        return false;
    }
    const std::optional<NativeSpaceInfo> space = visibleSpace(profile);
    // A verified successor is not enough. If the Space, a generation, the management lease or the
    // layout has moved since publication, the destination is out of date whichever window it hangs
    // on, and it is dropped instead of carried over.
    if (!space || !workAreaLaunchDestinationIsCurrent(*destination, profile, *space)) {
        clearIdle();
        return false;
    }
    // Read again: the window's record may have changed while the checks ran.
    const std::string bundleIdentifier = successor->bundleIdentifier();
    std::optional<WorkAreaLaunchDestination> replacement;
    // A successor equal to the closed window would leave the destination on the very window that
    // was destroyed. Failing either test does not return here; it leaves replacement empty, so the
    // case takes the logged path below.
    if (!bundleIdentifier.empty() && *successorIdentity != closed) {
        replacement = arbiter.rebaseDestinationAfterVerifiedWindowClosure(destination->revision, closed, *successorIdentity, bundleIdentifier,
                                                                          collaborators_.uptime());
    }
    const AppLog& log = collaborators_.log;
    // Reached in three ways: the bundle identifier turned out empty on the second read, the
    // successor is the closed window, or the arbiter declined the exchange. The trace gives the
    // same reason for all three.
    if (!replacement) {
        clearIdle();
        log.trace("workspace.launch-destination.closure-rebase-skipped", TraceTransactionID(transitionID.rawValue),
                  {{"destinationRevision", destination->revision.uuidString()},
                   {"destinationSpace", destination->nativeSpaceID},
                   {"destinationWorkArea", std::to_string(destination->workAreaID)},
                   {"reason", "authority-changed"},
                   {"successorPID", std::to_string(successorIdentity->process.pid)},
                   {"successorWindowID", std::to_string(successorIdentity->windowID)}},
                  log.desktop());
        return false;
    }
    // The callback is empty because this code has no value of its own to change under the
    // generation; what counts is that a mutation takes place. It runs only after the destination
    // has moved, not on the paths that drop it.
    collaborators_.directionalGeneration.mutate([] {});
    log.trace("workspace.launch-destination.rebased-after-closure", TraceTransactionID(transitionID.rawValue),
              {{"closedPID", std::to_string(closed.process.pid)},
               {"closedWindowID", std::to_string(closed.windowID)},
               {"destinationSpace", replacement->nativeSpaceID},
               {"destinationWorkArea", std::to_string(replacement->workAreaID)},
               {"previousDestinationRevision", destination->revision.uuidString()},
               {"replacementDestinationRevision", replacement->revision.uuidString()},
               {"sourceBundleIdentifier", replacement->sourceBundleIdentifier},
               {"sourcePID", std::to_string(successorIdentity->process.pid)},
               {"sourceWindowID", std::to_string(successorIdentity->windowID)}},
              log.desktop());
    return true;
}

}  // namespace corvane
