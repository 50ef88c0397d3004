// Cost of "focus WorkArea left" (and right) in the whole running program:
// from the press the simulated hot-key service delivers to the focus writes
// on the simulated desktop, the last of which is the target's "AXRaise". Two displays, each Desktop split in two halves,
// twenty windows; the left half of Desktop 1 holds Mail's ten, the right half
// Editor's, so every step activates the other application and raises its
// window. Waits are virtual time; the work in between is real. The clock
// stops at the raise, as the simulated desktop records it; the command's
// verification and commit run after it, untimed. The runtime keeps its
// threads on one processor (it runs one at a time anyway, and wake-ups
// across processors would swell the process time measured), hands the turn
// on only where a thread waits (the hand-offs at yields exist only to
// explore interleavings in tests) and keeps no trace of its interleaving,
// which only a failing test needs. Its log keeps what production keeps: no
// debug lines (a test's log keeps every line in memory for the test to
// read, which would grow with every press and be counted in it).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "Corvane/StartupHarness.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "QuietSystemLog.hpp"
#include "RaiseStopwatch.hpp"

namespace corvane {
namespace {

constexpr std::uint32_t kKeyH = 4;
constexpr std::uint32_t kKeyL = 37;
constexpr std::uint32_t kOption = 0x800;

struct DirectionalFocusApplications {
    ProcessID mail = 0;
    ProcessID editor = 0;
};

DirectionalFocusApplications stageDirectionalFocusDesktop(testing::StartupHarness& app) {
    const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
    app.world()->addSpace(left, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000051A1")});
    app.world()->addSpace(right, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000051B2")});
    DirectionalFocusApplications applications;
    applications.mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
    applications.editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    for (int number = 0; number < 10; ++number) {
        app.world()->openWindow({.pid = applications.mail, .title = "Message " + std::to_string(number), .frame = Rect(40, 60, 600, 700)});
        app.world()->openWindow({.pid = applications.editor, .title = "Draft " + std::to_string(number), .frame = Rect(780, 60, 600, 700)});
    }
    std::filesystem::create_directories(app.settingsFolder());
    testing::writeFile(app.settingsFolder() / "layouts.json",
                       std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                                   R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    return applications;
}

// Whether the application is in front with a focused window in its half.
bool focusLandedOn(const SimDesktop& world, ProcessID pid, bool leftHalf) {
    if (world.frontmostPID() != pid) return false;
    const auto window = world.focusedWindow(pid);
    return window && (world.windowFrame(*window).minX() < 720) == leftHalf;
}

void focusWorkAreaLeftHotKey(benchmark::State& state) {
    testing::StartupHarness app(
        {.runsOnOneProcessor = true, .recordsTrace = false, .keepsTurnAtYields = true, .systemLog = std::make_shared<QuietSystemLog>()});
    const DirectionalFocusApplications applications = stageDirectionalFocusDesktop(app);
    const auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    RaiseStopwatch stopwatch(state, *app.world());
    app.at(1, [&] {
        bool towardsLeft = true;
        for (auto _ : state) {
            const ProcessID expected = towardsLeft ? applications.mail : applications.editor;
            stopwatch.arm([&app, expected, towardsLeft](const SimEffect& raise) {
                return raise.pid == expected && raise.window && (app.world()->windowFrame(*raise.window).minX() < 720) == towardsLeft;
            });
            if (!hotKeys->press(towardsLeft ? kKeyH : kKeyL, kOption)) {
                state.SkipWithError("the hot key is not registered");
                break;
            }
            if (!app.runtime().runMainLoopUntil([&] { return !stopwatch.armed(); }, 5)) {
                state.SkipWithError("the target window was not raised");
                break;
            }
            // The raise stopped the clock: let the command finish its
            // verification before the next press.
            app.runtime().runMainLoopFor(0.5);
            if (!focusLandedOn(*app.world(), expected, towardsLeft)) {
                state.SkipWithError("the WorkArea was not focused");
                break;
            }
            if (app.world()->focusedWindow(expected) != stopwatch.stoppedAt()) {
                state.SkipWithError("the clock stopped at the raise of another window than the focused one");
                break;
            }
            state.ResumeTiming();
            towardsLeft = !towardsLeft;
        }
        // Quit only now: a quit scheduled for a fixed moment would fire
        // inside the loop, since every step advances the virtual clock.
        app.platform().defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate));
    });
    app.run();
}

BENCHMARK(focusWorkAreaLeftHotKey)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
