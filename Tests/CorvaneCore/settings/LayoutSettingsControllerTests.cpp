/*
 * Runs a LayoutSettingsController against a fake layout library, a hot key world and a recorder
 * for alerts. Every test starts with the built-in Full in row 0 and the custom layout split in row
 * 1, which is the default and has the shortcut Option+1. Edits to id, name and WorkAreas stay in
 * the controller until saveSelectedLayout hands them to the library, so tests compare the two
 * sides. Most outcomes, refusals included, are read from the status line. Deleting takes two
 * steps: the controller presents an alert, and nothing is deleted until the test answers it.
 */
#include "CorvaneCore/settings/LayoutSettingsController.hpp"

#include <gtest/gtest.h>

#include <map>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvanePlatform/Input.hpp"
#include "Support/settings/FakeLayoutLibrary.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

namespace corvane {
namespace {

// Builds a controller that is already showing its content. The library, the world and the alerts
// are members, so a test can change them behind the controller's back and then look at how it
// reacts.
class LayoutSettingsControllerTest : public ::testing::Test {
protected:
    LayoutSettingsControllerTest() {
        world.storeCommands(nlohmann::json::object());
        // The binding is stored before the world is opened, so the manager passed to the
        // controller below already knows the shortcut of split.
        world.storeLayouts({{"split", testing::bindingJSON(18, 2048, "Option+1")}});
        world.open().reconcileRegistration(true);
        library.custom["split"] = {"split", "Split", 1, {{1, 0, 0, 0.55, 1}, {2, 0.55, 0, 0.45, 1}}};
        library.defaultID = "split";
        // The library supplies its own services first; the hot key manager, alerts and log are
        // then filled in before the whole set is moved into the controller.
        LayoutSettingsController::Services services = library.services();
        services.hotKeyManager = world.manager;
        services.alerts = alerts;
        services.hotKeyLog = &world.log.hotkey();
        controller = LayoutSettingsController::make(std::move(services));
        controller->openContent(this);
        // No layout is asked for here, which makes the controller select the library's default,
        // split.
        controller->reloadLayouts(std::nullopt);
    }

    // Selects by id, since row numbers shift as layouts are added. An id that is not in the list
    // changes nothing and gives no error, so a misspelt one shows up only in later expectations.
    void selectLayout(const std::string& id) {
        const auto& layouts = controller->layouts();
        for (std::size_t row = 0; row < layouts.size(); ++row) {
            if (layouts[row].id == id) controller->selectRow(row);
        }
    }

