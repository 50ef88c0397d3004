// Cost of focusing the WorkArea to the left on the simulated desktop, from
// the command's focus transition to the raised, verified and committed
// window: tracked windows spread over 16 Desktops (each split in two
// WorkAreas), those of the shown Desktop open on the simulated desktop in
// two applications. Each iteration focuses the other half, so every one is
// a real focus change; the neighbour is found by a stand-in for WorkArea
// navigation (the other half). The executor's waits are virtual time.

#include <benchmark/benchmark.h>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"

namespace corvane {
namespace {

void focusWorkAreaLeft(benchmark::State& state) {
    const auto windowCount = static_cast<std::uint32_t>(state.range(0));
    testing::FocusModelWorld world;
    std::vector<std::shared_ptr<DesktopProfile>> desktops{world.profile};
    for (std::uint64_t index = 2; index <= 16; ++index) {
        auto desktop = world.modelRuntime->components().profileStore->profile(
            testing::nativeSpace(index, "BENCH-" + std::to_string(index), "D" + std::to_string(index)));
        testing::shape(*desktop, testing::halves());
        desktops.push_back(desktop);
    }
    std::map<std::size_t, std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>> stacks;
    for (std::uint32_t number = 1; number <= windowCount; ++number) {
        const std::size_t desktop = number % 16;
        const std::int64_t workAreaID = number % 2 + 1;
        const auto window = desktop == 0 ? world.open(workAreaID == 1 ? "Mail" : "Editor", "Window " + std::to_string(number))
                                         : world.pool(number + 10000);
        stacks[desktop][workAreaID].push_back(window);
    }
    for (const auto& [desktop, workAreas] : stacks) {
        for (const auto& [workAreaID, windows] : workAreas) {
            desktops[desktop]->runtimeWindowRegistry()->replaceStack(windows, 0, {}, workAreaID, desktops[desktop]->nativeSpaceID());
        }
    }
    world.profile->setInitialized(true);
    WorkspaceFocusExecutor executor{{0.0, 0.016, 0.05}, [&](double seconds) { world.runtime.sleep(seconds); }, [&] { return world.runtime.uptime(); }};
    std::int64_t focusedWorkArea = 2;
    for (auto _ : state) {
        // The stand-in for navigation: the other half is the neighbour.
        const std::int64_t left = focusedWorkArea == 2 ? 1 : 2;
        const auto transition = world.model->beginFocusTransition(FocusTransitionCause::directionalWorkAreaNavigation, std::nullopt, std::nullopt,
                                                                  std::nullopt);
        const auto owner = FocusTransitionOwnerMode::automatic({*world.operations.automaticOperationLease(), world.closure.knownIntentRevision()});
        const auto result = world.onModelQueue([&] { return executor.focusActive(left, world.profile, transition.id, WindowFocusRestoration::onApplicationActivation, owner, *world.model); });
        world.model->finishFocusTransition(transition.id);
        if (!result.verifiedFocusedWindow) state.SkipWithError("the WorkArea was not focused");
        focusedWorkArea = left;
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK(focusWorkAreaLeft)->Arg(500)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
