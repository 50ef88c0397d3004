// The layout manager's placement memory over a real placement store: the
// snapshot it saves and when, the lookups enrollment asks, and saved stack
// orders put back.

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"

namespace corvane::testing {
namespace {

// WindowPool's windows: pid 100, launched at Date{1000}, window number 1000 + n.
NativeWindowIdentity pooled(std::uint32_t number, double launchOffset = 0) { return {{100, Date{1000 + launchOffset}}, 1000 + number}; }

// A Desktop split into two halves, WorkAreas 1 and 2, whose manager saves to a real file in the
// scratch folder. The store is a member initialiser, so it exists by the time the constructor body
// hands it to the manager.
struct PlacementWorld : LayoutWorld {
    PlacementWorld() {
        layout(halves());
        // A Desktop that was not initialised is left out of the snapshot, so without this the
        // tests would find nothing saved.
        profile->setInitialized(true);
        manager->placementMemory().startWindowPlacementMemory(store);
    }

    std::filesystem::path file() const { return folder / "Corvane" / "window-placements.json"; }
    // A store that read a file holding these Desktops, started on the manager.
    void restartWith(const SavedDesktopPlacementMap& previous) {
        // The folder and file have to exist before the new store is made, or it would have no
        // earlier Desktops to offer. Starting it on the manager then replaces the previous store
        // for later lookups.
        std::filesystem::create_directories(file().parent_path());
        writeFile(file(), *window_placement_file::encode(previous));
        store = std::make_shared<WindowPlacementStore>(runtime, log, platform.processServices, file());
        manager->placementMemory().startWindowPlacementMemory(store);
    }
    std::string key() const { return profile->nativeSpaceID(); }
    DesktopLayer& main() const { return *profile->layers().front(); }
    // The id is taken from the live layer, so the saved entry matches it in lookups. The true
    // marks the active layer; entries for the back layer carry false.
    SavedLayerPlacements mainSaved(std::vector<SavedWindowPlacement> windows, std::int64_t selected = 1) const {
        return {main().id(), true, selected, std::move(windows)};
    }
    // A second layer, inactive, with the same halves.
    std::shared_ptr<DesktopLayer> addBackLayer() {
        auto back = profile->makeLayer("Back", main());
        auto layers = profile->layers();
        layers.push_back(back);
        // The list is installed as a whole with the main layer's id, which keeps the main layer
        // active and the new one behind it.
        profile->installLayers(layers, main().id());
        return back;
    }
    template <class F>
    auto onModelQueue(F&& f) {
        // Waits until f has run on the model queue and returns its result, so f may capture the
        // caller's locals by reference.
        return modelRuntime->queue()->syncResult(std::forward<F>(f));
    }
    std::optional<SavedDesktopPlacementMap> savedOnDisk() const {
        // A missing file gives std::nullopt, which lets a test tell "not saved yet" from a saved
        // map.
        if (!std::filesystem::exists(file())) return std::nullopt;
        return window_placement_file::decode(bytesOf(readFile(file())));
    }

