#pragma once

// How the front of one WorkArea looked when a focus baseline was taken: its
// front window and activation history, and, for the states built across the
// visible Desktops, which Desktop at which revision and the proof that it
// was the visible one. The closure focus work repairs a WorkArea's front
// from it after a window closed and the system focused a fallback window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/SharedImmutableValue.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureFallbackRestorationState {
    std::int64_t workAreaID = 0;
    Uuid frontTrackingID{};
    std::vector<Uuid> activationHistory{};
    // The Desktop's native Space id.
    std::optional<std::string> profileID{};
    std::optional<WorkspaceProfileRevision> profileRevision{};
    std::optional<NativeWindowIdentity> frontNativeIdentity{};
    // The same for every window of the visible Desktops: held once.
    SharedImmutableValue<VisibleDesktopTargetEvidence> visibleTarget{};

    friend bool operator==(const WindowClosureFallbackRestorationState&, const WindowClosureFallbackRestorationState&) = default;
};

}  // namespace corvane
