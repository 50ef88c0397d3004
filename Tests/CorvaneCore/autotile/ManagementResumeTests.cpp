/*
 * Resumes window management on a simulated clock and checks what follows: the extra ticks, the
 * completion and the overlay. A test prepares an AutoTileWorld, calls one entry point of its
 * controller, moves time on with run, and reads the outcome from the recording model, the
 * recording presenter, the controller state or the traces. The initial tick delay of 100 lies far
 * beyond the few seconds a test runs, so the ticks seen come from the resume and not from the
 * ordinary timer.
 */
#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

// The completion keeps a reference to the caller's counter, so the counter has to outlive any run
// that may still call it.
std::shared_ptr<ManagementResumeCompletion> countingCompletion(int& runs) {
    return std::make_shared<ManagementResumeCompletion>([&runs] { ++runs; });
}

// Ticks that never finish the resume, so only its own schedule drives them.
AutoTileWorld& resumeWorld(AutoTileWorld& world) {
    world.configuration.initialTickDelayOverride = 100;
    world.model->defersUpdates = true;
    world.started();
    // The clock has moved by the time a test gets the world back, so offsets are measured from the
    // uptime at the resume and not from zero.
    world.run(0.05);
    return world;
}

TEST(AutoTileManagementResume, fiveResumeTicksComeAfter120msFourTimesThen2sAndThenNone) {
    AutoTileWorld world;
    resumeWorld(world);
    const double resumed = world.runtime.uptime();
    world.controller->noteManagementResumed(nullptr);
    world.run(5);
    std::vector<double> offsets;
    for (const double uptime : world.model->tickUptimes) offsets.push_back(uptime - resumed);
    ASSERT_EQ(offsets.size(), 5u);
    // The sums of the delays: four steps of 0.12 reach 0.48, and 2 s more give 2.48. Running to 5
    // s leaves over two seconds in which a sixth tick would show up.
    const std::vector<double> expected{0.12, 0.24, 0.36, 0.48, 2.48};
    for (std::size_t index = 0; index < expected.size(); ++index) EXPECT_NEAR(offsets[index], expected[index], 1e-6);
    EXPECT_EQ(world.traces("management.resume-reconciliation.requested").size(), 1u);
}

TEST(AutoTileManagementResume, aDesktopResumeOrAReleasedTransitionRaisesTheRemainingTicks) {
    {
        AutoTileWorld world;
        resumeWorld(world);
        world.controller->noteManagementResumed(nullptr);
        world.run(0.25);
        // The count falls when a tick is scheduled, not when it runs. By 0.25 s the ticks for
        // 0.12, 0.24 and 0.36 have been scheduled, so 5 - 3 = 2 remain.
        ASSERT_EQ(world.controller->state().managementResumeImmediateRetriesRemaining, 2);
        world.model->availability = EffectiveManagementAvailability{EffectiveManagementAvailability::DesktopResumePending{}};
        world.controller->reconcilePendingDesktopResume();
        EXPECT_EQ(world.controller->state().managementResumeImmediateRetriesRemaining, 4) << "raised to 5, one scheduled at once";
        EXPECT_EQ(world.traces("desktop-management.resume-reconciliation.requested").size(), 1u);
    }
    {
        AutoTileWorld world;
        resumeWorld(world);
        world.controller->noteManagementResumed(nullptr);
        world.run(0.37);
        ASSERT_EQ(world.controller->state().managementResumeImmediateRetriesRemaining, 1);
        // A released transition raises the count to 3 where a desktop resume raises it to 5: here
        // 1 becomes 3, and scheduling one leaves 2.
        world.controller->noteFocusTransitionReleased();
        EXPECT_EQ(world.controller->state().managementResumeImmediateRetriesRemaining, 2) << "raised to 3, one scheduled at once";
    }
}

