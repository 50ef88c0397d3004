/*
 * Filters window events down to those of configured launchers, then compares each event with a
 * fresh window list and the process now behind its pid. What agrees is written to the registry,
 * and a trace line is written whether or not the registry took anything.
 */
#include "CorvaneCore/autotile/LauncherPanelTracer.hpp"

#include <algorithm>

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

namespace {

const char* launcherPanelFlag(bool value) { return value ? "true" : "false"; }

}  // namespace

void LauncherPanelTracer::traceConfiguredLauncherPanelEvent(const ManagedWindowEvent& event) {
    if (event.pid <= 0) return;
    const std::shared_ptr<RunningApplication> application = s_.applications.application(event.pid);
    if (!application) return;
    // A missing identifier or name becomes empty text, which LauncherSet::contains never matches,
    // so an application reporting neither stops here.
    const std::string bundleIdentifier = application->bundleIdentifier().value_or("");
    const std::string appName = application->localizedName().value_or("");
    const LauncherSet launchers = s_.effectiveLaunchers();
    if (!launchers.contains(bundleIdentifier, appName)) return;

    // The clock is read on both sides of the list call: the difference is the traced latency, cut
    // to whole milliseconds (12.5 becomes 12), and the later reading dates the recorded panel.
    const double before = s_.clock.uptime();
    const std::vector<DebugWindowSnapshot> rows = s_.windowList();
    const double observedAt = s_.clock.uptime();
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    std::vector<DebugWindowSnapshot> matching;
    // Without a native identity nothing is matched, so the count is traced as 0 and no panel is
    // recorded.
    if (identity) {
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(matching),
                     [&](const DebugWindowSnapshot& row) { return row.ownerPID == event.pid && row.windowID == identity->windowID; });
    }

    const std::optional<ProcessInstanceIdentity> current = ProcessInstanceIdentity::current(event.pid, s_.processes);
    if (current && s_.registry) s_.registry->registerProcess(*current, bundleIdentifier, appName);
    const std::optional<ProcessInstanceIdentity> hinted = event.routingHint ? event.routingHint->process : std::nullopt;
    // Both identities must be present and equal; a pid taken over by another process therefore
    // does not count as the event's process.
    const bool processEpochCurrent = hinted && current && *hinted == *current;

    if (s_.registry) {
        const bool single = matching.size() == 1 && processEpochCurrent;
        if (event.kind == ManagedWindowEventKind::windowDestroyed) {
            // Removal asks for neither a match nor a current process, since a destroyed window may
            // already have left the list.
            s_.registry->removePanel(identity, event.pid);
        } else if (identity && single && matching[0].bounds.width > 0 && matching[0].bounds.height > 0) {
            s_.registry->recordPanel(*identity, matching[0].bounds, matching[0].layer, observedAt);
        }
    }

    const std::optional<Uuid> destination = s_.launchDestinationRevision();
    TraceDetails details{
        {"appNameConfigured", launcherPanelFlag(launchers.appNames.contains(appName))},
        {"bundleConfigured", launcherPanelFlag(launchers.bundleIdentifiers.contains(bundleIdentifier))},
        {"bundleIdentifier", bundleIdentifier},
        {"destinationRevision", destination ? destination->uuidString() : "none"},
        {"eventKind", std::string(caseName(event.kind))},
        {"eventUptime", AppLog::shortestDecimalText(event.observedAtUptime)},
        {"exactOnscreenSnapshotCount", std::to_string(matching.size())},
        {"pid", std::to_string(event.pid)},
        {"processEpochCurrent", launcherPanelFlag(processEpochCurrent)},
        {"routingEvidence", event.routingHint ? std::string(caseName(event.routingHint->evidence)) : "none"},
        {"snapshotLatencyMs", std::to_string(static_cast<std::int64_t>(std::max(0.0, observedAt - before) * 1000))},
        {"windowID", identity ? std::to_string(identity->windowID) : "unknown"},
    };
    // Bounds and layer are traced for a single match even when the process check kept them out of
    // the registry.
    if (matching.size() == 1) {
        const DebugWindowBounds& bounds = matching[0].bounds;
        details["bounds"] = std::to_string(bounds.x) + "," + std::to_string(bounds.y) + "," + std::to_string(bounds.width) + "," + std::to_string(bounds.height);
        details["layer"] = std::to_string(matching[0].layer);
    }
    details.merge(s_.secureInput().traceDetails());
    s_.log.trace("workspace.logical-launch-handoff.launcher-panel-observed", {}, details, s_.log.desktop());
}

}  // namespace corvane
