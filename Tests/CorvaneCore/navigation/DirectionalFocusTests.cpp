/*
 * Steps the focus between the WorkAreas of one Desktop split in halves and checks where the next
 * step starts from. DirectionalFocusWorld wires navigation and intent to a scripted executor, runs
 * each step on the model queue and turns thrown errors into text. An empty WorkArea is held as the
 * logical focus, a WorkArea with a window gives it up, and an anchor remembers the last one
 * reached. Both stores share one generation counter, which the tests read to show that a blocked
 * or failed step left it unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane::testing {
namespace {

// Desktop 1 in halves on the one display, both WorkAreas empty; the
// executor is scripted, WorkArea 2 answering as selected without a window.
struct DirectionalFocusWorld : LayoutWorld {
    DirectionalFocusWorld() {
        layout(halves());
        profile->setInitialized(true);
        executor->emptyWorkAreas = {2};
        transition = makeFocusTransitionCurrent(1);
    }

    // Inside an explicit operation, on the model queue as the command runs it.
    std::string step(WorkAreaFocusDirection direction) {
        // Stays empty if the closure never runs. Standard exceptions are caught inside the queued
        // closure, so such a failure reaches the test as "error: " text and does not cross the
        // queue as an exception.
        std::string outcome;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            outcome = modelRuntime->queue()->syncResult([&] {
                try {
                    return navigation->directionalFocusWorkArea(direction, transition, capability, std::nullopt);
                } catch (const std::exception& error) {
                    return std::string("error: ") + error.what();
                }
            });
        });
        return outcome;
    }
    std::uint64_t generation() const { return logicalFocus->generation().value(); }

    // The shared_ptr passed here has no owner and merely points at the counter inside
    // logicalFocus, so changes to either store move one number. logicalFocus has to outlive the
    // anchor; being a base-class member, it is built before it and destroyed after it.
    std::shared_ptr<WorkAreaNavigationAnchorStore> anchor = std::make_shared<WorkAreaNavigationAnchorStore>(
        std::shared_ptr<DirectionalIntentGeneration>(std::shared_ptr<void>{}, &logicalFocus->generation()));
    std::shared_ptr<DirectionalIntent> intent = std::make_shared<DirectionalIntent>(
        DirectionalIntent::Collaborators{logicalFocus, anchor, launchArbiter, spaces, desktopShortcutAuthority, geometryGate, log});
    std::shared_ptr<FakeWorkspaceFocusExecutor> executor = std::make_shared<FakeWorkspaceFocusExecutor>();
    // Built from the members above, so it must stay declared after them: members are initialised
    // in declaration order, and a service declared later would be passed in before it was
    // constructed.
    std::shared_ptr<CrossDisplayWorkAreaNavigation> navigation = std::make_shared<CrossDisplayWorkAreaNavigation>(CrossDisplayWorkAreaNavigation::Services{
        .layoutManager = manager, .intent = intent, .logicalFocus = logicalFocus, .anchor = anchor, .focusExecutor = executor});
    FocusTransitionID transition{};
};

TEST(DirectionalWorkAreaFocus, aStepOntoAnEmptyWorkAreaHoldsTheLogicalFocusAndTheNextStepStartsThere) {
    DirectionalFocusWorld world;
    EXPECT_EQ(world.step(WorkAreaFocusDirection::right), "Selected empty WorkArea 2.");
    const auto focus = world.logicalFocus->focus();
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->workAreaID, 2);
    EXPECT_EQ(focus->nativeSpaceID, world.space.key());
    EXPECT_EQ(world.anchor->anchor()->workAreaID, 2);
    EXPECT_EQ(world.traces("workspace.directional-focus.completed").size(), 1u);

    // Right of the empty WorkArea is the display's edge; the anchor stays.
    const std::uint64_t before = world.generation();
    EXPECT_EQ(world.step(WorkAreaFocusDirection::right), "No visible WorkArea right of Desktop 1, WorkArea 2.");
    // A step that hits the edge may not move the generation, or a caller that captured the number
    // earlier would be treated as stale.
    EXPECT_EQ(world.generation(), before);
    EXPECT_EQ(world.logicalFocus->focus(), focus);

    // Landing on a WorkArea with a window gives the logical focus up.
    EXPECT_EQ(world.step(WorkAreaFocusDirection::left), "Focused WorkArea 1.");
    EXPECT_FALSE(world.logicalFocus->focus().has_value());
    EXPECT_EQ(world.anchor->anchor()->workAreaID, 1);
    // Two entries for three steps: the one that hit the edge never reached the executor.
    EXPECT_EQ(world.executor->focusedWorkAreas, (std::vector<std::int64_t>{2, 1}));
}

TEST(DirectionalWorkAreaFocus, anAnchorFromBeforeASpaceOrDisplayChangeIsIgnoredAndCleared) {
    DirectionalFocusWorld world;
    world.step(WorkAreaFocusDirection::right);
    // The first step stored the anchor with Space generation 0; the current one is now 1, so the
    // stored WorkArea 2 no longer counts as the source.
    ++world.desktopShortcutAuthority->currentGeneration;
    // From the anchor this would be a wall; the selected WorkArea 1 is the source now.
    EXPECT_EQ(world.step(WorkAreaFocusDirection::right), "Selected empty WorkArea 2.");
    EXPECT_EQ(world.anchor->anchor()->spaceGeneration, 1u);
    EXPECT_EQ(world.logicalFocus->focus()->spaceGeneration, 1u);
}

// A Desktop visit selects the empty WorkArea as the logical focus and sets
// no anchor: a step from there that finds no WorkArea keeps it (its panel
// keeps the keyboard), and the next step starts from it.
TEST(DirectionalWorkAreaFocus, aLogicalFocusWithoutAnAnchorIsWhereTheStepStartsAndAWallKeepsIt) {
    DirectionalFocusWorld world;
    // Stamped with the generations the intent holds current, because a focus with older numbers
    // could be dropped like the outdated anchor above.
    const LogicalWorkAreaFocus visited{.nativeSpaceID = world.space.key(),
                                       .displayIdentifier = world.space.displayIdentifier,
                                       .workAreaID = 2,
                                       .spaceGeneration = world.intent->currentSpaceGeneration(),
                                       .geometryGeneration = world.intent->currentGeometryGeneration()};
    world.logicalFocus->set(visited);
    ASSERT_FALSE(world.anchor->anchor().has_value());

    EXPECT_EQ(world.step(WorkAreaFocusDirection::right), "No visible WorkArea right of Desktop 1, WorkArea 2.");
    EXPECT_EQ(world.logicalFocus->focus(), visited);
    EXPECT_EQ(world.step(WorkAreaFocusDirection::left), "Focused WorkArea 1.");
    EXPECT_FALSE(world.logicalFocus->focus().has_value());
}

TEST(DirectionalWorkAreaFocus, aFailedStepPutsTheEarlierLogicalFocusBackWithoutAGenerationStep) {
    DirectionalFocusWorld world;
    world.step(WorkAreaFocusDirection::right);
    const auto focus = world.logicalFocus->focus();
    const std::uint64_t before = world.generation();
    // Makes the executor fail when the next step asks it for WorkArea 1. The earlier focus on
    // WorkArea 2 then has to return in full, while the generation reads as it did before the step.
    world.executor->error = std::make_exception_ptr(WindowError::noFocusedWindow());
    EXPECT_EQ(world.step(WorkAreaFocusDirection::left), "error: No focused window was found.");
    EXPECT_EQ(world.logicalFocus->focus(), focus);
    EXPECT_EQ(world.generation(), before);
}

TEST(DirectionalWorkAreaFocus, refusesWithoutAUsableTopologyOrAManageableDestination) {
    {
        SCOPED_TRACE("no current Space");
        DirectionalFocusWorld world;
        world.spaces->setSnapshot({});
        EXPECT_EQ(world.step(WorkAreaFocusDirection::right), "error: SkyLight could not resolve the current native Space.");
    }
    {
        SCOPED_TRACE("management paused under a logical focus");
        DirectionalFocusWorld world;
        world.step(WorkAreaFocusDirection::right);
        world.managementState->setPaused(true);
        EXPECT_EQ(world.step(WorkAreaFocusDirection::left), "The visible Desktop 1 left is not currently available for management.");
        // The one entry comes from the first step; the step refused by the pause asked for no
        // focus.
        EXPECT_EQ(world.executor->focusedWorkAreas.size(), 1u);
    }
}

TEST(DirectionalWorkAreaFocus, aCurrentSpaceWithoutADesktopNumberAddsNoCandidates) {
    DirectionalFocusWorld world;
    NativeSpaceInfo fullScreen = nativeSpace(9, "FULL", "OTHER-DISPLAY");
    // Index 0 stands for a Space without a Desktop number, so it adds no WorkAreas even though the
    // Space is listed as current.
    fullScreen.desktopIndex = 0;
    fullScreen.kind = NativeSpaceKind::fullScreen();
    const auto candidates = world.modelRuntime->queue()->syncResult(
        [&] { return world.navigation->visibleWorkAreaCandidates({.allSpaces = {}, .currentSpaces = {world.space, fullScreen}, .selectedSpace = world.space}); });
    // Both candidates come from the two halves of Desktop 1. The count is asserted, since the
    // lines below index both entries.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].space, world.space);
    EXPECT_LE(candidates[0].frame.maxX(), candidates[1].frame.minX()) << "WorkArea 1 lies left of WorkArea 2";
}

}  // namespace
}  // namespace corvane::testing
