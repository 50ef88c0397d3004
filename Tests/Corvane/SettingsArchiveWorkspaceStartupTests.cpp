// What the settings import's workspace memento and the reconciliation of
// loaded Desktops reach in the whole start-up routine: every loaded
// Desktop's model and layers, but only the windows of the Desktops shown
// and available.

#include "SettingsArchiveStartup.hpp"

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// The UUID serves twice: as the uuid of the simulated space and as the tail of the Desktop key.
// Both must stay in step, because the tests look profiles up with `at(key)`, which throws for a
// key that no loaded Desktop has.
const std::string kHiddenSpaceUUID = "6F1C1A2E-0000-4000-8000-00000000B0B0";
const std::string kHiddenDesktopKey = "display:any|space-uuid:" + kHiddenSpaceUUID;
const std::string kSideSpaceUUID = "6F1C1A2E-0000-4000-8000-00000000D1D1";
const std::string kSideDesktopKey = "display:any|space-uuid:" + kSideSpaceUUID;

// Each xRatio is the sum of the widths before it, and the widths add up to 1 (0.3333 + 0.3333 +
// 0.3334), so the last column ends at the right edge. The tests need a WorkArea count other than
// the archive's two columns: 3 means the model took this configuration, 2 means it has its old
// one.
DesktopWorkAreaConfiguration workspaceThirdsConfiguration() {
    return {.primaryWorkAreaID = 1,
            .workAreas = {{.id = 1, .xRatio = 0, .yRatio = 0, .widthRatio = 0.3333, .heightRatio = 1},
                          {.id = 2, .xRatio = 0.3333, .yRatio = 0, .widthRatio = 0.3333, .heightRatio = 1},
                          {.id = 3, .xRatio = 0.6666, .yRatio = 0, .widthRatio = 0.3334, .heightRatio = 1}},
            .sourcePresetID = std::string("thirds")};
}

// The stored settings with one Desktop's layers replaced by a single layer
// of that configuration.
WorkspaceLayoutSettingsSnapshot withDesktopLayout(const WorkspaceLayoutSettingsSnapshot& current, const std::string& key,
                                                  const DesktopWorkAreaConfiguration& configuration) {
    // The map is a copy, empty when the snapshot holds no Desktop layers. Every other Desktop's
    // entry, the custom layouts and the default layout are carried over, so a reconciliation finds
    // one Desktop to change and the tests can expect a changed count of 1.
    std::map<std::string, DesktopLayerSet> layers = current.desktopLayers.value_or(std::map<std::string, DesktopLayerSet>{});
    // The whole layer set is replaced, not merged: a Desktop that had two layers is left with one.
    // The last test relies on that to make the reconciliation drop a layer as well as change the
    // columns.
    layers[key] = SpaceLayoutStore::wrappedLayerSet(key, configuration);
    return WorkspaceLayoutSettingsSnapshot::fromLayers(current.customLayouts, layers, current.defaultLayoutID);
}

// The number of WorkAreas of each loaded Desktop's active layer.
std::map<std::string, std::size_t> activeWorkAreaCounts(ArchiveStartup& startup) {
    const auto& c = startup.components();
    // The profile store is read on the model queue, and the counts come back by value, so the
    // caller may use them on its own thread after the queue has moved on.
    return c.modelRuntime->queue()->syncResult([&] {
        std::map<std::string, std::size_t> counts;
        // Back layers are not counted: a Desktop with two layers of two columns each gives 2, not
        // 4. Each loaded profile must have an active layer, since the pointer is used without a
        // check.
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) counts[key] = profile->activeLayer()->desktopConfiguration().workAreas.size();
        return counts;
    });
}

// Closure work owning focus in the archive's Desktop, as a closing window's
// armed plan does until its deadline; `owns` false drops it again.
void ownArchiveFocusByClosure(ArchiveStartup& startup, bool owns) {
    // One fixed ID for all calls, so that the call with `owns` false erases the plan an earlier
    // call stored. Erasing an ID that is not in the map does nothing, so callers may drop the plan
    // without knowing whether it was ever set.
    static const Uuid planID = *Uuid::fromString("0C105E00-0000-4000-8000-00000000C105");
    WindowClosureFocusCoordinator& closure = *startup.components().windowClosureFocus;
    // The deadline is taken from the coordinator's own clock and lies far enough ahead that the
    // plan lasts until a test drops it, instead of running out in the middle of the operation.
    const double deadline = closure.clock().uptime() + 60;
    closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        if (!owns) {
            state.preflightPlansByID.erase(planID);
            return;
        }
        WindowClosurePreflightFocusPlan plan;
        // The profile ID ties the plan to the archive's Desktop, the one whose windows the tests
        // restore or reconcile. The token carries the same ID as the map key, which is what the
        // erase above goes by.
        plan.token = {.id = planID, .profileID = kArchiveDesktopKey, .deadlineUptime = deadline};
        state.preflightPlansByID[planID] = plan;
    });
}

