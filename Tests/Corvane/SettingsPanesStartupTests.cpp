// The layout editor, the Layers, Excluded Apps and Launchers panes and the layer
// name prompt in the whole start-up routine: the Settings window's pages
// host them over the live services, and the palette asks for layer names
// with the prompt the program supplies.

#include "StartupHarness.hpp"

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/CommandPaletteInvocation.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "Support/settings/ScriptedLayerNamePrompt.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Runs the whole program over a simulated world, drives its Settings controllers and command
// palette at chosen moments, and checks the status texts and the JSON files left in the settings
// folder. The fixture puts a display, a Space and a focused editor window in place before the run.
// Each test first schedules its steps and then calls run(), so results travel out of the steps in
// locals captured by reference and are checked after run() returns. Where an action finishes on a
// queue, its outcome is read in a later step. Tests that swap a factory in services() do so before
// run(), because the program asks for it while running.
struct PanesStartup {
    // The harness member is already built when this body runs. The order follows the returned IDs:
    // the Space needs the display and the window needs the process. The bundle path carries the
    // same identifier as the running editor, which is how adding "/apps/editor.desktop" in a pane
    // comes to affect the open window.
    PanesStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000B22B")});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(40, 60, 600, 700), .focused = true});
        app.world()->installApplicationBundle("/apps/editor.desktop", {"com.example.editor", "Editor", std::nullopt});
    }

    // Reaches through the live session, so it is called from scheduled steps, when the program is
    // up.
    UnifiedSettingsController& settings() { return *app.session()->components().unifiedSettings; }
    void showPage(SettingsPage page) {
        // The page is chosen before the window is shown, so it comes up on the wanted page.
        settings().setSelectedPage(page);
        settings().show();
    }

    StartupHarness app;
};

TEST(SettingsPanesStartup, TheLayoutsPageDuplicatesAndSavesALayout) {
    PanesStartup startup;
    std::string status;
    startup.app.at(1, [&] {
        startup.showPage(SettingsPage::layouts);
        const auto editor = startup.settings().layoutController();
        // A failed ASSERT leaves only this lambda. The run still goes on to its quit, and the
        // checks after run() then see an empty status.
        ASSERT_TRUE(editor);
        const auto& layouts = editor->layouts();
        // Found by id, so the test does not depend on the order of the layouts.
        for (std::size_t row = 0; row < layouts.size(); ++row) {
            if (layouts[row].id == "full") editor->selectRow(row);
        }
        // Duplicating has to move the selection to the copy: the save that follows acts on the
        // selected row, and the expected status names full-copy, not full.
        editor->duplicateSelectedLayout();
        editor->saveSelectedLayout();
        status = editor->statusText();
    });
    startup.app.quitAt(2);
    startup.app.run();

    EXPECT_EQ(status, "Saved layout full-copy.");
    // The status is only the pane's word for it; reading the file shows that the copy reached the
    // disk.
    EXPECT_NE(readFile(startup.app.settingsFolder() / "layouts.json").find("full-copy"), std::string::npos);
}

