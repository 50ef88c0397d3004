#pragma once

// Proof that a Desktop is the one shown on its display, captured once and
// re-proved without tolerance before every presentation: management not
// paused and the runtime running, both generations unchanged, the display's
// geometry exactly as captured, the management lease still accepted, and a
// fresh Space snapshot identical to the captured one with the Space shown
// exactly once. Each read takes its owner's lock alone, so the check runs
// on any thread, the main thread inside the presentation gates included.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DesktopProfile;
class DisplayGeometryProviding;
class ManagementStateController;
class NativeSpaceProviding;

// What a capture may be given instead of reading it fresh.
struct VisibleDesktopTargetCaptureInputs {
    std::optional<NativeSpaceSnapshot> topology{};
    std::optional<NativeSpaceInfo> expectedSpace{};
    std::optional<DisplayGeometry> displayGeometry{};
    std::optional<DesktopManagementLease> managementLease{};
    std::optional<std::uint64_t> spaceGeneration{};
    std::optional<std::uint64_t> geometryGeneration{};
};

class VisibleDesktopTargetCurrency {
public:
    struct Collaborators {
        std::shared_ptr<const ManagementStateController> managementState;
        std::function<bool()> runtimeIsShuttingDown;
        // The Space generation.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        // The system layout generation.
        const AutomaticGeometryAuthorityGate& geometryGate;
        std::shared_ptr<const DisplayGeometryProviding> displayGeometry;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        // The lease of the management available for that Space, if any.
        std::function<std::optional<DesktopManagementLease>(const NativeSpaceInfo&)> availableManagementLease;
    };

    using CaptureInputs = VisibleDesktopTargetCaptureInputs;

    explicit VisibleDesktopTargetCurrency(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // None when the profile's Desktop cannot be proven the visible one.
    // Given generations are not compared here: the caller's lease vouches
    // for them, and the currency check compares them.
    std::optional<VisibleDesktopTargetEvidence> capture(const DesktopProfile& profile, const CaptureInputs& inputs = {}) const;
    bool isCurrent(const VisibleDesktopTargetEvidence& evidence) const;

private:
    Collaborators collaborators_;
};

}  // namespace corvane
