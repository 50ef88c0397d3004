#pragma once

// One observation of everything on screen, taken before visible Desktops
// get their first model: the Space topology with its generations, the
// window server's list, the Accessibility windows resolved against it, and
// the Spaces of every foreign window. Captured once and shared by the
// Desktops of one initialisation pass; never stored.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct VisibleDesktopInitializationObservation {
    struct Window {
        // The record the model will hold.
        std::shared_ptr<ManagedWindow> window;
        // Its Accessibility frame at capture.
        Rect frame{};
        VisibleSnapshotResolution resolution{};
        // Recognised cheaply as never manageable.
        bool knownUnmanaged = false;
        WindowManageability manageability{};
    };

    NativeSpaceSnapshot topology{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t geometryGeneration = 0;
    std::vector<DebugWindowSnapshot> snapshots{};
    // In the order Accessibility listed them.
    std::vector<Window> windows{};
    // Space ids by window number, for the foreign layer-0 windows whose
    // membership could be read.
    std::map<std::int64_t, std::set<std::uint64_t>> memberships{};
};

}  // namespace corvane
