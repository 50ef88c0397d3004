// How long the keyboard takes to reach the closed window's successor on a
// real display, measured by hand (not a test): a private Xvfb with openbox,
// terminals stacked in the left half of two, one more in the right half.
// Each round activates the right-hand terminal and then the front one on
// the left, and closes that one as its title bar's button does: openbox
// gives the keyboard back to the right-hand terminal (the last one focused
// before), and Corvane moves it on to the next terminal of the left stack.
// Prints, per close, the time from the close request until the successor
// has the keyboard and how long the window manager's own choice held it,
// then the median and the maximum.
//
//   ninja -C build corvane close_successor_latency && build/close_successor_latency [closes]
//
// CORVANE_BENCH_COMPOSITOR=1 runs xcompmgr on the display as well.
// CORVANE_BENCH_CLIENT=own closes windows of the bench's own process, which
// keeps running, as a browser or an editor with another window open does;
// terminals (their program ends with its window) otherwise.
// CORVANE_BENCH_TRACES=<file> keeps Corvane's recent traces there when a
// successor never gets the keyboard.
// CORVANE_BENCH_SLOW_TRACES=<prefix> keeps them in <prefix><close> for every
// close whose successor took longer than 50 ms.

#include "Support/CorvaneProcess.hpp"
#include "Support/X11TestDisplay.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct CloseMeasurement {
    double toSuccessor = 0;
    // How long the window manager's fallback held the keyboard first (0: never).
    double fallbackHeld = 0;
    bool reached = false;
};

double secondsBetween(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

bool inLeftHalf(X11TestDisplay& display, xcb_window_t window) {
    const Rect area = display.clientArea(window);
    return area.maxX() <= kTestScreenWidth / 2 && area.width() > kTestScreenWidth / 2 - 60;
}

bool closesOwnWindows() {
    const char* client = std::getenv("CORVANE_BENCH_CLIENT");
    return client && std::string(client) == "own";
}

CloseMeasurement measureClose(X11TestDisplay& display, const X11TestWindow& closing, const X11TestWindow& fallback) {
    CloseMeasurement result;
    const auto requested = Clock::now();
    if (closesOwnWindows()) {
        display.closeWindow(closing);
    } else {
        display.requestClose(closing.id);
    }
    std::optional<Clock::time_point> fallbackSince;
    while (secondsBetween(requested, Clock::now()) < 10) {
        const xcb_window_t active = display.activeWindow();
        const auto now = Clock::now();
        if (active == fallback.id && !fallbackSince) fallbackSince = now;
        if (active != fallback.id && active != closing.id && active != XCB_NONE && inLeftHalf(display, active) && display.inputFocusIsIn(active)) {
            result.reached = true;
            result.toSuccessor = secondsBetween(requested, now);
            if (fallbackSince) result.fallbackHeld = secondsBetween(*fallbackSince, now);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return result;
}

void printSummary(const char* label, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%s: none\n", label);
        return;
    }
    std::ranges::sort(values);
    std::printf("%s: median %.1f ms, maximum %.1f ms over %zu\n", label, values[values.size() / 2] * 1000, values.back() * 1000, values.size());
}

int run(int closes) {
    X11TestDisplay& display = sharedX11TestDisplay();
    std::unique_ptr<ScopedCompositingManager> compositor;
    if (const char* wanted = std::getenv("CORVANE_BENCH_COMPOSITOR"); wanted && std::string(wanted) == "1") {
        compositor = std::make_unique<ScopedCompositingManager>(display);
    }
    std::vector<X11TestWindowSpec> specs;
    for (int index = 0; index <= closes; ++index) {
        specs.push_back({.title = "left" + std::to_string(index), .className = "CorvaneCloseBench", .frame = Rect(40.0 + 4 * index, 40.0 + 4 * index, 400, 300)});
    }
    specs.push_back({.title = "right", .className = "CorvaneCloseBench", .frame = Rect(760, 100, 400, 300)});
    std::vector<X11TestWindow> terminals;
    if (closesOwnWindows()) {
        for (const auto& spec : specs) terminals.push_back(display.openWindow(spec));
    } else {
        terminals = display.openTerminals(specs);
    }
    const X11TestWindow fallback = terminals.back();

    const auto stage = [](const std::filesystem::path& home) {
        stageTraceDumps(home);
        stageHalvesLayout(home);
    };
    CorvaneProcess corvane({}, stage, {"DISPLAY=" + display.displayName()});
    if (!corvane.waitForError("Corvane started.\n")) {
        std::fprintf(stderr, "corvane did not start\n%s", corvane.errorText().c_str());
        return 1;
    }
    const bool tiled = display.waitUntil([&] {
        return std::all_of(terminals.begin(), terminals.end() - 1, [&](const X11TestWindow& window) { return inLeftHalf(display, window.id); }) &&
               !inLeftHalf(display, fallback.id);
    }, 60);
    if (!tiled) {
        std::fprintf(stderr, "the terminals were not tiled\n");
        return 1;
    }
    // Corvane's start-up focus of its selected WorkArea comes a moment after it tiles.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    std::vector<double> afterFallback, direct, held;
    for (int round = 0; round < closes; ++round) {
        const X11TestWindow& closing = terminals[static_cast<std::size_t>(round)];
        display.activate(fallback);
        display.activate(closing);
        // Corvane takes the user's activation in before the close comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (display.activeWindow() != closing.id) display.activate(closing);
        const CloseMeasurement measured = measureClose(display, closing, fallback);
        if (!measured.reached) {
            std::printf("close %2d: the successor never had the keyboard within 10 s (active %u, closed %u, fallback %u)\n", round + 1,
                        display.activeWindow(), closing.id, fallback.id);
            // Corvane's recent traces, for the next engineer to read.
            if (const char* dumpTo = std::getenv("CORVANE_BENCH_TRACES")) std::ofstream(dumpTo) << freshTraceDump(corvane);
            continue;
        }
        std::printf("close %2d: successor after %6.1f ms, the window manager's fallback held it %6.1f ms\n", round + 1, measured.toSuccessor * 1000,
                    measured.fallbackHeld * 1000);
        if (const char* dumpTo = std::getenv("CORVANE_BENCH_SLOW_TRACES"); dumpTo && measured.toSuccessor > 0.05) {
            std::ofstream(std::string(dumpTo) + std::to_string(round + 1)) << freshTraceDump(corvane);
        }
        (measured.fallbackHeld > 0 ? afterFallback : direct).push_back(measured.toSuccessor);
        if (measured.fallbackHeld > 0) held.push_back(measured.fallbackHeld);
    }
    printSummary("close to successor, the fallback focused first", afterFallback);
    printSummary("close to successor, no fallback seen", direct);
    printSummary("fallback held the keyboard", held);
    corvane.signal(SIGTERM);
    corvane.finish();
    display.closeWindows({terminals.begin() + closes, terminals.end()});
    return 0;
}

}  // namespace
}  // namespace corvane::testing

int main(int argc, char** argv) { return corvane::testing::run(argc > 1 ? std::atoi(argv[1]) : 20); }
