// The layout manager's notes to the retirement judge: a destroyed window's
// evidence and its Desktop's last destruction, and the windows of the
// Desktop shown at sleep.

#include "CorvaneCore/retirement/RetirementLayoutWorld.hpp"

#include <gtest/gtest.h>
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"

namespace corvane::testing {
namespace {

double lastDestruction(RetirementLayoutWorld& world, const std::string& key) {
    return world.retirementRuntime->lifecycle().withLock(
        [&](const WorkspaceModelRuntime::LifecycleState& state) { return state.lastWindowDestroyedUptime.at(key); });
}

TEST(WindowDestructionNoteTest, TheDestroyedWindowsDesktopOrElseTheShownOneOrElseNoneRemembersTheLatestDestruction) {
    RetirementLayoutWorld world;
    fill(*world.other->activeLayer(), world.pool, 1, {1});
    const auto note = [&](std::uint32_t number, double at) {
        world.retiring->windowRetirement().noteAutomaticWindowDestroyed(*world.pool(number)->nativeWindowIdentity(), at, std::nullopt,
                                                     WindowDestructionEvidence::accessibilityNotification);
        world.runtime.runUntilIdle(0);
    };
    // Tracked on Desktop 2 though Desktop 1 shows; notes arriving out of order.
    note(1, 150);
    note(1, 140);
    EXPECT_EQ(lastDestruction(world, world.other->nativeSpaceID()), 150);
    // Tracked nowhere: the Desktop shown.
    note(2, 160);
    EXPECT_EQ(lastDestruction(world, world.profile->nativeSpaceID()), 160);
    // Nothing shown: the empty key.
    world.spaces->setSnapshot({});
    note(3, 170);
    EXPECT_EQ(lastDestruction(world, ""), 170);
    EXPECT_EQ(world.traces("window.retirement.suspected").size(), 4u);
}

TEST(WindowDestructionNoteTest, ANoteFromBeforeTheCurrentTransitionIsAttributedButNotRecorded) {
    RetirementLayoutWorld world;
    world.runtime.advance(10);
    world.judge->enterSleepingQuarantine();
    world.systemLog.clear();
    world.retiring->windowRetirement().noteAutomaticWindowDestroyed(*world.pool(1)->nativeWindowIdentity(), world.now() - 5, std::nullopt,
                                                 WindowDestructionEvidence::accessibilityNotification);
    world.runtime.runUntilIdle(0);
    EXPECT_TRUE(world.traces("window.retirement.suspected").empty());
    EXPECT_EQ(lastDestruction(world, world.profile->nativeSpaceID()), world.now() - 5);
}

TEST(SystemSleepNoteTest, TheShownDesktopsWindowsAreThePreSleepCohort) {
    RetirementLayoutWorld world;
    fill(world.main(), world.pool, 1, {1, 2});
    fill(world.main(), world.pool, 2, {3});
    fill(*world.other->activeLayer(), world.pool, 1, {4});
    world.retiring->windowRetirement().noteAutomaticSystemWillSleep();
    const auto diagnostics = world.judge->diagnostics();
    EXPECT_EQ(diagnostics.quarantineState, WindowRetirementQuarantineState::sleeping);
    EXPECT_EQ(diagnostics.unresolvedPreSleepIdentityCount, 3);
    EXPECT_EQ(world.traces("system.sleep.retirement-quarantine-entered").size(), 1u);
}

TEST(SystemSleepNoteTest, AWakeBeforeTheCohortIsTakenLeavesItUnwritten) {
    RetirementLayoutWorld world;
    fill(world.main(), world.pool, 1, {1, 2});
    // The wake is already queued on the model queue when the sleep note asks it for the cohort.
    world.retirementRuntime->queue()->async([&] { world.judge->reinforceWakeRecovery(std::nullopt, {}); });
    world.retiring->windowRetirement().noteAutomaticSystemWillSleep();
    const auto diagnostics = world.judge->diagnostics();
    EXPECT_NE(diagnostics.quarantineState, WindowRetirementQuarantineState::sleeping);
    EXPECT_EQ(diagnostics.unresolvedPreSleepIdentityCount, 0);
}

}  // namespace
}  // namespace corvane::testing
