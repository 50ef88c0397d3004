// Cost of focusing the neighbouring WorkArea on the simulated desktop, from
// the command's focus transition to the target's "AXRaise": tracked windows
// spread over 16 Desktops (each split in two WorkAreas); those of the shown
// Desktop are open on the simulated desktop, its left half in one
// application and its right half in another. Each iteration focuses the
// other half, so every one activates an application and raises a window; a
// stand-in for WorkArea navigation picks the other half. The executor's
// waits are virtual time. The clock stops at the raise, as the simulated
// desktop records it; the verification and commit that follow run untimed,
// and the "ThroughCommit" variant times them too.
#include <benchmark/benchmark.h>

#include "CorvaneCore/focus/WorkAreaFocusTestWorld.hpp"
#include "RaiseStopwatch.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane {
namespace {

void focusNeighbouringWorkArea(benchmark::State& state, bool throughCommit) {
    const auto windowCount = static_cast<std::uint32_t>(state.range(0));
    testing::WorkAreaFocusWorld world;
    RaiseStopwatch stopwatch(state, world.world());
    world.endCurrentFocusTransition();
    const auto desktops = world.desktopsInHalves(16, "BENCH-");
    std::map<std::size_t, std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>> stacks;
    stacks[0][1].push_back(world.inbox);
    stacks[0][2].push_back(world.draft);
    for (std::uint32_t number = 3; number <= windowCount; ++number) {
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
    std::int64_t focusedWorkArea = 1;
    for (auto _ : state) {
        // The stand-in for navigation: the other half is the neighbour.
        const std::int64_t neighbour = focusedWorkArea == 2 ? 1 : 2;
        world.transition =
            world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::directionalWorkAreaNavigation, std::nullopt, std::nullopt, std::nullopt).id;
        world.owner = FocusTransitionOwnerMode::automatic({*world.operations.automaticOperationLease(), world.closure.knownIntentRevision()});
        if (!throughCommit) {
            const ProcessID application = world.desktop.pid(neighbour == 1 ? "Mail" : "Editor");
            stopwatch.arm([application](const SimEffect& raise) { return raise.pid == application; });
        }
        const auto result = world.focusActive(neighbour);
        world.model->modelFocusTransitions().finishFocusTransition(world.transition);
        if (!throughCommit && !stopwatch.stopped()) {
            state.SkipWithError("the target window was not raised");
            break;
        }
        if (!result.verifiedFocusedWindow) {
            state.SkipWithError("the WorkArea was not focused");
            break;
        }
        if (!throughCommit && world.systemFocus() != stopwatch.stoppedAt()) {
            state.SkipWithError("the clock stopped at the raise of another window than the focused one");
            break;
        }
        focusedWorkArea = neighbour;
        benchmark::DoNotOptimize(result);
        // What the test world records for tests to read back (log lines, the
        // simulated desktop's writes) is emptied untimed: left to grow over
        // thousands of iterations, its fresh pages would be timed as if the
        // focus had touched them.
        if (throughCommit) state.PauseTiming();
        world.systemLog.clear();
        world.world().clearEffects();
        state.ResumeTiming();
    }
}

void focusWorkAreaLeft(benchmark::State& state) { focusNeighbouringWorkArea(state, false); }
void focusWorkAreaLeftThroughCommit(benchmark::State& state) { focusNeighbouringWorkArea(state, true); }

BENCHMARK(focusWorkAreaLeft)->Arg(500)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(focusWorkAreaLeftThroughCommit)->Arg(500)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
