/*
 * Checks how events from a configured launcher are traced and how its panels reach the process
 * registry. The tracer resolves the event's process, looks its window up in the window list, and
 * writes a trace even when the panel is not fit to record. Recording needs a current process
 * instance and exactly one row with a real size. The fixture supplies simulated applications,
 * processes and rows, while the registry keeps its calls in order.
 */
#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"
#include "CorvaneCore/autotile/LauncherPanelTracer.hpp"
#include "Support/launch/RecordingWorkAreaLauncherProcessRegistry.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;

constexpr std::int32_t kLauncher = 70;
constexpr std::int32_t kOther = 71;
// Both applications share this start time, so a process differs by its ID and not by its age.
constexpr ProcessStartTime kLauncherStart{1'700'000'000, 0};

// A launcher and another application on a simulated window list and
// process table; the event names the launcher's window 8 by default.
struct LauncherPanelWorld {
    LauncherPanelWorld() {
        applications.add(kLauncher, "com.example.launcher");
        applications.add(kOther, "com.example.notes");
        processes.setStartTime(kLauncher, kLauncherStart);
        processes.setStartTime(kOther, kLauncherStart);
    }
    // Builds a new tracer on each call, which ends the life of the one returned before. Nothing
    // carries over between two calls except what the shared registry and the other fakes hold.
    LauncherPanelTracer& tracer(bool withRegistry = true) {
        // The window list is a callback that reads rows when asked, so rows may be added before or
        // after the tracer is built.
        tracer_ = std::make_unique<LauncherPanelTracer>(LauncherPanelTracer::Services{
            .applications = applications,
            .processes = processes,
            .clock = world.runtime.clock(),
            .log = world.log,
            .effectiveLaunchers = [] { return LauncherSet{{"com.example.launcher"}, {}}; },
            .windowList = [this] { return rows; },
            .launchDestinationRevision = [] { return std::optional<Uuid>(); },
            .secureInput = [] { return SecureInputDiagnosticSnapshot{}; },
            .registry = withRegistry ? registry : nullptr});
        return *tracer_;
    }
    // With currentEpoch the routing hint gets the identity the process table holds now. Without it
    // the hint keeps the one it was made with, which the tracer reports as not current.
    ManagedWindowEvent event(std::int32_t pid, Kind kind = Kind::windowCreated, bool currentEpoch = true) {
        ManagedWindowEvent made = autoTileEvent(kind, pid, 2.5, 8);
        if (currentEpoch) made.routingHint->process = ProcessInstanceIdentity::current(pid, processes);
        return made;
    }
    // Calling this twice gives two rows for the same window 8, which is how an ambiguous match is
    // made.
    void addRow(std::int64_t width = 600, std::int64_t height = 40) {
        rows.push_back(DebugWindowSnapshot{.windowID = 8, .ownerPID = kLauncher, .layer = 8, .bounds = {10, 20, width, height}});
    }
    std::vector<std::string> traces() const { return world.traces("workspace.logical-launch-handoff.launcher-panel-observed"); }
    // Looks at the first trace and is false when there is none. A check that a detail is missing
    // therefore needs another check that a trace exists.
    bool traced(const std::string& detail) const { return !traces().empty() && traces()[0].find(detail) != std::string::npos; }

    AutoTileWorld world;
    FakeApplicationWorkspace applications;
    FakeProcessServices processes;
    std::vector<DebugWindowSnapshot> rows;
    std::shared_ptr<RecordingWorkAreaLauncherProcessRegistry> registry = std::make_shared<RecordingWorkAreaLauncherProcessRegistry>();
    // Members are destroyed in reverse order, so being last lets the tracer go before the rows and
    // fakes it works on.
    std::unique_ptr<LauncherPanelTracer> tracer_;
};

// The row for window 8 is present, so the silence comes from the process checks and not from an
// empty window list. Process 99 is in neither the application list nor the process table.
TEST(AutoTileLauncherPanels, eventsOfOtherApplicationsOfNoProcessOrOfAProcessNoLongerRunningWriteNothing) {
    LauncherPanelWorld world;
    world.addRow();
    world.tracer().traceConfiguredLauncherPanelEvent(world.event(kOther));
    world.tracer().traceConfiguredLauncherPanelEvent(ManagedWindowEvent{Kind::windowCreated, 0, 1.0});
    world.tracer().traceConfiguredLauncherPanelEvent(world.event(99));
    EXPECT_TRUE(world.traces().empty());
    EXPECT_TRUE(world.registry->calls.empty());
}

TEST(AutoTileLauncherPanels, aSingleCurrentRowIsRecordedAndTracedWithItsBounds) {
    LauncherPanelWorld world;
    world.addRow();
    world.tracer().traceConfiguredLauncherPanelEvent(world.event(kLauncher));
    // The process has to be registered before its panel is recorded.
    EXPECT_EQ(world.registry->calls, (std::vector<std::string>{"register 70 com.example.launcher", "record 8"}));
    for (const char* detail : {"bounds=\"10,20,600,40\"", "bundleConfigured=true", "destinationRevision=none", "eventKind=windowCreated",
                               "exactOnscreenSnapshotCount=1", "layer=8", "processEpochCurrent=true", "routingEvidence=axWindowNumber",
                               "secureInputEnabled=false", "windowID=8"}) {
        EXPECT_TRUE(world.traced(detail)) << detail << " in " << ::testing::PrintToString(world.traces());
    }
}

// The three cases are still traced, each with what is known. An old instance and a zero width keep
// their bounds; two rows leave it open which one is meant, so the count is given and the bounds
// are left out.
TEST(AutoTileLauncherPanels, anOldInstanceTwoRowsOrAZeroSizeRowRecordNoPanel) {
    struct Case {
        const char* name;
        bool currentEpoch;
        int rows;
        std::int64_t width;
        std::vector<std::string> details;
    };
    for (const Case& c : {Case{"old instance", false, 1, 600, {"processEpochCurrent=false", "bounds=\"10,20,600,40\"", "layer=8"}},
                          Case{"two rows", true, 2, 600, {"exactOnscreenSnapshotCount=2"}},
                          Case{"zero size", true, 1, 0, {"bounds=\"10,20,0,40\"", "processEpochCurrent=true"}}}) {
        LauncherPanelWorld world;
        for (int row = 0; row < c.rows; ++row) world.addRow(c.width);
        world.tracer().traceConfiguredLauncherPanelEvent(world.event(kLauncher, Kind::windowCreated, c.currentEpoch));
        EXPECT_TRUE(world.registry->panels.empty()) << c.name;
        for (const std::string& detail : c.details) EXPECT_TRUE(world.traced(detail)) << c.name << ": " << detail;
        if (c.rows == 2) {
            EXPECT_FALSE(world.traced("bounds=")) << c.name;
        }
    }
}

// The destroyed event carries no window number, so there is no single panel to pick and the whole
// process is cleared.
TEST(AutoTileLauncherPanels, aDestroyedEventRemovesItsPanelOrEveryPanelOfTheProcessAndNoRegistryOnlyTraces) {
    LauncherPanelWorld world;
    world.addRow();
    world.tracer().traceConfiguredLauncherPanelEvent(world.event(kLauncher));
    // A second tracer handles this event, so the panel it removes is found through the registry
    // and not in the tracer's own memory.
    world.tracer().traceConfiguredLauncherPanelEvent(ManagedWindowEvent{Kind::windowDestroyed, kLauncher, 3.0});
    EXPECT_EQ(world.registry->calls.back(), "remove all of 70");
    EXPECT_TRUE(world.registry->panels.empty());

    LauncherPanelWorld unregistered;
    unregistered.addRow();
    // A null registry turns recording off but must not suppress the trace.
    unregistered.tracer(false).traceConfiguredLauncherPanelEvent(unregistered.event(kLauncher));
    EXPECT_EQ(unregistered.traces().size(), 1u);
    EXPECT_TRUE(unregistered.registry->calls.empty());
}

}  // namespace
}  // namespace corvane::testing
