// Cost of one planned automatic update that decides and commits one new
// window and writes its frame to the simulated desktop, with the tracked
// windows spread over 16 Desktops of 4 displays. The capture, the leases and
// the model's state before the update are prepared outside the timing; the
// model and the window are put back after each update.

#include <benchmark/benchmark.h>

#include "CorvaneCore/automatic/PlannedUpdateWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

constexpr int kPlannedDisplays = 4;
constexpr int kPlannedDesktopsPerDisplay = 4;

// Records of windows of other processes, bound to their own numbers,
// stacked into the Desktop's two halves.
void fillPlannedDesktop(const std::shared_ptr<DesktopProfile>& profile, int first, int count) {
    testing::shape(*profile, testing::halves());
    profile->setInitialized(true);
    std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
    for (int index = first; index < first + count; ++index) {
        const std::int32_t pid = 5000 + index % 40;
        stacks[index % 2 + 1].push_back(ManagedWindow::make({.element = AXElement::uiObject(pid, 70000 + index), .pid = pid,
                                                              .appName = "App", .title = "Window " + std::to_string(index), .role = "AXWindow",
                                                              .subrole = "AXStandardWindow", .windowID = 70000 + index,
                                                              .processLaunchDate = Date{1000}, .trackingID = testing::trackingIDNumber(70000 + index)}));
    }
    for (const auto& [workAreaID, windows] : stacks) {
        profile->runtimeWindowRegistry()->replaceStack(windows, 0, {}, workAreaID, profile->nativeSpaceID());
    }
}

void planAndCommitNewWindow(benchmark::State& state) {
    const int trackedCount = static_cast<int>(state.range(0));
    testing::PlannedUpdateWorld world;
    const Rect opened(100, 100, 400, 300);
    world.openOnDesktop("New", opened);
    auto& store = *world.modelRuntime->components().profileStore;
    const int desktops = kPlannedDisplays * kPlannedDesktopsPerDisplay;
    NativeSpaceSnapshot snapshot;
    for (int index = 0; index < desktops; ++index) {
        const int display = index / kPlannedDesktopsPerDisplay;
        const std::string displayIdentifier = display == 0 ? world.displayIdentifier : "DISPLAY-" + std::to_string(display);
        const auto space = index == 0 ? world.space
                                      : testing::nativeSpace(static_cast<std::uint64_t>(100 + index), "SPACE-" + std::to_string(100 + index),
                                                             displayIdentifier);
        if (index % kPlannedDesktopsPerDisplay == 0) snapshot.currentSpaces.push_back(space);
        fillPlannedDesktop(index == 0 ? world.profile : store.profile(space), index * trackedCount / desktops, trackedCount / desktops);
    }
    snapshot.selectedSpace = world.space;
    world.spaces->setSnapshot(snapshot);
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