// From when `arm` is set on, the first frame written to one of the
// archive's windows hands focus to closure work, so that the operation
// writing it has moved a window and may not go on.
void ownArchiveFocusAtTheNextFrameWrite(ArchiveStartup& startup, const std::shared_ptr<bool>& arm) {
    // The flag is held through a copied shared pointer, so the test and the observer see the same
    // value. `startup` is held by reference, which is why the tests take the observer off again
    // once the run is over.
    startup.app.world()->observeEffects([&startup, arm](const SimEffect& effect) {
        const bool frameWrite = effect.kind == SimEffectKind::attributeWrite && (effect.name == "AXPosition" || effect.name == "AXSize");
        // Frame writes while the flag is unset pass through, so the start-up layout and any
        // earlier reconciliation can place windows undisturbed. Writes to windows other than the
        // archive's two do not count.
        if (!*arm || !frameWrite || (effect.window != startup.left && effect.window != startup.right)) return;
        *arm = false;
        // The flag is cleared before this call, so the hand-over happens once: the writes that
        // later put the windows back do not trigger it again. A cleared flag also tells the test
        // that a frame was in fact written.
        ownArchiveFocusByClosure(startup, true);
    });
}

// Management paused as an import pauses it, so that only the operation
// under test moves windows: no automatic update puts them back.
void pauseArchiveAsAnImportDoes(ArchiveStartup& startup) {
    // Time 2 comes before the operations at 2.5. The pause source is the one those tests pass to
    // the reconciliation as the pause to disregard; with another source the shown windows would
    // stay where they are.
    startup.app.at(2, [&startup] {
        startup.components().managementState->setSafetyPause(safety_pause_source::kSettingsImport, "Settings import is in progress");
    });
}

// Where the archive's two windows are, left then right.
std::pair<Rect, Rect> archiveFrames(const ArchiveStartup& startup) { return {startup.frame(startup.left), startup.frame(startup.right)}; }

// The settings a test changes and reconciles before it restores the
// memento: the archive's Desktop in three columns, its windows moved there.
struct ArchiveThreeColumnsSnapshot {
    // The snapshots and frames are optional so that a step that did not run can be told from one
    // that read a value. `before` and `reconciled` are taken around the reconciliation, `after`
    // once the restore has returned or thrown.
    std::optional<WorkspaceLayoutSettingsSnapshot> before;
    std::optional<WorkspaceLayoutSettingsSnapshot> reconciled;
    std::optional<WorkspaceLayoutSettingsSnapshot> after;
    std::map<std::string, std::size_t> countsAfter;
    // The first two pairs are read in the step at 2.5, the last at time 5, so a window moved by
    // later work shows up as a difference between `framesReconciled` and `framesAfter`.
    std::optional<std::pair<Rect, Rect>> framesBefore;
    std::optional<std::pair<Rect, Rect>> framesReconciled;
    std::optional<std::pair<Rect, Rect>> framesAfter;
    // Stays empty when the restore throws nothing, so comparing it with the expected text also
    // proves that the restore was refused.
    std::string refusal;
};