    WindowPool pool;
    std::shared_ptr<WindowPlacementStore> store = std::make_shared<WindowPlacementStore>(runtime, log, platform.processServices, file());
};

TEST(PlacementSnapshotTest, WindowsWithoutIdentityAreLeftOutAndTheOthersKeepTheirPositions) {
    PlacementWorld world;
    // Window 2 has no launch date and window 3 no window number. Either gap leaves a window
    // without the identity a saved entry needs.
    world.pool.add({.number = 2, .launchDate = std::nullopt, .windowID = 1002});
    world.pool.add({.number = 3, .windowID = std::nullopt});
    fill(world.main(), world.pool, 1, {1, 2, 3, 4}, 3);
    // WorkArea 2's focused window is not in its stack: its first window is saved as front.
    fill(world.main(), world.pool, 2, {5, 6}, 1);
    world.main().runtimeWindowRegistry()->setFocusedTrackingID(world.pool(9)->trackingID(), 2);
    // A Desktop never initialised this run is in neither part.
    world.modelRuntime->components().profileStore->profile(nativeSpace(2, "SPACE-2", world.displayIdentifier));

    const auto snapshot = world.onModelQueue([&] { return world.manager->placementMemory().windowPlacementSnapshotOnModelQueue(); });
    EXPECT_EQ(snapshot.initializedDesktopIDs, std::set<std::string>{world.key()});
    // An entry reads as identity, WorkArea, stack index and front. Window 4 keeps index 3 although
    // windows 2 and 3 are dropped, because the index is its place in the full stack and not in the
    // saved list.
    EXPECT_EQ(snapshot.desktops, (SavedDesktopPlacementMap{
                                     {world.key(),
                                      {{world.mainSaved({{pooled(1), 1, 0, false},
                                                         {pooled(4), 1, 3, true},
                                                         {pooled(5), 2, 0, true},
                                                         {pooled(6), 2, 1, false}})}}}}));
}

// The first change starts the one-second delay and the second, 0.6 s later, does not restart it.
// At 0.99 s there is no file yet, and at 1.01 s there is.
TEST(PlacementSnapshotTest, ChangesWithinASecondMakeOneSaveAboutASecondAfterTheFirst) {
    PlacementWorld world;
    fill(world.main(), world.pool, 1, {1});
    world.profile->publishSuccessfulMutation();
    world.runtime.advance(0.6);
    fill(world.main(), world.pool, 1, {1, 2});
    world.profile->publishSuccessfulMutation();
    world.runtime.advance(0.39);
    EXPECT_EQ(world.savedOnDisk(), std::nullopt);
    world.runtime.advance(0.02);
    // Window 2 was added after the delay had begun and is saved all the same: the snapshot is
    // taken when the delay ends, not when a change is published.
    EXPECT_EQ(world.savedOnDisk(), (SavedDesktopPlacementMap{{world.key(), {{world.mainSaved({{pooled(1), 1, 0, true}, {pooled(2), 1, 1, false}})}}}}));

    // A change after a save starts a delay of its own, so the file then holds windows 1, 2 and 3.
    fill(world.main(), world.pool, 2, {3});
    world.profile->publishSuccessfulMutation();
    world.runtime.advance(1.01);
    EXPECT_EQ(world.savedOnDisk()->at(world.key()).layers.front().windows.size(), 3u);
}

TEST(PlacementSnapshotTest, TheQuitSaveIsWrittenAtOnceAndAbandonedWhileTheModelQueueStaysBusy) {
    PlacementWorld world;
    fill(world.main(), world.pool, 1, {1});
    world.manager->placementMemory().persistWindowPlacementsForTermination(0.5);
    EXPECT_EQ(world.savedOnDisk()->size(), 1u);

    // Without removing the first save's file, an abandoned second save could not be told from a
    // written one.
    std::filesystem::remove(world.file());
    fill(world.main(), world.pool, 1, {1, 2});
    auto busy = world.runtime.makeSemaphore(0);
    // Parks the model queue, so the snapshot cannot be taken there until the semaphore is
    // signalled.
    world.modelRuntime->queue()->async([busy] { busy->wait(); });
    const double before = world.now();
    world.manager->placementMemory().persistWindowPlacementsForTermination(0.5);
    // The caller gives up after exactly the 0.5 s it passed, measured on the simulated clock.
    EXPECT_NEAR(world.now() - before, 0.5, 1e-9);
    EXPECT_EQ(world.savedOnDisk(), std::nullopt);
    // The parked task is released and drained before the world is torn down, so that it does not
    // stay waiting on the queue.
    busy->signal();
    world.runtime.runUntilIdle();
}

TEST(PlacementLookupTest, SavedWorkAreaAndSelectionAnswerOnlyWhileTheLayerStillHasThem) {
    PlacementWorld world;
    // Window 1 is saved in WorkArea 2, which the layer has; window 2 in WorkArea 7, which it has
    // not and which therefore gives no answer. The saved selection is 2.
    world.restartWith({{world.key(), {{world.mainSaved({{pooled(1), 2, 0, true}, {pooled(2), 7, 0, true}}, 2)}}}});
    const auto answers = world.onModelQueue([&] {
        return std::tuple(world.manager->placementMemory().savedPlacementWorkArea(*world.pool(1), *world.profile, nullptr),
                          world.manager->placementMemory().savedPlacementWorkArea(*world.pool(2), *world.profile, nullptr),
                          world.manager->placementMemory().savedSelectedWorkAreaID(*world.profile));
    });
    EXPECT_EQ(std::get<0>(answers), world.workArea(2));
    EXPECT_EQ(std::get<1>(answers), nullptr);
    EXPECT_EQ(std::get<2>(answers), 2);

    // The saved selection is now 9, a WorkArea the layer does not have, so it is not offered.
    world.restartWith({{world.key(), {{world.mainSaved({}, 9)}}}});
    EXPECT_EQ(world.onModelQueue([&] { return world.manager->placementMemory().savedSelectedWorkAreaID(*world.profile); }), std::nullopt);
}

TEST(PlacementLookupTest, StartupRecoveryLayerPrefersTheRememberedLayer) {
    PlacementWorld world;
    const auto back = world.addBackLayer();
    world.restartWith({{world.key(),
                        {{world.mainSaved({{pooled(1), 1, 0, true}, {pooled(2), 1, 1, false}}),
                          {back->id(), false, 1, {{pooled(3), 1, 0, true}}},
                          {std::nullopt, false, 1, {{pooled(4), 1, 0, true}}}}}}});
    // Window 2 last belonged to the back layer.
    world.profile->setPlacement(WindowPlacement::assigned(world.key(), 1), world.pool(2), back);
    // Detaching takes the window out of the layer but leaves the layer remembered for it.
    world.profile->detachFromOwningLayer(world.pool(2));

    const auto layers = world.onModelQueue([&] {
        std::vector<std::shared_ptr<DesktopLayer>> answers;
        for (std::uint32_t number : {1u, 2u, 3u, 4u, 5u}) answers.push_back(world.manager->placementMemory().startupRecoveryLayer(*world.pool(number), *world.profile));
        return answers;
    });
    const std::shared_ptr<DesktopLayer> mainLayer = world.profile->layers().front();
    // Window 1 follows its saved layer. Window 2 is saved in the main layer, but the remembered
    // back layer wins. Window 3 follows its saved back layer. Window 4's saved entry has no layer
    // id and window 5 has no entry, so neither gets an answer.
    EXPECT_EQ(layers, (std::vector<std::shared_ptr<DesktopLayer>>{mainLayer, back, back, nullptr, nullptr}));
}

TEST(PlacementLookupTest, BackLayerDestinationFallsFromSavedToSpatialToSelectedToPrimary) {
    PlacementWorld world;
    const auto back = world.addBackLayer();
    world.restartWith({{world.key(), {{world.mainSaved({}), {back->id(), false, 1, {{pooled(1), 2, 0, true}}}}}}});
    // Lies in the left half, so a match by position gives WorkArea 1.
    const Rect leftHalf(100, 200, 300, 300);
    // Each row takes away the sources that come before the one it tests: window 2 has no saved
    // placement, a missing frame rules out a match by position, and 9 and 8 name WorkAreas the
    // layer lacks. In the first two rows the later sources would answer differently from the
    // expected one, which shows the order.
    struct Case {
        const char* name;
        std::uint32_t window;
        std::optional<Rect> frame;
        std::int64_t selected;
        std::int64_t primary;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"saved placement", 1, leftHalf, 1, 1, 2},
        {"spatial from the frame", 2, leftHalf, 2, 2, 1},
        {"selected WorkArea", 2, std::nullopt, 2, 1, 2},
        {"primary when the selection is gone", 2, std::nullopt, 9, 1, 1},
        {"none when neither exists", 2, std::nullopt, 9, 8, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ids are set for each row because the rows share one back layer, which would
        // otherwise keep the previous row's values.
        back->setSelectedWorkAreaID(c.selected);
        back->setPrimaryWorkAreaID(c.primary);
        const auto destination = world.onModelQueue([&] { return world.manager->placementMemory().backLayerDestination(*world.pool(c.window), *world.profile, back, c.frame); });
        if (!c.expected) {
            EXPECT_EQ(destination, std::nullopt);
            continue;
        }
        ASSERT_TRUE(destination.has_value());
        EXPECT_EQ(destination->first, back);
        EXPECT_EQ(destination->second->id(), *c.expected);
    }
}

TEST(SavedStackOrderTest, SavedWindowsComeFirstInSavedOrderAndTheSavedFrontTakesFocus) {
    PlacementWorld world;
    // Stack A=1, B=2, C=3, D=4: C saved at 0, A at 2 in front, B unsaved, D saved in the other WorkArea.
    world.restartWith({{world.key(), {{world.mainSaved({{pooled(3), 1, 0, false}, {pooled(1), 1, 2, true}, {pooled(4), 2, 0, false}})}}}});
    fill(world.main(), world.pool, 1, {1, 2, 3, 4}, 1);
    world.onModelQueue([&] { world.manager->placementMemory().restoreSavedStackOrders(*world.profile); });
    // The windows saved for this WorkArea come first by saved index: 3 at 0, then 1 at 2. Windows
    // 2 and 4 follow in the order they had, since an entry for the other WorkArea does not count
    // here.
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{3, 1, 2, 4}));
    // The saved front, window 1, now stands at index 1. Focus was on window 2 before, so it has
    // moved.
    EXPECT_EQ(world.main().runtimeWindowRegistry()->focusedIndex(1), 1);
}

