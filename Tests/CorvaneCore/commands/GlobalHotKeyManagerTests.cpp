#include <gtest/gtest.h>

#include <algorithm>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"
#include "Support/commands/KeyboardLayoutTables.hpp"

namespace corvane {
namespace {

using testing::bindingJSON;
using testing::HotKeyManagerWorld;

constexpr std::uint32_t kOption = hot_key_modifier::kOption;
constexpr std::uint32_t kCommand = hot_key_modifier::kCommand;

TEST(GlobalHotKeyManager, BringsStoredShortcutsOfEarlierReleasesUpToDate) {
    struct Case {
        const char* name;
        nlohmann::json stored;
        HotKeyCommand command;
        std::optional<HotKeyBinding> expected;
    };
    const HotKeyBinding palette{44, kCommand, "Command+/", "/"};
    const std::vector<Case> cases{
        {"retired Option+P semantic default", {{"35", bindingJSON(35, kOption, "Option+P", "P")}}, HotKeyCommand::showCommandPalette, palette},
        {"legacy fixed-key default", {{"35", bindingJSON(35, kOption, "Option+P")}}, HotKeyCommand::showCommandPalette, palette},
        {"recorded shortcut", {{"39", bindingJSON(16, 0x1800, "Control+Option+Y")}}, HotKeyCommand::reorderStackLater,
         HotKeyBinding{16, 0x1800, "Control+Option+Y", std::nullopt}},
        {"semantic key with other modifiers", {{"6", bindingJSON(4, 0x1000, "Control+H", "H")}}, HotKeyCommand::focusWorkAreaLeft, std::nullopt},
        {"semantic default follows the key", {{"6", bindingJSON(99, kOption, "Option+H", "h")}}, HotKeyCommand::focusWorkAreaLeft,
         HotKeyBinding{4, kOption, "Option+H", "H"}},
        {"Option+F taken by another command", {{"6", bindingJSON(3, kOption, "Option+F")}}, HotKeyCommand::findWindow, std::nullopt},
        {"disabled command", nlohmann::json::object(), HotKeyCommand::focusWorkAreaRight, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyManagerWorld world;
        world.storeCommands(c.stored, {"7"});
        EXPECT_EQ(world.open().binding(c.command), c.expected);
    }
}

TEST(GlobalHotKeyManager, RefusesAStoredShortcutWithoutModifierAndKeepsTheDefault) {
    HotKeyManagerWorld world;
    world.storeCommands({{"6", bindingJSON(4, 0, "H")}, {"39", bindingJSON(16, 0x1800, "Control+Option+Y")}});
    world.storeLayouts({{"full", bindingJSON(5, 0, "G")}});
    GlobalHotKeyManager& manager = world.open();
    EXPECT_EQ(manager.binding(HotKeyCommand::focusWorkAreaLeft), (HotKeyBinding{4, kOption, "Option+H", "H"}));
    EXPECT_EQ(manager.binding(HotKeyCommand::reorderStackLater)->display, "Control+Option+Y");
    EXPECT_TRUE(manager.layoutBindings().empty());
    const auto lines = world.systemLog.messages("hotkey");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[hotkey] Ignored stored shortcut 'H' for 'Focus WorkArea left': Use at least one modifier key: Command, Control, Option, or Shift."),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[hotkey] Ignored stored shortcut 'G' for 'full': Use at least one modifier key: Command, Control, Option, or Shift."),
              lines.end());
}

TEST(GlobalHotKeyManager, DefaultsFollowTheKeyboardLayoutAndDropRetiredLayoutDefaults) {
    HotKeyManagerWorld world;
    world.keyboard->selectLayout(testing::dvorakKeys());
    world.storeLayouts({{"full", bindingJSON(3, 0xA00, "Option+Shift+F")}, {"split-30-70", bindingJSON(5, 0xA00, "Option+Shift+G")}}, {"split-30-70"});
    GlobalHotKeyManager& manager = world.open();
    EXPECT_EQ(manager.binding(HotKeyCommand::focusWorkAreaLeft), (HotKeyBinding{38, kOption, "Option+H", "H"}));
    EXPECT_EQ(manager.layoutBindings().size(), 1u);
    EXPECT_TRUE(manager.layoutBindings().contains("split-30-70"));

    HotKeyManagerWorld shiftedSlash;
    shiftedSlash.keyboard->selectLayout(testing::shiftedSlashKeys());
    EXPECT_FALSE(shiftedSlash.open().binding(HotKeyCommand::showCommandPalette));
}

TEST(GlobalHotKeyManager, AStoredChoiceOfWhetherHotKeysAreWantedWinsOverTheDefault) {
    HotKeyManagerWorld world;
    EXPECT_FALSE(world.open(false).desiredEnabled());
    world.defaults->setValue(GlobalHotKeyManager::kDesiredEnabledKey, false);
    GlobalHotKeyManager& manager = world.open(true);
    EXPECT_FALSE(manager.desiredEnabled());
    manager.reconcileRegistration(true);
    EXPECT_TRUE(world.hotKeys->registrations().empty());
}

class HotKeyPressTest : public ::testing::Test {
protected:
    HotKeyPressTest() {
        world.workspace->layouts = {{"full", "Full", std::nullopt, {}}};
        world.storeLayouts({{"full", bindingJSON(5, 0x1800, "Control+Option+G")}});
        GlobalHotKeyManager& manager = world.open();
        manager.showCommandPaletteHandler = [this] { handled.push_back("palette"); };
        manager.findWindowHandler = [this] { handled.push_back("find window"); };
        manager.findLayerHandler = [this] { handled.push_back("find layer"); };
        manager.showResizeWorkAreaHandler = [this] { handled.push_back("resize"); };
        manager.reconcileRegistration(true);
        world.notifications->addObserver(GlobalHotKeyManager::kLayersDidChange, [this](const Notification&) { ++layerChanges; });
    }

