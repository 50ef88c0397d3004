/*
 * Checks a single layer: the derived id of the Main layer, the state of a new layer, and how its
 * WorkAreas, window registry, selection, focus and restoration states change together. The
 * WorkAreas and the registry describe the same windows from two sides, so tests that replace,
 * restore or fill WorkAreas end by comparing the two. Capturing and then restoring must reproduce
 * the same state even though the WorkArea objects are replaced.
 */
#include "CorvaneCore/model/DesktopLayer.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

TEST(DesktopLayer, MainLayerIDIsAStableNameBasedIdentifierOfTheKey) {
    const Uuid id = DesktopLayer::mainLayerID("42");
    // A fixed value catches a change in the derivation that would still be consistent within one
    // run, which comparing two calls could not.
    EXPECT_EQ(id.uuidString(), "F313FDF6-910D-5122-8DB0-A7BD136D97C6");
    EXPECT_EQ(DesktopLayer::mainLayerID("42"), id);
    EXPECT_NE(DesktopLayer::mainLayerID("43"), id);

    const std::string text = DesktopLayer::mainLayerID("display:any|space-uuid:0F0E").uuidString();
    // With hyphens at positions 8, 13 and 18, position 14 holds the UUID version and position 19
    // the variant. Version 5 is the name-based SHA-1 kind, and the standard variant leaves only 8,
    // 9, A or B.
    EXPECT_EQ(text[14], '5');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
}

TEST(DesktopLayer, ANewLayerHasOneFullScreenWorkAreaAndNothingElse) {
    const auto layer = DesktopLayer::make(trackingIDNumber(9), "Work", false, "key");
    EXPECT_EQ(layer->desktopConfiguration(), configuration(1, {{1, 0, 0, 1, 1}}, "full"));
    EXPECT_EQ(layer->selectedWorkAreaID(), 1);
    // Selection and focus are separate: a new layer has WorkArea 1 selected while none is focused.
    EXPECT_EQ(layer->focusedWorkAreaID(), std::nullopt);
    EXPECT_TRUE(layer->restorationStateByWorkAreaID().empty());
    EXPECT_TRUE(layer->allWindows().empty());
    // The WorkArea has to work on the layer's own registry, or windows added through one would be
    // unknown to the other.
    EXPECT_EQ(layer->workAreas().at(1)->registry(), layer->runtimeWindowRegistry());
}

TEST(DesktopLayer, ConfigurationListsWorkAreasByAscendingID) {
    const auto layer = DesktopLayer::make(trackingIDNumber(9), "Work", false, "key");
    WorkAreaMap areas;
    // Inserted out of order on purpose. The x ratio is 0.25 * (id - 1), so ids 1, 2 and 3 start at
    // 0, 0.25 and 0.5.
    for (std::int64_t id : {3, 1, 2}) areas.emplace(id, WorkArea::make(id, 0.25 * static_cast<double>(id - 1), 0, 0.25, 1));
    layer->setWorkAreas(std::move(areas));
    // A new layer starts with the preset "full", which has to be cleared separately here for the
    // listed configuration to have none.
    layer->setSourcePresetID(std::nullopt);

    const auto listed = layer->desktopConfiguration();
    ASSERT_EQ(listed.workAreas.size(), 3u);
    EXPECT_EQ(listed.workAreas[0].id, 1);
    EXPECT_EQ(listed.workAreas[1].id, 2);
    EXPECT_EQ(listed.workAreas[2], (WorkAreaDefinition{3, 0.5, 0, 0.25, 1}));
    EXPECT_EQ(listed.sourcePresetID, std::nullopt);
}

TEST(DesktopLayer, StoringRestorationStateNoneRemovesTheEntry) {
    const auto layer = DesktopLayer::make(trackingIDNumber(9), "Work", false, "key");
    layer->setRestorationState(WorkAreaRestorationState::verifiedFocused, 2);
    EXPECT_EQ(layer->restorationState(2), WorkAreaRestorationState::verifiedFocused);
    // The state none is represented by a missing entry, and reading a missing entry gives none, so
    // the map holds no redundant rows.
    layer->setRestorationState(WorkAreaRestorationState::none, 2);
    EXPECT_FALSE(layer->restorationStateByWorkAreaID().contains(2));
    EXPECT_EQ(layer->restorationState(2), WorkAreaRestorationState::none);
}