    // The controller is declared last and so lets go of its share first. It was given a pointer
    // into the world's log, so the world has to be declared before it.
    testing::HotKeyManagerWorld world;
    testing::FakeLayoutLibrary library;
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    std::shared_ptr<LayoutSettingsController> controller;
};

TEST_F(LayoutSettingsControllerTest, ShowingSelectsTheDefaultLayout) {
    EXPECT_EQ(controller->selectedLayoutID(), "split");
    EXPECT_EQ(controller->rowTitle(1), "Split  Default");
    EXPECT_EQ(controller->rowTitle(0), "Full");
    EXPECT_EQ(controller->controls().defaultTitle, "Default \u2713");
    // The selected layout is the default already, so there is nothing left to make default and the
    // button is off.
    EXPECT_FALSE(controller->controls().defaultEnabled);
    EXPECT_TRUE(controller->controls().deleteEnabled);
    EXPECT_EQ(controller->statusText(), "New Desktops use this layout by default.");
    EXPECT_EQ(controller->shortcutRow().title, "\u2325 1");
    EXPECT_EQ(controller->preview().selectedWorkAreaID(), 1);
}

// Full can be neither changed, saved nor deleted, but it can still be applied, duplicated and made
// the default.
TEST_F(LayoutSettingsControllerTest, ABuiltInLayoutIsReadOnly) {
    selectLayout("full");
    const auto& controls = controller->controls();
    EXPECT_FALSE(controls.idEnabled);
    EXPECT_FALSE(controls.nameEnabled);
    EXPECT_FALSE(controls.workAreasEditable);
    EXPECT_FALSE(controls.saveEnabled);
    EXPECT_FALSE(controls.deleteEnabled);
    EXPECT_TRUE(controls.duplicateEnabled);
    EXPECT_TRUE(controls.applyEnabled);
    EXPECT_EQ(controls.defaultTitle, "Make Default");
    EXPECT_FALSE(controller->preview().isEditable);
    EXPECT_EQ(controller->statusText(), "Built-in layout: duplicate it to customize.");
}

TEST_F(LayoutSettingsControllerTest, NewAndDuplicateTakeFreeIds) {
    controller->createNewLayout();
    EXPECT_EQ(controller->selectedLayoutID(), "custom-layout");
    // The first new layout was not saved, yet its id counts as taken. Numbering starts at 2, so
    // the second becomes custom-layout-2.
    controller->createNewLayout();
    EXPECT_EQ(controller->selectedLayoutID(), "custom-layout-2");
    EXPECT_EQ(controller->nameText(), "Custom Layout");
    EXPECT_EQ(controller->statusText(), "New layout ready. Edit it, then Save.");
    EXPECT_TRUE(controller->controls().saveEnabled);
    EXPECT_FALSE(controller->controls().applyEnabled);  // not stored yet

    selectLayout("full");
    controller->duplicateSelectedLayout();
    EXPECT_EQ(controller->idText(), "full-copy");
    EXPECT_EQ(controller->nameText(), "Full Copy");
    // Duplicating selected the copy, so Full has to be selected again; otherwise the next copy
    // would be made from full-copy.
    selectLayout("full");
    controller->duplicateSelectedLayout();
    EXPECT_EQ(controller->idText(), "full-copy-2");
    EXPECT_EQ(controller->statusText(), "Duplicated layout ready. Save to keep it.");

    // Showing again drops what was never saved.
    controller->reloadLayouts(controller->selectedLayoutID());
    EXPECT_EQ(controller->layouts().size(), 2u);
    // The id asked for, full-copy-2, went with the unsaved layouts. A named id that is gone leaves
    // no row selected, unlike std::nullopt, which falls back to the default.
    EXPECT_EQ(controller->selectedRow(), std::nullopt);
    EXPECT_EQ(controller->idText(), "");
}

TEST_F(LayoutSettingsControllerTest, AddDividesTheWidestAndRemoveKeepsOne) {
    // The widest WorkArea is id 1 with 0.55. Half is 0.275, which becomes 0.28, and the new
    // WorkArea gets the remaining 0.27, so both still end at 0.55 where id 2 begins.
    controller->addWorkArea();
    const auto& areas = controller->preview().workAreas();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_DOUBLE_EQ(areas[0].widthRatio, 0.28);
    EXPECT_DOUBLE_EQ(areas[2].widthRatio, 0.27);
    EXPECT_DOUBLE_EQ(areas[2].xRatio, 0.28);
    // The new WorkArea takes the highest id plus one and goes to the end of the list, although it
    // lies in the middle.
    EXPECT_EQ(areas[2].id, 3);
    EXPECT_EQ(controller->preview().selectedWorkAreaID(), 3);
    EXPECT_EQ(LayoutSettingsController::decodeWorkAreas(controller->workAreasText()), areas);
    // The status line counts in reading order: the new WorkArea has id 3 and list index 2, but is
    // second from the left.
    EXPECT_EQ(controller->statusText(), "WorkArea 2: x 28%, y 0%, 27% \u00D7 100%");

    // yRatio and heightRatio may be left out of the text. The wider of these two has 0.09, which
    // is already too narrow to divide.
    controller->setWorkAreasText(R"([{"id": 1, "xRatio": 0, "widthRatio": 0.09}, {"id": 1, "xRatio": 0.5, "widthRatio": 0.05}])");
    controller->addWorkArea();
    EXPECT_EQ(controller->statusText(), "No WorkArea is wide enough to divide.");
    controller->removeSelectedWorkArea();  // both WorkAreas with id 1 go
    EXPECT_TRUE(controller->preview().workAreas().empty());

    controller->setWorkAreasText(R"([{"id": 1, "xRatio": 0, "widthRatio": 1}])");
    controller->removeSelectedWorkArea();
    EXPECT_EQ(controller->statusText(), "A layout must contain at least one WorkArea.");
    EXPECT_EQ(controller->preview().workAreas().size(), 1u);
}

TEST_F(LayoutSettingsControllerTest, AddPastTheLargestIdTakesTheSmallestFreeOne) {
    // The first id is the largest 64-bit integer, so adding one would overflow. The search for a
    // free id then starts from the bottom: 1 is taken, 2 is free.
    controller->setWorkAreasText(R"([{"id": 9223372036854775807, "xRatio": 0, "widthRatio": 0.5}, {"id": 1, "xRatio": 0.5, "widthRatio": 0.5}])");
    controller->addWorkArea();
    EXPECT_EQ(controller->preview().selectedWorkAreaID(), 2);
}

TEST_F(LayoutSettingsControllerTest, InvalidJSONIsShownAndNeverStored) {
    controller->preview().setSelectedWorkAreaID(2);
    // Kept as a copy, because the controller's text is replaced on the next line and has to be put
    // back later.
    const std::string valid = controller->workAreasText();
    controller->setWorkAreasText("[{");
    EXPECT_EQ(controller->preview().centredText(), "Invalid WorkAreas JSON");
    controller->saveSelectedLayout();
    EXPECT_NE(controller->statusText(), "");
    EXPECT_EQ(library.custom.at("split").workAreas.size(), 2u);
    controller->setWorkAreasText(valid);
    EXPECT_EQ(controller->preview().centredText(), std::nullopt);
    // The selection outlasts the stretch of broken text: once the list can be read again, WorkArea
    // 2 is still selected.
    EXPECT_EQ(controller->preview().selectedWorkAreaID(), 2);
}

// Saving text that is no JSON says in words where the mistake is, as an
// editor counts lines and columns, never in the parser's own message.
TEST_F(LayoutSettingsControllerTest, SavingTextThatIsNoJSONSaysTheLineAndColumn) {
    const struct {
        const char* text;
        const char* status;
    } cases[] = {
        {"[{", "The WorkAreas JSON is not valid at line 1, column 3."},
        {"[\n  {\"id\": 1,\n  x\n]", "The WorkAreas JSON is not valid at line 3, column 3."},
        {"[{\"id\": 1} {\"id\": 2}]", "The WorkAreas JSON is not valid at line 1, column 12."},
        {"", "The WorkAreas JSON is not valid at line 1, column 1."},
    };
    // All cases share one controller, so each text replaces the broken one before it, and split
    // must keep its two WorkAreas throughout.
    for (const auto& c : cases) {
        controller->setWorkAreasText(c.text);
        controller->saveSelectedLayout();
        EXPECT_EQ(controller->statusText(), c.status) << c.text;
        EXPECT_EQ(library.custom.at("split").workAreas.size(), 2u) << "nothing stored";
    }
}

TEST_F(LayoutSettingsControllerTest, RenamingMovesTheShortcut) {
    // The blanks around the id are trimmed: the library, the list and the shortcut all end up
    // under "halves".
    controller->setIDText(" halves ");
    controller->saveSelectedLayout();
    EXPECT_EQ(controller->statusText(), "Renamed layout split to halves.");
    EXPECT_TRUE(library.custom.contains("halves"));
    EXPECT_EQ(controller->selectedLayoutID(), "halves");
    EXPECT_TRUE(world.manager->layoutBindings().contains("halves"));
    EXPECT_EQ(controller->shortcutRow().title, "\u2325 1");
}

TEST_F(LayoutSettingsControllerTest, ARenameWhoseShortcutCannotMoveStillSaves) {
    // While an import is in progress the manager does not move the binding. The flag is taken back
    // right after the first save, so the second one runs under normal conditions.
    world.manager->setSettingsImportInProgress(true);
    controller->setIDText("halves");
    controller->saveSelectedLayout();
    world.manager->setSettingsImportInProgress(false);
    EXPECT_TRUE(library.custom.contains("halves"));
    // The failed reload still leaves the list on the saved id, so the next Save replaces it.
    EXPECT_EQ(controller->selectedLayoutID(), "halves");
    controller->setNameText("Halves");
    controller->saveSelectedLayout();
    // "Saved" and not "Renamed" shows that the controller now compares with halves, the id it
    // stored, and no longer with split.
    EXPECT_EQ(controller->statusText(), "Saved layout halves.");
    EXPECT_EQ(library.custom.at("halves").title, "Halves");
}

TEST_F(LayoutSettingsControllerTest, AnUnsavedLayoutCannotTakeACustomLayoutsId) {
    controller->createNewLayout();
    controller->setIDText("split");
    controller->saveSelectedLayout();
    // Looks for a part of the text, so the wording around the reason may change without breaking
    // this test.
    EXPECT_NE(controller->statusText().find("layout id 'split' already exists."), std::string::npos) << controller->statusText();
    EXPECT_EQ(library.custom.at("split").workAreas.size(), 2u);
}

TEST_F(LayoutSettingsControllerTest, AStalePrimaryFallsToTheSpatiallyFirstWorkArea) {
    controller->setWorkAreasText(R"([{"id": 5, "xRatio": 0.5, "widthRatio": 0.5}, {"id": 4, "xRatio": 0, "widthRatio": 0.5}])");
    controller->saveSelectedLayout();
    // The stored primary is 1, and neither new WorkArea has that id. Id 4 takes over because it
    // starts at x 0, although it stands second in the text.
    EXPECT_EQ(library.custom.at("split").primaryWorkAreaID, 4);
}

// Delete asks in words that say all it does: the layout goes for good,
// its shortcut with it, and a default layout hands over to Full. The
// status line then keeps the deletion's own message.
TEST_F(LayoutSettingsControllerTest, DeleteSaysWhatGoesWithTheLayoutThenDeletesAndReloadsOnTheDefault) {
    controller->deleteSelectedLayout();
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "Delete layout?");
    EXPECT_EQ(alerts->presented[0].alert.informativeText,
              "This deletes the layout \u201CSplit\u201D; it does not come back. Its shortcut \u2325 1 is cleared. New Desktops will use Full, the "
              "built-in layout. Desktops that show it keep their WorkAreas.");
    // The first number picks the alert by the order in which it was presented, the second the
    // button: 0 deletes, 1 cancels. Alerts pile up over the whole test, so the numbers below run
    // from 0 to 3.
    alerts->answer(0, 1);
    EXPECT_TRUE(library.deleted.empty());
    EXPECT_TRUE(world.manager->layoutBindings().contains("split")) << "Cancel keeps the shortcut";