    std::vector<std::string> hotkeyLines() const { return world.systemLog.messages("hotkey"); }

    HotKeyManagerWorld world;
    std::vector<std::string> handled;
    int layerChanges = 0;
};

TEST_F(HotKeyPressTest, ACommandRunsAsAnExplicitOperationAndItsMessageIsLogged) {
    world.press(4, kOption);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea left"});
    EXPECT_EQ(hotkeyLines().back(), "[hotkey] Done.");
    EXPECT_EQ(world.tracesNamed("hotkey.received"), 1u);
    EXPECT_EQ(world.tracesNamed("hotkey.command-start"), 1u);

    world.press(5, 0x1800);
    EXPECT_EQ(world.workspace->model().operations().back(), "setLayout full");
    EXPECT_EQ(world.feedback->shown(), std::vector<std::string>{"layout"});
}

TEST_F(HotKeyPressTest, NothingActsDuringASettingsImport) {
    world.manager->setSettingsImportInProgress(true);
    world.manager->handle(35);
    world.manager->handle(6);
    world.runtime.runUntilIdle(5);
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(world.workspace->model().calls.empty());
    EXPECT_TRUE(hotkeyLines().empty() || hotkeyLines().back().find("Ignored") == std::string::npos);
}

TEST_F(HotKeyPressTest, WithoutManagementOnlyThePaletteWindowAndLayerSearchesAct) {
    world.workspace->showDesktop("U2", false);
    for (const std::uint32_t id : {35u, 37u, 43u, 36u, 6u}) world.manager->handle(id);
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(handled, (std::vector<std::string>{"palette", "find window", "find layer"}));
    // A trace shows what the user opened, as it shows every other press that acts.
    EXPECT_EQ(world.tracesNamed("hotkey.received"), 3u);
    const auto lines = hotkeyLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[hotkey] Ignored because management is unavailable."), 2);
    EXPECT_TRUE(world.workspace->model().calls.empty());
}

TEST_F(HotKeyPressTest, APressIsDroppedSilentlyWhenTheDesktopChangesBeforeItRunsAndUnknownIdsAreIgnored) {
    world.manager->handle(6);
    world.workspace->showDesktop("U2", true);
    world.runtime.runUntilIdle(5);
    EXPECT_TRUE(world.workspace->model().calls.empty());
    EXPECT_EQ(world.tracesNamed("hotkey.command-start"), 0u);

    world.manager->handle(5);
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(world.tracesNamed("hotkey.received"), 1u);

    world.manager->handle(6);
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea left"});
}

TEST_F(HotKeyPressTest, LayerCommandsAnnounceTheChangeAndShowTheirFailures) {
    world.manager->handle(40);
    world.manager->handle(42);
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(world.workspace->calls(), (std::vector<std::string>{"layer 1", "move to next layer"}));
    EXPECT_EQ(layerChanges, 2);
    EXPECT_EQ(world.feedback->shown(), std::vector<std::string>{"layer"});

    world.workspace->error = std::make_exception_ptr(std::runtime_error("This Desktop has only one layer."));
    world.manager->handle(41);
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(layerChanges, 2);
    EXPECT_EQ(world.feedback->shown().back(), "layer error: This Desktop has only one layer.");
    EXPECT_EQ(hotkeyLines().back(), "[hotkey] This Desktop has only one layer.");
}

// While the user's activation of a window is still being taken in, a press
// waits for it (and the presses after it wait behind it, in order), then
// acts on the window focused then.
TEST_F(HotKeyPressTest, PressesMadeWhileFocusSettlesRunInOrderOnceItHasSettled) {
    world.workspace->focusSettling = true;
    world.manager->handle(hotKeyCommandID(HotKeyCommand::assignWorkAreaRight));
    world.manager->handle(hotKeyCommandID(HotKeyCommand::focusWorkAreaLeft));
    world.runtime.runUntilIdle(0.35);
    EXPECT_TRUE(world.workspace->model().calls.empty());

    world.workspace->focusSettling = false;
    world.manager->handle(hotKeyCommandID(HotKeyCommand::focusWorkAreaRight));
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(world.workspace->model().operations(), (std::vector<std::string>{"assign right", "focusWorkArea left", "focusWorkArea right"}));
    EXPECT_EQ(world.tracesNamed("hotkey.command-start"), 3u);
}

// A focus that never settles holds a press back for three seconds at most;
// a press whose Desktop went away meanwhile is answered, not run.
TEST_F(HotKeyPressTest, APressWaitsForSettlingFocusThreeSecondsAtMostAndOnlyOnItsDesktop) {
    world.workspace->focusSettling = true;
    world.manager->handle(hotKeyCommandID(HotKeyCommand::assignWorkAreaRight));
    world.runtime.runUntilIdle(2.9);
    EXPECT_TRUE(world.workspace->model().calls.empty());
    world.runtime.runUntilIdle(0.3);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"assign right"});

    world.manager->handle(hotKeyCommandID(HotKeyCommand::assignWorkAreaRight));
    world.runtime.runUntilIdle(0);
    world.workspace->showDesktop("U2", true);
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(world.workspace->model().operations().size(), 1u);
    EXPECT_EQ(hotkeyLines().back(), "[hotkey] Ignored because the Desktop changed.");
}

