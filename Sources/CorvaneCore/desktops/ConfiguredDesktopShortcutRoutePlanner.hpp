#pragma once

// The pure decisions of watching a Desktop shortcut press: before the
// system acts, whether the press will show another Space on one display
// (a candidate); after it acted, whether a fresh snapshot shows exactly that
// switch and nothing else (a plan). No state, no side effects, no traces:
// callers trace the rejections.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"

namespace corvane {

// A press that, judged before the event, will make the system switch one display.
struct ConfiguredDesktopShortcutSwitchCandidate {
    ConfiguredDesktopShortcutIntent intent{};
    CursorDisplayContext sourceCursorContext{};
    // The pre-event snapshot's selected Space.
    NativeSpaceInfo sourceSpace{};
    // The Space the target's display shows now, which the switch replaces.
    NativeSpaceInfo replacedVisibleSpace{};
    NativeSpaceInfo targetSpace{};
    DisplayGeometry targetGeometry{};
    std::optional<WorkAreaLaunchSourceEvidence> sourceWindowEvidence{};
    ConfiguredDesktopShortcutSnapshot preEventSnapshot{};

    friend bool operator==(const ConfiguredDesktopShortcutSwitchCandidate&, const ConfiguredDesktopShortcutSwitchCandidate&) = default;
};

enum class ConfiguredDesktopShortcutRouteRejection {
    snapshotAfterEvent,
    malformedTopology,
    desktopMissingOrAmbiguous,
    destinationGeometryUnavailable,
    targetAlreadyVisible,
    targetDisplayVisibilityAmbiguous,
    postEventSnapshotMissingTarget,
    postEventTopologyMismatch,
};

// The case name, as traces write it.
std::string_view caseName(ConfiguredDesktopShortcutRouteRejection rejection);

namespace ConfiguredDesktopShortcutRoutePlanner {

std::expected<ConfiguredDesktopShortcutSwitchCandidate, ConfiguredDesktopShortcutRouteRejection> nativeSwitchCandidate(
    const ConfiguredDesktopShortcutIntent& intent, const ConfiguredDesktopShortcutSnapshot& snapshot, const CursorDisplayContext& sourceCursorContext,
    const std::optional<DisplayGeometry>& targetGeometry, const std::optional<WorkAreaLaunchSourceEvidence>& sourceWindowEvidence);

std::expected<ConfiguredDesktopShortcutRoutePlan, ConfiguredDesktopShortcutRouteRejection> confirmNativeSwitch(
    const ConfiguredDesktopShortcutSwitchCandidate& candidate, const ConfiguredDesktopShortcutSnapshot& postEventSnapshot,
    const std::optional<DisplayGeometry>& targetGeometry);

// The display identifiers, ignoring case, are pairwise distinct.
bool uniqueDisplayIdentifiers(const std::vector<NativeSpaceInfo>& spaces);
// The Space keys are pairwise distinct.
bool uniqueStableSpaceKeys(const std::vector<NativeSpaceInfo>& spaces);

}  // namespace ConfiguredDesktopShortcutRoutePlanner

}  // namespace corvane