    // The test changes the default itself, before the second deletion, so that the reload after it
    // lands on Full.
    library.defaultID = "full";
    controller->deleteSelectedLayout();
    alerts->answer(1, 0);
    EXPECT_EQ(library.deleted, std::vector<std::string>{"split"});
    EXPECT_FALSE(world.manager->layoutBindings().contains("split"));
    EXPECT_EQ(controller->selectedLayoutID(), "full");
    EXPECT_EQ(controller->statusText(), "Deleted layout split. Existing Desktops were unchanged. Its shortcut \u2325 1 was cleared.");

    // A layout that is neither the default nor has a shortcut loses nothing else.
    library.custom["halves"] = {"halves", "Halves", 1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
    // The layout was put straight into the library, so the controller has to reload to see it;
    // passing its id selects it as well.
    controller->reloadLayouts("halves");
    controller->deleteSelectedLayout();
    EXPECT_EQ(alerts->presented[2].alert.informativeText,
              "This deletes the layout \u201CHalves\u201D; it does not come back. Desktops that show it keep their WorkAreas.");
    alerts->answer(2, 1);

    // The alert is presented and confirmed as usual, even for a layout not yet saved; the
    // library's refusal then becomes the status text.
    library.deleteFails = true;
    controller->createNewLayout();
    controller->deleteSelectedLayout();
    alerts->answer(3, 0);
    EXPECT_EQ(controller->statusText(), "Settings must be recovered first.");
}

TEST_F(LayoutSettingsControllerTest, DefaultAndApplyShowTheirAnswers) {
    selectLayout("full");
    controller->makeSelectedLayoutDefault();
    EXPECT_EQ(library.defaultID, "full");
    EXPECT_EQ(controller->statusText(), "New Desktops will use full.");
    // The row title follows at once, without the test reloading the list.
    EXPECT_EQ(controller->rowTitle(0), "Full  Default");
    controller->applySelectedLayout();
    EXPECT_EQ(library.applied, std::vector<std::string>{"full"});
    EXPECT_EQ(controller->statusText(), "Applied full.");
}

TEST_F(LayoutSettingsControllerTest, RecordingTakesTheNextKey) {
    // The return value says whether the key was used up. Outside a recording it is false, so the
    // key goes on to others.
    EXPECT_FALSE(controller->handleKeyDown({18, modifier_flag::kOption, "1"}));
    controller->recordSelectedLayoutShortcut();
    EXPECT_EQ(controller->shortcutRow().title, "Press shortcut\u2026");
    EXPECT_TRUE(controller->shortcutRow().isRecording);
    EXPECT_EQ(controller->statusText(), "Recording 'Split'... press a shortcut, or Escape to cancel.");

    EXPECT_TRUE(controller->handleKeyDown({LayoutSettingsController::kEscapeKeyCode, 0, "\x1b"}));
    EXPECT_EQ(controller->statusText(), "Recording canceled.");
    EXPECT_EQ(controller->shortcutRow().title, "\u2325 1");

    controller->recordSelectedLayoutShortcut();
    // A key without a modifier is refused but still used up, and it ends the recording. That is
    // why recording is started again below.
    EXPECT_TRUE(controller->handleKeyDown({37, 0, "l"}));
    EXPECT_EQ(controller->statusText(), "Use at least one modifier key: Command, Control, Option, or Shift.");
    EXPECT_FALSE(controller->activeShortcutTarget());

    controller->recordSelectedLayoutShortcut();
    EXPECT_TRUE(controller->handleKeyDown({37, modifier_flag::kControl | modifier_flag::kOption, "l"}));
    // The status line spells the modifiers out, while the shortcut row shows the same shortcut in
    // symbols.
    EXPECT_EQ(controller->statusText(), "Split: Control+Option+L");
    EXPECT_EQ(controller->shortcutRow().title, "\u2303 \u2325 L");
}

TEST_F(LayoutSettingsControllerTest, RecordingUsesTheEditedIdAndEndsWithTheContent) {
    controller->setIDText("halves");
    controller->recordSelectedLayoutShortcut();
    EXPECT_TRUE(controller->handleKeyDown({37, modifier_flag::kControl, "l"}));
    // The shortcut is stored under the id in the text field, although the layout is still saved as
    // split. The row goes on showing what belongs to the saved id.
    EXPECT_TRUE(world.manager->layoutBindings().contains("halves"));
    EXPECT_EQ(controller->shortcutRow().title, "\u2325 1");  // the saved id's shortcut

    controller->recordSelectedLayoutShortcut();
    selectLayout("full");  // another layout loaded: nothing stored
    EXPECT_FALSE(controller->handleKeyDown({38, modifier_flag::kControl, "j"}));

    controller->recordSelectedLayoutShortcut();
    controller->closeContent();  // the page left its window
    EXPECT_FALSE(controller->handleKeyDown({38, modifier_flag::kControl, "j"}));
    EXPECT_FALSE(controller->wantsKeyMonitor());
    // Both J presses came after their recording had ended, so neither may have left a binding on
    // Full.
    EXPECT_FALSE(world.manager->layoutBindings().contains("full"));
}

TEST_F(LayoutSettingsControllerTest, NoLayoutMeansNoShortcut) {
    // With no row selected the shortcut row is off. Recording and clearing can still be called,
    // and each answers with a message of its own.
    controller->selectRow(std::nullopt);
    EXPECT_EQ(controller->shortcutRow().title, "Unassigned");
    EXPECT_FALSE(controller->shortcutRow().isEnabled);
    EXPECT_FALSE(controller->shortcutRow().clearEnabled);
    controller->recordSelectedLayoutShortcut();
    EXPECT_EQ(controller->statusText(), "Choose or save a layout before recording a shortcut.");
    controller->clearSelectedLayoutShortcut();
    EXPECT_EQ(controller->statusText(), "Choose a layout before clearing a shortcut.");
}

}  // namespace
}  // namespace corvane