// Captures the memento, reconciles the three columns, then lets `restore`
// try to put the memento back under the same capability.
void restoreAfterThreeColumns(ArchiveStartup& startup, ArchiveThreeColumnsSnapshot& seen,
                              const std::function<void(const SettingsImportWorkspaceMemento&, const ExplicitWorkspaceOperationCapability&)>& restore) {
    pauseArchiveAsAnImportDoes(startup);
    // This only schedules the steps; the caller still has to run the app. `startup` and `seen` are
    // held by reference and must outlive that run, while `restore` is copied because the parameter
    // is gone by the time the step runs.
    startup.app.at(2.5, [&startup, &seen, restore] {
        seen.framesBefore = archiveFrames(startup);
        startup.onWorkQueue([&startup, &seen, restore] {
            const auto& c = startup.components();
            LayoutManagerSettingsArchiveModelAdapter& settings = *c.layoutSettings;
            c.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                seen.before = settings.workspaceLayoutSettingsSnapshot();
                // The memento has to be captured before the settings are replaced in the next
                // statement; taken later it would hold the three columns, and a restore would have
                // nothing to bring back.
                const SettingsImportWorkspaceMemento memento = settings.captureSettingsImportWorkspaceMemento();
                settings.replaceWorkspaceLayoutSettings(withDesktopLayout(*seen.before, kArchiveDesktopKey, workspaceThirdsConfiguration()));
                settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::string(safety_pause_source::kSettingsImport), false);
                seen.reconciled = settings.workspaceLayoutSettingsSnapshot();
                // Read straight after the reconciliation and before the restore, so this is the
                // baseline for both refusal tests: where the restore found the windows.
                seen.framesReconciled = archiveFrames(startup);
                try {
                    restore(memento, capability);
                } catch (const std::exception& error) {
                    // The refusal is kept as text and goes no further, so the capability's work
                    // ends normally and the state after the refusal can still be read below.
                    seen.refusal = error.what();
                }
                // The plan is dropped whether or not the restore armed it. Left in place, it would
                // go on owning the archive's focus for the rest of the run and affect work that
                // has nothing to do with the restore.
                ownArchiveFocusByClosure(startup, false);
                seen.after = settings.workspaceLayoutSettingsSnapshot();
                seen.countsAfter = activeWorkAreaCounts(startup);
            });
        });
    });
    startup.app.at(5, [&startup, &seen] { seen.framesAfter = archiveFrames(startup); });
    startup.app.quitAt(6);
}

// Two columns on the first display, a second Desktop there that was visited
// and left (loaded but hidden) with one window, and a second display
// showing a third Desktop with one window.
struct TwoDisplayArchiveStartup : ArchiveStartup {
    // The scheduled steps capture `this`, so the object has to stay at its address until the run
    // is over. The hidden space must exist before the window that is assigned to it is opened.
    TwoDisplayArchiveStartup() {
        hiddenSpace = app.world()->addSpace(display, {.uuid = kHiddenSpaceUUID});
        const DisplayID side = app.world()->addDisplay({.bounds = Rect(1440, 0, 1280, 800)});
        app.world()->addSpace(side, {.uuid = kSideSpaceUUID});
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        hiddenWindow = app.world()->openWindow({.pid = notes, .title = "Hidden", .frame = Rect(100, 100, 500, 400), .spaces = {hiddenSpace}});
        // No space is given for this window; its frame puts it on the second display, whose bounds
        // run from x = 1440 to 2720, while the window spans 1500 to 2000.
        sideWindow = app.world()->openWindow({.pid = notes, .title = "Side", .frame = Rect(1500, 100, 500, 400)});
        // Showing the space once gets its Desktop loaded, and going back at 1.5 hides it again.
        // Both steps lie before 2.5, when the test captures the memento and expects a loaded
        // profile that is not on screen.
        app.at(1, [this] { app.world()->showSpace(hiddenSpace); });
        app.at(1.5, [this] { app.world()->showSpace(space); });
    }
    SpaceID hiddenSpace{};
    WindowNumber hiddenWindow = 0;
    WindowNumber sideWindow = 0;
};

