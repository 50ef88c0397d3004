/*
 * Checks the shortcut settings page without a window: what its rows show, and how recording,
 * clearing and resetting pass through the manager to the registered keys. The fixture builds a
 * registered manager and an open page on top of it, and the tests compare the page's rows and
 * status text with the manager's bindings. A recorded key reaches the page by two ways: a free
 * combination through handleKeyDown(), and one that is already registered through the hot key
 * service, because the system delivers that press as a hot key.
 */
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/Input.hpp"
#include "Support/commands/KeyboardLayoutTables.hpp"

namespace corvane {
namespace {

using Tone = HotKeySettingsPage::StatusTone;

// The stored settings are written before open(), and the keys are registered before the page is
// made, so a test starts with live shortcuts and a page that already shows them.
class HotKeySettingsPageTest : public ::testing::Test {
protected:
    HotKeySettingsPageTest() {
        // "37" is a command's ID, Find Window's, and not the key code 37 that stands for L further
        // down. Listing it as disabled leaves that row without a shortcut.
        world.storeCommands(nlohmann::json::object(), {"37"});
        // A layout can carry a shortcut of its own: Control+Option+G.
        world.workspace->layouts = {{"split", "Split", std::nullopt, {}}};
        world.storeLayouts({{"split", testing::bindingJSON(5, hot_key_modifier::kControl | hot_key_modifier::kOption, "Control+Option+G")}});
        world.open().reconcileRegistration(true);
        page = HotKeySettingsPage::make(world.manager);
        page->open();
    }

    // Declared before the page, so it is destroyed after it; the page works on this world's
    // manager.
    testing::HotKeyManagerWorld world;
    std::shared_ptr<HotKeySettingsPage> page;
};

// The title keeps the order of the stored text and replaces just the parts it has symbols for:
// "Fn" becomes "fn", and "KeyCode 49" passes through unchanged.
TEST(ShortcutDisplayTitle, ShowsModifiersAsSymbols) {
    EXPECT_EQ(shortcutDisplayTitle(std::nullopt, KeyNames{}), "Unassigned");
    EXPECT_EQ(shortcutDisplayTitle("Option+Shift+H", KeyNames{}), "\u2325 \u21E7 H");
    EXPECT_EQ(shortcutDisplayTitle("Command+Control+Fn+KeyCode 49", KeyNames{}), "\u2318 \u2303 fn KeyCode 49");
}

TEST_F(HotKeySettingsPageTest, RowsShowTheManagersShortcutsAndWhatCanBeDone) {
    std::size_t rows = 0;
    for (const auto& section : HotKeySettingsPage::sections()) rows += section.commands.size();
    // Counts the commands over all sections, so a command added to a section, or left out of one,
    // changes the 19.
    EXPECT_EQ(rows, 19u);
    const auto& unassigned = page->row(HotKeyCommand::findWindow);
    // Clear and reset answer different questions. Find Window was disabled by the user, so there
    // is nothing to clear but a default to go back to; the row on its default below is the
    // reverse.
    EXPECT_EQ(unassigned.shortcutTitle, "Unassigned");
    EXPECT_FALSE(unassigned.clearEnabled);
    EXPECT_TRUE(unassigned.resetEnabled);
    const auto& onDefault = page->row(HotKeyCommand::focusWorkAreaLeft);
    EXPECT_EQ(onDefault.shortcutTitle, "\u2325 H");
    EXPECT_TRUE(onDefault.clearEnabled);
    EXPECT_FALSE(onDefault.resetEnabled);
    // The tooltips put the command's title in lower case within the sentence, while the
    // accessibility label keeps it as written.
    EXPECT_EQ(onDefault.shortcutToolTip, "Change focus workarea left");
    EXPECT_EQ(onDefault.resetAccessibilityLabel, "Reset Focus WorkArea left to default");
    EXPECT_EQ(page->row(HotKeyCommand::nextLayer).clearToolTip, "Clear next layer shortcut");
}

TEST_F(HotKeySettingsPageTest, RecordingTakesOneKeyAndEndsWithItsAnswer) {
    // The return value tells the caller whether the key was used up. False lets it go on to
    // whatever else wants it.
    EXPECT_FALSE(page->handleKeyDown({40, modifier_flag::kControl | modifier_flag::kOption, "k"}));  // not recording: the key passes

    page->startRecording(HotKeyCommand::focusWorkAreaLeft);
    // Starting on a second row takes the recording away from the first, whose title returns to its
    // shortcut, so at most one row waits for a key.
    page->startRecording(HotKeyCommand::focusWorkAreaRight);
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaLeft).shortcutTitle, "\u2325 H");
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaRight).shortcutTitle, "Press shortcut\u2026");
    EXPECT_EQ(page->statusText(), "Press a new shortcut, or Escape to cancel.");

    // A bare key is used up and refused, and the refusal also ends the recording. That is why the
    // next attempt has to start again.
    EXPECT_TRUE(page->handleKeyDown({37, 0, "l"}));
    EXPECT_EQ(page->statusText(), "Use at least one modifier key: Command, Control, Option, or Shift.");
    EXPECT_EQ(page->statusTone(), Tone::error);
    EXPECT_FALSE(page->activeCommand());

    page->startRecording(HotKeyCommand::focusWorkAreaRight);
    EXPECT_TRUE(page->handleKeyDown({37, modifier_flag::kControl | modifier_flag::kOption, "l"}));
    EXPECT_EQ(page->statusText(), "Shortcut updated.");
    EXPECT_EQ(page->statusTone(), Tone::secondary);
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaRight).shortcutTitle, "\u2303 \u2325 L");
    EXPECT_TRUE(page->row(HotKeyCommand::focusWorkAreaRight).resetEnabled);
}

