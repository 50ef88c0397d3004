/*
 * Turns groups of supplier functions into five named jobs for the collector, each returning one
 * serialised JSON object. The health and workspace builders call their suppliers and lay the
 * answers out under fixed keys, while the other three jobs wrap bytes that are already JSON.
 * Nothing is read when the list is made: the suppliers run when the collector calls a job.
 */
#include "CorvaneCore/archive/DiagnosticsComponents.hpp"

#include "CorvaneCore/shell/FocusHealthSummary.hpp"

namespace corvane {

namespace {

// Throws on malformed input, which ends the job so that the collector reports the component as
// unavailable.
nlohmann::json diagnosticsComponentsParsed(const Bytes& bytes) { return nlohmann::json::parse(bytes.begin(), bytes.end()); }

Bytes diagnosticsComponentsSerialised(const nlohmann::json& object) { return bytesOf(object.dump(2)); }

}  // namespace

nlohmann::json DiagnosticsComponents::health(const DiagnosticsHealthSources& sources) {
    // The trace lines and the focus health come from one call, so both belong to the same
    // snapshot.
    auto [lines, focusHealth] = sources.traceSnapshot();
    nlohmann::json health = nlohmann::json::object();
    // These two suppliers are optional. Without one its key is absent, which a reader can tell
    // apart from a reported false.
    if (sources.accessibilityTrusted) health["accessibility"] = {{"trusted", sources.accessibilityTrusted()}};
    if (sources.secureInput) health["secureInput"] = sources.secureInput();
    health["management"] = sources.management();
    health["excludedApps"] = sources.excludedApps();
    health["launchers"] = sources.launchers();
    health["recentTransitions"] = std::move(lines);
    health["focusHealth"] = std::move(focusHealth);
    return health;
}

nlohmann::json DiagnosticsComponents::workspace(const DiagnosticsWorkspaceSources& sources) {
    // Read once: the handoff entry and the two summaries made from it must
    // describe the same moment.
    const nlohmann::json launch = sources.workAreaLaunchDiagnostics();
    // A launch answer that is not an object has no keys to search, so the end iterator stands for
    // "not found" in both cases and launchPlacement becomes an empty object.
    const auto latency = launch.is_object() ? launch.find("placementLatency") : launch.end();
    return {
        {"management", sources.management()},
        {"activeNativeSpaceID", sources.activeNativeSpaceID()},
        {"restartRestore", sources.restartRestore()},
        {"desktopManagementMappings", sources.desktopManagementMappings()},
        {"desktopLayers", sources.desktopLayers()},
        {"nativeSpaceCapability", sources.nativeSpaceCapability()},
        {"workAreaLaunchHandoff", launch},
        {"focusHealth",
         {{"launchPlacement", latency != launch.end() ? *latency : nlohmann::json::object()},
          {"selectionComparison", FocusHealthSummary::selectionComparison(launch)},
          {"currentRetirementState", sources.retirementState()}}},
        {"activeDesktop", diagnosticsComponentsParsed(sources.desktopsData())},
    };
}

// Each job captures a copy of the sources it uses, since it may still be running after the
// caller's argument is gone.
std::vector<DiagnosticsComponent> DiagnosticsComponents::make(const DiagnosticsSources& sources) {
    return {
        {"health", [s = sources.health] { return diagnosticsComponentsSerialised(health(s)); }},
        {"workspace", [s = sources.workspace] { return diagnosticsComponentsSerialised(workspace(s)); }},
        {"trackedWindows",
         [data = sources.trackedWindowsData] { return diagnosticsComponentsSerialised({{"trackedWindows", diagnosticsComponentsParsed(data())}}); }},
        {"traces",
         [decisions = sources.automaticDecisionsData, traces = sources.workspaceTracesData] {
             // The second supplier is not asked once the first has failed.
             nlohmann::json automaticDecisions = diagnosticsComponentsParsed(decisions());
             return diagnosticsComponentsSerialised(
                 {{"automaticDecisions", std::move(automaticDecisions)}, {"workspaceTraces", diagnosticsComponentsParsed(traces())}});
         }},
        {"replay",
         [data = sources.traceReplayData] { return diagnosticsComponentsSerialised({{"workspaceTraceReplay", diagnosticsComponentsParsed(data())}}); }},
    };
}

}  // namespace corvane