// Capture, replacement, reconciliation and restore run in one piece of work under one capability.
// The hidden Desktop's column count is followed through it as 2, then 3, then 2, while the frames
// at time 5 show that neither the hidden window nor the side window was touched.
TEST(SettingsArchiveWorkspaceStartup, AHiddenDesktopIsCapturedReplannedAndRestoredWithoutItsWindowsMoving) {
    TwoDisplayArchiveStartup startup;
    std::size_t capturedFrames = 0;
    std::set<std::string> capturedLayers;
    std::set<std::string> capturedStates;
    std::optional<WorkspaceLayoutSettingsReconciliation> reconciled;
    std::optional<WorkspaceLayoutSettingsSnapshot> before;
    std::optional<WorkspaceLayoutSettingsSnapshot> afterRestore;
    std::map<std::string, std::size_t> countsBefore;
    std::map<std::string, std::size_t> countsReconciled;
    std::map<std::string, std::size_t> countsRestored;
    std::optional<Rect> hiddenBefore;
    std::optional<Rect> sideBefore;
    // The shown Desktops' layers, whose structure nothing changes: the
    // restore keeps the very objects instead of rebuilding them.
    const auto shownLayers = [&] {
        const auto& c = startup.components();
        return c.modelRuntime->queue()->syncResult([&] {
            // Holding shared pointers keeps the old layers alive until the comparison. A rebuilt
            // layer therefore cannot turn up at the address of a freed one, and equal pointers do
            // mean the same objects.
            std::vector<std::shared_ptr<DesktopLayer>> layers;
            for (const std::string& key : {kArchiveDesktopKey, kSideDesktopKey}) {
                const auto& profileLayers = c.profileStore->profilesBySpaceID().at(key)->layers();
                layers.insert(layers.end(), profileLayers.begin(), profileLayers.end());
            }
            return layers;
        });
    };
    std::vector<std::shared_ptr<DesktopLayer>> shownLayersBefore;
    std::vector<std::shared_ptr<DesktopLayer>> shownLayersRestored;
    startup.app.at(2.5, [&] {
        hiddenBefore = startup.frame(startup.hiddenWindow);
        sideBefore = startup.frame(startup.sideWindow);
        countsBefore = activeWorkAreaCounts(startup);
        startup.onWorkQueue([&] {
            const auto& c = startup.components();
            LayoutManagerSettingsArchiveModelAdapter& settings = *c.layoutSettings;
            c.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                before = settings.workspaceLayoutSettingsSnapshot();
                shownLayersBefore = shownLayers();
                const SettingsImportWorkspaceMemento memento = settings.captureSettingsImportWorkspaceMemento();
                // Three frames are expected: the left and right windows of the archive's Desktop
                // and the side window. The hidden Desktop's window would make it four.
                capturedFrames = memento.visibleFrames.size();
                for (const auto& [key, layers] : memento.profileLayers) capturedLayers.insert(key);
                for (const auto& [key, state] : memento.profileStates) capturedStates.insert(key);
                settings.replaceWorkspaceLayoutSettings(withDesktopLayout(*before, kHiddenDesktopKey, workspaceThirdsConfiguration()));
                // No pause is named as one to disregard, since this test sets none. That no window
                // is attempted therefore comes from the changed Desktop being hidden, not from a
                // pause.
                reconciled = settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::nullopt, false);
                countsReconciled = activeWorkAreaCounts(startup);
                settings.restoreSettingsImportWorkspaceMemento(memento, capability);
                afterRestore = settings.workspaceLayoutSettingsSnapshot();
                countsRestored = activeWorkAreaCounts(startup);
                shownLayersRestored = shownLayers();
            });
        });
    });
    std::optional<Rect> hiddenAfter;
    std::optional<Rect> sideAfter;
    startup.app.at(5, [&] {
        hiddenAfter = startup.frame(startup.hiddenWindow);
        sideAfter = startup.frame(startup.sideWindow);
    });
    startup.app.quitAt(6);
    startup.app.run();

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    const std::set<std::string> loaded{kArchiveDesktopKey, kHiddenDesktopKey, kSideDesktopKey};
    EXPECT_EQ(capturedLayers, loaded) << "the layers of every loaded Desktop";
    EXPECT_EQ(capturedStates, loaded);
    EXPECT_EQ(capturedFrames, 3u) << "the frames of the two shown Desktops' windows only";
    ASSERT_TRUE(reconciled);
    EXPECT_EQ(reconciled->changedProfileCount, 1) << "the hidden Desktop is re-planned";
    EXPECT_EQ(reconciled->report.attemptedCount, 0) << "and none of its windows is moved";
    EXPECT_EQ(countsBefore.at(kHiddenDesktopKey), 2u);
    EXPECT_EQ(countsReconciled.at(kHiddenDesktopKey), 3u);
    EXPECT_EQ(countsRestored.at(kHiddenDesktopKey), 2u) << "the memento brings its two columns back";
    // Two empty optionals would compare equal as well, but `before` is assigned ahead of
    // `reconciled`, which was asserted above, so a restore that did not get as far as its snapshot
    // fails here.
    EXPECT_EQ(afterRestore, before);
    EXPECT_EQ(shownLayersRestored, shownLayersBefore) << "unchanged layers are not rebuilt";
    // One layer for each of the two shown Desktops. The count keeps the comparison above from
    // passing on two empty lists.
    EXPECT_EQ(shownLayersBefore.size(), 2u);
    EXPECT_EQ(hiddenAfter, hiddenBefore);
    EXPECT_EQ(sideAfter, sideBefore);
}