// Option+H is Focus WorkArea left's and Control+Option+G the Split layout's:
// recording either for Find Window runs nothing, names what has it and
// moves the shortcut only when asked.
TEST_F(HotKeySettingsPageTest, RecordingABoundShortcutNamesItsHolderAndReplacesItOnRequest) {
    using Holder = HotKeySettingsPage::ShortcutHolder;
    struct Case {
        Holder holder;
        HotKeyBinding pressed;
        std::uint32_t holderID;
        std::string named;
    };
    // The bindings are copied into the cases before anything is recorded, so they still name the
    // keys after the first case has taken Option+H from its owner.
    const std::vector<Case> cases{
        {{HotKeyCommand::focusWorkAreaLeft, "", "Focus WorkArea left"}, *world.manager->binding(HotKeyCommand::focusWorkAreaLeft),
         hotKeyCommandID(HotKeyCommand::focusWorkAreaLeft), "\u2325 H is Focus WorkArea left."},
        {{std::nullopt, "split", "Split"}, world.manager->layoutBindings().at("split"), GlobalHotKeyManager::layoutCommandID("split"),
         "\u2303 \u2325 G is Split."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder.title);
        // In the second case this is no longer "Unassigned": Find Window holds Option+H from the
        // first, and must keep it until the replacement is asked for.
        const std::string before = page->row(HotKeyCommand::findWindow).shortcutTitle;
        page->startRecording(HotKeyCommand::findWindow);
        // The registered shortcut's press reaches the row through the hot keys.
        world.press(c.pressed.keyCode, c.pressed.modifiers);
        EXPECT_TRUE(world.workspace->calls().empty()) << "no command runs while a row records";
        EXPECT_EQ(page->statusText(), c.named);
        EXPECT_EQ(page->statusTone(), Tone::error);
        // An ASSERT, since the next line reads through the conflict.
        ASSERT_TRUE(page->conflict());
        EXPECT_EQ(page->conflict()->holder, c.holder);
        EXPECT_FALSE(page->activeCommand());
        EXPECT_EQ(page->row(HotKeyCommand::findWindow).shortcutTitle, before) << "nothing changes before the user chooses";
        EXPECT_TRUE(world.holds(c.pressed.keyCode, c.pressed.modifiers, c.holderID));

        // The replacement works in both places: the old holder's ID loses its registration, and
        // the same keys are registered under Find Window's ID.
        page->replaceConflictingShortcut();
        EXPECT_EQ(page->statusText(), "Shortcut updated; " + c.holder.title + " has no shortcut now.");
        EXPECT_FALSE(page->conflict());
        EXPECT_EQ(page->row(HotKeyCommand::findWindow).shortcutTitle, shortcutDisplayTitle(c.pressed.display, KeyNames{}));
        EXPECT_FALSE(world.holdsID(c.holderID));
        EXPECT_TRUE(world.holds(c.pressed.keyCode, c.pressed.modifiers, hotKeyCommandID(HotKeyCommand::findWindow)));
    }
    // Find Window has moved on to Control+Option+G by now, but Option+H does not go back to its
    // former owner by itself.
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaLeft).shortcutTitle, "Unassigned");
    EXPECT_FALSE(world.manager->layoutBindings().contains("split"));

    // Recorded over again, its own shortcut is no conflict.
    page->startRecording(HotKeyCommand::findWindow);
    EXPECT_TRUE(page->handleKeyDown({5, modifier_flag::kControl | modifier_flag::kOption, "g"}));
    EXPECT_FALSE(page->conflict());
    EXPECT_EQ(page->statusText(), "Shortcut updated.");
}

