/*
 * Checks how the controller reconciles focused window changes, above all when the model is busy. A
 * change is tried at once; if the model reports busy, the newest one is kept pending and delivered
 * after the current transition ends or an idle note arrives. The model lists the attempts and
 * holds the idle and presentation callbacks, so a test decides when each fires. Clear focusBusy
 * before ending a transition, otherwise the delivery meets a busy model again.
 */
#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;

// Process and window are fixed, so the uptime alone tells one change from another in the expected
// lists.
ManagedWindowEvent focusChange(double uptime) { return autoTileEvent(Kind::focusedWindowChanged, 40, uptime, 8); }

// Busy attempts are listed too, so a change that is tried and later delivered appears twice.
std::vector<double> reconciledTimes(const AutoTileWorld& world) {
    std::vector<double> times;
    for (const auto& reconciliation : world.model->focusReconciliations) times.push_back(reconciliation.observedAtUptime);
    return times;
}

// A clock the test sets, for exact elapsed times.
struct SetAutomaticMonotonicClock final : AutomaticMonotonicClock {
    double now() const override { return value; }
    // Stays put while the world runs and moves only when a test assigns it.
    double value = 0;
};

TEST(AutoTileFocusChanges, busyChangesInOneTransitionAreDeliveredOnceTheNewestAndAnOlderOneChangesNothing) {
    AutoTileWorld world;
    world.model->focusBusy = true;
    world.model->focusTransitionCurrent = true;
    world.started();
    // The 0.5 comes last but is older than 2.0. It gets its own attempt, yet must not displace 2.0
    // as the pending change.
    for (const double uptime : {1.0, 2.0, 0.5}) world.controller->reconcileFocusedWindowChangeEvent(focusChange(uptime));
    world.run(0.1);
    EXPECT_EQ(reconciledTimes(world), (std::vector<double>{1.0, 2.0, 0.5}));
    EXPECT_EQ(world.model->idleCallbacks.size(), 1u) << "one delivery arranged";

    world.model->focusBusy = false;
    world.model->endFocusTransitions();
    world.run(0.1);
    EXPECT_EQ(reconciledTimes(world), (std::vector<double>{1.0, 2.0, 0.5, 2.0}));
    EXPECT_FALSE(world.controller->state().pendingFocusedWindowChange);
}

// Enters through the intake with submit() instead of calling the controller directly.
TEST(AutoTileFocusChanges, anIntakeFocusChangeWithProcessEvidenceIsReconciled) {
    AutoTileWorld world;
    world.started();
    world.submit(focusChange(1.0));
    world.run(0.1);
    ASSERT_EQ(world.model->focusReconciliations.size(), 1u);
    EXPECT_EQ(world.model->focusReconciliations[0].pid, 40);
}

TEST(AutoTileFocusChanges, onlyAnAppliedAndAcknowledgedPresentationIsTracedWithItsLatency) {
    struct Case {
        FocusPresentationOutcome outcome;
        bool acknowledged;
        bool traced;
    };
    for (const Case& c : {Case{FocusPresentationOutcome::applied, true, true}, Case{FocusPresentationOutcome::applied, false, false},
                          Case{FocusPresentationOutcome::alreadyAbsentOrDifferentOwner, true, false}}) {
        AutoTileWorld world;
        auto clock = std::make_shared<SetAutomaticMonotonicClock>();
        // The clock has to be in place before started(). Event and clock both begin at 0, so
        // moving the clock to 0.0125 s gives exactly 12.5 ms.
        world.monotonicClock = clock;
        world.started();
        world.controller->reconcileFocusedWindowChangeEvent(focusChange(0.0));
        world.run(0.1);
        ASSERT_EQ(world.model->focusPresentationCompletions.size(), 1u);
        clock->value = 0.0125;
        world.model->focusPresentationCompletions[0](c.outcome, c.acknowledged);
        const auto traces = world.traces("workspace.focused-window-change.verified-and-presented");
        ASSERT_EQ(traces.size(), c.traced ? 1u : 0u);
        if (c.traced) {
            EXPECT_NE(traces[0].find("intakeToPresentationMs=12.5 pid=40"), std::string::npos) << traces[0];
        }
    }
}

TEST(AutoTileFocusChanges, afterAStopAndStartTheNextBusyChangeIsDeliveredAgain) {
    AutoTileWorld world;
    world.model->focusBusy = true;
    world.model->focusTransitionCurrent = true;
    world.started();
    world.controller->reconcileFocusedWindowChangeEvent(focusChange(1.0));
    world.run(0.1);
    world.controller->stop(false);
    world.model->endFocusTransitions();
    world.run(0.1);
    EXPECT_EQ(world.model->focusReconciliations.size(), 1u) << "a stopped controller reconciles nothing";

    world.model->focusTransitionCurrent = true;
    world.controller->start();
    world.controller->reconcileFocusedWindowChangeEvent(focusChange(2.0));
    world.run(0.1);
    ASSERT_EQ(world.model->idleCallbacks.size(), 1u);
    world.model->focusBusy = false;
    world.model->endFocusTransitions();
    world.run(0.1);
    // One busy attempt for 1.0, one for 2.0, then the delivery of 2.0.
    EXPECT_EQ(reconciledTimes(world), (std::vector<double>{1.0, 2.0, 2.0}));
}

// With no transition to wait for, there is no end to hang a callback on. The change is tried,
// requeued once, and then stays pending until the idle note causes the third attempt. The mouse
// intent takes the same pending route as a window event.
TEST(AutoTileFocusChanges, busyWithNoTransitionRequeuesOnceThenWaitsForTheIdleNote) {
    AutoTileWorld world;
    world.model->focusBusy = true;
    world.started();
    world.controller->noteExactMouseFocusIntent(MouseFocusIntentEvidence{.observedAtUptime = 1.0});
    world.run(1);
    EXPECT_EQ(world.model->focusReconciliations.size(), 2u) << "once again at once, then no spinning";

    world.model->focusBusy = false;
    world.controller->noteFocusTransitionsBecameIdle();
    world.run(0.1);
    EXPECT_EQ(world.model->focusReconciliations.size(), 3u);
    EXPECT_FALSE(world.controller->state().pendingFocusedWindowChange);
}

}  // namespace
}  // namespace corvane::testing