struct ReconciliationPauseCase {
    const char* name;
    // Makes the shown Desktop unavailable, or not, before the reconciliation.
    std::function<void(ArchiveStartup&)> pause;
    // Checked twice per case: against the change in the right window's frame and against the
    // number of placements the reconciliation attempted.
    bool windowsMove;
};

// The reconciliation disregards only the pause its caller names: a shown
// Desktop that is otherwise unavailable follows the settings in its model
// and keeps its windows where they are.
TEST(SettingsArchiveWorkspaceStartup, AShownDesktopThatIsNotAvailableKeepsItsWindowsButFollowsTheSettings) {
    // The reconciliation below names kLayouts as the pause to disregard. The last case sets that
    // very source, so its windows move; the other three block the Desktop by other means and
    // expect its windows to stay.
    const ReconciliationPauseCase cases[] = {
        {"unmanaged", [](ArchiveStartup& s) { s.components().layoutManager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::unmanaged); }, false},
        {"paused by the user", [](ArchiveStartup& s) { s.components().managementState->setPaused(true); }, false},
        {"another store's safety pause",
         [](ArchiveStartup& s) { s.components().managementState->setSafetyPause(safety_pause_source::kWindowRules, "Window Rules could not be read."); }, false},
        {"the disregarded safety pause",
         [](ArchiveStartup& s) { s.components().managementState->setSafetyPause(safety_pause_source::kLayouts, "Layouts could not be read."); }, true},
    };
    for (const ReconciliationPauseCase& c : cases) {
        // Each case gets a start-up of its own, so a mode or pause set by one case cannot carry
        // over into the next.
        ArchiveStartup startup;
        startup.app.at(2, [&] { c.pause(startup); });
        std::optional<Rect> rightBefore;
        std::optional<WorkspaceLayoutSettingsReconciliation> reconciled;
        std::map<std::string, std::size_t> counts;
        startup.app.at(2.5, [&] {
            rightBefore = startup.frame(startup.right);
            startup.onWorkQueue([&] {
                const auto& s = startup.components();
                LayoutManagerSettingsArchiveModelAdapter& settings = *s.layoutSettings;
                settings.replaceWorkspaceLayoutSettings(withDesktopLayout(settings.workspaceLayoutSettingsSnapshot(), kArchiveDesktopKey,
                                                                          workspaceThirdsConfiguration()));
                s.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                    reconciled = settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::string(safety_pause_source::kLayouts), false);
                });
                // Read for all four cases alike: the expected count is 3 whether or not the
                // windows may move, because the model is re-planned independently of the
                // placement.
                counts = activeWorkAreaCounts(startup);
            });
        });
        std::optional<Rect> rightAfter;
        startup.app.at(5, [&] { rightAfter = startup.frame(startup.right); });
        startup.app.quitAt(6);
        startup.app.run();

        EXPECT_FALSE(startup.workError) << c.name << ": " << archiveErrorText(startup.workError);
        ASSERT_TRUE(reconciled) << c.name;
        EXPECT_EQ(reconciled->changedProfileCount, 1) << c.name;
        EXPECT_EQ(counts[kArchiveDesktopKey], 3u) << c.name << ": the model follows the settings";
        ASSERT_TRUE(rightBefore && rightAfter) << c.name;
        // On a display 1440 wide the two columns meet at 720, while the three have their borders
        // near 480 and 960. A right window that is placed anew therefore has to change its frame.
        EXPECT_EQ(*rightAfter != *rightBefore, c.windowsMove) << c.name;
        // An unchanged frame alone could also come from a placement that was tried and failed; the
        // attempted count shows whether the windows were left alone.
        EXPECT_EQ(reconciled->report.attemptedCount > 0, c.windowsMove) << c.name;
    }
}