TEST(SavedStackOrderTest, FocusFollowsTheFocusedWindowWithoutASavedFrontAndEqualIndicesKeepTheirOrder) {
    PlacementWorld world;
    world.restartWith({{world.key(), {{world.mainSaved({{pooled(2), 1, 1, false}, {pooled(3), 1, 1, false}, {pooled(4), 1, 0, false}})}}}});
    // Window 1 is focused, at index 0, and the activation history is 4, then 1.
    fill(world.main(), world.pool, 1, {1, 2, 3, 4}, 0, {4, 1});
    fill(world.main(), world.pool, 2, {5, 6}, 1);
    world.onModelQueue([&] { world.manager->placementMemory().restoreSavedStackOrders(*world.profile); });
    // Window 4 is saved at 0, and windows 2 and 3 both at 1. The tie keeps their present order,
    // and unsaved window 1 goes last.
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{4, 2, 3, 1}));
    // No saved entry is marked front, so focus stays on window 1 and its index follows it from 0
    // to 3. Keeping the old index would have moved focus to window 4.
    EXPECT_EQ(world.main().runtimeWindowRegistry()->focusedIndex(1), 3);
    EXPECT_EQ(numbersOf(world.main().runtimeWindowRegistry()->activationHistory(1)), (Numbers{4, 1}));
    // Nothing saved there: untouched.
    EXPECT_EQ(stackOf(world.main(), 2), (Numbers{5, 6}));
    EXPECT_EQ(world.main().runtimeWindowRegistry()->focusedIndex(2), 1);
}

TEST(SavedStackOrderTest, AWindowKnownOnlyByItsRestartSlotIsOrderedByIt) {
    PlacementWorld world;
    fill(world.main(), world.pool, 1, {1, 2});
    // The slot has no layer id and still counts, because its Desktop key and WorkArea match.
    // Window 1's slot below names another Desktop and must be ignored, or both windows would claim
    // index 0 and the front.
    world.store->noteRestartPlacement({.desktopKey = world.key(), .layerID = std::nullopt, .workAreaID = 1, .stackIndex = 0, .isFront = true},
                                      pooled(2));
    world.store->noteRestartPlacement({.desktopKey = "another", .layerID = std::nullopt, .workAreaID = 1, .stackIndex = 0, .isFront = true},
                                      pooled(1));
    world.onModelQueue([&] { world.manager->placementMemory().restoreSavedStackOrders(*world.profile); });
    // Window 2 has a usable slot and moves ahead of window 1, then takes focus at index 0 as the
    // saved front.
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{2, 1}));
    EXPECT_EQ(world.main().runtimeWindowRegistry()->focusedIndex(1), 0);
}

}  // namespace
}  // namespace corvane::testing
