#pragma once

// The authority under which window-closure work runs focus effects: an
// active closure transaction's lease, or the token of an armed preflight
// focus plan. The closure focus arbiter decides whether either is current.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchSourceEvidence.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// The right of one closure transaction over one WorkArea of a Desktop.
struct WindowClosureLease {
    Uuid transactionID{};
    std::string profileID;
    WorkspaceProfileRevision sourceProfileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    Uuid destroyedTrackingID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    std::vector<Uuid> returnCandidateTrackingIDs{};
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    double startedAtUptime = 0;
    double deadlineUptime = 0;
    // Proof of the visible Desktop recorded when the closure began, re-proved
    // before the closure presents or validates on it.
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    bool preservesLogicalEmptyFocus = false;
    std::optional<WorkAreaLaunchSourceEvidence> provisionalEmptySourceEvidence{};
    // The user's input count when the closed window's destruction was
    // observed (from its reservation); none without one.
    std::optional<std::uint64_t> userInputRevisionAtClose{};
    // The count of activations other programs had asked for then (from its
    // reservation); none without one.
    std::optional<std::uint64_t> requestedActivationsAtClose{};
    // Every window Corvane tracked when the close was seen (from its
    // reservation's baseline); none without one. A window focused later that
    // is none of them was mapped after the close.
    std::optional<std::unordered_set<NativeWindowIdentity>> windowsAtClose{};

    friend bool operator==(const WindowClosureLease&, const WindowClosureLease&) = default;
};

// The identity of one armed preflight focus plan.
struct WindowClosurePreflightFocusPlanToken {
    Uuid id{};
    Uuid reservationID{};
    std::string profileID;
    WorkspaceProfileRevision sourceProfileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    // The reservation's deadline.
    double deadlineUptime = 0;
    Uuid destroyedTrackingID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    double destructionObservedAtUptime = 0;
    std::vector<Uuid> returnCandidateTrackingIDs{};
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    // Proof of the visible Desktop, carried for presentation.
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    bool preservesLogicalEmptyFocus = false;

    friend bool operator==(const WindowClosurePreflightFocusPlanToken&, const WindowClosurePreflightFocusPlanToken&) = default;
};

struct WindowClosureFocusEffectAuthority {
    std::variant<WindowClosureLease, WindowClosurePreflightFocusPlanToken> value;

    static WindowClosureFocusEffectAuthority transaction(WindowClosureLease lease) { return {std::move(lease)}; }
    static WindowClosureFocusEffectAuthority preflight(WindowClosurePreflightFocusPlanToken token) { return {std::move(token)}; }
    // The one Desktop the authority covers.
    const std::string& profileID() const {
        return std::visit([](const auto& authority) -> const std::string& { return authority.profileID; }, value);
    }

    friend bool operator==(const WindowClosureFocusEffectAuthority&, const WindowClosureFocusEffectAuthority&) = default;
};

}  // namespace corvane