// A layer dropped from the stored layer set gives its windows to the active
// layer; they are placed there although its WorkAreas did not change. (They
// are shown again by the layer-hiding pass that follows an import, when
// management resumes.)
TEST(SettingsArchiveWorkspaceStartup, TheWindowsOfARemovedLayerAreMergedIntoTheActiveOneAndPlaced) {
    ArchiveStartup startup;
    WindowNumber third = 0;
    // The new layer is created before the third window opens at 1.5, so that this window,
    // activated and focused, joins it and not the layer holding the left and right windows.
    startup.app.at(1, [&] { startup.components().layerCommands->createLayer("Work", std::nullopt); });
    startup.app.at(1.5, [&] {
        const ProcessID notes = startup.app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        third = startup.app.world()->openWindow({.pid = notes, .title = "Third", .frame = Rect(300, 200, 400, 300), .focused = true});
    });
    // Steps back from the new layer to the first one. By 3.5 the third window belongs to a back
    // layer and is minimized, which the test confirms before it changes the settings.
    startup.app.at(2.5, [&] { startup.components().layerCommands->activateAdjacentLayer(-1, std::nullopt); });
    const auto minimized = [&] { return startup.app.world()->snapshot().windows.at(third).minimized; };
    bool hiddenBefore = false;
    const auto activeWindows = [&] {
        const auto& c = startup.components();
        return c.modelRuntime->queue()->syncResult(
            [&] { return c.profileStore->profilesBySpaceID().at(kArchiveDesktopKey)->activeLayer()->allWindows().size(); });
    };
    std::size_t activeWindowsBefore = 0;
    std::size_t activeWindowsAfter = 0;
    std::optional<WorkspaceLayoutSettingsReconciliation> reconciled;
    std::size_t layersAfter = 0;
    startup.app.at(3.5, [&] {
        // Both readings are taken before the work is queued, because the reconciliation merges the
        // layers and would change what they show.
        hiddenBefore = minimized();
        activeWindowsBefore = activeWindows();
        startup.onWorkQueue([&] {
            const auto& s = startup.components();
            LayoutManagerSettingsArchiveModelAdapter& settings = *s.layoutSettings;
            const WorkspaceLayoutSettingsSnapshot current = settings.workspaceLayoutSettingsSnapshot();
            // A failed ASSERT in here leaves just this lambda, not the test. `reconciled` then
            // stays empty, and the ASSERT on it after the run ends the test.
            ASSERT_TRUE(current.desktopLayers && current.desktopLayers->contains(kArchiveDesktopKey));
            DesktopLayerSet onlyMain = current.desktopLayers->at(kArchiveDesktopKey);
            ASSERT_EQ(onlyMain.layers.size(), 2u);
            onlyMain.layers.resize(1);
            // Shrinking the list keeps the first layer and drops "Work". The active ID is set to
            // the remaining layer so that the stored set cannot name a layer it no longer
            // contains.
            onlyMain.activeLayerID = onlyMain.layers.front().id;
            std::map<std::string, DesktopLayerSet> layers = *current.desktopLayers;
            layers[kArchiveDesktopKey] = onlyMain;
            settings.replaceWorkspaceLayoutSettings(WorkspaceLayoutSettingsSnapshot::fromLayers(current.customLayouts, layers, current.defaultLayoutID));
            s.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                reconciled = settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::nullopt, false);
            });
            layersAfter = s.modelRuntime->queue()->syncResult([&] { return s.profileStore->profilesBySpaceID().at(kArchiveDesktopKey)->layers().size(); });
            activeWindowsAfter = activeWindows();
        });
    });
    std::optional<Rect> thirdAfter;
    startup.app.at(6, [&] { thirdAfter = startup.frame(third); });
    startup.app.quitAt(7);
    startup.app.run();

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    ASSERT_TRUE(reconciled);
    EXPECT_EQ(layersAfter, 1u);
    // The two counts are independent: the changed count follows the WorkAreas, which are still two
    // columns, while the attempted count follows the windows. Here the active layer goes from 2
    // windows to 3, so placement is needed although no configuration changed.
    EXPECT_EQ(reconciled->changedProfileCount, 0) << "the active layer's WorkAreas are those configured";
    EXPECT_GT(reconciled->report.attemptedCount, 0) << "the merged Desktop is re-applied";
    EXPECT_TRUE(hiddenBefore) << "the window of the back layer was hidden";
    EXPECT_EQ(activeWindowsBefore, 2u);
    EXPECT_EQ(activeWindowsAfter, 3u) << "the back layer's window joined the active one";
    ASSERT_TRUE(thirdAfter);
    EXPECT_GE(thirdAfter->minX(), 0);
    EXPECT_LE(thirdAfter->maxX(), 1440 / 2) << "placed in the left column";
}