TEST_F(HotKeySettingsPageTest, EscapeCancelsEvenWithModifiersHeld) {
    // Escape has to be looked at before the modifier rule. Without modifiers it would otherwise
    // give the "Use at least one modifier key" error, and with Option and Command it would be
    // recorded as a shortcut.
    for (const std::uint64_t flags : {std::uint64_t{0}, modifier_flag::kOption | modifier_flag::kCommand}) {
        page->startRecording(HotKeyCommand::focusWorkAreaLeft);
        EXPECT_TRUE(page->handleKeyDown({HotKeySettingsPage::kEscapeKeyCode, flags, "\x1b"}));
        EXPECT_FALSE(page->activeCommand());
        EXPECT_EQ(page->statusText(), "");
        EXPECT_EQ(world.manager->binding(HotKeyCommand::focusWorkAreaLeft)->display, "Option+H");
    }
}

TEST_F(HotKeySettingsPageTest, ClearingResettingAndReopening) {
    page->clearShortcut(HotKeyCommand::focusWorkAreaLeft);
    EXPECT_EQ(page->statusText(), "Shortcut cleared.");
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaLeft).shortcutTitle, "Unassigned");
    page->resetToDefault(HotKeyCommand::focusWorkAreaLeft);
    EXPECT_EQ(page->statusText(), "Focus WorkArea left reset to default.");
    // A command without a default has nothing to reset to, and the page says so instead of
    // claiming a reset.
    page->resetToDefault(HotKeyCommand::nextLayer);
    EXPECT_EQ(page->statusText(), "No default shortcut is available.");

    // The manager refuses changes during an import; the page turns that into an error status
    // instead of letting it escape to the caller.
    world.manager->setSettingsImportInProgress(true);
    page->clearShortcut(HotKeyCommand::focusWorkAreaLeft);
    EXPECT_EQ(page->statusText(), "A settings operation is already in progress.");
    EXPECT_EQ(page->statusTone(), Tone::error);
    world.manager->setSettingsImportInProgress(false);

    page->startRecording(HotKeyCommand::focusWorkAreaUp);
    // Closing ends the recording, and opening again does not pick it up. A page that stayed in
    // recording would go on using up keys meant for others.
    page->close();
    EXPECT_FALSE(page->handleKeyDown({40, modifier_flag::kOption, "k"}));
    page->open();
    EXPECT_FALSE(page->handleKeyDown({40, modifier_flag::kOption, "k"}));
}

TEST_F(HotKeySettingsPageTest, FollowsTheDefaultsToANewKeyboardLayout) {
    world.keyboard->selectLayout(testing::shiftedSlashKeys());
    // Gives the change of keyboard layout time to travel through the manager to the page.
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(page->row(HotKeyCommand::showCommandPalette).shortcutTitle, "Unassigned");
    // Unlike Find Window above, this row has no shortcut because the default itself has none on
    // the new layout, so there is nothing to reset to either.
    EXPECT_FALSE(page->row(HotKeyCommand::showCommandPalette).resetEnabled);
}

}  // namespace
}  // namespace corvane
