// After quit, the session lets go of everything it built: a component kept
// alive by a cycle of shared references outlives the program's state and
// is the leak a long-running desktop accumulates on every restart of the
// session.

#include "StartupHarness.hpp"

#include "CorvaneCore/shell/CorvaneAppSession.hpp"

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

}  // namespace
}  // namespace corvane::testing
