// Desktop layers in the whole start-up routine: a layer created while the
// program runs hides the windows of the layer it replaces and takes in a
// window opened while it is made, the "Next Layer"
// hot key switches back to Main, and the windows a layer still hides are
// shown again when the program quits or when a window rule takes them out
// of management.

#include "StartupHarness.hpp"

#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/WindowRuleExamples.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Control+Option+L, recorded for "Next Layer".
constexpr std::uint32_t kNextLayerKeyCode = 37;
// 0x1800 is 6144 in decimal, the number LayerStartup writes as "modifiers" in hotkeys.json, and
// the key code above is that file's "keyCode". The recorded chord and the pressed one are written
// down separately, so a change to one needs the same change in the other, or the press no longer
// matches what start-up read.
constexpr std::uint32_t kNextLayerModifiers = 0x1800;

// Prepares the world and the settings before run() starts the program: one display, one Desktop
// and Mail's focused "Inbox". The member initialisers run before the constructor body, so `app` is
// usable there and the number stored in `inbox` is not overwritten.
struct LayerStartup {
    LayerStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "LAYERS-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        std::filesystem::create_directories(app.settingsFolder());
        // The file has to be on disk before run(), which no test calls until this constructor has
        // returned. The folder is created first because writing the file needs it to exist.
        writeFile(app.settingsFolder() / "hotkeys.json", std::string(R"({"40": {"keyCode": 37, "modifiers": 6144, "display": "Control+Option+L"}})"));
    }
    // Takes a fresh snapshot on each call, so it can be asked during the run and again after run()
    // has returned. at() throws if the window is no longer in the world.
    bool inboxMinimized() { return app.world()->snapshot().windows.at(inbox).minimized; }

    StartupHarness app;
    WindowNumber inbox{};
};

TEST(LayerCommandStartup, ANewLayerHidesTheWindowsTheNextLayerKeyBringsThemBack) {
    LayerStartup startup;
    std::string created;
    bool hiddenAfterCreate = false;
    // This callback only runs inside run(), at one second of the program's time. The locals it
    // captures by reference therefore have to live until run() returns, as they do here.
    startup.app.at(1, [&] {
        // An exception's text ends up in `created`, so a refused layer shows its reason in the
        // comparison with "created" after the run, and the callback still goes on to read the
        // window and press the key.
        try {
            startup.app.session()->components().layerCommands->createLayer("Work", std::nullopt);
            created = "created";
        } catch (const std::exception& error) {
            created = error.what();
        }
        // Read straight after createLayer returns and before the key is pressed, so it shows what
        // creating the layer did by itself; after the press the window is due to come back.
        hiddenAfterCreate = startup.inboxMinimized();
        EXPECT_TRUE(std::dynamic_pointer_cast<SimHotKeys>(startup.app.platform().hotKeys)->press(kNextLayerKeyCode, kNextLayerModifiers));
    });
    // Starts as the opposite of what is expected, so the test also fails if the callback that
    // should set it never runs.
    bool hiddenAfterSwitch = true;
    startup.app.at(2, [&] { hiddenAfterSwitch = startup.inboxMinimized(); });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_EQ(created, "created");
    EXPECT_TRUE(hiddenAfterCreate);
    EXPECT_FALSE(hiddenAfterSwitch);
    const auto lines = startup.app.messages("hotkey");
    // Matches only the beginning of the line, so the check does not depend on how the layer's name
    // is written after it.
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) { return line.starts_with("[hotkey] Switched Desktop 1 to layer "); }))
        << ::testing::PrintToString(lines);
    // Creating the layer went behind the curtain, which went once its windows
    // were in place; the hot key's step to the adjacent layer shows none.
    EXPECT_EQ(startup.app.traces("layer.curtain.presented").size(), 1u);
    EXPECT_EQ(startup.app.traces("layer.curtain.dismissed").size(), 1u);
    // Each change of the active layer reached automatic Space ownership.
    EXPECT_EQ(startup.app.traces("workspace.active-layer.changed").size(), 2u);
}

