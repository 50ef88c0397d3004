#pragma once

// The record that the system's fallback focus displaced a closed window.
// The focus model hands in the first twelve fields; the closure focus
// arbiter fills the rest when it stores the record under
// `previousTrackingID`.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/FocusDisplacementOwner.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct FocusDisplacement {
    // The closed window's Desktop; empty when unknown.
    std::string profileID;
    WorkspaceProfileRevision sourceProfileRevision{};
    Uuid previousTrackingID{};
    std::optional<NativeWindowIdentity> previousNativeIdentity{};
    std::int64_t previousWorkAreaID = 0;
    std::optional<NativeWindowIdentity> fallbackNativeIdentity{};
    bool fallbackWasPreexistingCanonical = false;
    std::optional<WindowClosureFallbackRestorationState> fallbackRestorationState{};
    double observedAtUptime = 0;
    std::optional<std::uint64_t> operationGeneration{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    bool preservesLogicalEmptyFocus = false;
    // Filled when stored.
    Uuid id{};
    std::optional<std::int64_t> fallbackWorkAreaID{};
    std::uint64_t knownIntentRevision = 0;
    std::optional<FocusDisplacementOwner> owner{};
    std::optional<FocusDisplacementProvenance> provenance{};
    friend bool operator==(const FocusDisplacement&, const FocusDisplacement&) = default;
};

}  // namespace corvane
