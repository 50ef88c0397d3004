/*
 * Judges a Desktop shortcut press in two steps from snapshots passed in by the caller.
 * nativeSwitchCandidate takes the snapshot from before the press and, if the press should change
 * one display, returns a candidate that keeps that snapshot; confirmNativeSwitch later compares
 * the candidate with a snapshot from after the press and turns it into a plan. Both run their
 * checks in a fixed order and return the first rejection, so the reason reported depends on that
 * order. Displays are matched by case-folded identifier, Spaces by key or by full equality.
 */
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRoutePlanner.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "CorvaneCore/model/UserText.hpp"

namespace corvane {

namespace {

using RouteRejection = ConfiguredDesktopShortcutRouteRejection;

std::string routePlannerDisplayKey(const std::string& identifier) { return caseFolded(identifier); }

bool routePlannerSameDisplay(const std::string& left, const std::string& right) {
    return routePlannerDisplayKey(left) == routePlannerDisplayKey(right);
}

// A snapshot whose topology can be reasoned about: Spaces, one selected and
// shown once, one current Space per display, no key twice.
bool routePlannerTopologyIsValid(const ConfiguredDesktopShortcutSnapshot& snapshot) {
    // Later code relies on this check when it dereferences selectedSpace, so it has to stay ahead
    // of those reads.
    if (snapshot.allSpaces.empty() || snapshot.currentSpaces.empty() || !snapshot.selectedSpace) return false;
    const std::string selected = snapshot.selectedSpace->key();
    if (std::ranges::count_if(snapshot.currentSpaces, [&](const NativeSpaceInfo& space) { return space.key() == selected; }) != 1) return false;
    return ConfiguredDesktopShortcutRoutePlanner::uniqueDisplayIdentifiers(snapshot.currentSpaces) &&
           ConfiguredDesktopShortcutRoutePlanner::uniqueStableSpaceKeys(snapshot.allSpaces) &&
           ConfiguredDesktopShortcutRoutePlanner::uniqueStableSpaceKeys(snapshot.currentSpaces);
}

bool routePlannerHasUsableVisibleFrame(const DisplayGeometry& geometry) {
    const Rect& frame = geometry.accessibilityVisibleFrame;
    // Written as greater than zero, so an empty, negative or not-a-number size counts as unusable.
    return frame.size.width > 0 && frame.size.height > 0;
}

std::map<std::string, NativeSpaceInfo> routePlannerCurrentByDisplay(const std::vector<NativeSpaceInfo>& currentSpaces) {
    std::map<std::string, NativeSpaceInfo> byDisplay;
    // emplace keeps the first Space of a repeated display; lists that passed the topology check
    // have no repeats, so no Space is lost.
    for (const auto& space : currentSpaces) byDisplay.emplace(routePlannerDisplayKey(space.displayIdentifier), space);
    return byDisplay;
}

// Only the target's display changed, and it now shows the target.
bool routePlannerOnlyTargetDisplayChanged(const ConfiguredDesktopShortcutSwitchCandidate& candidate,
                                          const ConfiguredDesktopShortcutSnapshot& postEventSnapshot) {
    const auto before = routePlannerCurrentByDisplay(candidate.preEventSnapshot.currentSpaces);
    const auto after = routePlannerCurrentByDisplay(postEventSnapshot.currentSpaces);
    if (before.size() != after.size()) return false;
    const std::string targetDisplay = routePlannerDisplayKey(candidate.targetSpace.displayIdentifier);
    const auto shownAfter = after.find(targetDisplay);
    const auto shownBefore = before.find(targetDisplay);
    if (shownAfter == after.end() || shownAfter->second != candidate.targetSpace) return false;
    if (shownBefore == before.end() || shownBefore->second != candidate.replacedVisibleSpace) return false;
    // With display A showing Desktop 1 and B showing 3, a switch of B to 4 passes only if A still
    // shows 1.
    return std::ranges::all_of(before, [&](const auto& display) {
        if (display.first == targetDisplay) return true;
        const auto shown = after.find(display.first);
        return shown != after.end() && shown->second == display.second;
    });
}

bool routePlannerGeometryUnchanged(const DisplayGeometry& planned, const std::optional<DisplayGeometry>& current) {
    // The identifier is compared exactly here, not case-folded as in the other display
    // comparisons, and a missing current geometry counts as changed.
    return current && current->identifier == planned.identifier && current->appKitFrame == planned.appKitFrame &&
           current->appKitVisibleFrame == planned.appKitVisibleFrame && current->accessibilityFrame == planned.accessibilityFrame &&
           current->accessibilityVisibleFrame == planned.accessibilityVisibleFrame;
}

}  // namespace

std::string_view caseName(ConfiguredDesktopShortcutRouteRejection rejection) {
    switch (rejection) {
        case RouteRejection::snapshotAfterEvent: return "snapshotAfterEvent";
        case RouteRejection::malformedTopology: return "malformedTopology";
        case RouteRejection::desktopMissingOrAmbiguous: return "desktopMissingOrAmbiguous";
        case RouteRejection::destinationGeometryUnavailable: return "destinationGeometryUnavailable";
        case RouteRejection::targetAlreadyVisible: return "targetAlreadyVisible";
        case RouteRejection::targetDisplayVisibilityAmbiguous: return "targetDisplayVisibilityAmbiguous";
        case RouteRejection::postEventSnapshotMissingTarget: return "postEventSnapshotMissingTarget";
        case RouteRejection::postEventTopologyMismatch: return "postEventTopologyMismatch";
    }
    return "unknown";
}

namespace ConfiguredDesktopShortcutRoutePlanner {

bool uniqueDisplayIdentifiers(const std::vector<NativeSpaceInfo>& spaces) {
    std::set<std::string> displays;
    for (const auto& space : spaces) displays.insert(routePlannerDisplayKey(space.displayIdentifier));
    // The set drops a repeat: Spaces on "A", "a" and "B" give two entries against three, so the
    // answer is false. An empty list counts as unique.
    return displays.size() == spaces.size();
}

bool uniqueStableSpaceKeys(const std::vector<NativeSpaceInfo>& spaces) {
    std::set<std::string> keys;
    for (const auto& space : spaces) keys.insert(space.key());
    return keys.size() == spaces.size();
}

std::expected<ConfiguredDesktopShortcutSwitchCandidate, ConfiguredDesktopShortcutRouteRejection> nativeSwitchCandidate(
    const ConfiguredDesktopShortcutIntent& intent, const ConfiguredDesktopShortcutSnapshot& snapshot, const CursorDisplayContext& sourceCursorContext,
    const std::optional<DisplayGeometry>& targetGeometry, const std::optional<WorkAreaLaunchSourceEvidence>& sourceWindowEvidence) {
    // A comparison with a value that is not a number is false, so it fails here.
    if (!(snapshot.capturedAtUptime <= intent.timestamp)) return std::unexpected(RouteRejection::snapshotAfterEvent);
    if (!routePlannerTopologyIsValid(snapshot)) return std::unexpected(RouteRejection::malformedTopology);

    std::vector<NativeSpaceInfo> numbered;
    std::ranges::copy_if(snapshot.allSpaces, std::back_inserter(numbered),
                         [&](const NativeSpaceInfo& space) { return space.desktopIndex == intent.desktopNumber; });
    // The Desktop number must name one Space: none leaves no target, and two leave no way to
    // choose.
    if (numbered.size() != 1) return std::unexpected(RouteRejection::desktopMissingOrAmbiguous);
    const NativeSpaceInfo target = numbered.front();
    const std::string targetKey = target.key();

    // This comes before the geometry check so that a press for a Desktop already in view is
    // reported as such even without a usable geometry; the router treats that reason as a no-op,
    // not as a failure.
    if (std::ranges::any_of(snapshot.currentSpaces, [&](const NativeSpaceInfo& space) { return space.key() == targetKey; })) {
        return std::unexpected(RouteRejection::targetAlreadyVisible);
    }
    std::vector<NativeSpaceInfo> onTargetDisplay;
    std::ranges::copy_if(snapshot.currentSpaces, std::back_inserter(onTargetDisplay),
                         [&](const NativeSpaceInfo& space) { return routePlannerSameDisplay(space.displayIdentifier, target.displayIdentifier); });
    // The target's display must show exactly one Space, because that one is recorded as the Space
    // the switch replaces and confirmation later looks for it there.
    if (onTargetDisplay.size() != 1 || onTargetDisplay.front().key() == targetKey) {
        return std::unexpected(RouteRejection::targetDisplayVisibilityAmbiguous);
    }
    if (!targetGeometry || !routePlannerSameDisplay(targetGeometry->identifier, target.displayIdentifier) ||
        !routePlannerHasUsableVisibleFrame(*targetGeometry)) {
        return std::unexpected(RouteRejection::destinationGeometryUnavailable);
    }
    // The checks above make both dereferences valid. The whole pre-event snapshot goes along
    // because confirmation compares the other displays with it.
    return ConfiguredDesktopShortcutSwitchCandidate{intent,         sourceCursorContext, *snapshot.selectedSpace, onTargetDisplay.front(), target,
                                                    *targetGeometry, sourceWindowEvidence, snapshot};
}

std::expected<ConfiguredDesktopShortcutRoutePlan, ConfiguredDesktopShortcutRouteRejection> confirmNativeSwitch(
    const ConfiguredDesktopShortcutSwitchCandidate& candidate, const ConfiguredDesktopShortcutSnapshot& postEventSnapshot,
    const std::optional<DisplayGeometry>& targetGeometry) {
    // A snapshot from before the press cannot prove the switch. For a press at 10.0, one taken at
    // 9.9 is refused and one at 10.0 or later goes on; a time that is not a number is refused too.
    if (!(postEventSnapshot.capturedAtUptime >= candidate.intent.timestamp)) return std::unexpected(RouteRejection::malformedTopology);
    if (!routePlannerTopologyIsValid(postEventSnapshot)) return std::unexpected(RouteRejection::malformedTopology);

    const NativeSpaceInfo& target = candidate.targetSpace;
    const auto listed = std::ranges::count_if(postEventSnapshot.allSpaces, [&](const NativeSpaceInfo& space) {
        return space.desktopIndex == candidate.intent.desktopNumber && space == target;
    });
    // Full equality is used, not just the key, so a target whose recorded details changed during
    // the switch counts as missing.
    const auto shown = std::ranges::count(postEventSnapshot.currentSpaces, target);
    if (listed != 1 || shown != 1) return std::unexpected(RouteRejection::postEventSnapshotMissingTarget);

    const std::string selected = postEventSnapshot.selectedSpace->key();
    // The selection may stay on the source when the target is on another display, or move to the
    // target. If the source was the Space replaced, it is no longer shown, and the topology check
    // then leaves only the target.
    if (selected != candidate.sourceSpace.key() && selected != target.key()) return std::unexpected(RouteRejection::postEventTopologyMismatch);
    if (!routePlannerOnlyTargetDisplayChanged(candidate, postEventSnapshot)) return std::unexpected(RouteRejection::postEventTopologyMismatch);
    if (!routePlannerGeometryUnchanged(candidate.targetGeometry, targetGeometry)) return std::unexpected(RouteRejection::postEventTopologyMismatch);

    // The plan carries the post-event snapshot, so later checks compare against the state after
    // the switch.
    return ConfiguredDesktopShortcutRoutePlan{candidate.intent,         candidate.sourceCursorContext, candidate.sourceSpace, target,
                                              candidate.targetGeometry, candidate.sourceWindowEvidence, postEventSnapshot};
}

}  // namespace ConfiguredDesktopShortcutRoutePlanner

}  // namespace corvane