// A focus key that carries the keyboard onto another monitor's Desktop
// makes that Desktop the active one and sets off its visit. The keys
// pressed after it on the Desktop it left, queued behind it or waiting for
// focus to settle, follow it there and wait for the visit.
TEST_F(HotKeyPressTest, KeysPressedAfterOneThatCrossedToAnotherDesktopWaitForItsVisitAndRunThere) {
    const std::uint32_t right = hotKeyCommandID(HotKeyCommand::focusWorkAreaRight);
    const std::uint32_t left = hotKeyCommandID(HotKeyCommand::focusWorkAreaLeft);
    const std::uint32_t down = hotKeyCommandID(HotKeyCommand::focusWorkAreaDown);
    world.workspace->model().whileRunning = [this](const std::string& operation) {
        if (operation != "focusWorkArea right") return;
        world.workspace->showDesktop("U2", true);
        world.workspace->desktopChangeAwaitingVisit = true;
    };
    for (const bool settlingAtThePresses : {false, true}) {
        SCOPED_TRACE(settlingAtThePresses ? "waiting for focus to settle" : "queued behind");
        world.workspace->model().calls.clear();
        world.workspace->showDesktop("U1", true);
        world.workspace->focusSettling = settlingAtThePresses;
        world.manager->handle(right);
        world.manager->handle(left);
        world.manager->handle(down);
        world.runtime.runUntilIdle(0.1);
        world.workspace->focusSettling = false;
        world.runtime.runUntilIdle(0.5);
        EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea right"});

        world.workspace->desktopChangeAwaitingVisit = false;
        world.runtime.runUntilIdle(0.05);
        EXPECT_EQ(world.workspace->model().operations(), (std::vector<std::string>{"focusWorkArea right", "focusWorkArea left", "focusWorkArea down"}));
    }
}

