/*
 * These tests run a settings archive through the manager's export and import, and check three
 * places afterwards: the two shortcut files, the bindings the manager reports and the hot keys it
 * holds. The fixture starts with one recorded command shortcut and one layout shortcut, so a lost
 * or replaced value shows. An import is bracketed by setSettingsImportInProgress(true) and
 * endSettingsImport(), and its result arrives through a callback once the runtime has run. A
 * failed import must leave all three places as they were.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "Support/commands/KeyboardLayoutTables.hpp"

namespace corvane {
namespace {

using testing::bindingJSON;
using testing::HotKeyManagerWorld;

// Command 39 and layout "full" start with recorded shortcuts that differ from defaults. In these
// tests 0x800 goes with Option and 0x1800 with Control+Option.
class HotKeyArchiveTest : public ::testing::Test {
protected:
    HotKeyArchiveTest() {
        // Both files are written before open(), so that the manager starts from them and not from
        // an empty folder.
        world.storeCommands({{"39", bindingJSON(16, 0x1800, "Control+Option+Y")}});
        world.storeLayouts({{"full", bindingJSON(5, 0x1800, "Control+Option+G")}});
        world.workspace->layouts = {{"full", "Full", std::nullopt, {}}};
        world.open().reconcileRegistration(true);
    }
    GlobalHotKeyManager& manager() { return *world.manager; }

    // The import as the settings archive runs it.
    std::exception_ptr import(const nlohmann::json& section) {
        manager().setSettingsImportInProgress(true);
        // The outer optional tells a callback that never ran from one that reported success, which
        // is a null exception pointer.
        std::optional<std::exception_ptr> outcome;
        manager().importSettingsArchiveInBackground(section.get<HotKeySettingsArchive>(), [&](std::exception_ptr error) { outcome = error; });
        world.runtime.runUntilIdle(5);
        manager().endSettingsImport();
        manager().reconcileRegistration(true);
        EXPECT_TRUE(outcome.has_value());
        // A missing callback also returns null here and would look like success to the caller, so
        // the expectation above is what makes such a test fail.
        return outcome.value_or(nullptr);
    }
    // The error must not be null, because rethrowing a null pointer is undefined. Callers that
    // expect a failure therefore assert the error first.
    static std::string description(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    // The raw text of both files, for tests where an import must not even rewrite them.
    std::string filesNow() const { return testing::readFile(world.commandsFile()) + testing::readFile(world.layoutsFile()); }
    // Takes only the "value" part of each file, as a JSON array of two objects. Differences in
    // formatting or in the surrounding fields do not count, which suits a rollback that writes the
    // old values again.
    nlohmann::json storedValues() const {
        return {nlohmann::json::parse(testing::readFile(world.commandsFile()))["value"],
                nlohmann::json::parse(testing::readFile(world.layoutsFile()))["value"]};
    }

    HotKeyManagerWorld world;
};

// Command 6 was never stored by the fixture, so its "H" shows that defaults are exported along
// with recorded shortcuts. The last check turns the JSON back into an archive and compares it with
// a fresh export.
TEST_F(HotKeyArchiveTest, ExportsEveryShortcutAndReadsBackWhatItWrote) {
    const nlohmann::json section = manager().settingsArchive();
    EXPECT_EQ(section["commandBindings"]["6"]["semanticKey"], "H");
    EXPECT_EQ(section["layoutBindings"]["full"]["display"], "Control+Option+G");
    EXPECT_EQ(section["desiredEnabled"], true);
    EXPECT_EQ(section.get<HotKeySettingsArchive>(), manager().settingsArchive());
}

TEST_F(HotKeyArchiveTest, AnUnknownCommandIdChangesNothing) {
    const std::string before = filesNow();
    const auto error = import({{"commandBindings", {{"9", bindingJSON(4, 0x800, "Option+H")}}}, {"layoutBindings", nlohmann::json::object()},
                               {"disabledLayoutBindingIDs", nlohmann::json::array()}});
    ASSERT_TRUE(error);
    EXPECT_EQ(description(error), "Unknown hotkey command identifier: 9.");
    // Compares raw text: the identifier has to be refused before either file is changed.
    EXPECT_EQ(filesNow(), before);
    EXPECT_EQ(manager().binding(HotKeyCommand::reorderStackLater)->display, "Control+Option+Y");
    EXPECT_TRUE(world.holds(5, 0x1800, GlobalHotKeyManager::layoutCommandID("full")));
}

// The archive's validation takes "+7" for command 7; the import must too,
// or a valid archive would fail half-way and be rolled back.
TEST_F(HotKeyArchiveTest, ACommandIdWrittenWithALeadingPlusNamesTheSameCommand) {
    // A null result means the import succeeded. "+7" must set command 7 and "+35" must disable
    // command 35, so both the binding keys and the disabled list are covered.
    ASSERT_FALSE(import({{"commandBindings", {{"+7", bindingJSON(37, 0x1800, "Control+Option+L")}}},
                         {"disabledCommandIDs", {"+35"}},
                         {"layoutBindings", nlohmann::json::object()},
                         {"disabledLayoutBindingIDs", nlohmann::json::array()}}));
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaRight)->keyCode, 37u);
    EXPECT_FALSE(manager().binding(HotKeyCommand::showCommandPalette));
    // One plus directly before the digits is the only prefix this test accepts. A second sign, a
    // sign without digits, a minus and a leading space give no command.
    for (const std::string id : {"++7", "+", "+-7", "-7", " 7"}) {
        EXPECT_EQ(hotKeyCommandFromIDText(id), std::nullopt) << id;
    }
}

TEST_F(HotKeyArchiveTest, ASectionWithoutOptionalKeysDisablesNothingAndWantsHotKeys) {
    // Pausing first gives the later checks on the wanted and the started state something to prove:
    // the import has to turn hot keys on again.
    manager().pause();
    ASSERT_FALSE(import({{"commandBindings", {{"6", bindingJSON(4, 0x800, "Option+H", "h")}}},
                         {"layoutBindings", nlohmann::json::object()},
                         {"disabledLayoutBindingIDs", nlohmann::json::array()}}));
    EXPECT_TRUE(manager().desiredEnabled());
    EXPECT_EQ(world.defaults->boolValue(GlobalHotKeyManager::kDesiredEnabledKey), true);
    EXPECT_TRUE(manager().isStarted());
    // Commands left out of the section do not all end alike. The palette and findWindow show
    // Command+/ and Option+F, while focusWorkAreaRight below has no shortcut.
    EXPECT_EQ(manager().binding(HotKeyCommand::showCommandPalette)->display, "Command+/");
    EXPECT_EQ(manager().binding(HotKeyCommand::findWindow)->display, "Option+F");
    // What the archive does not name is gone: shortcuts are replaced as a whole.
    EXPECT_FALSE(manager().binding(HotKeyCommand::reorderStackLater) == HotKeyBinding({16, 0x1800, "Control+Option+Y", std::nullopt}));
    EXPECT_FALSE(manager().binding(HotKeyCommand::focusWorkAreaRight));
    // The empty layoutBindings object removes the fixture's shortcut for "full".
    EXPECT_TRUE(manager().layoutBindings().empty());
}

TEST_F(HotKeyArchiveTest, SemanticDefaultsTakeTheKeysOfTheLayoutInUseAndRecordedOnesTheirOwn) {
    world.keyboard->selectLayout(testing::dvorakKeys());
    // Lets the switch to Dvorak be handled before the import begins, so the import itself has to
    // find the right keys.
    world.runtime.runUntilIdle(5);
    ASSERT_FALSE(import({{"commandBindings", {{"6", bindingJSON(4, 0x800, "Option+H", "H")}, {"7", bindingJSON(37, 0x1800, "Control+Option+L")}}},
                         {"disabledCommandIDs", {"35"}},
                         {"layoutBindings", nlohmann::json::object()},
                         {"disabledLayoutBindingIDs", nlohmann::json::array()}}));
    // The archive says key code 4, but the semantic key "H" is looked up again and sits on 38 in
    // Dvorak. Command 7 has no semantic key, so it keeps its recorded 37.
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaLeft), (HotKeyBinding{38, 0x800, "Option+H", "H"}));
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaRight)->keyCode, 37u);
    EXPECT_FALSE(manager().binding(HotKeyCommand::showCommandPalette));
}

TEST_F(HotKeyArchiveTest, AKeyboardLayoutChangeDuringTheImportIsAppliedWhenItEnds) {
    // The steps of the import helper are written out because the keyboard layout must change
    // between the start and endSettingsImport().
    manager().setSettingsImportInProgress(true);
    std::optional<std::exception_ptr> outcome;
    manager().importSettingsArchiveInBackground(manager().settingsArchive(), [&](std::exception_ptr error) { outcome = error; });
    world.keyboard->selectLayout(testing::dvorakKeys());
    world.runtime.runUntilIdle(5);
    // Key 38 is where H now sits, but the new layout is not applied yet, so the press reaches no
    // command and the binding still says 4.
    world.press(38, 0x800);
    EXPECT_TRUE(world.workspace->model().calls.empty());
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaLeft)->keyCode, 4u);
    manager().endSettingsImport();
    // Nothing runs the runtime between endSettingsImport() and these checks, so the waiting layout
    // change has to be applied, and registered, within that call.
    EXPECT_EQ(manager().binding(HotKeyCommand::focusWorkAreaLeft)->keyCode, 38u);
    EXPECT_TRUE(world.holds(38, 0x800, 6));
}

TEST_F(HotKeyArchiveTest, AFailedSecondWritePutsBothFilesBack) {
    const nlohmann::json before = storedValues();
    // A display text of 9437184 characters makes the layout file the one that cannot be saved. The
    // command part is ordinary, so its write has to be undone.
    const std::string oversized(9 * 1024 * 1024, 'x');
    const auto error = import({{"commandBindings", nlohmann::json::object()},
                               {"layoutBindings", {{"full", bindingJSON(5, 0x1800, oversized)}}},
                               {"disabledLayoutBindingIDs", nlohmann::json::array()}});
    ASSERT_TRUE(error);
    EXPECT_EQ(storedValues(), before);
    EXPECT_EQ(world.manager->layoutBindings().size(), 1u);
    EXPECT_EQ(manager().binding(HotKeyCommand::reorderStackLater)->display, "Control+Option+Y");
    // The rollback must cover the registered hot key as well as the files.
    EXPECT_TRUE(world.holds(16, 0x1800, 39));
}

TEST_F(HotKeyArchiveTest, AResetMakesUnreadableFilesUsableAgain) {
    // A link at the path is the user's: never moved aside, it waits for a reset.
    HotKeyManagerWorld damaged;
    // The target is malformed JSON reached through a link, so opening the manager has to end in
    // the recovery state.
    testing::writeFile(damaged.folder / "elsewhere.json", "{damaged");
    std::filesystem::create_symlink(damaged.folder / "elsewhere.json", damaged.commandsFile());
    GlobalHotKeyManager& manager = damaged.open();
    ASSERT_TRUE(manager.recoveryRequired());
    manager.resetPersistentHotKeys();
    EXPECT_FALSE(manager.recoveryRequired());
    manager.start();
    // This world stored no shortcuts of its own, so the 15 registrations come from defaults.
    EXPECT_EQ(damaged.hotKeys->registrations().size(), 15u);
    EXPECT_TRUE(manager.isUsingDefaultBinding(HotKeyCommand::findWindow));
}

}  // namespace
}  // namespace corvane
