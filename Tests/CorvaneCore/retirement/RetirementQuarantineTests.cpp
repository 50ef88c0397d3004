/*
 * Follows the quarantine that sleep and wake put on retirements. Entering it yields a generation,
 * which is needed to record the cohort of windows on the Desktop shown at that moment; a wake
 * starts a further generation with its own cohort, after which the sleep's can no longer be
 * written. Windows of the cohort's Desktop wait, while those of another Desktop or of a terminated
 * process are judged as usual. Cohort windows are accounted for by later observations, and once
 * the cohort is empty the quarantine ends. Most tests note the stronger removal evidence, which
 * needs one sample, so that a wait can be put down to the quarantine.
 */
#include "RetirementTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::editorCapture;
using testing::ObservedWindow;
using testing::RetirementWorld;
using testing::retirementTrackingID;

// Asleep with Desktop A's cohort {11, 12}.
std::uint64_t sleepWithCohortOfA(RetirementWorld& world, double at) {
    world.uptime = at;
    const auto generation = world.coordinator.enterSleepingQuarantine();
    EXPECT_TRUE(world.coordinator.recordPreSleepCohort(generation, "A", {retirementTrackingID(11), retirementTrackingID(12)}));
    return generation;
}

TEST(RetirementQuarantine, SleepBlocksTheCohortsDesktopOnlyAndNeverATerminatedProcess) {
    RetirementWorld world;
    sleepWithCohortOfA(world, 100);
    // Windows 11 and 31 get the same evidence after the sleep began, so their different answers
    // come from their Desktops alone.
    world.destroyed(11, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    world.destroyed(31, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    world.coordinator.authorizeProcessTermination(testing::kViewerProcess, {}, 100.0);
    world.systemLog.clear();

    // Window 21 is given no Desktop, just like the blocked window 11, so its authorisation shows
    // that the end of its process outranks the block.
    EXPECT_EQ(world.observe({{.number = 11}, {.number = 31, .profileID = "B"}, {.number = 21, .process = testing::kViewerProcess}}, 100.1,
                            editorCapture()),
              (std::vector<std::string>{"awaiting(retirement-quarantine)", "authorized(destroyedAndCorroborated)", "authorized(processTerminated)"}));
    // The blocked window traces nothing.
    for (const auto& line : world.traces()) EXPECT_EQ(line.find("trackingID=" + retirementTrackingID(11).uuidString()), std::string::npos) << line;
}

TEST(RetirementQuarantine, WithNoDesktopShownAtSleepEveryDesktopWaits) {
    RetirementWorld world;
    const auto generation = world.coordinator.enterSleepingQuarantine();
    // A cohort without a Desktop is accepted and blocks Desktop B as well, where window 31 was let
    // through when the cohort named A.
    ASSERT_TRUE(world.coordinator.recordPreSleepCohort(generation, std::nullopt, {}));
    world.destroyed(11, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    world.destroyed(31, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    EXPECT_EQ(world.observe({{.number = 11}, {.number = 31, .profileID = "B"}}, 100.1, editorCapture()),
              (std::vector<std::string>{"awaiting(retirement-quarantine)", "awaiting(retirement-quarantine)"}));
}

TEST(RetirementQuarantine, TheCohortIsWrittenOnlyForTheSleepItBelongsTo) {
    RetirementWorld world;
    const auto generation = world.coordinator.enterSleepingQuarantine();
    world.coordinator.reinforceWakeRecovery("A", {retirementTrackingID(11)});
    EXPECT_FALSE(world.coordinator.recordPreSleepCohort(generation, "B", {}));
    // The wake raised the generation by one, so this number is the current one. It is refused all
    // the same, because a cohort can be recorded while asleep and not once recovery has begun.
    EXPECT_FALSE(world.coordinator.recordPreSleepCohort(generation + 1, "B", {}));
    // The one identity is window 11 from the wake. Had either refused call gone through, its empty
    // cohort would have replaced it.
    EXPECT_EQ(world.coordinator.diagnostics().unresolvedPreSleepIdentityCount, 1);
}

TEST(RetirementQuarantine, EvidenceFromBeforeSleepIsGoneAfterIt) {
    RetirementWorld world;
    // This evidence would authorise with a single sample if no sleep came between, so the answer
    // below shows that it was dropped.
    world.destroyed(11, 99.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    world.uptime = 100;
    world.coordinator.enterSleepingQuarantine();
    world.coordinator.reinforceWakeRecovery("B", {retirementTrackingID(40)});
    EXPECT_EQ(world.observeOne({.number = 11}, 100.5, editorCapture()), "invalidated(destruction-evidence-unavailable)");
}

TEST(RetirementQuarantine, AfterWakeAPreSleepWindowWaitsUntilEveryOtherOneIsAccountedFor) {
    // The editor keeps window 15; 11 and 12 are not listed.
    const auto capture = testing::signature({{700, 15}, {800, 21}});
    for (const bool otherSeenAlive : {true, false}) {
        RetirementWorld world;
        world.uptime = 100;
        world.coordinator.enterSleepingQuarantine();
        world.coordinator.reinforceWakeRecovery("A", {retirementTrackingID(11), retirementTrackingID(12)});
        world.destroyed(11, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
        // Window 11 has fresh evidence and is missing from the capture, but window 12 of the same
        // cohort is still unexplained. Several windows missing at once after a wake may mean an
        // incomplete list rather than closed windows.
        EXPECT_EQ(world.observeOne({.number = 11}, 100.1, capture), "awaiting(retirement-quarantine)");
        // Window 13 is outside the cohort and has no evidence, and the lack of evidence is
        // reported even while the quarantine lasts.
        EXPECT_EQ(world.observeOne({.number = 13}, 100.1, capture), "invalidated(destruction-evidence-unavailable)");

        if (otherSeenAlive) {
            // A live reading takes window 12 out of the cohort, which leaves 11 as its last
            // member.
            world.observeOne({.number = 12, .liveness = WindowLiveness::valid}, 100.2, capture);
        } else {
            // This evidence needs two samples, so window 12 is not authorised here. Being
            // suspected with evidence from after the wake is enough to stop it from holding up
            // window 11.
            world.destroyed(12, 100.2);
            world.observeOne({.number = 12}, 100.2, capture);  // a suspicion with current evidence
        }
        EXPECT_EQ(world.observeOne({.number = 11}, 100.3, capture), "authorized(destroyedAndCorroborated)") << "other seen alive: " << otherSeenAlive;
    }
}

TEST(RetirementQuarantine, AWindowCreatedAfterWakeWaitsForTheQuarantineToEnd) {
    RetirementWorld world;
    // No sleep was recorded before; a wake opens the quarantine by itself, which also makes it
    // generation 1 in the trace below.
    world.coordinator.reinforceWakeRecovery("A", {retirementTrackingID(11)});
    world.destroyed(14, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    // Window 14 is not in the cohort and has full evidence, yet it waits because it is on the
    // quarantined Desktop.
    EXPECT_EQ(world.observeOne({.number = 14}, 100.1, editorCapture()), "awaiting(retirement-quarantine)");
    // Window 11 seen alive empties the cohort; the same pass ends the quarantine.
    world.observe({{.number = 11, .liveness = WindowLiveness::valid}}, 100.2, editorCapture());
    EXPECT_EQ(world.coordinator.diagnostics().quarantineState, WindowRetirementQuarantineState::normal);
    EXPECT_EQ(world.traces("system.wake.retirement-quarantine-cleared"),
              (std::vector<std::string>{"event=system.wake.retirement-quarantine-cleared transitionGeneration=1"}));
    world.destroyed(14, 100.25, WindowDestructionEvidence::corroboratedWindowRemoval);
    EXPECT_EQ(world.observeOne({.number = 14}, 100.3, editorCapture()), "authorized(destroyedAndCorroborated)");
}

TEST(RetirementQuarantine, AWindowSeenAliveOnAnotherDesktopLeavesTheCohortAsItIs) {
    RetirementWorld world;
    world.coordinator.reinforceWakeRecovery("A", {retirementTrackingID(11)});
    // The number matches the cohort, but the window was seen under Desktop B while the cohort is
    // A's, so window 11 still counts as unresolved and the recovery goes on.
    world.observe({{.number = 11, .liveness = WindowLiveness::valid, .profileID = "B"}}, 100.2, editorCapture());
    EXPECT_EQ(world.coordinator.diagnostics().quarantineState, WindowRetirementQuarantineState::recovering);
}

TEST(RetirementQuarantine, WakeWithoutWindowsClearsAtOnce) {
    RetirementWorld world;
    world.coordinator.enterSleepingQuarantine();
    // Sleep was generation 1, so the wake returns 2. With an empty cohort there is nothing to wait
    // for, and the same call both reinforces and clears the quarantine without an observation.
    EXPECT_EQ(world.coordinator.reinforceWakeRecovery("A", {}), 2u);
    EXPECT_EQ(world.traces(), (std::vector<std::string>{
                                  "event=system.sleep.retirement-quarantine-entered transitionGeneration=1",
                                  "event=system.wake.retirement-quarantine-reinforced transitionGeneration=2 unresolvedPreSleepIdentityCount=0",
                                  "event=system.wake.retirement-quarantine-cleared transitionGeneration=2",
                              }));
    EXPECT_EQ(world.coordinator.diagnostics().quarantineState, WindowRetirementQuarantineState::normal);
}

}  // namespace
}  // namespace corvane
