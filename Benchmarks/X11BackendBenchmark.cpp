// The live X11 backend against a private Xvfb with openbox: listing 200
// client windows with their attributes, and one frame write until the
// window manager has granted it and it reads back.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "Support/X11TestDisplay.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace corvane {

namespace {

constexpr int kListedWindows = 200;
// Far beyond a round trip: a write not granted by then never will be.
constexpr auto kGrantDeadline = std::chrono::seconds(2);

struct X11BenchmarkDesktop {
    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    std::vector<testing::X11TestWindow> windows;
    ProductionRuntime runtime;
    PlatformServices services;

    X11BenchmarkDesktop() {
        for (int index = 0; index < kListedWindows; ++index) {
            const double offset = index % 40 * 10;
            windows.push_back(display.openWindow({"window " + std::to_string(index), "Bench", Rect(offset, offset, 300, 200)}));
        }
        SimulatedPlatformOptions options;
        options.userStorage = UserStorage{{}, nullptr};
        auto live = makeX11Platform(runtime, std::move(options), display.displayName());
        if (!live) throw std::runtime_error("no X server");
        services = std::move(*live);
    }
};

X11BenchmarkDesktop& benchmarkDesktop() {
    static X11BenchmarkDesktop desktop;
    return desktop;
}

// The display could not be set up: said once, instead of ending the program
// before the display's processes are stopped.
bool hasDesktop(benchmark::State& state) {
    try {
        benchmarkDesktop();
        return true;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return false;
    }
}

void BM_ListClientWindowsWithAttributes(benchmark::State& state) {
    if (!hasDesktop(state)) return;
    auto& desktop = benchmarkDesktop();
    const std::vector<std::string> attributes{std::string(ax_attribute::kRole),     std::string(ax_attribute::kSubrole),
                                              std::string(ax_attribute::kTitle),    std::string(ax_attribute::kPosition),
                                              std::string(ax_attribute::kSize),     std::string(ax_attribute::kMinimized)};
    const auto pid = desktop.windows.front().pid;
    for (auto _ : state) {
        auto list = desktop.services.windowServer->copyWindowList(window_list_option::kAll);
        auto windows = desktop.services.accessibility->copyAttributeValue(AXElement::application(pid), ax_attribute::kWindows);
        std::size_t read = 0;
        for (const auto& entry : *windows->listValue()) {
            auto values = desktop.services.accessibility->copyMultipleAttributeValues(*entry.elementValue(), attributes);
            read += values.values ? values.values->size() : 0;
        }
        if (list->listValue()->size() < kListedWindows || read < kListedWindows * attributes.size()) {
            state.SkipWithError("not every window was listed");
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["windows"] = kListedWindows;
}

void BM_FrameWriteRoundTrip(benchmark::State& state) {
    if (!hasDesktop(state)) return;
    auto& desktop = benchmarkDesktop();
    auto& ax = *desktop.services.accessibility;
    const auto element = AXElement::uiObject(desktop.windows.back().pid, desktop.windows.back().id);
    bool alternate = false;
    for (auto _ : state) {
        alternate = !alternate;
        const Point target{alternate ? 500.0 : 520.0, 300.0};
        ax.setAttributeValue(element, ax_attribute::kPosition, PlistValue(target));
        // Read back until the window manager has moved the window. The reads
        // are answered from what the backend's events taught it, so they are
        // cheap: the limit is a time, not a number of reads.
        const auto giveUpAt = std::chrono::steady_clock::now() + kGrantDeadline;
        while (ax.copyAttributeValue(element, ax_attribute::kPosition) != PlistValue(target)) {
            if (std::chrono::steady_clock::now() > giveUpAt) {
                state.SkipWithError("the frame was never granted");
                return;
            }
        }
    }
}

BENCHMARK(BM_ListClientWindowsWithAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWriteRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace corvane
