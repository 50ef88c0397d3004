/*
 * Checks the read-only picture of a workspace that the presentation snapshots build from a
 * two-halves layout. Tests open windows, stack them in WorkAreas and then compare the placeholder
 * token or the full snapshot. A stacked window stays listed even when it is not visible;
 * visibility is reported separately as indices into the stack. Windows hidden by a layer count as
 * visible and lead to a restoration request.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane {
namespace {

struct PresentationSnapshotTest : ::testing::Test {
    PresentationSnapshotTest() { world.layout(testing::halves()); }

    // The frame in accessibility coordinates, used to place windows. Snapshots report AppKit
    // coordinates instead, so the two must not be compared directly. The WorkArea must exist,
    // since the lookup result is dereferenced.
    Rect cell(std::int64_t workAreaID) { return world.applier().accessibilityFrameForWorkArea(*world.workArea(workAreaID), world.displayIdentifier); }

    testing::LayoutWorld world;
    testing::RecordingParkedFrontRestoration parked;
    std::set<Uuid> layerHidden;
    // Declared after the members it refers to. The predicate reads `layerHidden` at the time of
    // the call, so a test can replace the set between snapshots.
    WorkspacePresentationSnapshots snapshots{{world.applier(), world.closure, parked, [this](const Uuid& id) { return layerHidden.contains(id); }}};
};

TEST_F(PresentationSnapshotTest, TheTokenNamesEachWorkAreaItsRatiosAndWhetherItShowsAWindow) {
    world.stack(2, {world.open("Editor", "Draft", cell(2))});
    world.profile->setSelectedWorkAreaID(2);
    // The parts are the native Space, the selected WorkArea and one entry per WorkArea. In
    // `2:0.5:0.0:0.5:1.0:1` WorkArea 2 starts halfway across, is half as wide and fully as high as
    // the area, and the final 1 says that it shows a window.
    EXPECT_EQ(snapshots.placeholderVisibilityToken(*world.profile, world.applier().snapshots()),
              world.profile->nativeSpaceID() + "|2|1:0.0:0.0:0.5:1.0:0,2:0.5:0.0:0.5:1.0:1");
}

TEST_F(PresentationSnapshotTest, RatiosAreWrittenAsShortPlainDecimals) {
    // Whole numbers keep their `.0` and tiny values are written without an exponent, so equal
    // ratios give equal tokens.
    const std::vector<std::pair<double, std::string>> cases{
        {0.5, "0.5"}, {1.0, "1.0"}, {0.0, "0.0"}, {0.00001, "0.00001"}, {1.0 / 3.0, "0.3333333333333333"}, {0.25, "0.25"}};
    for (const auto& [ratio, text] : cases) EXPECT_EQ(WorkspacePresentationSnapshots::ratioText(ratio), text);
}

TEST_F(PresentationSnapshotTest, ListsTheStacksWithTheirVisibleWindowsFramesAndState) {
    const auto draft = world.open("Editor", "Draft", cell(1));
    const auto elsewhere = world.open("Editor", "Elsewhere", cell(1), 2);
    // Index 1 puts `draft` in front. Both windows are listed in the snapshot, but `elsewhere` at
    // index 0 is left out of the visible indices.
    world.stack(1, {elsewhere, draft}, 1);
    world.profile->setRestorationState(WorkAreaRestorationState::verifiedFocused, 1);
    const auto snapshot = snapshots.snapshot(*world.profile, world.applier().snapshots(), 1, false);
    ASSERT_EQ(snapshot.workAreas.size(), 2U);
    const auto& first = snapshot.workAreas[0];
    EXPECT_EQ(first.id, 1);
    ASSERT_EQ(first.windows.size(), 2U);
    EXPECT_EQ(first.windows[1].title, "Draft");
    EXPECT_EQ(first.windows[1].trackingID, draft->trackingID());
    EXPECT_EQ(first.visibleWindowIndices, (std::vector<std::int64_t>{1})) << "the window on another Desktop is not shown";
    EXPECT_EQ(first.focusedIndex, 1);
    EXPECT_EQ(first.restorationState, WorkAreaRestorationState::verifiedFocused);
    EXPECT_EQ(first.frame, world.applier().appKitFrameForWorkArea(*world.workArea(1), world.displayIdentifier));
    EXPECT_EQ(snapshot.workAreas[1].restorationState, WorkAreaRestorationState::none);
    EXPECT_EQ(snapshot.layerCount, 1);
    EXPECT_EQ(snapshot.selectedWorkAreaID, 1);
    EXPECT_FALSE(snapshot.suppressesUnverifiedActiveFocus);
}

TEST_F(PresentationSnapshotTest, LayerHiddenWindowsAreShownAndAskForOneRestorationPerSnapshot) {
    const auto left = world.open("Editor", "Left", cell(1), 2);
    const auto right = world.open("Editor", "Right", cell(2), 2);
    world.stack(1, {left});
    world.stack(2, {right});
    layerHidden = {left->trackingID(), right->trackingID()};
    const auto snapshot = snapshots.snapshot(*world.profile, world.applier().snapshots(), 1, false);
    EXPECT_EQ(snapshot.workAreas[0].visibleWindowIndices, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(snapshot.workAreas[1].visibleWindowIndices, (std::vector<std::int64_t>{0}));
    // Two windows were hidden in two WorkAreas, yet the snapshot asked once.
    EXPECT_EQ(parked.requests, 1);

    // A window both shown and parked is listed once, and nothing is restored.
    const auto shown = world.open("Editor", "Shown", cell(1));
    world.stack(1, {shown});
    layerHidden = {shown->trackingID()};
    EXPECT_EQ(snapshots.snapshot(*world.profile, world.applier().snapshots(), 1, false).workAreas[0].visibleWindowIndices,
              (std::vector<std::int64_t>{0}));
    EXPECT_EQ(parked.requests, 1);
}

TEST_F(PresentationSnapshotTest, AsksTheClosureCoordinatorOnlyWithoutASuppressionValue) {
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);
    EXPECT_TRUE(snapshots.snapshot(*world.profile, world.applier().snapshots(), 1).suppressesUnverifiedActiveFocus);
    // The first snapshot left out the last argument and so asked the coordinator. An explicit
    // false wins over the focus owner set above and must add no call to this count.
    const auto before = world.closure.predicateCalls().size();
    EXPECT_FALSE(snapshots.snapshot(*world.profile, world.applier().snapshots(), 1, false).suppressesUnverifiedActiveFocus);
    EXPECT_EQ(world.closure.predicateCalls().size(), before);
}

}  // namespace
}  // namespace corvane
