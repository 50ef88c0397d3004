// Cost of one automatic pass of the retirement judge: every tracked window
// of a Desktop observed against a signed capture, while one application's
// windows are being destroyed.

#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/StandardErrorSystemLog.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace corvane {
namespace {

Uuid benchmarkTrackingID(std::uint32_t number) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", number);
    return *Uuid::fromString(text);
}

// `windows` tracked windows in ten applications of equal size; the first
// application's windows are destroyed (a tenth of all) and gone from a
// capture of as many rows as there are windows.
void observeTrackedWindows(benchmark::State& state) {
    const auto windowCount = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t perProcess = windowCount / 10;
    ProductionRuntime runtime;
    SessionHealthMonitor sessionHealth;
    // The production log: trace lines are debug entries it does not write.
    StandardErrorSystemLog systemLog;
    AppLog log(runtime.clock(), systemLog, sessionHealth);
    double uptime = 1000;
    WindowRetirementCoordinator coordinator(runtime, log, {}, [&] { return uptime; });

    std::vector<WindowRetirementObservation> observations;
    std::vector<DebugWindowSnapshot> rows;
    for (std::uint32_t index = 0; index < windowCount; ++index) {
        const std::uint32_t process = index / perProcess;
        const ProcessInstanceIdentity owner{static_cast<std::int32_t>(500 + process), Date::fromSecondsSince1970(1'700'000'000.0 + process)};
        const NativeWindowIdentity identity{owner, static_cast<std::int64_t>(10'000 + index)};
        const bool destroyed = process == 0;
        observations.push_back({.trackingID = benchmarkTrackingID(index + 1),
                                .nativeIdentity = identity,
                                .processIdentity = owner,
                                .profileID = "benchmark",
                                .workAreaID = 1,
                                .liveness = destroyed ? WindowLiveness::invalid : WindowLiveness::valid,
                                .exactCGWindowIsPresent = !destroyed,
                                .freshWrapperIsPresent = false,
                                .targetProcessEvidenceIsPresent = true});
        if (destroyed) {
            coordinator.recordAXDestruction(identity, "windowDestroyed", uptime, std::nullopt, WindowDestructionEvidence::accessibilityNotification);
        }
        // The destroyed application's other windows take the place of its
        // destroyed ones in the capture.
        const std::int64_t rowNumber = destroyed ? 90'000 + index : identity.windowID;
        rows.push_back({.order = index, .windowID = rowNumber, .ownerPID = owner.pid, .ownerName = "", .name = "", .layer = 0,
                        .bounds = {index, 0, 400, 300}});
    }
    const auto signature = WindowRetirementSnapshotSignature::fromSnapshots(rows);

    for (auto _ : state) {
        uptime += 0.2;
        benchmark::DoNotOptimize(
            coordinator.observe(observations, WindowRetirementCaptureHealth::stableAuthoritative, signature, WorkspaceEventKind::timer, uptime));
    }
}
BENCHMARK(observeTrackedWindows)->Arg(250)->Arg(500)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
