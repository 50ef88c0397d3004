#pragma once

// Where the diagnostics document's parts come from. Each supplier reads one
// subsystem's state under that subsystem's own locks (or on the model queue)
// and may throw; they run on the diagnostics queue, never on the main thread.
// The start-up fills them from the live components; tests give their own.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct DiagnosticsHealthSources {
    // Both empty on a system that grants no such permissions: their keys
    // are then left out.
    std::function<bool()> accessibilityTrusted;
    // {"enabled", "holderPID", "holderKnown"}.
    std::function<nlohmann::json()> secureInput;
    // {"globalPaused", "userPaused", "safetyPauseReason"}.
    std::function<nlohmann::json()> management;
    // {"count", "recoveryWarning"}.
    std::function<nlohmann::json()> excludedApps;
    // {"builtInsOverridden", "userBundleIdentifiers", "recoveryWarning"}.
    std::function<nlohmann::json()> launchers;
    // The recent trace lines, oldest first, and their health summary.
    std::function<std::pair<std::vector<std::string>, nlohmann::json>()> traceSnapshot;
};

struct DiagnosticsWorkspaceSources {
    // {"activeDesktopManaged", "managementEffective"}.
    std::function<nlohmann::json()> management;
    std::function<std::string()> activeNativeSpaceID;
    std::function<nlohmann::json()> restartRestore;
    std::function<nlohmann::json()> desktopManagementMappings;
    std::function<nlohmann::json()> desktopLayers;
    // {"available", "failureReason"}.
    std::function<nlohmann::json()> nativeSpaceCapability;
    std::function<nlohmann::json()> workAreaLaunchDiagnostics;
    std::function<nlohmann::json()> retirementState;
    // JSON bytes, read on the model queue.
    std::function<Bytes()> desktopsData;
};

struct DiagnosticsSources {
    DiagnosticsHealthSources health;
    DiagnosticsWorkspaceSources workspace;
    std::function<Bytes()> trackedWindowsData;
    std::function<Bytes()> automaticDecisionsData;
    std::function<Bytes()> workspaceTracesData;
    std::function<Bytes()> traceReplayData;
};

}  // namespace corvane
