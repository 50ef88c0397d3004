// Cost of one placement save on the model queue's side and the write
// queue's: the snapshot of every initialised Desktop, its encoding and the
// comparison with the bytes written last. 16 Desktops of 3 layers with two
// WorkAreas each; the windows spread evenly over them.

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/retirement/SavedWindowPlacements.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace corvane {
namespace {

// Builds a set of DesktopProfiles in memory and times turning them into placement bytes. The
// builder installs the layers first and then fills their window registries, and each benchmark
// starts from its result. One benchmark runs snapshot, encoding and comparison in sequence; the
// other two time the first two steps separately, so a change in the total can be traced to its
// share.
constexpr int kPlacementDesktops = 16;
constexpr int kLayers = 3;

// Gives each number its own valid UUID: 1 ends in 000000000001. A 32-bit number has at most ten
// digits, so the text stays at 36 characters plus the terminator.
Uuid placementBenchmarkID(std::uint32_t number) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", number);
    return *Uuid::fromString(text);
}

std::map<std::string, std::shared_ptr<DesktopProfile>> placementBenchmarkProfiles(std::uint32_t windowCount) {
    const DesktopWorkAreaConfiguration halves{.primaryWorkAreaID = 1, .workAreas = {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}, .sourcePresetID = {}};
    std::map<std::string, std::shared_ptr<DesktopProfile>> profiles;
    std::vector<std::shared_ptr<DesktopLayer>> allLayers;
    for (int desktop = 0; desktop < kPlacementDesktops; ++desktop) {
        const std::string key = "display:any|space-uuid:DESKTOP-" + std::to_string(desktop);
        // A fixed seed per Desktop makes the generated ids repeat from run to run.
        auto profile = DesktopProfile::make(desktop + 1, key, "DESKTOP-" + std::to_string(desktop), "display-1",
                                            {.uuidGenerator = std::make_shared<SeededUuidGenerator>(static_cast<std::uint64_t>(desktop) + 1), .log = {}});
        profile->restoreLayoutState(profile->planConfigurationTransition(halves, std::nullopt));
        auto layers = profile->layers();
        // Counts from 1 because the new profile already has its first layer, on which the added
        // ones are based.
        for (int layer = 1; layer < kLayers; ++layer) layers.push_back(profile->makeLayer("Layer " + std::to_string(layer), *layers.front()));
        profile->installLayers(layers, layers.front()->id());
        profile->setInitialized(true);
        allLayers.insert(allLayers.end(), layers.begin(), layers.end());
        profiles.emplace(key, std::move(profile));
    }
    // Window i goes to layer i mod 48, WorkArea 1 or 2 in turn.
    std::map<std::pair<DesktopLayer*, std::int64_t>, std::vector<std::shared_ptr<ManagedWindow>>> stacks;
    // With 48 layers, window 47 goes to the last layer's WorkArea 1, window 48 to the first
    // layer's WorkArea 2, and window 96 back to the first layer's WorkArea 1. The 96 stacks thus
    // hold 2 or 3 windows each at 250 windows, and 5 or 6 at 500.
    for (std::uint32_t index = 0; index < windowCount; ++index) {
        const auto& layer = allLayers[index % allLayers.size()];
        const std::int64_t workAreaID = 1 + static_cast<std::int64_t>((index / allLayers.size()) % 2);
        // Twenty processes share the windows. The launch date below is derived from the pid, so
        // windows of one process agree on it.
        const auto pid = static_cast<std::int32_t>(500 + index % 20);
        stacks[{layer.get(), workAreaID}].push_back(ManagedWindow::make({.pid = pid,
                                                                         .role = "AXWindow",
                                                                         .subrole = "AXStandardWindow",
                                                                         .windowID = 10'000 + index,
                                                                         .processLaunchDate = Date::fromSecondsSince1970(1'700'000'000.0 + pid),
                                                                         .trackingID = placementBenchmarkID(index + 1)}));
    }
    // The keys are raw layer pointers, kept valid by allLayers. They sort by address, so the order
    // of stacks can vary between runs, but each stack is installed whole under its own layer and
    // WorkArea.
    for (const auto& [where, windows] : stacks) {
        where.first->runtimeWindowRegistry()->replaceStack(windows, 0, std::nullopt, where.second, where.first->profileID());
    }
    return profiles;
}

void snapshotEncodeAndCompare(benchmark::State& state) {
    const auto profiles = placementBenchmarkProfiles(static_cast<std::uint32_t>(state.range(0)));
    // Encoded from the same profiles the loop reads, so the comparison stands for a save with
    // nothing new to write.
    const auto lastWritten = window_placement_file::encode(windowPlacementSnapshot(profiles).desktops);
    for (auto _ : state) {
        const auto snapshot = windowPlacementSnapshot(profiles);
        const auto bytes = window_placement_file::encode(snapshot.desktops);
        benchmark::DoNotOptimize(bytes == lastWritten);
    }
}
BENCHMARK(snapshotEncodeAndCompare)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The write queue's share alone.
void encodeOnly(benchmark::State& state) {
    // The profiles are a temporary, gone before the loop starts; the encoding works from the
    // snapshot alone.
    const auto snapshot = windowPlacementSnapshot(placementBenchmarkProfiles(static_cast<std::uint32_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(window_placement_file::encode(snapshot.desktops));
}
BENCHMARK(encodeOnly)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The model queue's share alone.
void snapshotOnly(benchmark::State& state) {
    const auto profiles = placementBenchmarkProfiles(static_cast<std::uint32_t>(state.range(0)));
    // The snapshot is a temporary here, so destroying it is part of each iteration's time.
    for (auto _ : state) benchmark::DoNotOptimize(windowPlacementSnapshot(profiles));
}
BENCHMARK(snapshotOnly)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace corvane