TEST(SettingsPanesStartup, TheLayersPageAddsALayerOnTheSettingsQueue) {
    PanesStartup startup;
    std::shared_ptr<LayerSettingsController> pane;
    std::size_t layersBefore = 0;
    // Declared outside the step so that the registration lasts until the test ends and is not
    // dropped when the lambda returns.
    ViewRegistration namePrompt;
    startup.app.at(1, [&] {
        startup.showPage(SettingsPage::layers);
        pane = startup.settings().layerController();
        ASSERT_TRUE(pane && pane->model().desktop());
        layersBefore = pane->model().desktop()->layers.size();
        // Stands in for the user: it commits the name "Second" at once, from inside the request,
        // without a dialog.
        namePrompt = pane->promptForName.add([](const LayerSettingsController::NameRequest&, std::function<void(const std::string&)> commit) { commit("Second"); });
        pane->run(LayerSettingsController::Action::add);
    });
    std::vector<std::string> names;
    std::optional<std::string> error;
    // The add goes through the settings queue, so the layers and the error are read one step
    // later, not straight after run(add).
    startup.app.at(2, [&] {
        for (const auto& layer : pane->model().desktop()->layers) names.push_back(layer.name);
        error = pane->errorText();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_EQ(layersBefore, 1u);
    EXPECT_EQ(error, std::nullopt);
    // Order counts here: the new layer comes after the existing "Main", taking the count from 1 to
    // 2.
    EXPECT_EQ(names, (std::vector<std::string>{"Main", "Second"}));
}

TEST(SettingsPanesStartup, TheExcludedAppsPageSavesAnExclusion) {
    PanesStartup startup;
    std::string status;
    startup.app.at(1, [&] {
        startup.showPage(SettingsPage::excludedApps);
        const auto pane = startup.settings().exclusionController();
        ASSERT_TRUE(pane);
        pane->addApplications({"/apps/editor.desktop"});
        status = pane->statusText();
    });
    startup.app.quitAt(2);
    startup.app.run();

    // The 1 is the fixture's "Left" window, the one open window of the excluded application.
    EXPECT_EQ(status, "Exclusions saved; 1 tracked window(s) were detached.");
    EXPECT_NE(readFile(startup.app.settingsFolder() / "excluded-apps.json").find("com.example.editor"), std::string::npos);
}

// L, which with Option and Shift sends the focused window one WorkArea right.
constexpr std::uint32_t kAssignRightKey = 37;

TEST(SettingsPanesStartup, RemovingAnExclusionPutsEachWindowBackInTheWorkAreaItHad) {
    PanesStartup startup;
    StartupHarness& app = startup.app;
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
    // "Right" spans x 760 to 1360 and "Below" x 80 to 580, so they start in opposite halves of the
    // 1440-wide screen.
    const WindowNumber right = app.world()->openWindow({.pid = notes, .title = "Right", .frame = Rect(760, 60, 600, 700)});
    const WindowNumber below = app.world()->openWindow({.pid = notes, .title = "Below", .frame = Rect(80, 100, 500, 600)});
    app.world()->installApplicationBundle("/apps/notes.desktop", {"com.example.notes", "Notes", std::nullopt});
    // Takes a fresh snapshot on each call and returns the frame by value, as the snapshot is a
    // temporary.
    const auto frameOf = [&](WindowNumber window) { return app.world()->snapshot().windows.at(window).frame; };
    // The 50/50 layout's halves meet in the middle of the screen.
    const auto inLeftHalf = [&](WindowNumber window) { return frameOf(window).maxX() <= 720; };
    // A window that straddles x = 720 counts as in neither half, so a frame such as 600 to 1200
    // satisfies neither test.
    const auto inRightHalf = [&](WindowNumber window) { return frameOf(window).minX() >= 720; };
    const auto now = [&] { return app.runtime().clock().uptime(); };

    std::string layoutStatus;
    app.at(1, [&] {
        startup.showPage(SettingsPage::layouts);
        const auto editor = startup.settings().layoutController();
        ASSERT_TRUE(editor);
        for (std::size_t row = 0; row < editor->layouts().size(); ++row) {
            if (editor->layouts()[row].id != "split-50-50") continue;
            editor->selectRow(row);
            editor->applySelectedLayout();
            // Also serves as a gate: with no "split-50-50" row it stays empty, and the condition
            // of the next step cannot hold.
            layoutStatus = editor->statusText();
        }
    });
    // Each step waits for what the one before it did, however long Corvane
    // takes to do it: once the layout holds both Notes windows in its left
    // half, the user focuses "Right" and sends it to the right-hand WorkArea.
    bool pressed = false;
    app.atFirst(1, 6, [&] { return !layoutStatus.empty() && inLeftHalf(right) && inLeftHalf(below); }, [&] {
        pressed = true;
        app.world()->focusWindow(right);
        // Focus must be set before the press, since the hot key acts on the focused window. The
        // cast reaches the simulated hot keys, which can be pressed from a test.
        std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(kAssignRightKey, hot_key_modifier::kOption | hot_key_modifier::kShift);
    });
    std::optional<Rect> rightBefore;
    std::optional<Rect> belowBefore;
    // Empty until the exclusion is made. The later conditions test it before dereferencing it, and
    // count their delays from it.
    std::optional<double> excludedAt;
    // Without the check of pressed, the windows' opening positions would already satisfy this
    // condition: 760 is right of the middle and 580 is left of it.
    app.atFirst(1, 8, [&] { return pressed && inRightHalf(right) && inLeftHalf(below); }, [&] {
        rightBefore = frameOf(right);
        belowBefore = frameOf(below);
        startup.showPage(SettingsPage::excludedApps);
        // The exclusion is by application, so this one call covers both Notes windows.
        startup.settings().exclusionController()->addApplications({"/apps/notes.desktop"});
        excludedAt = now();
    });
    // While excluded, the user moves one into the other half; removing the
    // exclusion brings each back where it sat when it was excluded.
    app.atFirst(1, 9, [&] { return excludedAt && now() >= *excludedAt + 1; },
                [&] { app.world()->moveWindow(below, Rect(800, 120, 400, 300)); });
    std::optional<double> readmittedAt;
    // Waits a second longer than the move above. With the exclusion at 3.0, the move is due from
    // 4.0 and the removal from 5.0, so "Below" is already at x 800 to 1200 and has to be brought
    // back, not merely left alone.
    app.atFirst(1, 10, [&] { return excludedAt && now() >= *excludedAt + 2; }, [&] {
        const auto pane = startup.settings().exclusionController();
        pane->selectionChanged({0});
        pane->removeSelectedApps();
        readmittedAt = now();
    });
    std::optional<Rect> rightAfter;
    std::optional<Rect> belowAfter;
    // The saved frames are set by the time this is called: readmittedAt requires excludedAt, which
    // is set in the same step as they are.
    const auto backWhereTheyWere = [&] { return frameOf(right) == *rightBefore && frameOf(below) == *belowBefore; };
    // Goes on as soon as both frames match, or three seconds after the removal if they do not, so
    // that a failure reports the actual frames.
    app.atFirst(1, 14, [&] { return readmittedAt && (backWhereTheyWere() || now() >= *readmittedAt + 3); }, [&] {
        rightAfter = frameOf(right);
        belowAfter = frameOf(below);
        app.quitAt(0);
    });
    // A backstop for a run in which some condition never holds; otherwise the step above has
    // already quit.
    app.quitAt(15);
    app.run();

    ASSERT_TRUE(rightBefore && belowBefore) << "\"Right\" never reached the right-hand WorkArea; the layout: " << layoutStatus;
    ASSERT_TRUE(rightAfter && belowAfter);
    EXPECT_EQ(*rightAfter, *rightBefore);
    EXPECT_EQ(*belowAfter, *belowBefore);
}

TEST(SettingsPanesStartup, TheLaunchersPageAddsALauncherAndDetachesItsWindows) {
    PanesStartup startup;
    // A launcher that shows no Dock icon, with a window Corvane tracks: an
    // application that shows ordinary windows is refused as a launcher.
    ApplicationBundleInfo menuBarApp{"com.example.editor", "Editor", std::nullopt};
    menuBarApp.info = std::map<std::string, BundleInfoValue>{{"LSUIElement", true}};
    // Installed at the fixture's path, so the pane finds the bundle with the LSUIElement flag
    // there.
    startup.app.world()->installApplicationBundle("/apps/editor.desktop", menuBarApp);
    std::string status;
    std::vector<std::string> firstRows;
    startup.app.at(1, [&] {
        startup.showPage(SettingsPage::launchers);
        const auto pane = startup.settings().launcherController();
        ASSERT_TRUE(pane);
        pane->addApplications({"/apps/editor.desktop"});
        status = pane->statusText();
        for (const auto& row : pane->rows()) firstRows.push_back(row.name);
    });
    startup.app.quitAt(2);
    startup.app.run();

    EXPECT_EQ(status, "Launchers saved; 1 tracked window(s) were detached.");
    // Stops the test before front(), which is undefined on an empty vector.
    ASSERT_FALSE(firstRows.empty());
    EXPECT_EQ(firstRows.front(), "Editor");
    EXPECT_NE(readFile(startup.app.settingsFolder() / "launchers.json").find("com.example.editor"), std::string::npos);
}

TEST(SettingsPanesStartup, TheRulesPageSavesAPlacementRuleForTheFocusedWindow) {
    PanesStartup startup;
    std::shared_ptr<WindowRulesSettingsController> pane;
    startup.app.at(1, [&] {
        startup.showPage(SettingsPage::rules);
        pane = startup.settings().rulesController();
        ASSERT_TRUE(pane && pane->hasPane());
        // Starting from no rules is what makes the later count of 1 attributable to this save.
        EXPECT_TRUE(pane->pane().rows.empty());
        // The seed comes from the focused window, the fixture's "Left", which is why the editor's
        // identifier is expected in the file.
        const auto seed = startup.app.session()->components().layoutManager->windowRules().focusedWindowRuleSeed();
        ASSERT_TRUE(seed.has_value());
        pane->showEditor(std::nullopt, seed, WindowRule::Action::placeInWorkArea);
    });
    startup.app.at(2, [&] {
        auto* editor = pane->editor();
        ASSERT_NE(editor, nullptr);
        // Checked before a WorkArea is chosen here: the seeded editor must already allow saving.
        EXPECT_TRUE(editor->saveEnabled());
        ASSERT_FALSE(editor->pickerWorkAreas().empty());
        editor->chooseWorkArea(editor->pickerWorkAreas().front().id);
        pane->saveEditor();
    });
    std::size_t rows = 0;
    startup.app.at(3, [&] { rows = pane->pane().rows.size(); });
    startup.app.quitAt(4);
    startup.app.run();

    EXPECT_EQ(rows, 1u);
    const std::string saved = readFile(startup.app.settingsFolder() / "window-rules.json");
    EXPECT_NE(saved.find("com.example.editor"), std::string::npos);
    EXPECT_NE(saved.find("placeInWorkArea"), std::string::npos);
}

// Records what the palette's rule controller asks of its editor window.
struct RecordingRuleEditorHost final : WindowRuleEditorHost {
    void showEditor() override { ++shown; }
    void frontEditor() override {}
    void closeEditor() override { ++closed; }
    void editorChanged() override {}
    // This host offers no sheet to show alerts on.
    AlertSheetHost* editorSheetHost() override { return nullptr; }
    int shown = 0;
    int closed = 0;
};

TEST(SettingsPanesStartup, ThePalettesPlacementRuleOpensTheEditorSeededWithTheWindow) {
    PanesStartup startup;
    std::weak_ptr<WindowRulesSettingsController> rules;
    auto host = std::make_shared<RecordingRuleEditorHost>();
    // Besides supplying the recording host, this is where the test gets hold of the controller. It
    // keeps only a weak reference, so the test does not prolong the controller's life.
    startup.app.services().makeWindowRuleEditorHost = [&](const std::shared_ptr<WindowRulesSettingsController>& controller) {
        rules = controller;
        return host;
    };
    std::string result;
    startup.app.at(1, [&] {
        const auto seed = startup.app.session()->components().layoutManager->windowRules().focusedWindowRuleSeed();
        ASSERT_TRUE(seed.has_value());
        result = startup.app.session()->components().commandPalettePerformer->perform({command_palette_action::CreatePlacementRule{*seed}});
    });
    std::string title;
    startup.app.at(2, [&] {
        const auto controller = rules.lock();
        ASSERT_TRUE(controller && controller->editor());
        auto* editor = controller->editor();
        title = editor->windowTitle();
        EXPECT_EQ(editor->actionIndex(), 1);
        ASSERT_FALSE(editor->pickerWorkAreas().empty());
        // Keeps a WorkArea the editor has already picked and takes the first one only when there
        // is none.
        if (!editor->pickerSelection()) editor->chooseWorkArea(editor->pickerWorkAreas().front().id);
        controller->saveEditor();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_EQ(result, "Window Rule editor shown.");
    EXPECT_EQ(title, "Add Rule");
    EXPECT_EQ(host->shown, 1);
    // The test never closes the editor itself, so this close has to follow from saveEditor().
    EXPECT_EQ(host->closed, 1);
    const std::string saved = readFile(startup.app.settingsFolder() / "window-rules.json");
    EXPECT_NE(saved.find("com.example.editor"), std::string::npos);
    EXPECT_NE(saved.find("workAreaID"), std::string::npos);
}

TEST(SettingsPanesStartup, ThePaletteAsksForLayerNamesWithTheProgramsPrompt) {
    PanesStartup startup;
    int made = 0;
    startup.app.services().makeLayerNamePrompt = [&made](const AppLog&) {
        ++made;
        return std::make_shared<ScriptedLayerNamePrompt>();
    };
    // No step touches the palette, so the single prompt counted below comes from the program's own
    // start-up to quit.
    startup.app.quitAt(1);
    startup.app.run();
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace corvane::testing