// Closure work that owns focus in a Desktop the restore would touch: the
// restore is refused before it changes anything, settings included.
TEST(SettingsArchiveWorkspaceStartup, ARestoreRefusedWhileClosureWorkOwnsFocusPutsNothingBack) {
    ArchiveStartup startup;
    ArchiveThreeColumnsSnapshot seen;
    restoreAfterThreeColumns(startup, seen, [&](const SettingsImportWorkspaceMemento& memento, const ExplicitWorkspaceOperationCapability& capability) {
        // Armed just before the restore, after the reconciliation has finished. Set any earlier,
        // the plan would stand in the way of the reconciliation that this test needs to succeed.
        ownArchiveFocusByClosure(startup, true);
        startup.components().layoutSettings->restoreSettingsImportWorkspaceMemento(memento, capability);
    });
    startup.app.run();

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    EXPECT_EQ(seen.refusal, "A newer focus transition superseded this operation.");
    ASSERT_TRUE(seen.reconciled && seen.after);
    // Shows that the reconciliation did change the settings; without it the next comparison would
    // also hold if there had been nothing to restore. The check on the frames further down does
    // the same for the windows.
    EXPECT_NE(seen.reconciled, seen.before);
    EXPECT_EQ(seen.after, seen.reconciled) << "the settings stay as the import left them";
    EXPECT_EQ(seen.countsAfter[kArchiveDesktopKey], 3u) << "and so does the model";
    ASSERT_TRUE(seen.framesBefore && seen.framesReconciled && seen.framesAfter);
    EXPECT_NE(*seen.framesReconciled, *seen.framesBefore);
    EXPECT_EQ(*seen.framesAfter, *seen.framesReconciled) << "no window moved back";
}

// The restore has moved the windows back when its lease is lost: the
// windows return to where they were before the restore, through the
// restore's own compensation, and so no automatic update is asked for.
TEST(SettingsArchiveWorkspaceStartup, ARestoreRefusedAfterItMovedWindowsPutsThemWhereTheyWere) {
    ArchiveStartup startup;
    ArchiveThreeColumnsSnapshot seen;
    auto arm = std::make_shared<bool>(false);
    // Installed before the run but not armed, so the frames written by the start-up and by the
    // move to three columns pass. The flag is set right before the restore, whose first frame
    // write then costs it the lease.
    ownArchiveFocusAtTheNextFrameWrite(startup, arm);
    std::vector<WorkspaceEventKind> updatesAskedByRestore;
    restoreAfterThreeColumns(startup, seen, [&](const SettingsImportWorkspaceMemento& memento, const ExplicitWorkspaceOperationCapability& capability) {
        WorkspaceModelRuntime& model = *startup.components().modelRuntime;
        const auto requestUpdate = model.automaticUpdateRequestHandler();
        // The handler is checked before it is replaced because the wrapper below calls it. If it
        // is missing, the restore is skipped, and the empty refusal fails the test as well.
        ASSERT_TRUE(requestUpdate) << "the start-up installed the handler the restore would call";
        // The wrapper records the kind and passes the request on, so the app behaves as it would
        // without it. It holds a reference to the list and is in place just for the length of the
        // restore.
        model.setAutomaticUpdateRequestHandler([&updatesAskedByRestore, requestUpdate](WorkspaceEventKind kind) {
            updatesAskedByRestore.push_back(kind);
            requestUpdate(kind);
        });
        *arm = true;
        try {
            startup.components().layoutSettings->restoreSettingsImportWorkspaceMemento(memento, capability);
        } catch (...) {
            // The original handler goes back on the failing path too. The exception is then thrown
            // on, because the helper that called this lambda records its text as the refusal.
            model.setAutomaticUpdateRequestHandler(requestUpdate);
            throw;
        }
        model.setAutomaticUpdateRequestHandler(requestUpdate);
    });
    startup.app.run();
    startup.app.world()->observeEffects(nullptr);

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    EXPECT_FALSE(*arm) << "the restore wrote a frame";
    EXPECT_EQ(seen.refusal, "A newer focus transition superseded this operation.");
    // The restore would have brought the count back to 2. A count of 3 shows that the loss of the
    // lease was noticed after the windows moved but before the model was changed.
    EXPECT_EQ(seen.countsAfter[kArchiveDesktopKey], 3u) << "the model was not committed";
    ASSERT_TRUE(seen.framesReconciled && seen.framesAfter);
    EXPECT_EQ(*seen.framesAfter, *seen.framesReconciled) << "the windows are back where the restore found them";
    // Just the windowServer kind is counted; requests of other kinds that come in during the
    // restore do not fail the test.
    EXPECT_EQ(std::ranges::count(updatesAskedByRestore, WorkspaceEventKind::windowServer), 0) << "the compensation ran, so no automatic update";
}

