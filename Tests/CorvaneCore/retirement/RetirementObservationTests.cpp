/*
 * Feeds hand-timed samples of windows to the retirement coordinator and compares the disposition
 * strings that come back. A test usually notes a destruction first, which arms evidence for the
 * window, and then observes the window one or more times; an unlisted window observed without that
 * evidence ends as invalidated, so the order matters. The corroboration tests follow how samples
 * add up to an authorisation, and the observation tests follow which answer a single sample gets
 * in a given state. Where the string does not show the state behind it, the tests read the
 * corroboration count, the diagnostics or the trace lines. No world is shared between tests, so
 * times may start at 100.0 again.
 */
#include "RetirementTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::editorCapture;
using testing::ObservedWindow;
using testing::RetirementWorld;
using testing::retirementTrackingID;
using testing::signature;
using Health = WindowRetirementCaptureHealth;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RetirementCorroboration, TwoStableSamplesAtLeastATenthApartAuthoriseADestroyedWindow) {
    RetirementWorld world;
    ASSERT_TRUE(world.destroyed(11, 100.0));
    const ObservedWindow window{.number = 11};

    // The sample at 100.0 counts as the first. The one at 100.05 comes too soon, so the count
    // stays at 1, and the one at 100.15 lies 0.15 after the counted one and completes the proof.
    EXPECT_EQ(world.observeOne(window, 100.0, editorCapture()), "awaiting(first-absence-sample)");
    EXPECT_EQ(world.coordinator.corroborationCount(retirementTrackingID(11)), 1);
    EXPECT_EQ(world.observeOne(window, 100.05, editorCapture()), "awaiting(additional-time-separated-observation-required)");
    EXPECT_EQ(world.coordinator.corroborationCount(retirementTrackingID(11)), 1);
    EXPECT_EQ(world.observeOne(window, 100.15, editorCapture()), "authorized(destroyedAndCorroborated)");

    const auto authorized = world.traces("window.retirement.authorized");
    ASSERT_EQ(authorized.size(), 1u);
    EXPECT_TRUE(contains(authorized[0], "corroborationSource=time-separated-model-samples")) << authorized[0];
    EXPECT_TRUE(contains(authorized[0], "corroborationCount=2")) << authorized[0];
    EXPECT_TRUE(contains(authorized[0], "processEpoch=1700000000.0")) << authorized[0];
    EXPECT_EQ(world.traces("window.retirement.suspected").size(), 4u);  // the notice and three samples
    // The samples at 100.0 and 100.05 were withheld; the third was authorised instead, which is
    // why there is one trace fewer than samples.
    EXPECT_EQ(world.traces("window.retirement.withheld").size(), 2u);

    const auto authorization = testing::authorizationOf(world.last[0]);
    ASSERT_TRUE(authorization);
    EXPECT_EQ(authorization->captureSignature, editorCapture());
    // The issue time is that of the sample that completed the proof, not of the destruction or of
    // the first sample.
    EXPECT_EQ(authorization->issuedAtUptime, 100.15);
}

TEST(RetirementCorroboration, ProofRestartsWhenACaptureIsNotStableOrTheProcessRowsChange) {
    const ObservedWindow window{.number = 11};
    {
        RetirementWorld world;
        world.destroyed(11, 100.0);
        world.observeOne(window, 100.0, editorCapture());
        // A partial capture does not merely fail to count: it takes the count from 1 back to 0.
        // The good sample at 100.2 is therefore a first one again, although it comes 0.2 after the
        // original.
        EXPECT_EQ(world.observeOne(window, 100.05, editorCapture(), Health::partial), "awaiting(capture-partial)");
        EXPECT_EQ(world.coordinator.corroborationCount(retirementTrackingID(11)), 0);
        EXPECT_EQ(world.observeOne(window, 100.2, editorCapture()), "awaiting(first-absence-sample)");
        EXPECT_EQ(world.coordinator.corroborationCount(retirementTrackingID(11)), 1);
    }
    {
        RetirementWorld world;
        world.destroyed(11, 100.0);
        world.observeOne(window, 100.0, editorCapture());
        // The editor opened window 13: its rows changed.
        EXPECT_EQ(world.observeOne(window, 100.2, signature({{700, 12}, {700, 13}, {800, 21}})), "awaiting(first-absence-sample)");
        // The count is 1 before and after the changed rows, because that sample replaces the first
        // instead of adding to it. The next one, 0.2 later, has the same rows for process 700 and
        // so completes the proof, even though process 800 now shows 22 in place of 21.
        EXPECT_EQ(world.coordinator.corroborationCount(retirementTrackingID(11)), 1);
        // Another process's rows do not matter.
        EXPECT_EQ(world.observeOne(window, 100.4, signature({{700, 12}, {700, 13}, {800, 22}})), "authorized(destroyedAndCorroborated)");
    }
}