TEST(AutoTileManagementResume, pollingModeRunsTheCompletionAfterTheOverlayAndSchedulesNoTick) {
    AutoTileWorld world;
    world.configuration.eventDrivenAutoTileEnabled = false;
    world.feedback->runsCompletions = true;
    resumeWorld(world);
    int runs = 0;
    world.controller->noteManagementResumed(countingCompletion(runs));
    world.run(5);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
    EXPECT_TRUE(world.model->tickUptimes.empty());
}

TEST(AutoTileManagementResume, aFocusPresentationAt100msPresentsOnceAndTheFallbackDoesNothing) {
    AutoTileWorld world;
    // The model keeps the completion of the focus reconciliation, so the test itself decides when
    // the focus presentation finishes.
    world.model->focusReconciliationStarts = true;
    resumeWorld(world);
    world.controller->restoreManagementPresentationAfterResume(nullptr);
    world.run(0.1);
    ASSERT_EQ(world.model->focusReconciliationCompletions.size(), 1u);
    EXPECT_TRUE(world.feedback->shown().empty());
    world.model->focusReconciliationCompletions[0]();
    EXPECT_EQ(world.feedback->shown().size(), 1u);
    // This passes the 250 ms at which the fallback is due; the count stays at 1 because the focus
    // presentation has already shown the overlay.
    world.run(0.5);
    EXPECT_EQ(world.feedback->shown().size(), 1u);

    // This time the focus completion is not called. Nothing is shown at 0.2 s, and the fallback
    // shows the overlay before 0.3 s.
    world.controller->restoreManagementPresentationAfterResume(nullptr);
    world.run(0.2);
    EXPECT_EQ(world.feedback->shown().size(), 1u);
    world.run(0.1);
    EXPECT_EQ(world.feedback->shown().size(), 2u) << "without a focus presentation the fallback presents at 250 ms";
}

// The fallback waits on the timer thread: owning the presenter there made a
// quit during the wait destroy the overlay windows on that thread, which hung
// or crashed the program's end.
TEST(AutoTileManagementResume, aPendingPresentationFallbackLeavesThePresenterToItsOwners) {
    AutoTileWorld world;
    world.model->focusReconciliationStarts = true;
    resumeWorld(world);
    world.controller->restoreManagementPresentationAfterResume(nullptr);
    world.run(0.1);
    // A weak pointer, so that the test does not keep the presenter alive itself.
    const std::weak_ptr<RecordingFeedbackPresenter> presenter = world.feedback;
    world.controller.reset();
    world.feedback.reset();
    EXPECT_TRUE(presenter.expired()) << "the pending fallback still owns the presenter";
    // The fallback comes due here, when the controller and the presenter no longer exist.
    world.run(1);
}

TEST(AutoTileManagementResume, twoRefreshRequestsRefreshOnce) {
    AutoTileWorld world;
    world.model->placeholderToken = "token";
    resumeWorld(world);
    world.controller->requestLifecyclePresentationRefresh();
    world.controller->requestLifecyclePresentationRefresh();
    world.run(0.1);
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
    EXPECT_EQ(world.controller->state().lastOverlayVisibilityToken, "token");
}

TEST(AutoTileManagementResume, aReplacedCompletionRunsExactlyOnceAndTheNewOneAfterTheReconciliation) {
    AutoTileWorld world;
    world.feedback->runsCompletions = true;
    // The setup is written out because resumeWorld would defer the model's updates, and then no
    // tick could finish the resume.
    world.configuration.initialTickDelayOverride = 100;
    world.started();
    world.run(0.05);
    int first = 0;
    int second = 0;
    world.controller->noteManagementResumed(countingCompletion(first));
    world.controller->noteManagementResumed(countingCompletion(second));
    // Still before the first resume tick at 0.12 s: the replaced completion has been run and not
    // dropped, while the new one waits.
    world.run(0.05);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    world.run(1);
    EXPECT_EQ(second, 1) << "run by the tick that finished the resume";
    world.controller->stop(false);
    world.run(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace corvane::testing
