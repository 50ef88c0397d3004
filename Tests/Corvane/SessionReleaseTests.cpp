// After quit, the session lets go of everything it built: a component kept
// alive by a cycle of shared references outlives the program's state and
// is the leak a long-running desktop accumulates on every restart of the
// session. What owns windows goes with the session, on the main thread.

#include "StartupHarness.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/shell/DrawNothingOverlayHosts.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

struct Watched {
    std::string name;
    std::function<bool()> isReleased;
};

template <typename T>
Watched watch(std::string name, const std::shared_ptr<T>& component) {
    return {std::move(name), [weak = std::weak_ptr<T>(component)] { return weak.expired(); }};
}

TEST(SessionRelease, EveryComponentIsReleasedOnceTheSessionHasQuit) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000A11A")});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .focused = true});
    std::vector<Watched> watched;
    app.at(2, [&] {
        const auto& c = app.session()->components();
        watched = {
            watch("layout manager", c.layoutManager),
            watch("launch arbiter", c.launchArbiter),
            watch("launch destinations", c.launchDestinations),
            watch("accessibility", c.accessibility),
            watch("profile store", c.profileStore),
            watch("model runtime", c.modelRuntime),
            watch("window closure focus", c.windowClosureFocus),
            watch("window retirement", c.windowRetirement),
            watch("auto-tile", c.autoTile),
            watch("hot-key manager", c.hotKeyManager),
            watch("presentation", c.presentation),
            watch("overlay controller", c.overlayController),
            watch("feedback presenter", c.feedbackPresenter),
            watch("empty WorkArea focus", c.emptyWorkAreaFocus),
            watch("command palette", c.commandPalette),
            watch("restart restore", c.restartRestore),
            watch("launch focus transactions", c.logicalLaunchFocusTransactions),
            watch("external activation claim", c.externalActivationClaim),
            watch("workspace event loop", c.workspaceEventLoop),
            watch("layer curtain", c.layerCurtain),
        };
    });
    app.quitAt(3);
    app.run();
    ASSERT_TRUE(app.runtime().runUntilIdle(60));

    ASSERT_FALSE(watched.empty());
    for (const auto& component : watched) EXPECT_TRUE(component.isReleased()) << component.name << " outlives the session";
}

// Whether, and on which thread, the overlay's persistent windows went.
struct WindowRelease {
    bool released = false;
    bool onMainThread = false;
};

// The overlay's persistent windows draw nothing and report their release.
OverlayHostFactories releaseRecordingOverlayHosts(Runtime& runtime, std::shared_ptr<WindowRelease> release) {
    return {.makePersistentHost = [&runtime, release]() -> std::shared_ptr<OverlayPersistentHosting> {
        return std::shared_ptr<NoOverlayPersistentHost>(new NoOverlayPersistentHost(), [&runtime, release](NoOverlayPersistentHost* host) {
            release->released = true;
            release->onMainThread = runtime.isMainThread();
            delete host;
        });
    }};
}

// A pass on the workspace events queue holds the auto-tile controller while
// it waits for the controller's queue, as a tick's job does. Let go after
// the session, it was the controller's last owner and, through its
// feedback, the overlay's: their windows closed on that queue's thread
// while the main thread was ending the program.
TEST(SessionRelease, OverlayWindowsGoOnTheMainThreadWhenAutoTileWorkOutlastsTheQuitsStop) {
    forEachSeed(5, [](std::uint64_t seed) {
        StartupHarness app({.seed = seed});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000A11A")});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .focused = true});
        const auto release = std::make_shared<WindowRelease>();
        app.services().makeOverlayHostFactories = [&runtime = app.runtime(), release](OverlayHostEnvironment) {
            return releaseRecordingOverlayHosts(runtime, release);
        };
        // The quit's own observer goes last in its shutdown, after auto-tile
        // stopped: the controller's queue is still answering a slow
        // application then, and a pass waits for it.
        app.whenObserverRemoved([&app](const std::string& name) {
            if (name != default_notification::kApplicationWillTerminate) return;
            const auto& c = app.session()->components();
            c.autoTile->queue()->async([&runtime = app.runtime()] { runtime.sleep(0.5); });
            c.workspaceEventLoop->submit(WorkspaceEventKind::windowServer, [weak = std::weak_ptr(c.autoTile)](const WorkspaceEvent&) {
                if (const auto controller = weak.lock()) controller->queue()->sync([] {});
            });
        });
        app.quitAt(3);

        app.run();
        ASSERT_TRUE(app.runtime().runUntilIdle(60));

        EXPECT_TRUE(app.runtime().faults().empty()) << ::testing::PrintToString(app.runtime().faults());
        ASSERT_TRUE(release->released) << "the overlay's windows outlive the session";
        EXPECT_TRUE(release->onMainThread) << "the overlay's windows went on another thread";
    });
}

}  // namespace
}  // namespace corvane::testing
