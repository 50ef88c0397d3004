// Costs on the road of every focus highlight: filling a Desktop's
// presentation snapshot and turning it into overlay content (16 WorkAreas
// in a 4 by 4 grid holding all windows of the simulated desktop), and
// re-proving that a Desktop is still the visible one (4 displays of 4
// Desktops each).

#include <benchmark/benchmark.h>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"
#include "CorvaneCore/presentation/VisibleTargetWorld.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane {
namespace {

// Builds the 16 cells row by row, each a quarter of the width and height, with IDs running from 1
// to 16: row 2, column 1 gives ID 10 at x 0.25, y 0.5. The window loop below relies on this
// unbroken ID range.
DesktopWorkAreaConfiguration presentationBenchmarkGrid() {
    std::vector<WorkAreaDefinition> cells;
    for (std::int64_t row = 0; row < 4; ++row) {
        for (std::int64_t column = 0; column < 4; ++column) {
            cells.push_back({row * 4 + column + 1, static_cast<double>(column) * 0.25, static_cast<double>(row) * 0.25, 0.25, 0.25});
        }
    }
    return testing::configuration(1, std::move(cells));
}

// Opening and stacking the windows happens before the loop, so only the snapshot and its
// conversion to content are timed, both on a model that stays the same between iterations.
void presentationSnapshotAndContent(benchmark::State& state) {
    const auto windowCount = static_cast<int>(state.range(0));
    testing::LayoutWorld world;
    world.layout(presentationBenchmarkGrid());
    std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
    for (int index = 0; index < windowCount; ++index) {
        // Deals the windows out in turn over WorkAreas 1 to 16. With 500 windows, WorkAreas 1 to 4
        // hold 32 each and the others 31.
        const std::int64_t workAreaID = index % 16 + 1;
        const Rect cell = world.applier().accessibilityFrameForWorkArea(*world.workArea(workAreaID), world.displayIdentifier);
        stacks[workAreaID].push_back(world.open("App" + std::to_string(index % 25), "Window " + std::to_string(index), cell));
    }
    for (const auto& [workAreaID, windows] : stacks) world.stack(workAreaID, windows);
    testing::RecordingParkedFrontRestoration parked;
    const WorkspacePresentationSnapshots snapshots({world.applier(), world.closure, parked, [](const Uuid&) { return false; }});
    // Taken once, so the loop does not pay for listing the windows and every iteration works from
    // the same rows.
    const auto rows = world.applier().snapshots();
    const PresentationStateBuilder builder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder.workspaceContent(snapshots.snapshot(*world.profile, rows, 1, false)));
    }
}

BENCHMARK(presentationSnapshotAndContent)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void visibleDesktopTargetIsCurrent(benchmark::State& state) {
    testing::LayoutWorld world;
    NativeSpaceSnapshot topology;
    for (int display = 0; display < 4; ++display) {
        const std::string identifier = display == 0 ? world.displayIdentifier : "DISPLAY-" + std::to_string(display);
        for (int desktop = 0; desktop < 4; ++desktop) {
            // Numbers the Desktops 1 to 16 across the displays: display 2, desktop 1 gives 10. ID
            // 1 is the world's own Space, so the topology includes the one the world already uses.
            const auto id = static_cast<std::uint64_t>(display * 4 + desktop + 1);
            auto space = id == 1 ? world.space : testing::nativeSpace(id, "SPACE-" + std::to_string(id), identifier);
            space.desktopIndex = static_cast<int>(id);
            topology.allSpaces.push_back(space);
            // Each display shows its first Desktop, which makes 1, 5, 9 and 13 the current Spaces.
            // The first of them, the world's own, becomes the selected one below.
            if (desktop == 0) topology.currentSpaces.push_back(space);
        }
    }
    topology.selectedSpace = topology.currentSpaces.front();
    world.spaces->setSnapshot(topology);
    const auto currency = testing::visibleTargetCurrency(world);
    auto evidence = currency->capture(*world.profile, {.expectedSpace = topology.selectedSpace});
    // The loop dereferences the evidence, so a failed capture has to leave here; SkipWithError
    // alone does not end the function.
    if (!evidence) {
        state.SkipWithError("the shown Desktop was not proven visible");
        return;
    }
    // The same evidence is checked each time against a topology the loop never changes.
    for (auto _ : state) benchmark::DoNotOptimize(currency->isCurrent(*evidence));
}

BENCHMARK(visibleDesktopTargetIsCurrent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
