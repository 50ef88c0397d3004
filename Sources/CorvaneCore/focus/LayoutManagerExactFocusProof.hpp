#pragma once

// The exact focused-window proof, the runtime wrappers of focused windows
// and the system's view of focus that every path committing a reported
// focus checks, on the model queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopProfile;
class DirectionalVisibleTopology;
class LayoutModelAccess;
class ManagedWindow;
struct LayoutModelCollaborators;

class LayoutManagerExactFocusProof {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;

    explicit LayoutManagerExactFocusProof(LayoutModelAccess& model);

    // Services of subsystems built elsewhere; without the visible-topology
    // test no exact proof can be given.
    struct ExactFocusProofServices {
        std::shared_ptr<const DirectionalVisibleTopology> visibleTopology;
    };
    void setExactFocusProofServices(ExactFocusProofServices services);
    // The services as last set; the engine's fallback restoration reads the
    // visible-topology test too.
    ExactFocusProofServices exactFocusProofServices() const;
    // Whether this exact window has focus now, by every source, and is a
    // tracked window of the one visible Desktop that holds it. Reads only;
    // every failed or unreadable test answers false.
    bool exactFocusedWindowCommitProof(std::int32_t pid, const NativeWindowIdentity& eventNativeIdentity);
    // With canonical identity on, replaces the wrappers of the active layer's
    // windows by the ones their applications hand out now, without a new
    // revision. Throws focusTransitionSuperseded (or the lease's, the read's
    // or the commit's error) with the model put back as it was.
    void refreshCanonicalRuntimeWrappers(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots, FocusTransitionID transactionID);
    // Makes the observed wrapper the model's wrapper of the window it was
    // resolved to; the model's wrapper afterwards. Throws
    // WindowError::ambiguousFocusedWindow when the two are not provably one
    // window, and a commit error when the replacement fails or leaves none.
    std::shared_ptr<ManagedWindow> adoptFocusedCanonicalRuntimeWrapperIfNeeded(const std::shared_ptr<ManagedWindow>& observed,
                                                                               const std::shared_ptr<ManagedWindow>& resolved, bool publishesRevision,
                                                                               const std::shared_ptr<DesktopProfile>& profile);
    // Whether the window the system reports focused is the tracked window.
    bool isObservedFocusedWindow(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile& profile,
                                 const Snapshots& snapshots);
    // The system's view checks shared by every path that commits a focus the
    // system reports: the frontmost process id, none when unreadable; and,
    // when Space membership is readable, that the selected Space is the
    // profile's and the window lies on it alone (true when unreadable).
    std::optional<std::int32_t> frontmostProcessID() const;
    bool windowSpaceMembershipAllowsFocus(const DesktopProfile& profile, std::int64_t windowID) const;
    // The stack entry at the index where the window is located; none without a location.
    std::shared_ptr<ManagedWindow> locatedStackEntry(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& snapshots) const;
    // The same process epoch and an equal Accessibility element.
    static bool isSameRuntimeElement(const ManagedWindow& a, const ManagedWindow& b);

private:
    // The one current Space whose id is the window's only Space; none otherwise.
    std::optional<NativeSpaceInfo> exactFocusSpace(const NativeSpaceSnapshot& spaces, const std::set<std::uint64_t>& windowSpaceIDs) const;
    // Throws unless the transition is current and the active Space lease holds.
    void requireCurrentWrapperRefresh(const DesktopProfile& profile, FocusTransitionID transactionID);
    void replaceRuntimeWrappersFromLiveWindows(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots, FocusTransitionID transactionID);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    StateLocked<ExactFocusProofServices> exactFocusProofServices_{ExactFocusProofServices{}, "layout-manager.exact-focus-proof-services"};
};

}  // namespace corvane