// A reconciliation that has moved the shown windows and then loses its
// lease puts layers, model and frames back as they were.
TEST(SettingsArchiveWorkspaceStartup, AReconciliationRefusedAfterItMovedWindowsPutsLayersModelAndFramesBack) {
    ArchiveStartup startup;
    auto arm = std::make_shared<bool>(false);
    ownArchiveFocusAtTheNextFrameWrite(startup, arm);
    std::optional<std::pair<Rect, Rect>> framesBefore;
    std::string refusal;
    std::size_t layersBefore = 0;
    std::map<std::string, std::size_t> countsAfter;
    const auto layerIDs = [&] {
        const auto& c = startup.components();
        return c.modelRuntime->queue()->syncResult([&] {
            std::vector<Uuid> ids;
            // The IDs are listed in layer order, so the comparison at the end covers which layers
            // there are and their order, not merely how many.
            for (const auto& layer : c.profileStore->profilesBySpaceID().at(kArchiveDesktopKey)->layers()) ids.push_back(layer->id());
            return ids;
        });
    };
    std::vector<Uuid> idsBefore;
    std::vector<Uuid> idsAfter;
    startup.app.at(1, [&] { startup.components().layerCommands->createLayer("Work", std::nullopt); });
    // Makes the first layer, the one with the left and right windows, active again before the
    // pause at 2. The Desktop then has two layers, of which the settings below keep none but a new
    // single one.
    startup.app.at(1.5, [&] { startup.components().layerCommands->activateAdjacentLayer(-1, std::nullopt); });
    pauseArchiveAsAnImportDoes(startup);
    startup.app.at(2.5, [&] {
        framesBefore = archiveFrames(startup);
        startup.onWorkQueue([&] {
            const auto& c = startup.components();
            LayoutManagerSettingsArchiveModelAdapter& settings = *c.layoutSettings;
            idsBefore = layerIDs();
            layersBefore = idsBefore.size();
            // One layer in three columns in place of the two layers.
            settings.replaceWorkspaceLayoutSettings(
                withDesktopLayout(settings.workspaceLayoutSettingsSnapshot(), kArchiveDesktopKey, workspaceThirdsConfiguration()));
            c.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                *arm = true;
                try {
                    // The import's pause is named here as the one to disregard. Otherwise the
                    // shown windows would not be moved, no frame would be written, and the armed
                    // observer would have nothing to react to.
                    settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::string(safety_pause_source::kSettingsImport), false);
                } catch (const std::exception& error) {
                    refusal = error.what();
                }
                // Focus is released before the model is read below and before the run goes on, so
                // that what the test sees is the reconciliation's own clean-up and not the effect
                // of a plan still in force.
                ownArchiveFocusByClosure(startup, false);
            });
            idsAfter = layerIDs();
            countsAfter = activeWorkAreaCounts(startup);
        });
    });
    std::optional<std::pair<Rect, Rect>> framesAfter;
    startup.app.at(5, [&] { framesAfter = archiveFrames(startup); });
    startup.app.quitAt(6);
    startup.app.run();
    startup.app.world()->observeEffects(nullptr);

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    EXPECT_FALSE(*arm) << "the reconciliation wrote a frame";
    EXPECT_EQ(refusal, "A newer focus transition superseded this operation.");
    EXPECT_EQ(layersBefore, 2u);
    EXPECT_EQ(idsAfter, idsBefore) << "both layers are back";
    // Two columns in the model, although the reconciliation was working towards three: together
    // with the layer IDs and the frames this shows that all three were put back, not just the
    // windows.
    EXPECT_EQ(countsAfter[kArchiveDesktopKey], 2u) << "the model keeps its two columns";
    ASSERT_TRUE(framesBefore && framesAfter);
    EXPECT_EQ(*framesAfter, *framesBefore) << "the windows are back in their columns";
}

}  // namespace
}  // namespace corvane::testing