// A pager, a command or the window manager's own key showed another
// Desktop, and a key is heard there before Corvane has taken that change
// in: its visit would supersede the key's focus and bring the Desktop's
// saved front back. Every key waits for the visit, and runs once.
TEST_F(HotKeyPressTest, AKeyHeardOnADesktopNotYetTakenInWaitsForItsVisitAndRunsOnce) {
    for (const HotKeyCommand command : {HotKeyCommand::focusWorkAreaRight, HotKeyCommand::assignWorkAreaRight}) {
        SCOPED_TRACE(hotKeyCommandCaseName(command));
        world.workspace->model().calls.clear();
        world.workspace->showDesktop("U2", true);
        world.workspace->desktopChangeAwaitingVisit = true;
        world.manager->handle(hotKeyCommandID(command));
        world.runtime.runUntilIdle(0.5);
        EXPECT_TRUE(world.workspace->model().calls.empty()) << "it ran before the visit";

        world.workspace->desktopChangeAwaitingVisit = false;
        world.runtime.runUntilIdle(0.1);
        EXPECT_EQ(world.workspace->model().operations().size(), 1u);
        EXPECT_NE(hotkeyLines().back(), "[hotkey] Ignored because the Desktop changed.");
    }
}

// The user's own Desktop key was pressed just before (the window manager's
// or the system's shortcut for Desktop 2). Until that Desktop is shown and
// taken in, by the shortcut's focus route or by its visit as any Space
// change, the keys typed after it wait; those typed on the Desktop it left
// act on the one it showed. A switch that never comes holds them only as
// long as it is under way.
TEST_F(HotKeyPressTest, KeysTypedAfterTheUsersDesktopKeyWaitUntilItsDesktopIsTakenInAndRunThere) {
    const std::uint32_t right = hotKeyCommandID(HotKeyCommand::focusWorkAreaRight);
    const std::uint32_t left = hotKeyCommandID(HotKeyCommand::focusWorkAreaLeft);
    const auto keyOf = [](const std::string& uuid) { return *NativeSpaceInfo{1, 1, uuid, "D1", 1, NativeSpaceKind::desktop()}.desktopManagementKey(); };
    for (const bool visited : {false, true}) {
        SCOPED_TRACE(visited ? "visited as a Space change" : "taken in by the shortcut's route");
        world.workspace->model().calls.clear();
        world.workspace->showDesktop("U1", true);
        world.workspace->setDesktopSwitch(UserDesktopSwitch{keyOf("U1"), keyOf("U2")});
        world.manager->handle(right);
        world.runtime.runUntilIdle(0.1);
        EXPECT_TRUE(world.workspace->model().calls.empty()) << "the system has not switched yet";

        world.workspace->showDesktop("U2", true);
        if (visited) {
            world.workspace->setDesktopSwitch(std::nullopt);
            world.workspace->desktopChangeAwaitingVisit = true;
        } else {
            world.workspace->focusSettling = true;
        }
        world.manager->handle(left);
        world.runtime.runUntilIdle(0.1);
        EXPECT_TRUE(world.workspace->model().calls.empty()) << "Desktop 2 is not taken in yet";

        world.workspace->setDesktopSwitch(std::nullopt);
        world.workspace->focusSettling = false;
        world.workspace->desktopChangeAwaitingVisit = false;
        world.runtime.runUntilIdle(0.1);
        EXPECT_EQ(world.workspace->model().operations(), (std::vector<std::string>{"focusWorkArea right", "focusWorkArea left"}));
        EXPECT_TRUE(hotkeyLines().empty() || hotkeyLines().back() != "[hotkey] Ignored because the Desktop changed.");
    }

    world.workspace->model().calls.clear();
    world.workspace->setDesktopSwitch(UserDesktopSwitch{keyOf("U2"), keyOf("U3")});
    world.manager->handle(right);
    world.runtime.runUntilIdle(0.1);
    world.workspace->setDesktopSwitch(std::nullopt);
    world.runtime.runUntilIdle(0.1);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea right"}) << "the system never switched";
}

