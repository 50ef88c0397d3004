// Costs of planned automatic updates. The first decides and commits one new
// window and writes its frame to the simulated desktop, with the tracked
// windows spread over 16 Desktops of 4 displays. The capture, the leases and
// the model's state before the update are prepared outside the timing; the
// model and the window are put back after each update.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/automatic/PlannedUpdateWorld.hpp"
#include "CorvaneCore/enrollment/SpreadTrackedDesktops.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {
namespace {

void planAndCommitNewWindow(benchmark::State& state) {
    const int trackedCount = static_cast<int>(state.range(0));
    testing::PlannedUpdateWorld world;
    const Rect opened(100, 100, 400, 300);
    world.openOnDesktop("New", opened);
    testing::spreadTrackedWindows(world, trackedCount);
    const auto& stateStore = *world.modelRuntime->components().workspaceStateStore;
    const auto before = stateStore.capture(*world.profile, {});
    const auto number = world.windowNumbers.at("New");
    world.settleOwnership();

    for (auto _ : state) {
        state.PauseTiming();
        stateStore.restore(before, *world.profile);
        world.world().moveWindow(number, opened);
        const auto lease = *world.operations.automaticOperationLease();
        const auto availability = world.manager->effectiveManagementAvailability(std::nullopt, std::nullopt);
        const auto capture = world.capturing->captureBroad(world.event(), world.profile->allWindows());
        const PlannedAutomaticUpdateRequest request{world.event(),
                                                    capture,
                                                    {capture.focusedWindow, capture.visibleWindows},
                                                    lease,
                                                    world.arbitration.knownIntentRevision(),
                                                    availability.as<EffectiveManagementAvailability::Available>()->lease,
                                                    false,
                                                    std::nullopt};
        state.ResumeTiming();
        const auto message = world.modelRuntime->queue()->syncResult([&] { return executePlannedAutomaticUpdate(*world.manager, request); });
        if (!message) state.SkipWithError("the new window was not committed");
        benchmark::DoNotOptimize(message);
    }
}

BENCHMARK(planAndCommitNewWindow)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Cost of one start-up pass over a desktop of windows not yet in their
// WorkAreas, each of a process of its own as terminals are: the pass places
// its budget of them and leaves the others for the passes after it, so what
// it costs beyond that budget is what a start-up of many windows pays once
// per pass. The model and the windows are put back after each pass. The
// simulated window server answers each sample of a written frame with every
// window's row, which the live one does not: about a quarter of the time at
// 500 windows is that answer.
void startupPassOverUntiledWindows(benchmark::State& state) {
    const int windowCount = static_cast<int>(state.range(0));
    testing::PlannedUpdateWorld world;
    std::vector<std::pair<std::int64_t, Rect>> opened;
    for (int index = 0; index < windowCount; ++index) {
        const std::string name = "Terminal " + std::to_string(index + 1);
        const Rect frame(40 + index % 50, 40 + index % 40, 400, 300);
        world.openOnDesktop(name, frame, name);
        opened.emplace_back(world.windowNumbers.at(name), frame);
    }
    const auto& stateStore = *world.modelRuntime->components().workspaceStateStore;
    const auto before = stateStore.capture(*world.profile, {});
    world.settleOwnership();
    world.settlesOwnership = false;

    for (auto _ : state) {
        state.PauseTiming();
        stateStore.restore(before, *world.profile);
        for (const auto& [number, frame] : opened) world.world().moveWindow(number, frame);
        world.settleOwnership();
        state.ResumeTiming();
        const auto message = world.update(WorkspaceEventKind::startup);
        if (!message) state.SkipWithError("the start-up pass committed nothing");
        benchmark::DoNotOptimize(message);
    }
}

BENCHMARK(startupPassOverUntiledWindows)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Cost of the timer's full update on an idle desktop: every window already
// in its WorkArea and nothing changed since the last update, so the update
// captures the windows, plans, and finds nothing to do. Each window belongs
// to a process of its own, as terminals do.
void idleFullScanOfTiledWindows(benchmark::State& state) {
    const int windowCount = static_cast<int>(state.range(0));
    testing::PlannedUpdateWorld world;
    for (int index = 0; index < windowCount; ++index) {
        const std::string name = "Terminal " + std::to_string(index + 1);
        world.stackedWindow(name, 1 + index % 2, 0, name);
    }
    world.settleOwnership();
    world.settlesOwnership = false;
    world.update();

    for (auto _ : state) {
        const auto message = world.update();
        if (message) state.SkipWithError(("an idle update changed something: " + *message).c_str());
        benchmark::DoNotOptimize(message);
    }
}

BENCHMARK(idleFullScanOfTiledWindows)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace corvane