TEST(DesktopLayer, AssigningWorkAreasHandsTheirPreparedStacksToTheRegistry) {
    WindowPool pool;
    const auto layer = DesktopLayer::make(trackingIDNumber(9), "Work", false, "key");
    const auto kept = layer->workAreas().at(1);
    fill(*layer, pool, 1, {1, 2});
    auto added = WorkArea::make(2, 0.5, 0, 0.5, 1);
    // The stack is prepared before the WorkArea belongs to a layer. Index 1 focuses window 4, and
    // the history puts 4 before 3.
    added->prepareInitialWindows(pool.list({3, 4}), 1, trackingIDs({4, 3}));

    // WorkArea 1 goes back in as the same object and must keep its windows, while the prepared
    // stack of WorkArea 2 must reach the registry during this call.
    layer->setWorkAreas({{1, kept}, {2, added}});

    EXPECT_EQ(stackOf(*layer, 1), (Numbers{1, 2}));
    EXPECT_EQ(stackOf(*layer, 2), (Numbers{3, 4}));
    EXPECT_EQ(added->focusedIndex(), 1);
    EXPECT_EQ(numbersOf(added->activationHistory()), (Numbers{4, 3}));
    expectRegistryMatchesWorkAreas(*layer);
}

TEST(DesktopLayer, CapturingAndRestoringKeepsTheLayoutWithNewWorkAreaObjects) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, halves());
    const auto layer = profile->activeLayer();
    fill(*layer, pool, 1, {1, 2, 3}, 2, {3, 1, 2});
    fill(*layer, pool, 2, {4});
    // Window 5 is known but unassigned and window 6 is still pending. Only the first is listed by
    // allWindows(), yet both placements must survive the restore.
    layer->runtimeWindowRegistry()->setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), pool(5));
    layer->runtimeWindowRegistry()->setPlacement(WindowPlacement::pending(PendingReason::stability, 12), pool(6));
    // Selection and focus differ so that a restore which mixes them up is noticed.
    layer->setSelectedWorkAreaID(2);
    layer->setFocusedWorkAreaID(1);
    layer->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 2);
    const auto before = layer->captureLayoutState(trackingIDNumber(3));
    // Keeping the old WorkArea allows the check below that restoring built a new one.
    const auto oldArea = layer->workAreas().at(1);

    layer->restoreLayoutState(before);

    EXPECT_NE(layer->workAreas().at(1), oldArea);
    // The second capture takes the same id as the first, so that argument cannot cause a
    // difference.
    EXPECT_EQ(layer->captureLayoutState(trackingIDNumber(3)), before);
    EXPECT_EQ(layer->workAreas().at(1)->focusedIndex(), 2);
    EXPECT_EQ(numbersOf(layer->workAreas().at(1)->activationHistory()), (Numbers{3, 1, 2}));
    EXPECT_EQ(numbersOf(layer->allWindows()), (Numbers{1, 2, 3, 4, 5}));
    EXPECT_EQ(layer->runtimeWindowRegistry()->placementsByID().at(trackingIDNumber(6)), WindowPlacement::pending(PendingReason::stability, 12));
    expectRegistryMatchesWorkAreas(*layer);
}

TEST(DesktopLayer, ClearingWindowMembershipKeepsWorkAreasAndSelection) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, halves());
    const auto layer = profile->activeLayer();
    fill(*layer, pool, 1, {1, 2});
    fill(*layer, pool, 2, {3});
    layer->setSelectedWorkAreaID(2);
    layer->setFocusedWorkAreaID(2);
    layer->setRestorationState(WorkAreaRestorationState::verifiedFocused, 2);

    layer->clearRuntimeWindowMembership();

    EXPECT_EQ(stacksOf(*layer), (std::map<std::int64_t, Numbers>{{1, {}}, {2, {}}}));
    EXPECT_TRUE(layer->runtimeWindowRegistry()->windowsByID().empty());
    EXPECT_EQ(layer->runtimeWindowRegistry()->focusedTrackingID(1), std::nullopt);
    // Focus and restoration states go with the windows they referred to, while the selected
    // WorkArea and the shapes remain usable for an empty layer.
    EXPECT_EQ(layer->focusedWorkAreaID(), std::nullopt);
    EXPECT_TRUE(layer->restorationStateByWorkAreaID().empty());
    EXPECT_EQ(layer->selectedWorkAreaID(), 2);
    EXPECT_EQ(layer->desktopConfiguration(), halves());
}

}  // namespace
}  // namespace corvane
