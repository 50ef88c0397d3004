#pragma once

// The accepted focus of one Desktop at one revision, as the closure focus
// arbiter records it after each published model commit.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureFocusBaselineSnapshot {
    // The Desktop's native Space id.
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::optional<Uuid> focusedTrackingID{};
    std::optional<NativeWindowIdentity> focusedNativeIdentity{};
    // The focused window's WorkArea.
    std::int64_t workAreaID = 0;
    // The window population around the accepted focus, as the baseline
    // builder fills it: the canonical identities of every window of this
    // Desktop; the own identities of every window of every Desktop; the
    // windows of the focused WorkArea; the front of each WorkArea by window;
    // the proof that the Desktop was the visible one, when the committer had it.
    std::unordered_set<NativeWindowIdentity> canonicalNativeIdentities{};
    std::unordered_set<NativeWindowIdentity> knownCanonicalNativeIdentities{};
    std::optional<std::unordered_set<Uuid>> focusedWorkAreaTrackingIDs{};
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};

    friend bool operator==(const WindowClosureFocusBaselineSnapshot&, const WindowClosureFocusBaselineSnapshot&) = default;
};

}  // namespace corvane
