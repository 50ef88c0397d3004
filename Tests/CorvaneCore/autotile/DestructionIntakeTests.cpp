/*
 * Follows a destroyed window from its event through the closure reservation, the note for
 * retirement and the attempt to carry focus on, to the background retirement that begins once the
 * reservation releases its work. The model in AutoTileWorld records the calls and holds the
 * reservations, so tests release the work by hand and then read call counts, traces and virtual
 * times. Several tests depend on the order of submit, run, release and stop, because a change in
 * that order moves or ends the timed chain.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;
using Evidence = WindowDestructionEvidence;

// The pid is always 40 and the window 8, which the trace details checked below repeat.
ManagedWindowEvent destroyedWindow(double uptime, std::optional<Evidence> evidence = std::nullopt) {
    ManagedWindowEvent event = autoTileEvent(Kind::windowDestroyed, 40, uptime, 8);
    event.destructionEvidence = evidence;
    return event;
}

TEST(AutoTileDestructionIntake, theEvidenceDecidesProcessTerminationAndWhatIsNotedForRetirement) {
    struct Case {
        std::optional<Evidence> evidence;
        bool processTermination;
        Evidence noted;
    };
    // An event without evidence is noted as an accessibility notification, and only
    // applicationTermination marks the reservation as a process termination.
    for (const Case& c : {Case{Evidence::applicationTermination, true, Evidence::applicationTermination},
                          Case{Evidence::corroboratedWindowRemoval, false, Evidence::corroboratedWindowRemoval},
                          Case{std::nullopt, false, Evidence::accessibilityNotification}}) {
        AutoTileWorld world;
        world.started();
        world.submit(destroyedWindow(0.5, c.evidence));
        world.run(0.05);
        ASSERT_EQ(world.model->reservations.size(), 1u);
        EXPECT_EQ(world.model->reservations[0].reservation.processTermination, c.processTermination);
        ASSERT_EQ(world.model->destructionNotes.size(), 1u);
        EXPECT_EQ(world.model->destructionNotes[0].evidence, c.noted);
        // The limit lies 11 seconds after the event's own time of 0.5.
        EXPECT_EQ(world.model->destructionNotes[0].retainUntil, 11.5) << "kept until the reservation's deadline";
        EXPECT_TRUE(world.controller->state().forceFullScan);
        const auto reserved = world.traces("workspace.window-closure.reserved");
        ASSERT_EQ(reserved.size(), 1u);
        for (const char* detail : {"baselineCanonicalCount=0", "baselineFocusedWindowID=none", "baselineProfileRevision=none", "pid=40", "windowID=8"}) {
            EXPECT_NE(reserved[0].find(detail), std::string::npos) << detail;
        }
        EXPECT_TRUE(world.coordinator->recorded().empty()) << "no candidate before closure work releases the window";
    }
}

TEST(AutoTileDestructionIntake, aTimeThatIsNotFiniteReservesAtNowWhileTheNoteGetsItAsItCame) {
    AutoTileWorld world;
    world.started();
    // Lets time pass first, so that falling back to zero instead of now would show.
    world.run(1);
    world.submit(destroyedWindow(std::nan("")));
    // No run comes between the submit and these checks, so the reservation and the note must both
    // be made before submit returns.
    ASSERT_EQ(world.model->reservations.size(), 1u);
    EXPECT_EQ(world.model->reservations[0].reservation.destructionObservedAtUptime, world.model->reservations[0].now);
    ASSERT_EQ(world.model->destructionNotes.size(), 1u);
    // NaN is unequal even to itself, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(world.model->destructionNotes[0].observedAtUptime));
}

TEST(AutoTileDestructionIntake, aReservationThatCannotBeCarriedOnIsDeclinedAndAStoppedControllerDeclinesSilently) {
    struct Case {
        bool restores;
        bool stopsFirst;
        std::size_t declines;
        std::size_t declinedTraces;
    };
    // In order: focus can be carried on, focus cannot be carried on, and the controller stops in
    // between. The last one declines although the model could restore focus, and it leaves no
    // trace.
    for (const Case& c : {Case{true, false, 0, 0}, Case{false, false, 1, 1}, Case{true, true, 1, 0}}) {
        AutoTileWorld world;
        world.model->restoresReservedFocus = c.restores;
        world.started();
        // Stops the controller while the reservation is being made, so the stop falls between
        // reserving and restoring focus.
        if (c.stopsFirst) world.model->onReserve = [&world] { world.controller->stop(false); };
        world.submit(destroyedWindow(0.5));
        world.run(0.05);
        EXPECT_EQ(world.model->count("restoreReservedFocus"), c.stopsFirst ? 0u : 1u);
        EXPECT_EQ(world.model->count("declineReservation"), c.declines);
        const auto declined = world.traces("workspace.window-closure.declined");
        ASSERT_EQ(declined.size(), c.declinedTraces);
        if (!declined.empty()) {
            EXPECT_NE(declined[0].find("terminalReason=preflight-declined"), std::string::npos);
        }
    }
}

TEST(AutoTileDestructionIntake, aClaimThatIsNotTheOwnerIsOnlyTraced) {
    AutoTileWorld world;
    world.model->reservationClaim.isOwner = false;
    world.started();
    world.submit(destroyedWindow(0.5));
    world.run(0.05);
    // The reservation is still traced, but a claim without ownership leads to neither a note nor a
    // focus restore.
    EXPECT_EQ(world.traces("workspace.window-closure.reserved").size(), 1u);
    EXPECT_TRUE(world.model->destructionNotes.empty());
    EXPECT_EQ(world.model->count("restoreReservedFocus"), 0u);
}

TEST(AutoTileDestructionIntake, releasedWorkRetiresInTheBackgroundTenTimesThenLeavesTheWindowToAnEventTick) {
    AutoTileWorld world;
    // Holds the first regular tick back far beyond the few seconds run here, so that it does not
    // mix with the ticks under test.
    world.configuration.initialTickDelayOverride = 100;
    // The model keeps reporting the retirement as not done, which drives the chain to its limit.
    world.model->backgroundRetirementDone = false;
    world.started();
    world.submit(destroyedWindow(0.5));
    world.run(0.05);
    const double released = world.runtime.uptime();
    world.model->reservations[0].releaseGenericWork();
    world.run(3);
    const auto& tries = world.model->backgroundRetirementUptimes;
    ASSERT_EQ(tries.size(), 10u);
    // Tries are 0.12 s apart, counted from the release: the first at 0.12, the tenth at 1.2. The
    // event tick checked below takes the place of an eleventh try, at 1.32.
    for (std::size_t index = 0; index < tries.size(); ++index) EXPECT_NEAR(tries[index], released + 0.12 * double(index + 1), 1e-6);
    const auto eventTicks = world.updateTimes(WorkspaceEventKind::windowServer);
    ASSERT_EQ(eventTicks.size(), 1u);
    EXPECT_NEAR(eventTicks[0], tries.back() + 0.12, 1e-6);
    EXPECT_FALSE(world.coordinator->recorded().empty()) << "the window's candidate follows its release";
}

TEST(AutoTileDestructionIntake, aStopEndsTheBackgroundRetirementChain) {
    AutoTileWorld world;
    world.model->backgroundRetirementDone = false;
    world.started();
    world.submit(destroyedWindow(0.5));
    world.run(0.05);
    world.model->reservations[0].releaseGenericWork();
    // Long enough for the tries at 0.12 and 0.24 but not for the one at 0.36, hence exactly two
    // after the stop.
    world.run(0.3);
    world.controller->stop(false);
    world.run(3);
    EXPECT_EQ(world.model->backgroundRetirementUptimes.size(), 2u);
}

TEST(AutoTileDestructionIntake, pollingModeForcesATickAndAnEventTickAndSubmitsNoHint) {
    AutoTileWorld world;
    world.configuration.eventDrivenAutoTileEnabled = false;
    world.configuration.initialTickDelayOverride = 100;
    world.started();
    world.run(0.05);
    // Taken before the submit because the event tick is timed from the event, not from the release
    // that follows 0.05 s later.
    const double submitted = world.runtime.uptime();
    world.submit(destroyedWindow(0.5));
    EXPECT_TRUE(world.controller->state().forceFullScan);
    world.run(0.05);
    world.model->reservations[0].releaseGenericWork();
    world.run(1);
    const auto eventTicks = world.updateTimes(WorkspaceEventKind::windowServer);
    ASSERT_FALSE(eventTicks.empty());
    EXPECT_NEAR(eventTicks[0], submitted + 0.12, 1e-6);
    // The model's done flag keeps its default here, and the chain ends after a single try.
    EXPECT_EQ(world.model->backgroundRetirementUptimes.size(), 1u) << "the background retirement still runs";
    EXPECT_TRUE(world.coordinator->recorded().empty());
}

}  // namespace
}  // namespace corvane::testing