// The window manager's Desktop key was typed just before a focus key, but
// the key was handled first: the switch supersedes its focus on the Desktop
// left. A focus key is served once more on the Desktop the switch showed,
// after its visit; a window move is not, as it may have moved its window.
TEST_F(HotKeyPressTest, AFocusKeyTheUsersDesktopSwitchSupersededIsServedOnceMoreWhereItWent) {
    const auto keyOf = [](const std::string& uuid) { return *NativeSpaceInfo{1, 1, uuid, "D1", 1, NativeSpaceKind::desktop()}.desktopManagementKey(); };
    struct Case {
        std::string name;
        HotKeyCommand command;
        std::vector<std::string> operations;
    };
    for (const Case& c : std::vector<Case>{{"focus key", HotKeyCommand::focusWorkAreaRight, {"focusWorkArea right", "focusWorkArea right"}},
                                           {"window move", HotKeyCommand::assignWorkAreaRight, {"assign right"}}}) {
        SCOPED_TRACE(c.name);
        HotKeyManagerWorld world;
        world.open();
        world.workspace->model().whileRunning = [&](const std::string&) {
            if (world.workspace->model().calls.size() > 1) {
                world.workspace->model().error = nullptr;
                return;
            }
            world.workspace->setDesktopSwitch(UserDesktopSwitch{keyOf("U1"), keyOf("U2"), /*routed=*/false});
            world.workspace->showDesktop("U2", true);
            world.workspace->desktopChangeAwaitingVisit = true;
            world.workspace->model().error = std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded());
        };
        world.manager->handle(hotKeyCommandID(c.command));
        world.runtime.runUntilIdle(0.2);
        EXPECT_EQ(world.workspace->model().operations().size(), 1u) << "it waits for the visit of the Desktop the switch showed";

        world.workspace->desktopChangeAwaitingVisit = false;
        world.runtime.runUntilIdle(1);
        EXPECT_EQ(world.workspace->model().operations(), c.operations);
    }
}

// A command a newer focus superseded may already have moved its window:
// running it again would move another one. It is answered once, as information.
TEST_F(HotKeyPressTest, ACommandSupersededAfterItRanIsAnsweredAndNotRunAgain) {
    world.workspace->model().error = std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded());
    world.manager->handle(hotKeyCommandID(HotKeyCommand::assignWorkAreaRight));
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"assign right"});
    const auto entries = world.systemLog.entries();
    const auto answer = std::find_if(entries.rbegin(), entries.rend(), [](const LogEntry& entry) { return entry.category == "hotkey"; });
    ASSERT_NE(answer, entries.rend());
    EXPECT_EQ(answer->message, "[hotkey] A newer focus transition superseded this operation.");
    EXPECT_EQ(answer->level, LogLevel::info);
}

// A window closed just before the press is seen while the key runs: the
// closure's focus work then owns the Desktop's focus and refuses the key's.
// A focus key changed nothing, so it waits for the closure and is served
// once more; a window move is answered, as any superseded command; a focus
// key refused a second time is answered then.
TEST(GlobalHotKeyManager, AFocusKeyThatAClosureRefusedIsServedOnceTheClosureEnded) {
    struct Case {
        const char* name;
        HotKeyCommand command;
        bool refusedAgain;
        std::vector<std::string> operations;
        std::string answer;
    };
    const std::string superseded = "[hotkey] A newer focus transition superseded this operation.";
    for (const Case& c : std::vector<Case>{
             {"focus key", HotKeyCommand::focusWorkAreaLeft, false, {"focusWorkArea left", "focusWorkArea left"}, "[hotkey] Done."},
             {"focus key refused again", HotKeyCommand::focusWorkAreaLeft, true, {"focusWorkArea left", "focusWorkArea left"}, superseded},
             {"window move", HotKeyCommand::assignWorkAreaRight, false, {"assign right"}, superseded},
         }) {
        SCOPED_TRACE(c.name);
        HotKeyManagerWorld world;
        world.open();
        world.workspace->model().error = std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded());
        world.workspace->closureOwnsDesktopFocus = true;
        world.manager->handle(hotKeyCommandID(c.command));
        world.runtime.runUntilIdle(1);
        EXPECT_EQ(world.workspace->model().operations().size(), 1u) << "it waits while the closure owns the focus";

        if (!c.refusedAgain) world.workspace->model().error = nullptr;
        world.workspace->closureOwnsDesktopFocus = false;
        world.runtime.runUntilIdle(5);
        EXPECT_EQ(world.workspace->model().operations(), c.operations);
        std::vector<std::string> answers = world.systemLog.messages("hotkey");
        std::erase_if(answers, [](const std::string& line) { return !line.starts_with("[hotkey] "); });
        EXPECT_EQ(answers, std::vector<std::string>{c.answer});
    }
}

