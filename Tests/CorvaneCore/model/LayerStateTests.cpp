/*
 * Checks that a Desktop profile's layers survive a snapshot and restore, a trip through their
 * stored form, and the clearing of their windows. The snapshot tests build one two-layer fixture,
 * call captureLayersState(), change the live layers or the snapshot, then call
 * restoreLayersState() and inspect the result. Comparing layers() compares shared pointers, which
 * shows whether a layer object was reused, while stacksOf(), id() and name() show what it holds.
 * The stored form, a DesktopLayerSet, carries WorkArea definitions but no windows.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

// A Desktop with Main (halves, active) and Back (one full WorkArea), each
// holding windows, the focused window in Main.
struct TwoLayerDesktop {
    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile();
    std::shared_ptr<DesktopLayer> main;
    std::shared_ptr<DesktopLayer> back;

    // shape() reaches Main through the profile, as its active layer, so Main gets its halves
    // before Back is installed beside it. Index 1 of Main's {1, 2} is window 2, the same one named
    // at the end as the profile's focused window.
    TwoLayerDesktop() {
        shape(*profile, halves());
        main = profile->activeLayer();
        back = DesktopLayer::make(trackingIDNumber(30), "Back", false, profile->nativeSpaceID());
        profile->installLayers({main, back}, main->id());
        fill(*main, pool, 1, {1, 2}, 1, {1, 2});
        fill(*main, pool, 2, {3});
        fill(*back, pool, 1, {4, 5}, 0, {5, 4});
        main->setFocusedWorkAreaID(1);
        main->setSelectedWorkAreaID(1);
        main->setRestorationState(WorkAreaRestorationState::verifiedFocused, 1);
        back->setRestorationState(WorkAreaRestorationState::empty, 1);
        profile->setFocusedWindowTrackingID(trackingIDNumber(2));
    }
};

TEST(LayerState, CaptureAndRestoreWithoutChangeGivesBackTheSameLayers) {
    TwoLayerDesktop desktop;
    auto& profile = *desktop.profile;
    const auto state = profile.captureLayersState();
    const auto mainArea = desktop.main->workAreas().at(1);

    profile.restoreLayersState(state, true);

    EXPECT_EQ(profile.layers(), (std::vector<std::shared_ptr<DesktopLayer>>{desktop.main, desktop.back}));
    EXPECT_EQ(profile.captureLayersState(), state);
    // A restore builds new WorkArea objects even when nothing has changed, so one fetched before
    // it no longer belongs to the layer.
    EXPECT_NE(desktop.main->workAreas().at(1), mainArea);
    EXPECT_EQ(stacksOf(*desktop.main), (std::map<std::int64_t, Numbers>{{1, {1, 2}}, {2, {3}}}));
    EXPECT_EQ(profile.focusedWindowTrackingID(), trackingIDNumber(2));
    expectRegistryMatchesWorkAreas(*desktop.main);
    expectRegistryMatchesWorkAreas(*desktop.back);
}

// Back's stack has a focused index of its own, yet its capture names no focused window: that focus
// belongs to the profile and is recorded with the active layer alone.
TEST(LayerState, OnlyTheActiveLayersCaptureCarriesTheFocusedWindow) {
    TwoLayerDesktop desktop;
    const auto state = desktop.profile->captureLayersState();
    ASSERT_EQ(state.layers.size(), 2u);
    EXPECT_EQ(state.layers[0].layout.focusedWindowTrackingID, trackingIDNumber(2));
    EXPECT_EQ(state.layers[1].layout.focusedWindowTrackingID, std::nullopt);
    EXPECT_EQ(state.persisted, desktop.profile->persistedLayers());
    EXPECT_EQ(state.layers[0].layout.desktopConfiguration(), desktop.main->desktopConfiguration());
}

TEST(LayerState, ALayerDeletedAfterTheSnapshotComesBackFreshWithItsContent) {
    TwoLayerDesktop desktop;
    auto& profile = *desktop.profile;
    const auto state = profile.captureLayersState();
    profile.installLayers({desktop.main}, desktop.main->id());

    profile.restoreLayersState(state, true);

    ASSERT_EQ(profile.layers().size(), 2u);
    const auto& restored = profile.layers()[1];
    // The fixture still owns the old Back, so a new layer cannot reuse its address and make this
    // comparison misleading.
    EXPECT_NE(restored, desktop.back);
    EXPECT_EQ(restored->id(), desktop.back->id());
    EXPECT_EQ(restored->name(), "Back");
    EXPECT_EQ(stackOf(*restored, 1), (Numbers{4, 5}));
    EXPECT_EQ(restored->restorationState(1), WorkAreaRestorationState::empty);
    EXPECT_EQ(profile.captureLayersState(), state);
}

TEST(LayerState, ALayerWithTheSnapshotsIDButAnotherMainFlagIsNotReused) {
    TwoLayerDesktop desktop;
    auto& profile = *desktop.profile;
    auto state = profile.captureLayersState();
    // The snapshot has Back's id as its Main layer and Main's id as a plain layer.
    std::swap(state.layers[0].id, state.layers[1].id);
    // Read after the swap, so this is Back's id. The entry flagged as Main stays the active one,
    // and only the ids have changed places.
    state.activeLayerID = state.layers[0].id;

    profile.restoreLayersState(state, true);

    ASSERT_EQ(profile.layers().size(), 2u);
    EXPECT_NE(profile.layers()[0], desktop.back);
    EXPECT_NE(profile.layers()[1], desktop.main);
    EXPECT_TRUE(profile.layers()[0]->isMain());
    EXPECT_EQ(profile.layers()[0]->id(), desktop.back->id());
    // Content follows the snapshot's entry and not the id: Main's stacks now sit under Back's id.
    EXPECT_EQ(stacksOf(*profile.layers()[0]), (std::map<std::int64_t, Numbers>{{1, {1, 2}}, {2, {3}}}));
}

// With false, the active layer keeps its live windows and focus: Main's second stack stays {3, 6}
// and window 6 stays focused. Its name still goes back to the snapshot's, and the inactive Back is
// restored in full, from {4} to {4, 5}.
TEST(LayerState, RestoringWithoutTheActiveLayoutKeepsTheLiveActiveLayer) {
    TwoLayerDesktop desktop;
    auto& profile = *desktop.profile;
    const auto state = profile.captureLayersState();
    desktop.main->setName("Renamed");
    fill(*desktop.main, desktop.pool, 2, {3, 6});
    fill(*desktop.back, desktop.pool, 1, {4});
    profile.setFocusedWindowTrackingID(trackingIDNumber(6));

    profile.restoreLayersState(state, false);

    EXPECT_EQ(desktop.main->name(), "Main");
    EXPECT_EQ(stackOf(*desktop.main, 2), (Numbers{3, 6}));
    EXPECT_EQ(profile.focusedWindowTrackingID(), trackingIDNumber(6));
    EXPECT_EQ(stackOf(*desktop.back, 1), (Numbers{4, 5}));
}

TEST(LayerState, PersistedLayersDescribeEveryLayerWithWorkAreasByAscendingID) {
    TwoLayerDesktop desktop;
    WorkAreaMap areas;
    // Inserted as 3, 1, 2 so that the ascending order expected below cannot come from insertion
    // order. The x ratio follows the id: 3 starts at 0.5, 1 at 0 and 2 at 0.25.
    for (std::int64_t id : {3, 1, 2}) areas.emplace(id, WorkArea::make(id, 0.25 * static_cast<double>(id - 1), 0, 0.25, 1));
    desktop.back->setWorkAreas(std::move(areas));

    const auto set = desktop.profile->persistedLayers();

    ASSERT_EQ(set.layers.size(), 2u);
    EXPECT_EQ(set.layers[0], (DesktopLayerConfiguration{desktop.main->id(), "Main", true, halves()}));
    EXPECT_EQ(set.layers[1].name, "Back");
    EXPECT_FALSE(set.layers[1].isMain);
    std::vector<std::int64_t> ids;
    for (const auto& area : set.layers[1].configuration.workAreas) ids.push_back(area.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(set.activeLayerID, desktop.main->id());
}

TEST(LayerState, InstallingAStoredSetGivesEachLayerItsEmptyWorkAreas) {
    TwoLayerDesktop desktop;
    auto& profile = *desktop.profile;
    const Uuid mainID = DesktopLayer::mainLayerID(profile.nativeSpaceID());
    const Uuid workID = trackingIDNumber(40);
    const DesktopLayerSet set{
        .layers = {{mainID, "Main", true, configuration(2, halves().workAreas, "halves")}, {workID, "Work", false, configuration(3, columns().workAreas)}},
        .activeLayerID = workID,
    };

    profile.installPersistedLayers(set);

    EXPECT_EQ(profile.persistedLayers(), set);
    EXPECT_EQ(profile.activeLayerID(), workID);
    for (const auto& layer : profile.layers()) {
        EXPECT_TRUE(layer->allWindows().empty());
        EXPECT_TRUE(layer->runtimeWindowRegistry()->windowsByID().empty());
        EXPECT_EQ(layer->selectedWorkAreaID(), layer->primaryWorkAreaID());
        EXPECT_EQ(layer->focusedWorkAreaID(), std::nullopt);
        expectRegistryMatchesWorkAreas(*layer);
    }
    // States the number outright, because the comparison in the loop would also hold if both sides
    // had fallen back to WorkArea 1. Work's configuration names 3 as its primary.
    EXPECT_EQ(profile.layers()[1]->selectedWorkAreaID(), 3);
}

// "Main" and "MAIN" count as duplicates, so names are compared without regard to case. One bad
// entry rejects the whole set: even Main's valid halves give way to a single full WorkArea, and
// Main becomes active in place of Work.
TEST(LayerState, AStoredSetThatFailsValidationInstallsTheDefaultMainLayerAndIsLogged) {
    TestClock clock;
    RecordingSystemLog systemLog;
    const auto profile = DesktopProfile::make(1, "key", "TEST", "display-1",
                                              {.uuidGenerator = std::make_shared<SeededUuidGenerator>(3), .log = Logger(clock, systemLog, "layout")});
    const Uuid workID = trackingIDNumber(40);
    const DesktopLayerSet duplicateNames{
        .layers = {{DesktopLayer::mainLayerID("key"), "Main", true, halves()}, {workID, "MAIN", false, halves()}},
        .activeLayerID = workID,
    };

    profile->installPersistedLayers(duplicateNames);

    EXPECT_EQ(profile->persistedLayers(),
              (DesktopLayerSet{.layers = {{DesktopLayer::mainLayerID("key"), "Main", true, configuration(1, {{1, 0, 0, 1, 1}}, "full")}},
                               .activeLayerID = DesktopLayer::mainLayerID("key")}));
    const auto messages = systemLog.messages("layout");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("layer names must be trimmed, non-empty, and unique."), std::string::npos);
    EXPECT_NE(messages[0].find("key"), std::string::npos);
}

TEST(LayerState, ClearingWindowMembershipRemembersOnlyTheHiddenLayersWindows) {
    TwoLayerDesktop desktop;
    auto& profile = *desktop.profile;
    // Added before the fill, because the pool would otherwise make window 7 on first use and give
    // it window ID 1007.
    desktop.pool.add({.number = 7, .windowID = std::nullopt});
    fill(*desktop.back, desktop.pool, 1, {4, 5, 7});
    profile.setInitialized(true);

    profile.clearRuntimeWindowMembership();

    const auto& ledger = profile.rememberedLayers();
    // Three windows were in Back, but window 7 has no window ID and is not remembered. Windows 4
    // and 5 lead back to Back, and window 1 of the active Main has no entry.
    EXPECT_EQ(ledger.order.size(), 2u);
    for (std::uint32_t number : {4, 5}) EXPECT_EQ(profile.rememberedLayer(desktop.pool(number)->nativeWindowIdentity()), desktop.back);
    EXPECT_EQ(profile.rememberedLayer(desktop.pool(1)->nativeWindowIdentity()), nullptr);
    EXPECT_TRUE(profile.allRuntimeWindows().empty());
    EXPECT_EQ(profile.focusedWindowTrackingID(), std::nullopt);
    EXPECT_FALSE(profile.isInitialized());
    EXPECT_EQ(desktop.main->desktopConfiguration(), halves());
}

}  // namespace
}  // namespace corvane
