// Window search in the running program: choosing another Desktop's window
// in Find Window takes the user there with their own Desktop shortcut,
// posted as a synthetic chord.

#include "StartupHarness.hpp"

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// The first test plays a whole navigation: a hot key opens the palette, a row is picked, Return
// runs it, and the posted key events take the simulated world to the other Desktop. The other two
// start from BackLayerSelection, which stages one Desktop with two layers, and hand a search
// result straight to the palette's performer. Steps are scheduled by time and start once run() is
// called; values the callbacks save are asserted after the run.
constexpr std::uint64_t kControl = modifier_flag::kControl;
const std::string kSecondDesktopKey = "display:any|space-uuid:SEARCH-TWO";

// The parameters are the character code, the key code and the modifier flags. 48 is the code of
// the digit 0, so desktop 2 gives 50, the character 2.
PlistValue controlDigitShortcut(int desktop, int keyCode) {
    return PlistValue::map({{"enabled", true},
                            {"value", PlistValue::map({{"type", "standard"},
                                                       {"parameters", PlistValue::list({48 + desktop, keyCode, static_cast<std::int64_t>(kControl)})}})}});
}

// The search's result for the window of that title on that Desktop, read from the model.
std::optional<DesktopWindowSearchItem> searchItem(CorvaneAppSession& session, const std::string& nativeSpaceID, const std::string& title,
                                                  bool isCurrentDesktop = false) {
    // The lookup runs on the model's own queue and returns a value, so the caller keeps no
    // reference into the model. It walks the profile's layers and not just the active one, which
    // is how a window on a back layer is found; the first window with the title wins.
    const auto& runtime = session.components().modelRuntime;
    return runtime->queue()->syncResult([&]() -> std::optional<DesktopWindowSearchItem> {
        const auto& profiles = runtime->components().profileStore->profilesBySpaceID();
        const auto profile = profiles.find(nativeSpaceID);
        if (profile == profiles.end()) return std::nullopt;
        for (const auto& layer : profile->second->layers()) {
            for (const auto& [workAreaID, workArea] : layer->workAreas()) {
                for (const auto& window : workArea->windows()) {
                    if (window->title() != title) continue;
                    // desktopNumber is the profile's id for a window on another Desktop and is
                    // left out for one on the current Desktop.
                    return DesktopWindowSearchItem{.nativeSpaceID = nativeSpaceID,
                                                   .workAreaID = workAreaID,
                                                   .window = {window->trackingID(), window->pid(), window->bundleIdentifier(), window->appName(), title},
                                                   .layerID = layer->id(),
                                                   .isCurrentDesktop = isCurrentDesktop,
                                                   .desktopNumber = isCurrentDesktop ? std::nullopt : std::optional<std::int64_t>(profile->second->id())};
                }
            }
        }
        return std::nullopt;
    });
}

TEST(WindowSearchNavigationStartup, OpeningAnotherDesktopsWindowPostsTheUsersShortcutAndGoesThere) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const SpaceID first = app.world()->addSpace(display, {.uuid = "SEARCH-ONE"});
    const SpaceID second = app.world()->addSpace(display, {.uuid = "SEARCH-TWO"});
    auto preferences = std::make_shared<SimSystemPreferences>();
    // Entry 119 gives Desktop 2 the chord Control with key code 19, the one the posted events must
    // show.
    preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey,
                          PlistValue(PlistMap{{"118", controlDigitShortcut(1, 18)}, {"119", controlDigitShortcut(2, 19)}}));
    app.platform().systemPreferences = preferences;
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500), .spaces = {first}});
    app.world()->openWindow({.pid = mail, .title = "Drafts", .frame = Rect(200, 100, 600, 500), .spaces = {second}, .focused = false});

    // Desktop 2 is set up by a first visit; then the user is back on Desktop 1.
    app.at(1, [&] { app.world()->showSpace(second); });
    app.at(3, [&] { app.world()->showSpace(first); });
    // Find Window, the Drafts result, Return: as the user does it.
    bool pressed = false;
    app.at(5, [&] {
        // Asking the manager for the binding presses whatever chord is in force; pressed stays
        // false if Find Window has none.
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::findWindow);
        pressed = binding && std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    });
    std::optional<DesktopWindowSearchItem> item;
    app.at(6, [&] {
        auto& palette = *app.session()->components().commandPalette;
        const auto model = palette.model();
        if (!model) return;
        const auto rows = model->visibleCommands();
        // selectedIndex counts in visibleCommands(), so the index is taken from that list and
        // stored together with the item it belongs to.
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const auto* select = std::get_if<command_palette_action::SelectWindow>(&rows[index].action);
            if (!select || select->item.window.title != "Drafts") continue;
            item = select->item;
            model->selectedIndex = static_cast<std::int64_t>(index);
        }
        // Without a match Return is not sent, since it would run whichever row happens to be
        // selected; the empty item then fails the assertion after the run.
        if (!item) return;
        InputEvent returnKey;
        // 36 is the key code of Return.
        returnKey.keyCode = 36;
        palette.handleKey({returnKey, ""});
    });
    std::optional<std::string> activeAfter;
    app.at(7, [&] {
        const auto selected = app.session()->components().skyLight->spaceSnapshot().selectedSpace;
        if (selected) activeAfter = selected->key();
    });
    app.quitAt(8);

    app.run();

    EXPECT_TRUE(pressed);
    ASSERT_TRUE(item) << "Desktop 2's window is among the results";
    EXPECT_FALSE(item->isCurrentDesktop);
    std::vector<std::string> posted;
    for (const auto& event : app.input().postedKeyboardEvents()) {
        posted.push_back(std::to_string(event.keyCode) + (event.keyDown ? " down " : " up ") + std::to_string(event.modifierFlags));
    }
    // 262144 is the Control flag. Control goes down with its own flag set, the digit carries it
    // both ways, and Control's release reports 0, so no modifier is left held.
    EXPECT_THAT(posted, ElementsAre("59 down 262144", "19 down 262144", "19 up 262144", "59 up 0"));
    EXPECT_EQ(activeAfter, kSecondDesktopKey);
    EXPECT_THAT(app.messages("menu"), Contains("[palette] Going to Desktop 2."));
    EXPECT_TRUE(app.traces("find-windows.shortcut-switch-timed-out").empty());
}

