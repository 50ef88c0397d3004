// Cost of one planned automatic update that decides and commits one new
// window and writes its frame to the simulated desktop, with the tracked
// windows spread over 16 Desktops of 4 displays. The capture, the leases and
// the model's state before the update are prepared outside the timing; the
// model and the window are put back after each update.

#include <benchmark/benchmark.h>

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
        const auto message = world.modelRuntime->queue()->syncResult([&] { return world.manager->executePlannedAutomaticUpdate(request); });
        if (!message) state.SkipWithError("the new window was not committed");
        benchmark::DoNotOptimize(message);
    }
}

BENCHMARK(planAndCommitNewWindow)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace corvane
