// Windows hidden behind layers across launches in the running program: the
// start-up installs the store over "layerHiddenWindows" and begins the
// adoption with what the previous run saved.

#include "StartupHarness.hpp"

#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Sets up what an earlier run could have left: a minimised window with a saved entry, next to an
// entry for a process that was never launched here. The saved keys are looked at once when the
// session is built and again after the quit.
TEST(LayerHiddenWindowStartup, AMinimisedWindowSavedWithoutALayerIsShownAndGoneEntriesAreDropped) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "LAYERS-DESKTOP"});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    const WindowNumber forgotten = app.world()->openWindow({.pid = mail, .title = "Forgotten", .frame = Rect(700, 200, 500, 400), .minimized = true, .focused = false});
    const std::string forgottenEntry = LayerHiddenWindowStore::entry(mail, forgotten);
    // Stored before run(), because start-up reads the list while it builds the session.
    app.userDefaults().setValue(LayerHiddenWindowStore::kDefaultsKey,
                                DefaultsValue(DefaultsArray{DefaultsValue(forgottenEntry), DefaultsValue("99999:5")}));
    std::optional<std::set<std::string>> unresolvedAtStart;
    // Looks as soon as the session is built, when the surviving entry is still waiting to be
    // resolved; later the window has been shown and its entry is gone.
    app.whenBuilt([&](CorvaneAppSession& session) {
        unresolvedAtStart = session.components().modelRuntime->lifecycle().withLock(
            [](const WorkspaceModelRuntime::LifecycleState& state) { return state.unresolvedSavedHiddenWindowKeys; });
    });
    app.quitAt(2);

    app.run();

    EXPECT_EQ(unresolvedAtStart, std::set<std::string>{forgottenEntry}) << "the entry of a process that is gone is dropped";
    EXPECT_FALSE(app.world()->snapshot().windows.at(forgotten).minimized) << ::testing::PrintToString(app.traces("layer.restore"));
    // The value is optional, so this expects a list that is present and empty; a removed key would
    // fail.
    EXPECT_EQ(app.userDefaults().stringArrayValue(LayerHiddenWindowStore::kDefaultsKey), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane::testing
