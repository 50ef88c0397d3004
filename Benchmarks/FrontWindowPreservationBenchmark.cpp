// Cost of choosing the front windows to keep after a focus change: a
// Desktop of 16 WorkAreas (a 4 by 4 grid) holding all windows of the
// simulated desktop, every stack front visible, focus moving to a window of
// the first WorkArea on a Desktop visit.

#include <benchmark/benchmark.h>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {
namespace {

DesktopWorkAreaConfiguration benchmarkGrid() {
    std::vector<WorkAreaDefinition> cells;
    for (std::int64_t row = 0; row < 4; ++row) {
        for (std::int64_t column = 0; column < 4; ++column) {
            cells.push_back({row * 4 + column + 1, column * 0.25, row * 0.25, 0.25, 0.25});
        }
    }
    return testing::configuration(1, std::move(cells));
}

void preserveFrontWindows(benchmark::State& state) {
    const auto windowCount = static_cast<int>(state.range(0));
    testing::LayoutWorld world;
    world.layout(benchmarkGrid());
    std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
    for (int index = 0; index < windowCount; ++index) {
        const std::int64_t workAreaID = index % 16 + 1;
        const Rect cell = world.applier().accessibilityFrameForWorkArea(*world.workArea(workAreaID), world.displayIdentifier);
        const std::string application = "App" + std::to_string(index % 25);
        stacks[workAreaID].push_back(world.open(application, "Window " + std::to_string(index), cell));
    }
    for (const auto& [workAreaID, windows] : stacks) world.stack(workAreaID, windows);
    const auto focusing = stacks[1].front();
    const auto snapshots = world.applier().snapshots();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            world.manager->focusLocation().frontWindowsToPreserve(focusing, *world.profile, snapshots, WindowFocusRestoration::desktopVisit, false));
    }
}

BENCHMARK(preserveFrontWindows)->Arg(500)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
