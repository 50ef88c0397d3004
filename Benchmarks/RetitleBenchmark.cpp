// Cost of one new title of a managed window in the whole running program:
// the simulated desktop tells the title change as the X11 backend does (a
// title notice on the window, whose new title is read from the window), and
// the program takes it in while nothing shows titles; what would show it
// (Find Window) then reads the new one. Terminals,
// browsers and players retitle all the time, so this runs while nothing
// else happens. Waits are virtual time; the work in between is real. The
// runtime runs its threads on one processor and keeps no trace, as in the
// hot-key benchmark, and the log keeps what production keeps.

#include <benchmark/benchmark.h>

#include <string>

#include "Corvane/StartupHarness.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "QuietSystemLog.hpp"

namespace corvane {
namespace {

// The title the tracked window shows to what shows titles, read on the
// model queue.
std::string trackedTitle(testing::StartupHarness& app, WindowNumber window) {
    const CorvaneAppSession::Components& c = app.session()->components();
    return c.modelRuntime->queue()->syncResult([&] {
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) {
            for (const auto& tracked : profile->allWindows()) {
                const auto binding = tracked->cgBinding();
                if (binding && binding->windowID == window) return c.accessibility->shownTitle(*tracked);
            }
        }
        return std::string();
    });
}

void retitleOfAManagedWindow(benchmark::State& state) {
    testing::StartupHarness app(
        {.runsOnOneProcessor = true, .recordsTrace = false, .keepsTurnAtYields = true, .systemLog = std::make_shared<QuietSystemLog>()});
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000057E1")});
    const ProcessID terminal = app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal", .activates = true});
    const WindowNumber window = app.world()->openWindow({.pid = terminal, .title = "shell", .frame = Rect(40, 60, 600, 700)});
    app.world()->openWindow({.pid = terminal, .title = "other shell", .frame = Rect(700, 60, 600, 700), .focused = false});
    app.at(1, [&] {
        if (trackedTitle(app, window) != "shell") state.SkipWithError("the window is not tracked");
        int count = 0;
        for (auto _ : state) {
            const std::string title = "shell " + std::to_string(++count);
            app.world()->setWindowTitle(window, title);
            // Everything the title set going has run once time moves on.
            app.runtime().runMainLoopFor(0.001);
            state.PauseTiming();
            const bool taken = trackedTitle(app, window) == title;
            state.ResumeTiming();
            if (!taken) {
                state.SkipWithError("the tracked window does not show the new title");
                break;
            }
        }
        app.platform().defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate));
    });
    app.run();
}

BENCHMARK(retitleOfAManagedWindow)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