// A window opens while New Layer runs, as the Main layer's window is being
// hidden: its candidate meets the layer's operation and the layer change,
// and once the layer is made the window is in the new layer's selected
// WorkArea, shown, with the keyboard.
TEST(LayerCommandStartup, AWindowOpenedWhileANewLayerIsMadeIsTakenIntoItWithTheKeyboard) {
    LayerStartup startup;
    // As on X11: the window manager hands the keyboard around on its own.
    startup.app.platform().picksTheKeyboardsWindowOnItsOwn = true;
    ProcessID notes = 0;
    WindowNumber draft{};
    startup.app.at(1, [&] {
        // Has to be set up before createLayer, because the callback is run by a minimise, and the
        // minimise wanted here is the one createLayer makes while it hides Inbox.
        startup.app.world()->holdMinimise(0, [&] {
            notes = startup.app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
            draft = startup.app.world()->openWindow({.pid = notes, .title = "Draft", .frame = Rect(300, 200, 500, 400)});
        });
        startup.app.session()->components().layerCommands->createLayer("Work", std::nullopt);
    });
    std::optional<ProcessID> frontmost;
    std::optional<WindowNumber> focused;
    // Both flags start as the opposite of the expected result: the draft counts as minimised and
    // Inbox as shown until the callback at four seconds has really looked.
    bool draftMinimized = true;
    bool inboxHidden = false;
    // Three seconds after the layer was made, which leaves the event-driven enrollment and any
    // later change of focus time to settle before the windows are read.
    startup.app.at(4, [&] {
        inboxHidden = startup.inboxMinimized();
        frontmost = startup.app.world()->frontmostPID();
        focused = startup.app.world()->focusedWindow(notes);
        draftMinimized = startup.app.world()->snapshot().windows.at(draft).minimized;
    });
    startup.app.quitAt(5);
    startup.app.run();

    // Zero means the minimise callback never ran. The assertion stops here, since the checks below
    // compare against a process and a window that would not exist.
    ASSERT_NE(notes, 0) << "the window opened while the layer was made";
    const auto lines = startup.app.messages("autotile");
    const std::string enrolled = "[autotile] Committed event-driven enrollment for window " + std::to_string(draft) + " on Desktop 1.";
    // Looks for the whole line with the draft's own number, so an enrollment of another window
    // cannot satisfy it. On failure all messages are printed, as the cause may lie outside the
    // "autotile" category.
    EXPECT_TRUE(std::ranges::find(lines, enrolled) != lines.end()) << ::testing::PrintToString(startup.app.allMessages());
    EXPECT_TRUE(inboxHidden) << "the Main layer's window stays hidden";
    EXPECT_FALSE(draftMinimized);
    EXPECT_EQ(frontmost, notes) << "not the empty WorkArea's panel";
    // Checked apart from the frontmost process: Notes could be in front while the keyboard is not
    // on this window.
    EXPECT_EQ(focused, draft);
}

TEST(LayerCommandStartup, QuittingShowsTheWindowsALayerStillHides) {
    LayerStartup startup;
    bool hiddenBeforeQuit = false;
    startup.app.at(1, [&] {
        startup.app.session()->components().layerCommands->createLayer("Work", std::nullopt);
        hiddenBeforeQuit = startup.inboxMinimized();
    });
    startup.app.quitAt(2);
    startup.app.run();

    EXPECT_TRUE(hiddenBeforeQuit);
    // Read after run() has returned, so it sees the world as the quit left it. The world belongs
    // to the harness and is still there when the session has ended.
    EXPECT_FALSE(startup.inboxMinimized());
    const auto restored = startup.app.traces("layer.hidden.restored");
    // An assertion, because restored[0] below is only valid with an entry. Exactly one also means
    // the quit restored the windows in a single step.
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NE(restored[0].find("cause=quit"), std::string::npos);
    EXPECT_NE(restored[0].find("windowCount=1"), std::string::npos);
}

TEST(LayerCommandStartup, ThePassKeepsTheFocusedWindowTheUserShowedAndTheRowsNameBothLayers) {
    LayerStartup startup;
    std::vector<LayerSettingsDesktop> rows;
    startup.app.at(1, [&] {
        const auto& components = startup.app.session()->components();
        components.layerCommands->createLayer("Work", std::nullopt);
        // The user brings the Main layer's window, which has focus, back by hand.
        startup.app.world()->configureWindow(startup.inbox, [](SimWindow& window) { window.minimized = false; });
        // Called directly, so the pass meets the window at the moment it is both shown and focused
        // although its layer is behind. Such a window would otherwise be one to minimise again.
        components.layerHiding->reconcileLayerHiding();
    });
    bool hiddenAfterPass = true;
    // Looks a second later, not right after the pass, so that a later step hiding the window again
    // would be noticed too.
    startup.app.at(2, [&] {
        hiddenAfterPass = startup.inboxMinimized();
        rows = startup.app.session()->components().layerNotices->layerSettingsDesktops();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_FALSE(hiddenAfterPass) << "focus on a window of a back layer is the automatic switch's to handle";
    const auto passes = startup.app.traces("layer.hiding.reconciled");
    // The space after the 1 ends the number: without it "keptFocused=10" or "keptFocused=12" would
    // match as well.
    EXPECT_TRUE(std::ranges::any_of(passes, [](const std::string& line) { return line.find("keptFocused=1 ") != std::string::npos; }))
        << ::testing::PrintToString(passes);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].isCurrent);
    EXPECT_TRUE(rows[0].isEditable);
    ASSERT_EQ(rows[0].layers.size(), 2u);
    EXPECT_EQ(rows[0].layers[0].name, "Main");
    EXPECT_EQ(rows[0].layers[1].name, "Work");
    EXPECT_TRUE(rows[0].layers[1].isActive);
    // Main is not the active layer here, yet its row still counts Inbox: the count follows the
    // layer a window belongs to.
    EXPECT_EQ(rows[0].layers[0].windowCount, 1);
}

