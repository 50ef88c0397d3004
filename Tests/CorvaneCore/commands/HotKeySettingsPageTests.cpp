#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvanePlatform/Input.hpp"
#include "Support/commands/KeyboardLayoutTables.hpp"

namespace corvane {
namespace {

using Tone = HotKeySettingsPage::StatusTone;

class HotKeySettingsPageTest : public ::testing::Test {
protected:
    HotKeySettingsPageTest() {
        world.storeCommands(nlohmann::json::object(), {"37"});
        world.open().reconcileRegistration(true);
        page = HotKeySettingsPage::make(world.manager);
        page->open();
    }

    testing::HotKeyManagerWorld world;
    std::shared_ptr<HotKeySettingsPage> page;
};

TEST(ShortcutDisplayTitle, ShowsModifiersAsSymbols) {
    EXPECT_EQ(shortcutDisplayTitle(std::nullopt, KeyNames{}), "Unassigned");
    EXPECT_EQ(shortcutDisplayTitle("Option+Shift+H", KeyNames{}), "\u2325 \u21E7 H");
    EXPECT_EQ(shortcutDisplayTitle("Command+Control+Fn+KeyCode 49", KeyNames{}), "\u2318 \u2303 fn KeyCode 49");
}

TEST_F(HotKeySettingsPageTest, RowsShowTheManagersShortcutsAndWhatCanBeDone) {
    std::size_t rows = 0;
    for (const auto& section : HotKeySettingsPage::sections()) rows += section.commands.size();
    EXPECT_EQ(rows, 19u);
    const auto& unassigned = page->row(HotKeyCommand::findWindow);
    EXPECT_EQ(unassigned.shortcutTitle, "Unassigned");
    EXPECT_FALSE(unassigned.clearEnabled);
    EXPECT_TRUE(unassigned.resetEnabled);
    const auto& onDefault = page->row(HotKeyCommand::focusWorkAreaLeft);
    EXPECT_EQ(onDefault.shortcutTitle, "\u2325 H");
    EXPECT_TRUE(onDefault.clearEnabled);
    EXPECT_FALSE(onDefault.resetEnabled);
    EXPECT_EQ(onDefault.shortcutToolTip, "Change focus workarea left");
    EXPECT_EQ(onDefault.resetAccessibilityLabel, "Reset Focus WorkArea left to default");
    EXPECT_EQ(page->row(HotKeyCommand::nextLayer).clearToolTip, "Clear next layer shortcut");
}

TEST_F(HotKeySettingsPageTest, RecordingTakesOneKeyAndEndsWithItsAnswer) {
    EXPECT_FALSE(page->handleKeyDown({40, modifier_flag::kControl | modifier_flag::kOption, "k"}));  // not recording: the key passes

    page->startRecording(HotKeyCommand::focusWorkAreaLeft);
    page->startRecording(HotKeyCommand::focusWorkAreaRight);
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaLeft).shortcutTitle, "\u2325 H");
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaRight).shortcutTitle, "Press shortcut\u2026");
    EXPECT_EQ(page->statusText(), "Press a new shortcut, or Escape to cancel.");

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

// Option+H is Focus WorkArea left's: recording it for Find Window runs no
// command, names the conflict and moves the shortcut only when asked.
TEST_F(HotKeySettingsPageTest, RecordingABoundShortcutNamesItsCommandAndReplacesItOnRequest) {
    const HotKeyBinding left = *world.manager->binding(HotKeyCommand::focusWorkAreaLeft);
    page->startRecording(HotKeyCommand::findWindow);
    // The registered shortcut's press reaches the row through the hot keys.
    world.press(left.keyCode, left.modifiers);
    EXPECT_TRUE(world.workspace->calls().empty()) << "no command runs while a row records";
    EXPECT_EQ(page->statusText(), "\u2325 H is Focus WorkArea left.");
    EXPECT_EQ(page->statusTone(), Tone::error);
    ASSERT_TRUE(page->conflict());
    EXPECT_EQ(page->conflict()->holder, HotKeyCommand::focusWorkAreaLeft);
    EXPECT_FALSE(page->activeCommand());
    EXPECT_EQ(page->row(HotKeyCommand::findWindow).shortcutTitle, "Unassigned") << "nothing changes before the user chooses";
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaLeft).shortcutTitle, "\u2325 H");

    page->replaceConflictingShortcut();
    EXPECT_EQ(page->statusText(), "Shortcut updated; Focus WorkArea left has no shortcut now.");
    EXPECT_FALSE(page->conflict());
    EXPECT_EQ(page->row(HotKeyCommand::findWindow).shortcutTitle, "\u2325 H");
    EXPECT_EQ(page->row(HotKeyCommand::focusWorkAreaLeft).shortcutTitle, "Unassigned");
    EXPECT_TRUE(world.holds(left.keyCode, left.modifiers, hotKeyCommandID(HotKeyCommand::findWindow)));

    // Recorded over again, its own shortcut is no conflict.
    page->startRecording(HotKeyCommand::findWindow);
    EXPECT_TRUE(page->handleKeyDown({left.keyCode, modifier_flag::kOption, "h"}));
    EXPECT_FALSE(page->conflict());
    EXPECT_EQ(page->statusText(), "Shortcut updated.");
}

TEST_F(HotKeySettingsPageTest, EscapeCancelsEvenWithModifiersHeld) {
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
    page->resetToDefault(HotKeyCommand::nextLayer);
    EXPECT_EQ(page->statusText(), "No default shortcut is available.");

    world.manager->setSettingsImportInProgress(true);
    page->clearShortcut(HotKeyCommand::focusWorkAreaLeft);
    EXPECT_EQ(page->statusText(), "A settings operation is already in progress.");
    EXPECT_EQ(page->statusTone(), Tone::error);
    world.manager->setSettingsImportInProgress(false);

    page->startRecording(HotKeyCommand::focusWorkAreaUp);
    page->close();
    EXPECT_FALSE(page->handleKeyDown({40, modifier_flag::kOption, "k"}));
    page->open();
    EXPECT_FALSE(page->handleKeyDown({40, modifier_flag::kOption, "k"}));
}

TEST_F(HotKeySettingsPageTest, FollowsTheDefaultsToANewKeyboardLayout) {
    world.keyboard->selectLayout(testing::shiftedSlashKeys());
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(page->row(HotKeyCommand::showCommandPalette).shortcutTitle, "Unassigned");
    EXPECT_FALSE(page->row(HotKeyCommand::showCommandPalette).resetEnabled);
}

}  // namespace
}  // namespace corvane
