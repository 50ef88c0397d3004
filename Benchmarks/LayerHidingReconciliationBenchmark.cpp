// Cost of one layer-hiding reconciliation pass with nothing to change:
// 16 Desktops of 4 displays (the first Desktop of each display shown), each
// with its Main layer active and a "Back" layer, both split in halves. The
// windows are simulated ones, half of each Desktop's in either layer. As
// after a switch, each WorkArea of the active layer shows its front and
// keeps the rest of its stack parked; every window of a back layer is
// minimised and held by the hidden set, which the pass saves every time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/LayersTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

namespace corvane {
namespace {

constexpr int kDisplays = 4;
constexpr int kDesktopsPerDisplay = 4;
constexpr int kDesktops = kDisplays * kDesktopsPerDisplay;

using Stacks = std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>;

// Opens the Desktop's windows, minimising and marking as hidden all but the
// front of each stack of the active layer.
std::pair<Stacks, Stacks> openDesktopWindows(testing::LayersWorld& world, int first, int count) {
    Stacks active;
    Stacks back;
    for (int index = first; index < first + count; ++index) {
        const std::string title = "Window " + std::to_string(index);
        const auto window = world.open("App " + std::to_string(index % 40), title, Rect(40.0 + index % 20 * 10, 60, 400, 300));
        const bool inBack = index % 2 == 1;
        auto& stack = (inBack ? back : active)[index / 2 % 2 + 1];
        stack.push_back(window);
        if (!inBack && stack.size() == 1) continue;
        world.minimize(title);
        world.markHidden(window);
    }
    return {active, back};
}

void layDesktops(testing::LayersWorld& world, int windowCount) {
    auto& store = *world.modelRuntime->components().profileStore;
    NativeSpaceSnapshot snapshot;
    for (int desktop = 0; desktop < kDesktops; ++desktop) {
        const int display = desktop / kDesktopsPerDisplay;
        const std::string displayIdentifier = display == 0 ? world.displayIdentifier : "DISPLAY-" + std::to_string(display);
        const auto space = desktop == 0 ? world.space
                                        : testing::nativeSpace(static_cast<std::uint64_t>(100 + desktop), "SPACE-" + std::to_string(100 + desktop),
                                                               displayIdentifier);
        snapshot.allSpaces.push_back(space);
        if (desktop % kDesktopsPerDisplay == 0) snapshot.currentSpaces.push_back(space);
        const auto profile = desktop == 0 ? world.profile : store.profile(space);
        std::shared_ptr<DesktopLayer> back = world.back;
        if (desktop > 0) {
            testing::shape(*profile, testing::halves());
            profile->setInitialized(true);
            back = profile->makeLayer("Back", *profile->activeLayer());
            profile->installLayers({profile->layers().front(), back}, profile->activeLayerID());
        }
        const int first = desktop * windowCount / kDesktops;
        const auto [active, behind] = openDesktopWindows(world, first, (desktop + 1) * windowCount / kDesktops - first);
        for (const auto& [workAreaID, windows] : active) world.stackIn(*profile->activeLayer(), workAreaID, windows);
        for (const auto& [workAreaID, windows] : behind) world.stackIn(*back, workAreaID, windows);
    }
    snapshot.selectedSpace = world.space;
    world.spaces->setSnapshot(snapshot);
}

void reconcileUnchangedLayers(benchmark::State& state) {
    testing::LayersWorld world;
    layDesktops(world, static_cast<int>(state.range(0)));
    world.modelRuntime->setLayerHiddenWindowStore(
        LayerHiddenWindowStore::userDefaults(world.defaults, LayerHiddenWindowStore::kDefaultsKey, world.platform.processServices));
    world.recordWindowCovers();
    world.systemLog.clear();
    world.reconcile();
    const auto reconciled = world.traces("layer.hiding.reconciled");
    if (reconciled.size() != 1 ||
        reconciled[0] != "event=layer.hiding.reconciled followed=0 hidden=0 keptFocused=0 refused=0 shown=0 unreadable=0 unresponsiveApps=0" ||
        !world.covers.empty()) {
        state.SkipWithError("the pass has something to change");
    }

    for (auto _ : state) {
        world.reconcile();
        world.systemLog.clear();
    }
}

// The pass runs on the model queue's thread: the wall time is its cost.
BENCHMARK(reconcileUnchangedLayers)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
