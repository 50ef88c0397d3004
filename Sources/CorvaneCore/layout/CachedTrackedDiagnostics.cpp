/*
 * Builds the JSON of the diagnostics report from the inside out: the report serializes its
 * profiles, and each profile serializes its windows. Values are copied from the structs as they
 * stand, and vector order is kept.
 */
#include "CorvaneCore/layout/CachedTrackedDiagnostics.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

// Leaves the key out instead of writing null. Presence is tested, not the value, so a stackIndex
// of 0 is still written.
template <class Value>
void cachedDiagnosticsSetIfPresent(nlohmann::json& object, const char* key, const std::optional<Value>& value) {
    if (value) object[key] = *value;
}

}  // namespace

nlohmann::json CachedDiagnosticWindow::toJSON() const {
    nlohmann::json object = {{"trackingID", trackingID.uuidString()}, {"pid", pid}, {"layerID", layerID.uuidString()}};
    cachedDiagnosticsSetIfPresent(object, "windowID", windowID);
    cachedDiagnosticsSetIfPresent(object, "workAreaID", workAreaID);
    cachedDiagnosticsSetIfPresent(object, "stackIndex", stackIndex);
    return object;
}

nlohmann::json CachedDiagnosticProfile::toJSON() const {
    // Starting "windows" as an array makes a profile without windows report [] there.
    nlohmann::json object = {{"nativeSpaceID", nativeSpaceID},
                             {"selectedWorkAreaID", selectedWorkAreaID},
                             {"activeLayerID", activeLayerID.uuidString()},
                             {"windows", nlohmann::json::array()}};
    cachedDiagnosticsSetIfPresent(object, "focusedWorkAreaID", focusedWorkAreaID);
    // Written by hand because the helper would assign the Uuid itself, while ids appear here as
    // their string form.
    if (focusedWindowTrackingID) object["focusedWindowTrackingID"] = focusedWindowTrackingID->uuidString();
    for (const auto& window : windows) object["windows"].push_back(window.toJSON());
    return object;
}

nlohmann::json CachedTrackedDiagnostics::toJSON() const {
    nlohmann::json object = {{"source", kSource},
                             {"liveAXReads", false},
                             {"capturedAt", capturedAt.secondsSinceReferenceDate},
                             {"profiles", nlohmann::json::array()}};
    for (const auto& profile : profiles) object["profiles"].push_back(profile.toJSON());
    return object;
}

}  // namespace corvane
