/*
 * Checks which Desktops the layout model reports as having an empty WorkArea to present, and what
 * each report carries. The tests start from a world that yields one presentation, change the
 * profile, the shown Spaces or the visibility evidence, and ask again through the fixture, which
 * runs the query on the model queue. A presentation keeps the render data it was built with, while
 * isCurrent() gives a fresh answer each time, so one held across a change can turn stale.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/overlays/LayoutManagerVisibleEmptyWorkAreas.hpp"
#include "CorvaneCore/presentation/VisibleEmptyWorkAreaPresentation.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"

namespace corvane {
namespace {

// The shown Desktop in halves, initialized and proven visible: "Draft" in
// WorkArea 1, WorkArea 2 empty and selected.
struct EmptyWorkAreaWorld : testing::FocusModelWorld {
    // Meets every condition a presentation depends on, so that a test can take one away and see
    // the list become empty.
    EmptyWorkAreaWorld() {
        draft = open("Editor", "Draft");
        stack(1, {draft});
        profile->setSelectedWorkAreaID(2);
        profile->setInitialized(true);
        evidenceFor(space);
    }
    // The query has to run on the model queue; the death test at the end shows that a direct call
    // ends the process.
    std::vector<VisibleEmptyWorkAreaPresentation> presentations() {
        return onModelQueue([&] { return model->visibleEmptyWorkAreas().visibleEmptyWorkAreaPresentations(); });
    }
    // A Desktop on display "D2", initialized and proven visible, with its
    // WorkAreas filled as given.
    std::shared_ptr<DesktopProfile> showSecondDesktop(const std::vector<std::int64_t>& occupiedWorkAreas) {
        const auto second = secondDesktop();
        // The WorkArea ID doubles as the pool window number: {2} puts pool window 2 into WorkArea
        // 2 and leaves WorkArea 1 empty.
        for (const auto workAreaID : occupiedWorkAreas) testing::fill(*second->activeLayer(), pool, workAreaID, {static_cast<std::uint32_t>(workAreaID)});
        second->setInitialized(true);
        const NativeSpaceInfo shown = testing::nativeSpace(2, "SPACE-2", "D2");
        spaces->show(shown);
        evidenceFor(shown);
        return second;
    }

    std::shared_ptr<ManagedWindow> draft;
};

TEST(VisibleEmptyWorkAreas, ADesktopWithOneEmptyWorkAreaListsEveryWorkAreaOfItsActiveLayer) {
    EmptyWorkAreaWorld world;
    const auto presentations = world.presentations();
    ASSERT_EQ(presentations.size(), 1U);
    const auto& render = presentations[0].render;
    EXPECT_EQ(render.selectedWorkAreaID, 2);
    // Being selected does not make WorkArea 2 the verified active one, nor does it give it an
    // indicator; both stay unset.
    EXPECT_FALSE(render.verifiedActiveWorkAreaID);
    EXPECT_FALSE(render.indicatorWorkAreaID);
    EXPECT_FALSE(render.stackBar);
    ASSERT_EQ(render.workAreas.size(), 2U);
    EXPECT_EQ(render.workAreas[0].id, 1);
    EXPECT_TRUE(render.workAreas[0].hasPresentableWindows);
    EXPECT_FALSE(render.workAreas[0].isModelEmpty);
    EXPECT_EQ(render.workAreas[1].id, 2);
    EXPECT_FALSE(render.workAreas[1].hasPresentableWindows);
    EXPECT_TRUE(render.workAreas[1].isModelEmpty);
    EXPECT_FALSE(render.workAreas[0].displayNumber);
    // Halves of one display, in screen coordinates.
    EXPECT_LT(render.workAreas[0].frame.minX(), render.workAreas[1].frame.minX());
    EXPECT_EQ(render.workAreas[0].frame.width(), render.workAreas[1].frame.width());
    EXPECT_EQ(render.layerCount, 1);
    EXPECT_FALSE(render.layerLabel()) << "one layer shows no caption";
    EXPECT_EQ(render.activeLayerName, world.profile->activeLayer()->name());
    // The IDs cover the whole Desktop, not just the empty WorkArea: Draft sits in WorkArea 1.
    EXPECT_EQ(presentations[0].managedWindowIDs, std::set<std::int64_t>{*world.draft->windowID()});
    EXPECT_TRUE(presentations[0].isCurrent());
}

TEST(VisibleEmptyWorkAreas, ADesktopContributesNothingUnlessItIsInitializedProvenVisibleAndHasAnEmptyWorkArea) {
    // Each row spoils one condition in a fresh world that would otherwise yield one presentation,
    // so an empty result can be put down to that row alone.
    const struct {
        const char* name;
        std::function<void(EmptyWorkAreaWorld&)> arrange;
    } cases[] = {
        {"the display's Space has no Desktop profile", [](auto& w) { w.spaces->show(testing::nativeSpace(3, "SPACE-3", w.displayIdentifier)); }},
        {"the Desktop is not initialized", [](auto& w) { w.profile->setInitialized(false); }},
        {"no visible-target evidence", [](auto& w) { w.presentation->evidenceBySpaceID.clear(); }},
        {"the evidence is not current", [](auto& w) { w.presentationChecks->setAnswers({.targetIsCurrent = false}); }},
        {"every WorkArea holds a window, one of them minimised",
         [](auto& w) {
             // Emptiness goes by membership, not by what can be seen: the minimised Notes still
             // belongs to WorkArea 2, so no WorkArea counts as empty.
             w.stack(2, {w.open("Editor", "Notes")});
             w.world().setWindowMinimized(w.windowNumbers.at("Notes"), true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyWorkAreaWorld world;
        c.arrange(world);
        EXPECT_TRUE(world.presentations().empty());
    }
}

TEST(VisibleEmptyWorkAreas, EachDisplayGetsItsOwnPresentationInTheOrderOfTheCurrentSpaces) {
    EmptyWorkAreaWorld world;
    // Filling WorkArea 2 here mirrors the first Desktop, whose window is in WorkArea 1, so the
    // isModelEmpty flags tell the two presentations apart.
    const auto second = world.showSecondDesktop({2});
    auto topology = world.spaces->spaceSnapshot();
    // D2's Space was shown last; reversing the list puts it first, so the expected order can only
    // come from the snapshot.
    std::reverse(topology.currentSpaces.begin(), topology.currentSpaces.end());
    world.spaces->setSnapshot(topology);

    const auto presentations = world.presentations();
    ASSERT_EQ(presentations.size(), 2U);
    EXPECT_TRUE(presentations[0].render.workAreas[0].isModelEmpty) << "display D2's Desktop first, as the snapshot lists it";
    EXPECT_FALSE(presentations[0].render.workAreas[1].isModelEmpty);
    EXPECT_FALSE(presentations[1].render.workAreas[0].isModelEmpty);
    EXPECT_TRUE(presentations[1].render.workAreas[1].isModelEmpty);
    EXPECT_EQ(presentations[0].managedWindowIDs, std::set<std::int64_t>{1002});
}

TEST(VisibleEmptyWorkAreas, APresentationStopsBeingCurrentOnceItsDesktopChangesOrStopsBeingVisible) {
    EmptyWorkAreaWorld world;
    // Held across the change below, to show that the old value itself reports being out of date.
    const auto before = world.presentations();
    ASSERT_EQ(before.size(), 1U);
    // A window enrolled into the empty WorkArea, published.
    world.stack(2, {world.pool(7)});
    world.profile->publishSuccessfulMutation();
    EXPECT_FALSE(before[0].isCurrent());
    EXPECT_TRUE(world.presentations().empty());

    world.stack(2, {});
    world.profile->publishSuccessfulMutation();
    // With WorkArea 2 empty again the Desktop qualifies once more, but through a newly built
    // presentation.
    const auto rebuilt = world.presentations();
    ASSERT_EQ(rebuilt.size(), 1U);
    EXPECT_TRUE(rebuilt[0].isCurrent());
    // The profile is untouched here, so isCurrent() must consult the visible-target checks as well
    // as the Desktop's state.
    world.presentationChecks->setAnswers({.targetIsCurrent = false});
    EXPECT_FALSE(rebuilt[0].isCurrent()) << "the Desktop is no longer proven the visible one";
}

TEST(VisibleEmptyWorkAreas, TheLayerCountAndCaptionFollowTheDesktopsLayers) {
    EmptyWorkAreaWorld world;
    const auto back = world.profile->makeLayer("Back", *world.profile->activeLayer());
    // Back is second in the list but is named as the active layer, so the caption has to follow
    // the active layer and not the first one.
    world.profile->installLayers({world.profile->activeLayer(), back}, back->id());
    // The new active layer is empty everywhere.
    const auto presentations = world.presentations();
    ASSERT_EQ(presentations.size(), 1U);
    EXPECT_EQ(presentations[0].render.layerCount, 2);
    EXPECT_EQ(presentations[0].render.layerLabel(), "Back");
    // Draft still belongs to the first layer, yet WorkArea 1 counts as empty, because only the
    // active layer's windows matter.
    EXPECT_TRUE(presentations[0].render.workAreas[0].isModelEmpty);
}

// EXPECT_DEATH runs its block in a child process, so the world is built inside the block and not
// before it. The second argument is a pattern that must match what the dying process writes to
// stderr.
TEST(VisibleEmptyWorkAreasDeathTest, ACallOffTheModelQueueStopsTheProcess) {
    EXPECT_DEATH(
        {
            EmptyWorkAreaWorld world;
            static_cast<void>(world.model->visibleEmptyWorkAreas().visibleEmptyWorkAreaPresentations());
        },
        "model queue");
}

}  // namespace
}  // namespace corvane
