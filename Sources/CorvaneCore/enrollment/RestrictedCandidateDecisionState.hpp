#pragma once

// What the candidate decision hands to each window's judgement, and what
// the first phase of that judgement (is this one real window, on one
// current Desktop, new or needing a repair?) hands to the second (where it
// goes). Internal to the event-driven enrollment's files.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct LayoutManagerRestrictedCandidates::RestrictedDecisionInputs {
    const ManagedWindowEvent& event;
    const std::optional<WindowCandidateHint>& hint;
    const std::vector<NativeSpaceInfo>& currentSpaces;
    const AutomaticWorkspaceCapture& capture;
    const WindowSpaceMembershipProviding& membership;
    std::optional<WindowServerAddress> hintedAddress;
    std::optional<NativeWindowIdentity> hintedNativeIdentity;
    // Filled by the judgements: the windows whose destination is only the
    // new-window fallback (no intent, nothing else claimed them), which a
    // promoted intent may still redirect.
    std::set<AutomaticWindowKey>& newWindowFallbackKeys;
};

struct LayoutManagerRestrictedCandidates::RestrictedEligibility {
    std::shared_ptr<ManagedWindow> window;
    AutomaticWindowKey key{};
    Rect axFrame{};
    DebugWindowSnapshot row{};
    bool matchedByFrame = false;
    NativeWindowIdentity nativeIdentity{};
    RestrictedCandidateGeometryBasis basis = RestrictedCandidateGeometryBasis::frameAgreement;
    std::set<std::uint64_t> membership{};
    NativeSpaceInfo space{};
    DisplayGeometry display{};
    std::shared_ptr<DesktopProfile> profile;
    std::vector<std::shared_ptr<ManagedWindow>> activeConflicts{};
    std::map<std::string, std::set<Uuid>> foreignConflicts{};
    Uuid trackingID{};
    std::shared_ptr<ManagedWindow> runtimeWindow;
    bool ownershipOnly = false;
    bool frameRepairRequested = false;
    bool focused = false;
    bool canonicalBindingMissing = true;
    bool destinationIsNewWindowFallback = false;
};

// Frames agree when each of x, y, width and height differs by at most this.
inline constexpr double kRestrictedFrameAgreement = 18.0;
// A window counts on a display when this much of it lies inside.
inline constexpr double kRestrictedMinimumVisibleRatio = 0.2;

}  // namespace corvane
