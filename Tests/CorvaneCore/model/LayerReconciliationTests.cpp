/*
 * Checks how reconcileLayers brings a DesktopProfile into line with a stored DesktopLayerSet, and
 * how mergeWindows moves one layer's windows into another. Most reconciliation tests start from
 * LayeredDesktop, take the set from stored(), edit that copy and hand it back; an unedited set
 * must report false and change nothing. The results are compared as layer pointers, window stacks
 * by number, and focus. A layer absent from the set gives up its windows to Main, and the merge
 * tests at the end look at that kind of move by itself.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using Layers = std::vector<std::shared_ptr<DesktopLayer>>;

// A Desktop with Main (halves) and Work (columns), both holding windows.
struct LayeredDesktop {
    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile();
    std::shared_ptr<DesktopLayer> main;
    std::shared_ptr<DesktopLayer> work;

    // Main and Work need different shapes, but shape works on the active layer. So Main is shaped
    // while it is alone, Work is made active to take the columns, and the wanted active layer is
    // set last.
    explicit LayeredDesktop(bool workIsActive = false) {
        shape(*profile, halves());
        main = profile->activeLayer();
        work = DesktopLayer::make(trackingIDNumber(50), "Work", false, profile->nativeSpaceID());
        profile->installLayers({main, work}, work->id());
        shape(*profile, columns());
        profile->installLayers({main, work}, workIsActive ? work->id() : main->id());
        fill(*main, pool, 1, {1});
        fill(*main, pool, 2, {2});
        fill(*work, pool, 1, {3});
        // The last two arguments are the focused index, here window 5, and the activation history.
        // Together with 1, 2 and 3 above the desktop holds five windows, the total that later
        // tests expect to survive.
        fill(*work, pool, 3, {4, 5}, 1, {5, 4});
    }

    DesktopLayerSet stored() const { return profile->persistedLayers(); }
};

TEST(LayerReconciliation, AStoredSetEqualToTheRuntimeLayersChangesNothing) {
    LayeredDesktop desktop;
    const auto before = desktop.profile->captureLayersState();
    EXPECT_FALSE(desktop.profile->reconcileLayers(desktop.stored()));
    EXPECT_EQ(desktop.profile->layers(), (Layers{desktop.main, desktop.work}));
    EXPECT_EQ(desktop.profile->captureLayersState(), before);
}

TEST(LayerReconciliation, ARenamedLayerKeepsItsObjectAndWindows) {
    LayeredDesktop desktop;
    auto set = desktop.stored();
    // Layers are matched by id, so with the id unchanged the new name goes to the existing object
    // and its stacks stay as they are.
    set.layers[1].name = "Deep Work";

    EXPECT_TRUE(desktop.profile->reconcileLayers(set));

    EXPECT_EQ(desktop.profile->layers(), (Layers{desktop.main, desktop.work}));
    EXPECT_EQ(desktop.work->name(), "Deep Work");
    EXPECT_EQ(stackOf(*desktop.work, 3), (Numbers{4, 5}));
}

TEST(LayerReconciliation, AMainLayerWithANewIDTakesOverTheWindowsAndStaysActive) {
    LayeredDesktop desktop;
    desktop.main->setFocusedWorkAreaID(2);
    desktop.profile->setFocusedWindowTrackingID(trackingIDNumber(2));
    auto set = desktop.stored();
    const Uuid importedID = trackingIDNumber(60);
    set.layers[0].id = importedID;
    set.activeLayerID = importedID;

    EXPECT_TRUE(desktop.profile->reconcileLayers(set));

    const auto& main = desktop.profile->layers().front();
    // The id is not rewritten in place: a new Main object replaces the old one. Both stacks and
    // the focused window 2 must carry over, or they would be lost with the old object.
    EXPECT_NE(main, desktop.main);
    EXPECT_EQ(main->id(), importedID);
    EXPECT_TRUE(main->isMain());
    EXPECT_EQ(desktop.profile->activeLayerID(), importedID);
    EXPECT_EQ(stacksOf(*main), (std::map<std::int64_t, Numbers>{{1, {1}}, {2, {2}}}));
    EXPECT_EQ(desktop.profile->focusedWindowTrackingID(), trackingIDNumber(2));
    expectRegistryMatchesWorkAreas(*main);
}

TEST(LayerReconciliation, AStoredLayerWithoutRuntimeCounterpartIsCreatedEmpty) {
    LayeredDesktop desktop;
    auto set = desktop.stored();
    const Uuid readingID = trackingIDNumber(61);
    // The 2 passed to configuration comes back as the selected work area of the new layer.
    set.layers.push_back({readingID, "Reading", false, configuration(2, rows().workAreas)});

    EXPECT_TRUE(desktop.profile->reconcileLayers(set));

    ASSERT_EQ(desktop.profile->layers().size(), 3u);
    const auto& reading = desktop.profile->layers()[2];
    EXPECT_EQ(reading->id(), readingID);
    EXPECT_EQ(reading->desktopConfiguration(), configuration(2, rows().workAreas));
    EXPECT_TRUE(reading->allWindows().empty());
    EXPECT_EQ(reading->selectedWorkAreaID(), 2);
}

TEST(LayerReconciliation, AMissingLayerWithWindowsIsMergedIntoMainByGeometry) {
    LayeredDesktop desktop;
    // Window 2 is shown in Main and, by the same tracking id, held by Work.
    fill(*desktop.work, desktop.pool, 3, {4, 5, 2}, 1, {5, 4});
    desktop.profile->rememberLayer(desktop.pool(4));
    // Window 4 is remembered in Work and window 1 in Main, so the checks below can tell them
    // apart: the record that points at the removed layer is dropped and the other stays.
    desktop.profile->rememberLayer(desktop.pool(1));
    auto set = desktop.stored();
    set.layers.pop_back();

    // Window 3 goes from column 1 to half 1, and 4 and 5 go from column 3 to half 2. Window 2 is
    // already in Main's half 2 and is not added again.
    EXPECT_TRUE(desktop.profile->reconcileLayers(set));

    EXPECT_EQ(desktop.profile->layers(), (Layers{desktop.main}));
    // Columns to halves: 1 and 2 pair up in reading order, 3 joins the nearest, 2.
    EXPECT_EQ(stacksOf(*desktop.main), (std::map<std::int64_t, Numbers>{{1, {1, 3}}, {2, {2, 4, 5}}}));
    EXPECT_EQ(desktop.profile->rememberedLayer(desktop.pool(4)->nativeWindowIdentity()), nullptr);
    EXPECT_EQ(desktop.profile->rememberedLayer(desktop.pool(1)->nativeWindowIdentity()), desktop.main);
    expectRegistryMatchesWorkAreas(*desktop.main);
}

TEST(LayerReconciliation, AMissingEmptyLayerSimplyDisappears) {
    LayeredDesktop desktop;
    // With no windows left in Work there is nothing to merge, so Main's captured layout must come
    // out identical.
    desktop.work->clearRuntimeWindowMembership();
    const auto mainBefore = desktop.main->captureLayoutState(std::nullopt);
    auto set = desktop.stored();
    set.layers.pop_back();

    EXPECT_TRUE(desktop.profile->reconcileLayers(set));

    EXPECT_EQ(desktop.profile->layers(), (Layers{desktop.main}));
    EXPECT_EQ(desktop.main->captureLayoutState(std::nullopt), mainBefore);
}

TEST(LayerReconciliation, RemovingTheActiveLayerActivatesMainAndClearsFocus) {
    LayeredDesktop desktop(true);
    desktop.profile->setFocusedWindowTrackingID(trackingIDNumber(5));
    desktop.main->setFocusedWorkAreaID(1);
    auto set = desktop.stored();
    set.layers.pop_back();
    // The active id still names the removed Work layer at this point and has to be moved to one
    // that remains.
    set.activeLayerID = set.layers[0].id;

    EXPECT_TRUE(desktop.profile->reconcileLayers(set));

    EXPECT_EQ(desktop.profile->activeLayer(), desktop.main);
    EXPECT_EQ(desktop.profile->focusedWindowTrackingID(), std::nullopt);
    // Main had work area 1 focused while it was inactive. That is cleared too, so no work area
    // claims the focus when no window has it.
    EXPECT_EQ(desktop.main->focusedWorkAreaID(), std::nullopt);
    EXPECT_EQ(desktop.profile->allWindows().size(), 5u);
}

TEST(LayerReconciliation, InactiveLayersTakeTheStoredWorkAreasButTheActiveOneNever) {
    for (const bool workIsActive : {false, true}) {
        SCOPED_TRACE(workIsActive ? "Work active" : "Main active");
        LayeredDesktop desktop(workIsActive);
        desktop.work->setFocusedWorkAreaID(3);
        auto set = desktop.stored();
        // When Main is inactive, this removes area 2, and window 2 has to move to area 1, the only
        // one left. When Work is inactive, going from three columns to two halves removes area 3
        // along with its focus. The total of five below shows that no window is dropped.
        set.layers[0].configuration = configuration(1, {{1, 0, 0, 1, 1}}, "full");
        set.layers[1].configuration = halves();

        EXPECT_TRUE(desktop.profile->reconcileLayers(set));

        const auto& [active, inactive] = workIsActive ? std::pair{desktop.work, desktop.main} : std::pair{desktop.main, desktop.work};
        const auto& activeBefore = workIsActive ? columns() : halves();
        const auto& inactiveStored = workIsActive ? set.layers[0].configuration : set.layers[1].configuration;
        EXPECT_EQ(active->desktopConfiguration(), activeBefore);
        EXPECT_EQ(inactive->desktopConfiguration(), inactiveStored);
        EXPECT_EQ(inactive->focusedWorkAreaID(), std::nullopt);
        EXPECT_EQ(desktop.profile->allWindows().size(), 5u);
        expectRegistryMatchesWorkAreas(*inactive);
    }
}

TEST(LayerReconciliation, TheRuntimeOrderFollowsTheStoredOrder) {
    LayeredDesktop desktop;
    const auto extra = DesktopLayer::make(trackingIDNumber(51), "Extra", false, desktop.profile->nativeSpaceID());
    desktop.profile->installLayers({desktop.main, desktop.work, extra}, desktop.main->id());
    auto set = desktop.stored();
    std::swap(set.layers[1], set.layers[2]);

    EXPECT_TRUE(desktop.profile->reconcileLayers(set));
    EXPECT_EQ(desktop.profile->layers(), (Layers{desktop.main, extra, desktop.work}));
    // The runtime order now equals the stored one, so applying the same set again reports no
    // change.
    EXPECT_FALSE(desktop.profile->reconcileLayers(set));
}

TEST(LayerReconciliation, AStoredSetThatFailsValidationIsLoggedAndTheDefaultSetKeepsEveryWindow) {
    TestClock clock;
    RecordingSystemLog systemLog;
    WindowPool pool;
    // Built directly instead of by makeProfile so that its log goes to systemLog, where the
    // message can be read back.
    const auto profile = DesktopProfile::make(1, "key", "TEST", "display-1",
                                              {.uuidGenerator = std::make_shared<SeededUuidGenerator>(3), .log = Logger(clock, systemLog, "layout")});
    const auto main = profile->activeLayer();
    const auto work = DesktopLayer::make(trackingIDNumber(50), "Work", false, "key");
    profile->installLayers({main, work}, work->id());
    fill(*main, pool, 1, {1});
    fill(*work, pool, 1, {2});
    auto set = profile->persistedLayers();
    // A second Main breaks the rule quoted in the message below. The default set used instead
    // holds only Main, so Work counts as missing and its window 2 is merged behind window 1.
    set.layers[1].isMain = true;

    EXPECT_TRUE(profile->reconcileLayers(set));

    EXPECT_EQ(profile->layers(), (Layers{main}));
    EXPECT_EQ(stackOf(*main, 1), (Numbers{1, 2}));
    const auto messages = systemLog.messages("layout");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the first layer, and only the first, must be Main."), std::string::npos);
}

TEST(MergeWindows, AnEmptyDestinationTakesTheIncomingFocusAndHistory) {
    LayeredDesktop desktop;
    desktop.main->clearRuntimeWindowMembership();
    desktop.work->clearRuntimeWindowMembership();
    fill(*desktop.work, desktop.pool, 1, {3});
    // Window 5 is activated twice, and the history keeps just its last position: 5, 4, 6, 5
    // becomes 4, 6, 5. Index 1 makes window 5 the focused one.
    fill(*desktop.work, desktop.pool, 2, {4, 5, 6}, 1, {5, 4, 6, 5});

    const auto entered = desktop.profile->mergeWindows(*desktop.work, *desktop.main);

    // Columns to halves: WorkArea 1 goes to 1 and 2 to 2 in reading order.
    EXPECT_EQ(stacksOf(*desktop.main), (std::map<std::int64_t, Numbers>{{1, {3}}, {2, {4, 5, 6}}}));
    // Main's WorkArea 2 was empty and had no focus of its own to protect, so it takes over the
    // incoming index and history.
    EXPECT_EQ(desktop.main->workAreas().at(2)->focusedIndex(), 1);
    EXPECT_EQ(numbersOf(desktop.main->workAreas().at(2)->activationHistory()), (Numbers{4, 6, 5}));
    EXPECT_EQ(entered, (std::map<Uuid, std::int64_t>{{trackingIDNumber(3), 1}, {trackingIDNumber(4), 2}, {trackingIDNumber(5), 2},
                                                     {trackingIDNumber(6), 2}}));
    EXPECT_TRUE(desktop.work->runtimeWindowRegistry()->windowsByID().empty());
}

TEST(MergeWindows, ANonEmptyDestinationKeepsItsOwnFocusAndHistoryAndShowsNoWindowTwice) {
    LayeredDesktop desktop;
    fill(*desktop.main, desktop.pool, 2, {2, 7}, 1, {2, 7});
    desktop.main->setRestorationState(WorkAreaRestorationState::verifiedFocused, 2);
    desktop.main->setRestorationState(WorkAreaRestorationState::empty, 1);
    // Window 7 is in Main's WorkArea 2 and, by the same tracking id, in Work.
    fill(*desktop.work, desktop.pool, 3, {4, 7, 5}, 2, {5, 4, 7});

    const auto entered = desktop.profile->mergeWindows(*desktop.work, *desktop.main);

    // Incoming windows go behind the existing ones, and 7 is skipped as a duplicate. Index 1
    // therefore still means window 7, because nothing is inserted ahead of it.
    EXPECT_EQ(stackOf(*desktop.main, 2), (Numbers{2, 7, 4, 5}));
    EXPECT_EQ(desktop.main->workAreas().at(2)->focusedIndex(), 1);
    EXPECT_EQ(numbersOf(desktop.main->workAreas().at(2)->activationHistory()), (Numbers{2, 7}));
    // Both work areas gained windows, 3 in the first and 4 and 5 in the second, and the
    // restoration states set before the merge are reset in both.
    EXPECT_EQ(desktop.main->restorationState(2), WorkAreaRestorationState::none);
    EXPECT_EQ(desktop.main->restorationState(1), WorkAreaRestorationState::none);
    EXPECT_FALSE(entered.contains(trackingIDNumber(7)));
    expectRegistryMatchesWorkAreas(*desktop.main);
}

TEST(MergeWindows, UnassignedAndPendingWindowsKeepTheirPlacementInTheDestination) {
    LayeredDesktop desktop;
    desktop.work->clearRuntimeWindowMembership();
    auto& source = *desktop.work->runtimeWindowRegistry();
    source.setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), desktop.pool(8));
    source.setPlacement(WindowPlacement::pending(PendingReason::spaceOwnership, 4), desktop.pool(9));
    const auto stacksBefore = stacksOf(*desktop.main);

    const auto entered = desktop.profile->mergeWindows(*desktop.work, *desktop.main);

    // Neither window entered a WorkArea, so the result is empty although both changed layers.
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(stacksOf(*desktop.main), stacksBefore);
    const auto& placements = desktop.main->runtimeWindowRegistry()->placementsByID();
    EXPECT_EQ(placements.at(trackingIDNumber(8)), WindowPlacement::unassigned(UnassignedReason::excluded));
    EXPECT_EQ(placements.at(trackingIDNumber(9)), WindowPlacement::pending(PendingReason::spaceOwnership, 4));
    EXPECT_EQ(numbersOf(desktop.main->unassignedWindows()), (Numbers{8}));
    EXPECT_TRUE(source.windowsByID().empty());
}

}  // namespace
}  // namespace corvane
