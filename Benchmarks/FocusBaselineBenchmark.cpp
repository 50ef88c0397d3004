// Cost of the focus baseline a model commit hands the closure focus
// arbiter: tracked windows spread over 16 Desktops (each split in two
// WorkAreas), every window registered in the canonical registry, the
// baseline taken of the focused window of the first Desktop.

#include <benchmark/benchmark.h>

#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"

namespace corvane {
namespace {

void buildFocusBaseline(benchmark::State& state) {
    const auto windowCount = static_cast<std::uint32_t>(state.range(0));
    testing::FocusModelWorld world;
    const auto desktops = world.desktopsInHalves(16, "BENCH-");
    std::map<std::size_t, std::map<std::int64_t, testing::Numbers>> stacks;
    for (std::uint32_t number = 1; number <= windowCount; ++number) {
        stacks[number % 16][number % 2 + 1].push_back(number);
        world.registry->registerNewWindow(world.pool(number), desktops[number % 16]->nativeSpaceID(), 0);
    }
    for (const auto& [desktop, workAreas] : stacks) {
        for (const auto& [workAreaID, numbers] : workAreas) testing::fill(*desktops[desktop]->activeLayer(), world.pool, workAreaID, numbers);
    }
    const std::uint32_t focused = stacks[0][1].front();
    world.focusInModel(focused, 1);
    const auto window = world.pool(focused);
    for (auto _ : state) benchmark::DoNotOptimize(world.model->focusBaselines().focusBaselineSnapshot(*window, *world.profile, std::nullopt));
}

BENCHMARK(buildFocusBaseline)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