// A key whose focus could not be confirmed is the user's to hear of as an
// error, unless the quit met it: the quit shows the windows layers hid and
// stops the model under the key, and the user asked for it.
TEST_F(HotKeyPressTest, AFocusOrLayoutKeyTheQuitMetIsNoError) {
    struct Case {
        const char* name;
        std::uint32_t commandID;
        bool quitHasBegun;
        LogLevel level;
    };
    for (const Case& c : std::vector<Case>{
             {"a focus key", hotKeyCommandID(HotKeyCommand::focusWorkAreaRight), false, LogLevel::error},
             {"a focus key the quit met", hotKeyCommandID(HotKeyCommand::focusWorkAreaRight), true, LogLevel::info},
             {"a layout key the quit met", 0, true, LogLevel::info},
         }) {
        SCOPED_TRACE(c.name);
        world.systemLog.clear();
        world.quitHasBegun = c.quitHasBegun;
        world.workspace->model().error = std::make_exception_ptr(WindowError::focusNotConfirmed("XTerm - one"));
        if (c.commandID == 0) {
            world.press(5, 0x1800);
        } else {
            world.manager->handle(c.commandID);
            world.runtime.runUntilIdle(5);
        }
        std::vector<LogLevel> levels;
        for (const LogEntry& entry : world.systemLog.entries()) {
            if (entry.message == "[hotkey] Could not confirm focused-window and front-order convergence for XTerm - one.") levels.push_back(entry.level);
        }
        EXPECT_EQ(levels, std::vector<LogLevel>{c.level});
    }
}

// A command whose commit the model's own check refused changed nothing:
// the user is told which did not happen, not only the log.
TEST_F(HotKeyPressTest, ACommandWhoseCommitTheModelRefusedIsToldToTheUser) {
    world.workspace->model().error = std::make_exception_ptr(WorkspaceStateStoreCommitError::invariantViolation({"canonical-record-without-model-owner:X"}));
    world.manager->handle(hotKeyCommandID(HotKeyCommand::assignWorkAreaRight));
    world.runtime.runUntilIdle(5);
    ASSERT_FALSE(world.feedback->shown().empty());
    EXPECT_EQ(world.feedback->shown().back(), "layer error: \u201C" + hotKeyCommandTitle(HotKeyCommand::assignWorkAreaRight) +
                                                  "\u201D was not carried out. Corvane's records of the windows were out of step, so nothing was changed. Try again.");
}

TEST_F(HotKeyPressTest, ALayerCommandsFailureNamesTheSystemsDesktopsInThePlatformsWords) {
    world.workspace->error = std::make_exception_ptr(DesktopProfileError::unknownCurrentDesktopProfile(0));
    struct Case {
        DesktopProfileErrorWords words;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {{}, "SkyLight could not resolve the current native Space."},
             {{.desktopQualifier = "window manager's", .unresolvedCurrentSpace = "The window manager did not say which workspace is shown."},
              "The window manager did not say which workspace is shown."},
         }) {
        world.desktopWords = c.words;
        world.open().handle(41);
        world.runtime.runUntilIdle(5);
        EXPECT_EQ(world.feedback->shown().back(), "layer error: " + c.text);
        EXPECT_EQ(hotkeyLines().back(), "[hotkey] " + c.text);
    }
}

TEST_F(HotKeyPressTest, APressOfAnotherSignatureIsIgnored) {
    ASSERT_TRUE(world.hotKeys->registerHotKey(9, kOption, HotKeyID{0x41424344, 6}));
    world.press(9, kOption);
    EXPECT_TRUE(world.workspace->model().calls.empty());
}

}  // namespace
}  // namespace corvane
