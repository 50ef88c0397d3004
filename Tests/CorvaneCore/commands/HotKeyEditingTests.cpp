/*
 * These tests change single shortcuts with update, clear and resetToDefault, starting from a
 * manager that has only defaults. A recorded key event becomes a binding, is registered with the
 * simulated system and is saved. When a step is refused or fails, the previous shortcut must still
 * be registered and reported. Other cases switch the keyboard layout, which moves shortcuts with a
 * semantic key and leaves recorded ones on their key code.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvanePlatform/Input.hpp"
#include "Support/commands/KeyboardLayoutTables.hpp"

namespace corvane {
namespace {

using testing::HotKeyManagerWorld;

// Builds the event a recording would deliver. Its 64-bit flags come from modifier_flag, while
// registrations are checked with the separate hot_key_modifier values, so the two must not be
// mixed.
RecordedKeyEvent key(std::uint32_t keyCode, std::uint64_t flags, std::string characters) { return {keyCode, flags, std::move(characters)}; }

constexpr std::uint64_t kOptionFlag = modifier_flag::kOption;

// No file is stored before open(), so commands begin with their defaults, such as Option+H for
// command 6 and Option+F for command 37.
class HotKeyEditingTest : public ::testing::Test {
protected:
    HotKeyEditingTest() { world.open().reconcileRegistration(true); }
    GlobalHotKeyManager& manager() { return *world.manager; }

    HotKeyManagerWorld world;
};

TEST(RecordedKeyEvent, DisplaysModifiersInOrderAndNamesKeysThatTypeNothingVisible) {
    // Caps Lock is set in the event but left out of the text. A space would be invisible, so the
    // next case expects its key code instead.
    EXPECT_EQ(hotKeyDisplayString(key(17, modifier_flag::kControl | kOptionFlag | modifier_flag::kCapsLock, "t")), "Control+Option+T");
    EXPECT_EQ(hotKeyDisplayString(key(49, kOptionFlag, " ")), "Option+KeyCode 49");
    // The function and numeric pad flags must not count as modifiers, or a key pressed with just
    // one of them could pass as a shortcut.
    EXPECT_EQ(hotKeyModifiers(modifier_flag::kFunction | modifier_flag::kNumericPad), 0u);
}

TEST_F(HotKeyEditingTest, RecordingAKeyWithoutModifierIsRefusedAndChangesNothing) {
    try {
        // Caps Lock alone does not satisfy the modifier rule, so this event is refused like a
        // plain F.
        manager().update(HotKeyCommand::findWindow, key(3, modifier_flag::kCapsLock, "f"));
        ADD_FAILURE() << "recorded a key without modifier";
    } catch (const HotKeyError& error) {
        EXPECT_STREQ(error.what(), "Use at least one modifier key: Command, Control, Option, or Shift.");
    }
    EXPECT_TRUE(manager().isUsingDefaultBinding(HotKeyCommand::findWindow));
    EXPECT_TRUE(world.holds(3, hot_key_modifier::kOption, 37));
}

TEST_F(HotKeyEditingTest, RecordingTheDefaultsCombinationStoresTheLayoutFollowingDefault) {
    // Moves the command off its default first, so that the second recording really has to bring
    // the default back.
    EXPECT_EQ(manager().update(HotKeyCommand::focusWorkAreaLeft, key(40, kOptionFlag | modifier_flag::kControl, "k")),
              "Focus WorkArea left: Control+Option+K");
    EXPECT_FALSE(manager().isUsingDefaultBinding(HotKeyCommand::focusWorkAreaLeft));
    EXPECT_TRUE(world.holds(40, 0x1800, 6));
    EXPECT_FALSE(world.holds(4, hot_key_modifier::kOption, 6));
    EXPECT_EQ(manager().update(HotKeyCommand::focusWorkAreaLeft, key(4, kOptionFlag, "h")), "Focus WorkArea left: Option+H");
    EXPECT_TRUE(manager().isUsingDefaultBinding(HotKeyCommand::focusWorkAreaLeft));
    // The event carried no semantic key. Its presence shows that the default itself was restored,
    // so the shortcut will move with the keyboard layout again.
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaLeft)->semanticKey, "H");
}

TEST_F(HotKeyEditingTest, AFailedSaveRegistersTheOldShortcutAgain) {
    // A directory at the file's path makes the save fail after the manager has opened normally.
    std::filesystem::create_directory(world.commandsFile());  // the file cannot be replaced now
    EXPECT_ANY_THROW(manager().update(HotKeyCommand::focusWorkAreaLeft, key(40, kOptionFlag | modifier_flag::kControl, "k")));
    EXPECT_TRUE(world.holds(4, hot_key_modifier::kOption, 6));
    EXPECT_FALSE(world.holds(40, 0x1800, 6));
    EXPECT_TRUE(manager().isUsingDefaultBinding(HotKeyCommand::focusWorkAreaLeft));
    // The press shows that the restored registration still leads to the command, beyond being
    // listed.
    world.press(4, hot_key_modifier::kOption);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea left"});

    // Clearing must recover in the same way: the save fails and Option+F stays registered.
    EXPECT_ANY_THROW(manager().clear(HotKeyCommand::findWindow));
    EXPECT_TRUE(world.holds(3, hot_key_modifier::kOption, 37));
}

TEST_F(HotKeyEditingTest, ARegistrationRefusedByTheSystemKeepsThePreviousShortcut) {
    // Another application takes Control+Option+G, so registration is refused with a status that
    // the message must carry.
    world.hotKeys->holdInOtherApplication(5, 0x1800);
    try {
        manager().update(HotKeyCommand::findWindow, key(5, modifier_flag::kControl | kOptionFlag, "g"));
        ADD_FAILURE() << "registered a held combination";
    } catch (const HotKeyError& error) {
        EXPECT_STREQ(error.what(), "Could not register 'Find Window' (-9878). It may conflict with another app.");
    }
    EXPECT_TRUE(world.holds(3, hot_key_modifier::kOption, 37));
}

TEST_F(HotKeyEditingTest, ClearingAndResettingSurviveAKeyboardLayoutChange) {
    EXPECT_EQ(manager().clear(HotKeyCommand::findWindow), "Find Window: Unassigned");
    EXPECT_FALSE(world.holdsID(37));
    // Y is recorded without a semantic key, so it serves as the counterpart to the default on H in
    // the layout changes below.
    EXPECT_EQ(manager().update(HotKeyCommand::reorderStackLater, key(16, modifier_flag::kControl | kOptionFlag, "y")),
              "Move window later in stack: Control+Option+Y");

    world.keyboard->selectLayout(testing::dvorakKeys());
    world.runtime.runUntilIdle(5);
    // After the switch to Dvorak the cleared command stays empty, the default on H moves from key
    // 4 to 38, and the recorded Y stays on key 16.
    EXPECT_FALSE(manager().binding(HotKeyCommand::findWindow));
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaLeft)->keyCode, 38u);
    EXPECT_EQ(manager().binding(HotKeyCommand::reorderStackLater)->keyCode, 16u);
    EXPECT_TRUE(world.holds(38, hot_key_modifier::kOption, 6));

    world.keyboard->selectLayout(testing::shiftedSlashKeys());
    world.runtime.runUntilIdle(5);
    // This layout offers no usable key for the default Command+/, so there is no binding, yet the
    // command still counts as using its default. That lets the shortcut return once the US keys
    // are back.
    EXPECT_FALSE(manager().binding(HotKeyCommand::showCommandPalette));
    EXPECT_TRUE(manager().isUsingDefaultBinding(HotKeyCommand::showCommandPalette));
    world.keyboard->selectLayout(SimKeyboardLayout::usKeys());
    world.runtime.runUntilIdle(5);
    EXPECT_EQ(manager().binding(HotKeyCommand::showCommandPalette)->display, "Command+/");

    EXPECT_EQ(manager().resetToDefault(HotKeyCommand::findWindow), "Find Window reset to default.");
    EXPECT_TRUE(world.holds(3, hot_key_modifier::kOption, 37));
    // A command without a default is answered with a message, not an exception.
    EXPECT_EQ(manager().resetToDefault(HotKeyCommand::nextLayer), "No default shortcut is available.");
}

TEST_F(HotKeyEditingTest, EditingWaitsForASettingsImport) {
    // The flag alone is enough to block editing; no import has to be running. Each of the three
    // edits must throw, and a call that returns is recorded as a failure.
    manager().setSettingsImportInProgress(true);
    for (const auto& edit : std::vector<std::function<void()>>{
             [&] { manager().update(HotKeyCommand::findWindow, key(5, kOptionFlag, "g")); },
             [&] { manager().clear(HotKeyCommand::findWindow); },
             [&] { manager().resetToDefault(HotKeyCommand::findWindow); },
         }) {
        try {
            edit();
            ADD_FAILURE() << "edited during an import";
        } catch (const SettingsArchiveError& error) {
            EXPECT_STREQ(error.what(), "A settings operation is already in progress.");
        }
    }
}

}  // namespace
}  // namespace corvane