// One Desktop whose Main layer went to the back when the layer "Work" was
// created, taking the Inbox with it.
struct BackLayerSelection {
    // Stages the world and schedules the layer change for 1, so a test adds its own steps from 2
    // on and then runs the app. The callbacks hold this, so the object has to stay where it was
    // built until the run is over.
    BackLayerSelection() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "SEARCH-LAYERS"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        app.at(1, [this] {
            session().components().layerCommands->createLayer("Work", std::nullopt);
            layersChanged = 0;
            // The observer is added after createLayer returns, so notifications posted during that
            // call are not counted and layersChanged reflects the switch under test.
            app.platform().defaultNotifications->addObserver("corvane.layers-did-change", [this](const Notification&) { ++layersChanged; });
        });
    }
    CorvaneAppSession& session() { return *app.session(); }
    // Runs the Inbox's search result as the palette would.
    void selectInbox() {
        const auto item = searchItem(session(), "display:any|space-uuid:SEARCH-LAYERS", "Inbox", true);
        // ASSERT_TRUE leaves this function but not the test; messagesRightAfter then stays empty,
        // and the message check fails as well.
        ASSERT_TRUE(item);
        session().components().commandPalettePerformer->execute({command_palette_action::SelectWindow{*item}});
        // Taken in the same callback, straight after execute returns, so it shows what was
        // answered at once and not what came out later.
        messagesRightAfter = app.messages("menu");
    }
    // A window of a layer at the back is minimized in the simulated world, which makes this the
    // sign that its layer is hidden. at() throws if the window is not in the snapshot.
    bool inboxMinimized() { return app.world()->snapshot().windows.at(inbox).minimized; }

    StartupHarness app;
    WindowNumber inbox{};
    int layersChanged = 0;
    std::vector<std::string> messagesRightAfter;
};

TEST(WindowSearchNavigationStartup, ABackLayerResultSwitchesToItsLayerAfterAnsweringAtOnce) {
    BackLayerSelection selection;
    bool hiddenBefore = false;
    selection.app.at(2, [&] {
        hiddenBefore = selection.inboxMinimized();
        selection.selectInbox();
    });
    // Starts as the opposite of the expected value, like hiddenBefore, so a callback that is not
    // reached fails the test.
    bool hiddenAfter = true;
    selection.app.at(4, [&] { hiddenAfter = selection.inboxMinimized(); });
    selection.app.quitAt(5);
    selection.app.run();

    EXPECT_TRUE(hiddenBefore);
    EXPECT_THAT(selection.messagesRightAfter, Contains("[palette] Switching to the window's layer."));
    EXPECT_FALSE(hiddenAfter) << "Main is the active layer again";
    // Exactly one notification: the switch took place and was not repeated.
    EXPECT_EQ(selection.layersChanged, 1);
    EXPECT_TRUE(selection.app.traces("find-windows.back-layer-switch-failed").empty());
}

TEST(WindowSearchNavigationStartup, AFailedBackLayerSwitchIsOnlyTraced) {
    BackLayerSelection selection;
    selection.app.at(2, [&] {
        // Pausing first, in the same callback, makes the layer switch fail while the immediate
        // answer stays the same.
        selection.session().components().managementState->setPaused(true);
        selection.selectInbox();
    });
    selection.app.quitAt(4);
    selection.app.run();

    EXPECT_THAT(selection.messagesRightAfter, Contains("[palette] Switching to the window's layer."));
    const auto failures = selection.app.traces("find-windows.back-layer-switch-failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.front().find("reason="), std::string::npos) << failures.front();
    // A switch that failed must not announce a layer change.
    EXPECT_EQ(selection.layersChanged, 0);
}

}  // namespace
}  // namespace corvane::testing
