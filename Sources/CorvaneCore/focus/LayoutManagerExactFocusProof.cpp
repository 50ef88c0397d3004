/*
 * Proves that one window, named by process id and native identity, has focus by the account of
 * several independent sources, and answers false at the first that disagrees. The proof asks
 * Accessibility for the application's focused window, then checks the system-wide focus and the
 * frontmost process. After that the window's Space picks the Desktop profile, in whose stack the
 * window must be found. The visible-topology service has to be set beforehand, or no proof
 * succeeds. The services sit behind a lock, and each proof works on a snapshot of them.
 */
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/DirectionalVisibleTopology.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

// The exact focused-window proof: only when the application, the system,
// the frontmost process, the window server's Space membership and the
// visible Desktop's model all name the same window may a waiting launch
// presentation treat it as focused. Reads only.

namespace corvane {

LayoutManagerExactFocusProof::LayoutManagerExactFocusProof(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

void LayoutManagerExactFocusProof::setExactFocusProofServices(ExactFocusProofServices services) {
    exactFocusProofServices_.withLock([&](ExactFocusProofServices& current) { current = std::move(services); });
}

LayoutManagerExactFocusProof::ExactFocusProofServices LayoutManagerExactFocusProof::exactFocusProofServices() const {
    return exactFocusProofServices_.snapshot();
}

std::shared_ptr<ManagedWindow> LayoutManagerExactFocusProof::locatedStackEntry(const ManagedWindow& window, const DesktopProfile& profile,
                                                                               const Snapshots& snapshots) const {
    const auto location = model_.focusLocation().workAreaLocation(window, profile, snapshots);
    if (!location) return nullptr;
    const auto stack = location->workArea->windows();
    // The sign is tested before the cast to size_t below, which would turn -1 into a huge index.
    // With three windows in the stack, only 0 to 2 pass.
    if (location->index < 0 || location->index >= static_cast<int>(stack.size())) return nullptr;
    return stack[static_cast<std::size_t>(location->index)];
}

std::optional<NativeSpaceInfo> LayoutManagerExactFocusProof::exactFocusSpace(const NativeSpaceSnapshot& spaces, const std::set<std::uint64_t>& windowSpaceIDs) const {
    // A window on no Space, or on several at once, can't be tied to one Desktop.
    if (windowSpaceIDs.size() != 1) return std::nullopt;
    const std::uint64_t only = *windowSpaceIDs.begin();
    std::optional<NativeSpaceInfo> found;
    for (const auto& space : spaces.currentSpaces) {
        // Either id of a Space may match: for a window on Space 7, a current Space counts when its
        // id64 or its managedSpaceID is 7.
        if (space.id64 != only && space.managedSpaceID != only) continue;
        // A second match makes the Space ambiguous, so the answer is none rather than the first
        // one found.
        if (found) return std::nullopt;
        found = space;
    }
    return found;
}

bool LayoutManagerExactFocusProof::exactFocusedWindowCommitProof(std::int32_t pid, const NativeWindowIdentity& eventNativeIdentity) {
    const auto membership = model_.windowSpaceMembershipProvider();
    const auto topology = exactFocusProofServices_.snapshot().visibleTopology;
    if (!membership || !topology) return false;
    auto& accessibility = collaborators_.accessibility;
    try {
        const auto applicationFocused = accessibility.focusedWindow(pid);
        // A window without a native identity compares unequal to the event's identity, so it fails
        // here too.
        if (!applicationFocused || applicationFocused->pid() != pid || applicationFocused->nativeWindowIdentity() != eventNativeIdentity) return false;
        if (accessibility.liveness(*applicationFocused) != WindowLiveness::valid) return false;
        if (!accessibility.manageability(*applicationFocused).isManageable) return false;

        const auto systemFocused = accessibility.focusedWindow();
        const auto& frontmost = accessibility.frontmostApplicationProvider();
        // An unset provider and one that can't name a process both leave this empty. An empty
        // value differs from any pid, so the proof then fails.
        const std::optional<ProcessID> frontmostPID = frontmost ? frontmost() : std::nullopt;
        if (!systemFocused || frontmostPID != pid || systemFocused->nativeWindowIdentity() != eventNativeIdentity) return false;

        const Snapshots snapshots = model_.currentSnapshots();
        const auto windowSpaceIDs = membership->spaceIDs(eventNativeIdentity.windowID);
        const NativeSpaceSnapshot spaces = model_.spaceSnapshot();
        // Both tests must pass before the membership set is dereferenced and the current Spaces
        // are used to choose a Desktop.
        if (!windowSpaceIDs || !topology->validDirectionalVisibleTopology(spaces)) return false;
        const auto space = exactFocusSpace(spaces, *windowSpaceIDs);
        if (!space) return false;

        const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
        const auto profile = profiles.find(space->key());
        // A Desktop that has no profile yet, or one not initialized, has no stack to prove the
        // window against.
        if (profile == profiles.end() || !profile->second || !profile->second->isInitialized()) return false;
        const auto entry = locatedStackEntry(*applicationFocused, *profile->second, snapshots);
        // The entry was found by position, so its identity is compared once more with the event's.
        return entry && entry->nativeWindowIdentity() == eventNativeIdentity;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace corvane
