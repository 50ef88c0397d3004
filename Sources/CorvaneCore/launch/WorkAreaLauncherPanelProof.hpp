#pragma once

// The answer to "which launcher panel did this input land in": exactly one
// panel of a live launcher, or the reason there is none.

#include <cstdint>
#include <optional>
#include <variant>

#include "CorvaneCore/autotile/WorkAreaLauncherRegistrySnapshot.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInputRejectionReason.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct WorkAreaLauncherPanelProof {
    WorkAreaLauncherProcessRegistration process;
    NativeWindowIdentity nativeIdentity{};
    DebugWindowBounds bounds{};
    std::int64_t layer = 0;

    friend bool operator==(const WorkAreaLauncherPanelProof&, const WorkAreaLauncherPanelProof&) = default;
};

struct WorkAreaLauncherInteractionResolution {
    std::variant<WorkAreaLauncherPanelProof, WorkAreaLauncherInputRejectionReason> value;

    static WorkAreaLauncherInteractionResolution accepted(WorkAreaLauncherPanelProof proof) { return {std::move(proof)}; }
    static WorkAreaLauncherInteractionResolution rejected(WorkAreaLauncherInputRejectionReason reason) { return {reason}; }
    const WorkAreaLauncherPanelProof* proof() const { return std::get_if<WorkAreaLauncherPanelProof>(&value); }
    const WorkAreaLauncherInputRejectionReason* rejection() const { return std::get_if<WorkAreaLauncherInputRejectionReason>(&value); }

    friend bool operator==(const WorkAreaLauncherInteractionResolution&, const WorkAreaLauncherInteractionResolution&) = default;
};

// A Return press has no location; a click has one, in window-server
// coordinates.
struct WorkAreaLauncherInteractionKind {
    std::optional<Point> pointerLocation;

    static WorkAreaLauncherInteractionKind keyboard() { return {}; }
    static WorkAreaLauncherInteractionKind pointer(Point location) { return {location}; }
};

}  // namespace corvane
