#pragma once

// What the diagnostics report shows of every window the model tracks, taken
// from the model alone: which Desktop, layer and stack position holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct CachedDiagnosticWindow {
    Uuid trackingID{};
    std::int32_t pid = 0;
    // The window-server window number of its binding.
    std::optional<std::int64_t> windowID{};
    // The stack holding it and its position there; none when unassigned.
    std::optional<std::int64_t> workAreaID{};
    std::optional<int> stackIndex{};
    Uuid layerID{};

    friend bool operator==(const CachedDiagnosticWindow&, const CachedDiagnosticWindow&) = default;
    nlohmann::json toJSON() const;
};

struct CachedDiagnosticProfile {
    std::string nativeSpaceID;
    std::int64_t selectedWorkAreaID = 0;
    std::optional<std::int64_t> focusedWorkAreaID{};
    std::optional<Uuid> focusedWindowTrackingID{};
    Uuid activeLayerID{};
    std::vector<CachedDiagnosticWindow> windows;

    friend bool operator==(const CachedDiagnosticProfile&, const CachedDiagnosticProfile&) = default;
    nlohmann::json toJSON() const;
};

struct CachedTrackedDiagnostics {
    static constexpr const char* kSource = "cached-model";

    Date capturedAt{};
    std::vector<CachedDiagnosticProfile> profiles;

    friend bool operator==(const CachedTrackedDiagnostics&, const CachedTrackedDiagnostics&) = default;
    // Always with "source" and "liveAXReads" false: nothing here was read live.
    nlohmann::json toJSON() const;
};

}  // namespace corvane
