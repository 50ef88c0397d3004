/*
 * Edits layout shortcuts through the hot-key manager and reads the result in two places: the
 * registrations the world holds and the JSON saved in the layouts file. Each test starts with
 * "full" bound, "mine" unbound and "cleared" disabled, with registration switched on. Together
 * they check that the live shortcuts and the saved file stay in step through recording, renaming,
 * clearing and failed saves.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvanePlatform/Input.hpp"

namespace corvane {
namespace {

using testing::bindingJSON;

constexpr std::uint64_t kControlOptionFlags = modifier_flag::kControl | modifier_flag::kOption;

class LayoutHotKeyEditingTest : public ::testing::Test {
protected:
    LayoutHotKeyEditingTest() {
        world.workspace->layouts = {{"full", "Full", std::nullopt, {}}, {"mine", "Mine", std::nullopt, {}}};
        // The file is stored before the manager opens, and registration is switched on last, so
        // "full" is live when a test body begins.
        world.storeLayouts({{"full", bindingJSON(5, 0x1800, "Control+Option+G")}}, {"cleared"});
        world.open().reconcileRegistration(true);
    }
    GlobalHotKeyManager& manager() { return *world.manager; }
    std::uint32_t idOf(const std::string& layoutID) const { return GlobalHotKeyManager::layoutCommandID(layoutID); }

    testing::HotKeyManagerWorld world;
};

TEST_F(LayoutHotKeyEditingTest, RecordingRegistersAndSavesTheNewShortcut) {
    // The same key is refused with no modifiers and accepted with Control and Option, which the
    // registration holds as 0x1800.
    EXPECT_THROW(manager().updateLayout("mine", "Mine", {1, 0, "s"}), HotKeyError);
    EXPECT_EQ(manager().updateLayout("mine", "Mine", {1, kControlOptionFlags, "s"}), "Mine: Control+Option+S");
    EXPECT_TRUE(world.holds(1, 0x1800, idOf("mine")));
    world.press(1, 0x1800);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"setLayout mine"});
    EXPECT_EQ(nlohmann::json::parse(testing::readFile(world.layoutsFile()))["value"]["bindings"]["mine"]["display"], "Control+Option+S");
}

TEST_F(LayoutHotKeyEditingTest, RenamingMovesTheShortcutOrKeepsItCleared) {
    manager().renameLayoutBinding("full", "full-2", "Full");
    // The command ID comes from the layout ID, so a rename must free the old ID and register the
    // same key, 5 with 0x1800, under the new one.
    EXPECT_TRUE(world.holds(5, 0x1800, idOf("full-2")));
    EXPECT_FALSE(world.holdsID(idOf("full")));
    manager().renameLayoutBinding("cleared", "cleared-2", "Cleared");
    const nlohmann::json stored = nlohmann::json::parse(testing::readFile(world.layoutsFile()))["value"];
    EXPECT_EQ(stored["disabled"], nlohmann::json::array({"cleared-2"}));
    EXPECT_TRUE(stored["bindings"].contains("full-2"));
}

TEST_F(LayoutHotKeyEditingTest, ClearingUnregistersAndAFailedSaveRestoresTheShortcut) {
    std::filesystem::remove(world.layoutsFile());
    // A directory in place of the file makes each save fail. Both edits then throw, and the old
    // shortcut must still be held after each.
    std::filesystem::create_directory(world.layoutsFile());
    EXPECT_ANY_THROW(manager().clearLayoutBinding("full", "Full"));
    EXPECT_TRUE(world.holds(5, 0x1800, idOf("full")));
    EXPECT_ANY_THROW(manager().updateLayout("full", "Full", {1, kControlOptionFlags, "s"}));
    EXPECT_TRUE(world.holds(5, 0x1800, idOf("full")));
    std::filesystem::remove(world.layoutsFile());

    EXPECT_EQ(manager().clearLayoutBinding("full", "Full"), "Full: Unassigned");
    EXPECT_FALSE(world.holdsID(idOf("full")));
    // While an import runs, a clear is refused with its own error type.
    manager().setSettingsImportInProgress(true);
    EXPECT_THROW(manager().clearLayoutBinding("mine", "Mine"), SettingsArchiveError);
}

TEST_F(LayoutHotKeyEditingTest, WhileWithheldAShortcutIsSavedAndBecomesLiveLater) {
    // With registration off, the update is still accepted but nothing is registered until the next
    // reconcile with true.
    manager().reconcileRegistration(false);
    manager().updateLayout("mine", "Mine", {1, kControlOptionFlags, "s"});
    EXPECT_FALSE(world.holdsID(idOf("mine")));
    manager().reconcileRegistration(true);
    EXPECT_TRUE(world.holds(1, 0x1800, idOf("mine")));
}

}  // namespace
}  // namespace corvane