TEST(LayerCommandStartup, AWindowARuleStopsManagingWhileALayerHidesItIsShownAndForgotten) {
    LayerStartup startup;
    auto& world = *startup.app.world();
    const ProcessID notes = world.launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
    // Opened without focus, so Inbox keeps it. With one window per application, a process ID is
    // enough further down to tell which window is still managed.
    const WindowNumber draft = world.openWindow({.pid = notes, .title = "Draft", .frame = Rect(760, 100, 500, 500), .focused = false});
    const auto minimized = [&](WindowNumber window) { return world.snapshot().windows.at(window).minimized; };
    bool bothHiddenByTheLayer = false;
    std::optional<int> detachedByTheRule;
    startup.app.at(1, [&] {
        const auto& components = startup.app.session()->components();
        // Matches no window yet.
        detachedByTheRule = components.layoutManager->windowRules().replaceWindowRules({testing::dontManageRule("Private", WindowRule::TitleMatch::contains)}, false,
                                                                         std::vector<WindowRule>{});
        // The rule is already in place when the layer hides the windows. Neither "Inbox" nor
        // "Draft" contains "Private", so both are still managed and both get minimised.
        components.layerCommands->createLayer("Work", std::nullopt);
        bothHiddenByTheLayer = minimized(startup.inbox) && minimized(draft);
    });
    // Its title changes while the Work layer keeps it minimised.
    startup.app.at(2, [&] { world.setWindowTitle(startup.inbox, "Private Inbox"); });
    bool inboxHidden = true;
    bool draftHidden = false;
    std::set<Uuid> hiddenRecord;
    std::optional<std::vector<std::string>> savedRecord;
    std::set<ProcessID> managedApplications;
    startup.app.at(4, [&] {
        inboxHidden = minimized(startup.inbox);
        draftHidden = minimized(draft);
        const auto& components = startup.app.session()->components();
        // Copies the set out while the lock is held, so the checks after the run work on a value
        // the program can no longer change. It holds tracking IDs and not window numbers, which is
        // why only its size is compared.
        hiddenRecord = components.modelRuntime->lifecycle().withLock(
            [](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerHiddenTrackingIDs; });
        // The profiles are read on the model queue. sync waits for the block to finish, so
        // capturing the locals by reference is sound.
        components.modelRuntime->queue()->sync([&] {
            for (const auto& [key, profile] : components.profileStore->profilesBySpaceID()) {
                for (const auto& window : profile->allWindows()) managedApplications.insert(window->pid());
            }
        });
        savedRecord = startup.app.userDefaults().stringArrayValue(LayerHiddenWindowStore::kDefaultsKey);
    });
    startup.app.quitAt(5);
    startup.app.run();

    // The value is optional: the comparison with 0 fails as well when the rule was never installed
    // and nothing was stored.
    EXPECT_EQ(detachedByTheRule, 0);
    ASSERT_TRUE(bothHiddenByTheLayer);
    EXPECT_EQ(managedApplications, std::set<ProcessID>{notes}) << "the rule took it out of the model";
    EXPECT_FALSE(inboxHidden) << "nothing would ever show it again" << ::testing::PrintToString(startup.app.traces("layer.restore"));
    EXPECT_TRUE(draftHidden) << "still managed, still the layer's";
    EXPECT_EQ(hiddenRecord.size(), 1u) << "the record keeps only the window still hidden";
    // Tells a missing saved list from an empty one, and has to hold before the list is
    // dereferenced on the next line.
    ASSERT_TRUE(savedRecord);
    EXPECT_EQ(*savedRecord, std::vector<std::string>{LayerHiddenWindowStore::entry(notes, draft)});
    const auto restored = startup.app.traces("layer.restore");
    EXPECT_TRUE(std::ranges::any_of(restored, [](const std::string& line) { return line.find("cause=released-by-window-rule") != std::string::npos; }))
        << ::testing::PrintToString(restored);
}

}  // namespace
}  // namespace corvane::testing
