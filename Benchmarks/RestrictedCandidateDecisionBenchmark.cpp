// Cost of the event-driven enrollment decision for one new window: the
// visible window of the event's process judged (one window-server row, one
// Space, its conflicts looked up in every Desktop model), its destination
// chosen and its intent promotion tried. The models hold the tracked
// windows spread over 16 Desktops of 4 displays; the capture is taken once,
// before the loop.

#include <benchmark/benchmark.h>

#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/enrollment/SpreadTrackedDesktops.hpp"

namespace corvane {
namespace {

void decideNewWindow(benchmark::State& state) {
    const int trackedCount = static_cast<int>(state.range(0));
    testing::RestrictedCandidateWorld world;
    world.openOnDesktop("New");
    world.desktop.frontmost("Mail");
    testing::spreadTrackedWindows(world, trackedCount);
    const auto event = world.windowEvent();
    const auto capture = world.capture();
    const std::optional<WindowCandidateHint> hint = world.hintFor(event);
    if (!world.manager->restrictedCandidates().restrictedWindowCandidateUnlocked(event, hint, capture).candidate()) state.SkipWithError("the new window is no candidate");

    for (auto _ : state) {
        benchmark::DoNotOptimize(world.manager->restrictedCandidates().restrictedWindowCandidateUnlocked(event, hint, capture));
    }
}

BENCHMARK(decideNewWindow)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
