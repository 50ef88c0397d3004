// Cost of the event-driven enrollment decision for one new window: the
// visible window of the event's process judged (one window-server row, one
// Space, its conflicts looked up in every Desktop model), its destination
// chosen and its intent promotion tried. The models hold the tracked
// windows spread over 16 Desktops of 4 displays; the capture is taken once,
// before the loop.

#include <benchmark/benchmark.h>

#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

constexpr int kDisplays = 4;
constexpr int kDesktopsPerDisplay = 4;

// The tracked windows of one Desktop model: records of windows of other
// processes, bound to their own numbers, stacked into its two halves.
void fillDesktop(testing::RestrictedCandidateWorld& world, const std::shared_ptr<DesktopProfile>& profile, int first, int count) {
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
    (void)world;
}

void decideNewWindow(benchmark::State& state) {
    const int trackedCount = static_cast<int>(state.range(0));
    testing::RestrictedCandidateWorld world;
    world.openOnDesktop("New");
    world.desktop.frontmost("Mail");
    auto& store = *world.modelRuntime->components().profileStore;
    const int desktops = kDisplays * kDesktopsPerDisplay;
    NativeSpaceSnapshot snapshot;
    for (int index = 0; index < desktops; ++index) {
        const int display = index / kDesktopsPerDisplay;
        const std::string displayIdentifier = display == 0 ? world.displayIdentifier : "DISPLAY-" + std::to_string(display);
        const auto space = index == 0 ? world.space
                                      : testing::nativeSpace(static_cast<std::uint64_t>(100 + index), "SPACE-" + std::to_string(100 + index),
                                                             displayIdentifier);
        if (index % kDesktopsPerDisplay == 0) snapshot.currentSpaces.push_back(space);
        const auto profile = index == 0 ? world.profile : store.profile(space);
        fillDesktop(world, profile, index * trackedCount / desktops, trackedCount / desktops);
    }
    snapshot.selectedSpace = world.space;
    world.spaces->setSnapshot(snapshot);
    const auto event = world.windowEvent();
    const auto capture = world.capture();
    const std::optional<WindowCandidateHint> hint = world.hintFor(event);
    if (!world.manager->restrictedWindowCandidateUnlocked(event, hint, capture).candidate()) state.SkipWithError("the new window is no candidate");

    for (auto _ : state) {
        benchmark::DoNotOptimize(world.manager->restrictedWindowCandidateUnlocked(event, hint, capture));
    }
}

BENCHMARK(decideNewWindow)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