TEST(RetirementCorroboration, AnObserverConfirmedRemovalNeedsOneSignedCaptureThatShowsTheProcess) {
    RetirementWorld world;
    world.destroyed(11, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    // Even the stronger evidence is not enough while the capture shows nothing of the window's
    // process, since a list that misses the whole process says little about one window.
    EXPECT_EQ(world.observeOne({.number = 11, .processEvidence = false}, 100.0, editorCapture()), "awaiting(target-process-evidence-unavailable)");
    // Just 0.01 later one sample suffices: the observer's confirmation stands in for the second
    // time-separated sample, and the trace names a different corroboration source for it.
    EXPECT_EQ(world.observeOne({.number = 11}, 100.01, editorCapture()), "authorized(destroyedAndCorroborated)");
    EXPECT_TRUE(contains(world.traces("window.retirement.authorized").back(), "corroborationSource=observer-and-fresh-model"));

    // A notification alone never completes the proof with one sample.
    RetirementWorld notified;
    notified.destroyed(11, 100.0, WindowDestructionEvidence::accessibilityNotification);
    EXPECT_EQ(notified.observeOne({.number = 11}, 100.0, editorCapture()), "awaiting(first-absence-sample)");
}

TEST(RetirementCorroboration, ACorroboratedAuthorisationLastsOnePassAndATerminationOneSurvives) {
    RetirementWorld world;
    world.destroyed(11, 100.0, WindowDestructionEvidence::corroboratedWindowRemoval);
    // Window 21 is authorised through the end of its process, window 11 below through its absence
    // from a capture, so the two kinds can be compared after the same later pass.
    world.coordinator.authorizeProcessTermination(testing::kViewerProcess, {testing::observation({.number = 21, .process = testing::kViewerProcess})},
                                                  100.0);
    world.observeOne({.number = 11}, 100.0, editorCapture());
    ASSERT_TRUE(world.coordinator.currentAuthorization(retirementTrackingID(11)));

    // A pass with no windows, no signature and an empty capture is enough to drop the
    // authorisation of window 11. The one for window 21 does not rest on a capture and stays.
    world.observe({}, 100.01, std::nullopt, Health::empty);
    EXPECT_FALSE(world.coordinator.currentAuthorization(retirementTrackingID(11)));
    EXPECT_TRUE(world.coordinator.currentAuthorization(retirementTrackingID(21)));
}

TEST(RetirementObservation, EachRungOfTheLadderDecidesAsItShould) {
    // A case arranges a world at times before 100.0 and then makes one observation at 100.0. The
    // disposition is the answer to that observation alone.
    struct Case {
        const char* name;
        std::function<void(RetirementWorld&)> arrange;
        ObservedWindow window;
        std::optional<WindowRetirementSnapshotSignature> capture;
        std::string disposition;
        std::vector<std::string> traceEvents;  // written by the observation itself
    };
    const auto withEvidence = [](RetirementWorld& world) { world.destroyed(11, 99.0); };
    // The last argument is the deadline up to which the window may still be listed. The
    // observation at 100.0 falls before 100.5, so a listed window is waited for rather than
    // invalidated.
    const auto withGrace = [](RetirementWorld& world) { world.destroyed(11, 99.0, WindowDestructionEvidence::accessibilityNotification, 100.5); };
    // Leaves one counted absence at 99.5. Another absence at 100.0 would complete the proof, so
    // the cases built on this show that a live or listed window overrides a proof already under
    // way.
    const auto suspected = [](RetirementWorld& world) {
        world.destroyed(11, 99.0);
        world.observeOne({.number = 11}, 99.5, editorCapture());
    };
    // The cases show which facts outrank others. A recovery is traced when there was a suspicion,
    // when the wrapper is fresh or when evidence is overturned by a listed row, but not for a
    // window that was healthy all along. The foreign identity has the same pid 700 and another
    // start time, which is enough for a mismatch. In the last case the end of the process outranks
    // both a valid wrapper and a listed row.
    const std::vector<Case> cases{
        {"a healthy window recovers quietly", [](RetirementWorld&) {}, {.liveness = WindowLiveness::valid}, editorCapture(),
         "recovered(retained-ax-wrapper-valid)", {}},
        {"a suspected window seen alive recovers with a trace", suspected, {.liveness = WindowLiveness::valid}, editorCapture(),
         "recovered(retained-ax-wrapper-valid)", {"window.retirement.recovered"}},
        {"a fresh wrapper always traces", [](RetirementWorld&) {}, {.liveness = WindowLiveness::unknown, .fresh = true}, editorCapture(),
         "recovered(fresh-exact-wrapper)", {"window.retirement.recovered"}},
        {"an invalid unlisted window without evidence", [](RetirementWorld&) {}, {}, editorCapture(),
         "invalidated(destruction-evidence-unavailable)", {}},
        {"no native identity", withEvidence, {.hasIdentity = false}, editorCapture(), "invalidated(native-identity-unavailable)", {}},
        {"the identity belongs to another process instance", withEvidence,
         {.identityProcess = ProcessInstanceIdentity{700, Date::fromSecondsSince1970(5)}}, editorCapture(), "invalidated(process-identity-mismatch)",
         {}},
        {"a layer-0 row of the window counts as listed", withEvidence, {}, signature({{700, 11}, {700, 12}}), "recovered(exact-cg-present)",
         {"window.retirement.recovered"}},
        {"a row of another layer does not", withEvidence, {}, signature({{700, 11, 3}, {700, 12}}), "awaiting(first-absence-sample)",
         {"window.retirement.suspected", "window.retirement.withheld"}},
        {"listed within the grace period", withGrace, {.listed = true}, editorCapture(), "awaiting(exact-cg-still-present)",
         {"window.retirement.withheld"}},
        {"listed after an authoritative absence", suspected, {.listed = true}, editorCapture(), "recovered(exact-cg-reappeared-after-absence)",
         {"window.retirement.recovered"}},
        {"liveness unknown with evidence", withEvidence, {.liveness = WindowLiveness::unknown}, editorCapture(), "awaiting(ax-liveness-unknown)", {}},
        {"a stable capture without a signature", withEvidence, {}, std::nullopt, "awaiting(capture-signature-unavailable)", {}},
        {"a terminated process's live window", [](RetirementWorld& world) { world.coordinator.authorizeProcessTermination(
                                                                               testing::kEditorProcess, {}, 99.0); },
         {.liveness = WindowLiveness::valid, .listed = true}, editorCapture(), "authorized(processTerminated)", {}},
    };
    for (const auto& c : cases) {
        RetirementWorld world;
        c.arrange(world);
        // Drops what the arrangement traced, such as the suspicion at 99.5, so that the events
        // compared below come from the one observation.
        world.systemLog.clear();
        EXPECT_EQ(world.observeOne(c.window, 100.0, c.capture), c.disposition) << c.name;
        std::vector<std::string> events;
        // A trace line starts with "event=", which is 6 characters, and the name runs to the first
        // space: "event=window.retirement.withheld trackingID=..." gives
        // "window.retirement.withheld". A line without a space would give the whole rest, as
        // substr cuts an overlong count at the end.
        for (const auto& line : world.traces()) events.push_back(line.substr(6, line.find(' ') - 6));
        EXPECT_EQ(events, c.traceEvents) << c.name;
    }
}

TEST(RetirementObservation, AWindowSeenAliveLosesItsRecordAndEvidence) {
    RetirementWorld world;
    world.destroyed(11, 99.0);
    world.observeOne({.number = 11}, 99.5, editorCapture());
    EXPECT_EQ(world.coordinator.diagnostics().suspectedMissingCount, 1);

    // One valid reading clears the suspicion, the stale wrapper and the evidence together. If the
    // evidence stayed, the absence at 100.2 would follow the one at 99.5 by 0.7 and could
    // authorise the retirement of a window known to have lived in between.
    world.observeOne({.number = 11, .liveness = WindowLiveness::valid}, 100.0, editorCapture());
    EXPECT_EQ(world.coordinator.diagnostics().suspectedMissingCount, 0);
    EXPECT_EQ(world.coordinator.diagnostics().staleWrapperCount, 0);
    EXPECT_FALSE(world.coordinator.requiresRetry());
    // Without evidence it can no longer be retired.
    EXPECT_EQ(world.observeOne({.number = 11}, 100.2, editorCapture()), "invalidated(destruction-evidence-unavailable)");
}

TEST(RetirementObservation, WithoutEvidenceAnUnlistedWindowIsNeverAuthorisedAndKeepsItsFirstSighting) {
    RetirementWorld world;
    // The gaps of 0.2 and more would satisfy the time separation, so it is the missing evidence
    // alone that holds the authorisation back, however often the absence repeats.
    for (const double at : {100.0, 100.2, 100.4, 101.0}) {
        EXPECT_EQ(world.observeOne({.number = 11}, at, editorCapture()), "invalidated(destruction-evidence-unavailable)") << at;
    }
    // Four sightings of the same window leave one record, not four.
    EXPECT_EQ(world.coordinator.diagnostics().suspectedMissingCount, 1);
    // The stale wrapper dates from the first sighting: a second later.
    world.destroyed(11, 101.0, WindowDestructionEvidence::accessibilityNotification, 102.0);
    world.systemLog.clear();
    // The window is listed at 101.5, before the deadline of 102.0, so it is withheld and the trace
    // reports how long its wrapper has been stale.
    world.observeOne({.number = 11, .listed = true}, 101.5, editorCapture());
    const auto withheld = world.traces("window.retirement.withheld");
    ASSERT_EQ(withheld.size(), 1u);
    // 101.5 less the first sighting at 100.0 gives 1500 ms; counted from the notification at 101.0
    // it would be 500. The earlier samples had no evidence, so they add nothing to the
    // corroboration count.
    EXPECT_TRUE(contains(withheld[0], "staleDurationMs=1500")) << withheld[0];
    EXPECT_TRUE(contains(withheld[0], "corroborationCount=0")) << withheld[0];
}

TEST(RetirementObservation, TheGracePeriodEndsInWithdrawnEvidence) {
    RetirementWorld world;
    world.destroyed(11, 100.0, WindowDestructionEvidence::accessibilityNotification, 100.5);
    EXPECT_EQ(world.observeOne({.number = 11, .listed = true}, 100.2, editorCapture()), "awaiting(exact-cg-still-present)");
    // The deadline itself is already too late: at exactly 100.5 the evidence is withdrawn, while
    // at 100.2 the window was still waited for.
    EXPECT_EQ(world.observeOne({.number = 11, .listed = true}, 100.5, editorCapture()), "invalidated(initial-cg-presence-deadline-expired)");
    // The evidence is gone: the same notification cannot arm it again.
    EXPECT_FALSE(world.destroyed(11, 100.0));
}

TEST(RetirementObservation, UnstableCapturesWithholdWithTheirReasons) {
    const std::pair<Health, std::string> cases[] = {
        {Health::empty, "awaiting(capture-empty)"},
        {Health::unstable, "awaiting(capture-unstable)"},
        {Health::partial, "awaiting(capture-partial)"},
    };
    for (const auto& [health, disposition] : cases) {
        RetirementWorld world;
        world.destroyed(11, 100.0);
        // The capture carries a good signature and the window has evidence, so the health value
        // alone accounts for the answer.
        EXPECT_EQ(world.observeOne({.number = 11}, 100.0, editorCapture(), health), disposition);
        const auto withheld = world.traces("window.retirement.withheld");
        ASSERT_EQ(withheld.size(), 1u);
        EXPECT_TRUE(contains(withheld[0], "captureHealth=" + std::string(caseName(health))));
        EXPECT_TRUE(contains(withheld[0], "eventKind=timer"));
    }
}

TEST(RetirementObservation, RetryIsWantedOnlyOutsideQuarantineForAnEvidencedSuspect) {
    RetirementWorld world;
    EXPECT_FALSE(world.coordinator.requiresRetry());
    world.destroyed(11, 100.0);
    world.observeOne({.number = 11}, 100.0, editorCapture());
    // Evidence together with a counted absence makes a later sample worthwhile, since that sample
    // could complete the proof.
    EXPECT_TRUE(world.coordinator.requiresRetry());

    // Entering the quarantine takes no time argument, so the world's uptime is moved by hand
    // first.
    world.uptime = 101;
    const auto generation = world.coordinator.enterSleepingQuarantine();
    world.coordinator.recordPreSleepCohort(generation, "A", {retirementTrackingID(11)});
    // Evidence is noted again after the sleep and again after the wake. Evidence from before a
    // sleep is lost, and without fresh evidence the false answer would prove nothing about the
    // quarantine.
    world.destroyed(11, 101.0);
    world.observeOne({.number = 11}, 101.0, editorCapture());
    EXPECT_FALSE(world.coordinator.requiresRetry());

    world.uptime = 102;
    // Window 12 belongs to the cohort but is not observed, so it stays unaccounted for and keeps
    // the quarantine open while window 11 is judged.
    world.coordinator.reinforceWakeRecovery("A", {retirementTrackingID(11), retirementTrackingID(12)});
    world.destroyed(11, 102.0);
    world.observeOne({.number = 11}, 102.0, editorCapture());
    EXPECT_FALSE(world.coordinator.requiresRetry());
}

}  // namespace
}  // namespace corvane
