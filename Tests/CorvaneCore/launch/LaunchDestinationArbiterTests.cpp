// The arbiter taking in destinations and the launcher input aimed at them:
// which destinations it holds, when a closed source window's destination is
// re-based or dropped, reservations and their proof, and what a session
// opened by a launcher input proves.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace {

// The first revision belongs to the destination already held, the second to one offered in its
// place or to a request that names the wrong revision.
const Uuid kDestinationRevision = launchUuid(100);
const Uuid kReplacementRevision = launchUuid(101);
// Both inputs can make a reservation. The tests tell them apart because only a click gives click
// authority.
constexpr auto kClickInput = WorkAreaLauncherSessionProvenance::launcherClick;
constexpr auto kReturnInput = WorkAreaLauncherSessionProvenance::launcherReturn;

// Publishes the destination instead of seeding it, so the expected activation and focus are set up
// as well. It is created at 10, and the times in the tests count from there.
std::unique_ptr<WorkAreaLaunchArbiter> destinationArbiter() {
    auto arbiter = makeLaunchArbiter();
    EXPECT_TRUE(arbiter->publishDestination(launchDestination(kDestinationRevision, 10)));
    return arbiter;
}

TEST(LaunchDestinationArbiter, aDestinationExpectsItsSourceAndStalesEverythingBefore) {
    const auto arbiter = destinationArbiter();
    const LaunchArbiterState state = arbiter->stateSnapshot();
    // Both are dereferenced below, so the test has to stop here if either is absent.
    ASSERT_TRUE(state.expectedActivation && state.expectedFocus);
    EXPECT_EQ(state.expectedActivation->processIdentity, launchProcess(40));
    EXPECT_EQ(state.expectedActivation->operationToken, kDestinationRevision);
    EXPECT_EQ(state.expectedFocus->nativeIdentity, launchWindow(40, 7));
    // No claim exists yet, so the destination's revision stands in the claim id. After a claim is
    // armed, the lease's id takes that place.
    EXPECT_EQ(state.expectedFocus->claimID, kDestinationRevision);

    // The focus the publication causes is consumed once, and only for its window.
    EXPECT_FALSE(arbiter->consumeExpectedFocus(launchWindow(40, 9), 10.2, 1.0));
    EXPECT_TRUE(arbiter->consumeExpectedFocus(launchWindow(40, 7), 10.2, 1.0));
    // Only 0.3 s have passed, well inside the limit of 1.0, so this refusal comes from the earlier
    // consumption and not from age.
    EXPECT_FALSE(arbiter->consumeExpectedFocus(launchWindow(40, 7), 10.3, 1.0));
}

TEST(LaunchDestinationArbiter, aDestinationWhoseSourceCannotBeProvenResetsTheLaunchState) {
    struct Row {
        const char* name;
        // Changes one part of a destination that would otherwise be accepted, so the row's name
        // gives the reason for the result.
        std::function<void(WorkAreaLaunchDestination&)> spoil;
        bool taken;
    };
    // The age limit includes its end. For a destination created at 12, evidence from 10.5 is
    // accepted and evidence from 10.49 is not. In the first row the source window keeps its own
    // process, so the two process identities no longer agree.
    const std::vector<Row> rows{
        {"a relaunched source process", [](auto& d) { d.sourceProcessIdentity = launchProcess(40, 2000); }, false},
        {"no source window", [](auto& d) { d.sourceWindowIdentity.reset(); }, false},
        {"no bundle identifier", [](auto& d) { d.sourceBundleIdentifier.clear(); }, false},
        {"foreground evidence 1.5 s old", [](auto& d) { d.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(41), "com.example.mail", d.createdAtUptime - 1.5}; }, true},
        {"foreground evidence 1.51 s old", [](auto& d) { d.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(41), "com.example.mail", d.createdAtUptime - 1.51}; }, false},
        {"foreground evidence after the destination", [](auto& d) { d.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(41), "com.example.mail", d.createdAtUptime + 0.01}; }, false},
        {"foreground evidence without bundle", [](auto& d) { d.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(41), "", d.createdAtUptime}; }, false},
        {"foreground evidence without process", [](auto& d) { d.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(0), "com.example.mail", d.createdAtUptime}; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A destination is already held when the spoiled one arrives, so a refusal must also drop
        // the old one. Keeping it would aim a launch at a place the user has left.
        const auto arbiter = destinationArbiter();
        WorkAreaLaunchDestination next = launchDestination(kReplacementRevision, 12);
        row.spoil(next);
        EXPECT_EQ(arbiter->publishDestination(next), row.taken);
        const LaunchArbiterState state = arbiter->stateSnapshot();
        EXPECT_EQ(state.destination, row.taken ? std::optional(next) : std::nullopt);
        if (!row.taken) {
            // What was expected of the old source goes too, or a later focus could be matched to a
            // destination that no longer exists.
            EXPECT_FALSE(state.expectedActivation || state.expectedFocus);
        }
    }
}

TEST(LaunchDestinationArbiter, aClosedSourceIsRebasedOnlyWhileNothingButACompletionHangsOnTheDestination) {
    const NativeWindowIdentity closed = launchWindow(40, 7);
    const NativeWindowIdentity successor = launchWindow(40, 8);
    struct Row {
        const char* name;
        // Adds one thing that depends on the destination. Each row starts from the same
        // destination, so that one thing decides both results.
        std::function<void(LaunchArbiterState&)> hang;
        bool rebased;
        // Differs from rebased in the completion row alone: a completion lets the destination move
        // to a successor window, but keeps it from counting as idle.
        bool clearedIdle;
    };
    // Names the held destination, so the observation built from it counts as evidence for that
    // destination and not as a leftover from another.
    const WorkAreaLaunchEventContext context{.sessionID = launchUuid(5), .destinationRevision = kDestinationRevision, .sessionStartedAtUptime = 10.2};
    const std::vector<Row> rows{
        {"nothing", [](auto&) {}, true, true},
        {"a completion", [](auto& s) { s.completion = LaunchCompletion{.bundleIdentifier = "com.example.editor"}; }, true, false},
        {"a reservation", [](auto& s) { s.reservation = WorkAreaLauncherInteractionReservation{.id = launchUuid(5), .destinationRevision = kDestinationRevision}; }, false, false},
        {"a session", [](auto& s) { s.session = LaunchSession{.id = launchUuid(5), .destinationRevision = kDestinationRevision}; }, false, false},
        {"a creation observation", [&](auto& s) { s.creationObservations.push_back(launchCreation(context, launchWindow(60, 1), 10.3)); }, false, false},
        {"a staged candidate", [](auto& s) { s.stagedCandidates.push_back({.sessionID = launchUuid(5), .destinationRevision = kDestinationRevision}); }, false, false},
        {"a claim", [](auto& s) { s.claim = WorkAreaLaunchClaimLease{.id = launchUuid(6), .destination = launchDestination(kDestinationRevision, 10)}; }, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LaunchArbiterState initial;
        initial.destination = launchDestination(kDestinationRevision, 10);
        row.hang(initial);
        const auto rebasing = makeLaunchArbiter(initial);
        // Window 7 has closed and window 8 of the same process takes its place. The last argument,
        // 14, becomes the creation time of the replacement.
        const auto replacement = rebasing->rebaseDestinationAfterVerifiedWindowClosure(kDestinationRevision, closed, successor, "com.example.editor", 14);
        EXPECT_EQ(replacement.has_value(), row.rebased);
        if (replacement) {
            EXPECT_NE(replacement->revision, kDestinationRevision);
            EXPECT_EQ(replacement->sourceWindowIdentity, successor);
            EXPECT_EQ(replacement->createdAtUptime, 14);
            // The work area's layout did not change when the window closed, so its signature is
            // carried over.
            EXPECT_EQ(replacement->layoutSignature, initial.destination->layoutSignature);
            // The old completion belongs to the previous revision, so it does not survive the
            // move.
            EXPECT_FALSE(rebasing->stateSnapshot().completion);
        } else {
            EXPECT_EQ(rebasing->stateSnapshot(), initial) << "a refused re-base changes nothing";
        }
        // Uses a second arbiter from the same initial state, because the re-base above may already
        // have replaced the destination in the first.
        const auto clearing = makeLaunchArbiter(initial);
        EXPECT_EQ(clearing->clearIdleDestinationAfterVerifiedWindowClosure(kDestinationRevision, closed), row.clearedIdle);
        EXPECT_EQ(clearing->currentDestination().has_value(), !row.clearedIdle);
    }
    // Another window than the destination's source, or another revision, never re-bases.
    LaunchArbiterState initial;
    initial.destination = launchDestination(kDestinationRevision, 10);
    const auto arbiter = makeLaunchArbiter(initial);
    EXPECT_FALSE(arbiter->rebaseDestinationAfterVerifiedWindowClosure(kDestinationRevision, launchWindow(40, 9), successor, "com.example.editor", 14));
    EXPECT_FALSE(arbiter->rebaseDestinationAfterVerifiedWindowClosure(kReplacementRevision, closed, successor, "com.example.editor", 14));
}

TEST(LaunchDestinationArbiter, launcherInputMustComeAfterTheDestinationAndWhileNoClaimIsHeld) {
    const auto arbiter = destinationArbiter();
    // The clock of 11 is fine. The input's own time, 9.99, is what fails, being 0.01 s before the
    // destination was created.
    EXPECT_FALSE(arbiter->reserveLauncherInteraction(9.99, 11, kReturnInput, 1, 0.75, std::nullopt));
    // The destination is 1.0 s old at 11, twice the 0.5 allowed.
    EXPECT_FALSE(arbiter->reserveLauncherInteraction(11, 11, kReturnInput, 1, 0.75, 0.5)) << "older than the maximum destination age";
    EXPECT_TRUE(arbiter->reserveLauncherInteraction(400, 400, kReturnInput, 1, 0.75, std::nullopt)) << "any age without a maximum";

    LaunchArbiterState claimed = arbiter->stateSnapshot();
    // The snapshot also holds the reservation just made at 400. A held reservation does not block
    // a newer one, as the next test shows, so the claim is what refuses the input at 401.
    claimed.claim = WorkAreaLaunchClaimLease{.id = launchUuid(6), .destination = *claimed.destination};
    EXPECT_FALSE(makeLaunchArbiter(claimed)->reserveLauncherInteraction(401, 401, kReturnInput, 1, 0.75, std::nullopt));
    EXPECT_FALSE(makeLaunchArbiter()->reserveLauncherInteraction(401, 401, kReturnInput, 1, 0.75, std::nullopt)) << "no destination";
}

TEST(LaunchDestinationArbiter, theProofMustArriveInTimeForTheSameLauncherListAndTheHeldReservation) {
    using Reason = WorkAreaLauncherInputRejectionReason;
    struct Row {
        const char* name;
        // Added to the clock of 10.5 to give the time of the proving event, so the first two rows
        // use 10.55 and 10.551, one on each side of the tolerance.
        double provingEventAfterNow;
        // Compared with the 1 given when the reservation was made. A different number means the
        // input was aimed at a list that has since changed.
        std::uint64_t generation;
        bool presentStaleReservation;
        // Empty when the upgrade is expected to succeed.
        std::optional<Reason> rejection;
    };
    const std::vector<Row> rows{
        {"an event 0.05 s after now", 0.05, 1, false, std::nullopt},
        {"an event 0.051 s after now", 0.051, 1, false, Reason::interactionProofTimeout},
        {"the launcher list changed", 0, 2, false, Reason::launcherConfigurationChanged},
        {"a replaced reservation", 0, 1, true, Reason::destinationRevisionChanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto arbiter = destinationArbiter();
        const auto first = *arbiter->reserveLauncherInteraction(10.2, 10.2, kClickInput, 1, 0.75, std::nullopt);
        auto held = first;
        // A second input replaces the pending reservation. From here on, first names one that is
        // no longer held, although its own deadline has not passed.
        if (row.presentStaleReservation) held = *arbiter->reserveLauncherInteraction(10.25, 10.25, kClickInput, 1, 0.75, std::nullopt);
        const WorkAreaLaunchEventContext context = *arbiter->eventContext(10.3, 10.3, 3.0);
        // Stores evidence against whichever reservation is held, so the rejection rows can show
        // whether it is removed together with that reservation.
        ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(60, 1), 10.3), 10.3, 3.0));

        const double now = 10.5;
        // Presents the first reservation in every row. The clock of 10.5 is well before its
        // deadline of 10.95 (10.2 plus 0.75), so each rejection comes from the row's own change.
        const auto result = arbiter->upgradeLauncherInteractionReservation(first, now + row.provingEventAfterNow, row.generation, now, 3.0);
        const LaunchArbiterState state = arbiter->stateSnapshot();
        if (!row.rejection) {
            ASSERT_TRUE(result.upgradedContext());
            // The session takes over the reservation's id, which is why evidence recorded under
            // that id before the proof still belongs to it.
            EXPECT_EQ(result.upgradedContext()->sessionID, first.id);
            EXPECT_TRUE(state.session);
        } else if (row.presentStaleReservation) {
            EXPECT_EQ(result, WorkAreaLauncherReservationUpgradeResult::rejected(*row.rejection));
            // A late proof for the old reservation must not cost the newer input its place, so
            // this rejection leaves the state's reservation alone, unlike the two above it.
            EXPECT_EQ(state.reservation, held) << "the newer reservation stays";
        } else {
            EXPECT_EQ(result, WorkAreaLauncherReservationUpgradeResult::rejected(*row.rejection));
            EXPECT_FALSE(state.reservation);
            EXPECT_TRUE(state.creationObservations.empty()) << "the reservation's evidence goes with it";
        }
    }
}

TEST(LaunchDestinationArbiter, aProvenLauncherSessionProvesTheDestinationUntilTheEarlierOfItsLimits) {
    struct Row {
        const char* name;
        double input;
        double proof;
        double lastProven;
    };
    // A session lives until 3.1 s after the input and until 3.0 s after its proof.
    const std::vector<Row> rows{{"an input proven at once", 10.2, 10.25, 13.25}, {"an input proven late", 10.2, 10.7, 13.3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto arbiter = destinationArbiter();
        const auto reservation = *arbiter->reserveLauncherInteraction(row.input, row.input, kReturnInput, 1, 0.75, std::nullopt);
        // Asked for before the proof, so this context comes from the pending reservation and not
        // from a session.
        const WorkAreaLaunchEventContext pending = *arbiter->eventContext(row.input + 0.01, row.input + 0.01, 3.0);
        ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(pending, launchWindow(60, 1), row.input + 0.01), row.input + 0.01, 3.0));
        // The proving event carries the time of the input, while the clock is the time of the
        // proof. Keeping them apart is what lets the two limits differ.
        const auto upgraded = arbiter->upgradeLauncherInteractionReservation(reservation, row.input, 1, row.proof, 3.0);
        ASSERT_TRUE(upgraded.upgradedContext());
        WorkAreaLaunchEventContext context = *upgraded.upgradedContext();
        // The session starts at the input, not at the proof, so windows that appeared between the
        // two are not treated as too early.
        EXPECT_EQ(context.sessionStartedAtUptime, row.input);
        EXPECT_EQ(arbiter->stateSnapshot().creationObservations.size(), 1u) << "a window seen before the proof stays with the session";
        // The context still carries the time of the proof request. A window event 0.1 s after the
        // input replaces it; in the second row that is 10.3, before the proof at 10.7, and it is
        // still accepted.
        context.eventObservedAtUptime = row.input + 0.1;
        // Tested just before and just after the limit, not on it, because sums of decimal times
        // are not exact in floating point.
        EXPECT_TRUE(arbiter->provenDestination(context, std::nullopt, row.lastProven - 0.001, 3.0));
        EXPECT_FALSE(arbiter->provenDestination(context, std::nullopt, row.lastProven + 0.01, 3.0));
    }
}

TEST(LaunchDestinationArbiter, clickAuthorityBelongsToClicksWhileTheirProofOrSessionLasts) {
    const auto clicked = destinationArbiter();
    const auto click = *clicked->reserveLauncherInteraction(10.2, 10.2, kClickInput, 1, 0.75, std::nullopt);
    // The deadline itself still counts; authority ends only after it.
    EXPECT_TRUE(clicked->hasLauncherClickAuthority(click.proofDeadlineUptime));
    EXPECT_FALSE(clicked->hasLauncherClickAuthority(click.proofDeadlineUptime + 0.01)) << "past the proof deadline";

    const auto proven = destinationArbiter();
    const auto provenClick = *proven->reserveLauncherInteraction(10.2, 10.2, kClickInput, 1, 0.75, std::nullopt);
    ASSERT_TRUE(proven->upgradeLauncherInteractionReservation(provenClick, 10.2, 1, 10.3, 3.0).upgradedContext());
    // At 12 the proof deadline of 10.95 is long past, so the answer has to come from the session,
    // which remembers that a click began it.
    EXPECT_TRUE(proven->hasLauncherClickAuthority(12)) << "the session a click became";

    const auto returned = destinationArbiter();
    returned->reserveLauncherInteraction(10.2, 10.2, kReturnInput, 1, 0.75, std::nullopt);
    // The reservation is pending and within its deadline at 10.3, so only the kind of input
    // explains the refusal.
    EXPECT_FALSE(returned->hasLauncherClickAuthority(10.3));
}

TEST(LaunchDestinationArbiter, theSourcesOwnWindowTakesTheDestinationOnlyBeforeAnyTargetIsKnown) {
    const auto arbiter = destinationArbiter();
    const auto reservation = *arbiter->reserveLauncherInteraction(10.2, 10.2, kReturnInput, 1, 0.75, std::nullopt);
    WorkAreaLaunchEventContext context = *arbiter->upgradeLauncherInteractionReservation(reservation, 10.2, 1, 10.3, 3.0).upgradedContext();
    // Places the window event after the session's start at 10.2 and at the clock used in the
    // checks below, so time is not what refuses any of them.
    context.eventObservedAtUptime = 10.5;
    EXPECT_TRUE(arbiter->nonactivatingSourceDestination(context, launchProcess(40), "com.example.editor", 10.5, 3.0));
    // The bundle identifier is the source's own, but process 41 is not the source process, and the
    // identifier alone does not suffice.
    EXPECT_FALSE(arbiter->nonactivatingSourceDestination(context, launchProcess(41), "com.example.editor", 10.5, 3.0));

    LaunchArbiterState targeted = arbiter->stateSnapshot();
    // Once the launch is known to be for another program, a window of the source is no longer
    // taken as its result.
    targeted.session->targetBundleIdentifier = "com.example.mail";
    EXPECT_FALSE(makeLaunchArbiter(targeted)->nonactivatingSourceDestination(context, launchProcess(40), "com.example.editor", 10.5, 3.0));
    LaunchArbiterState authorized = arbiter->stateSnapshot();
    // The authorised window belongs to the source process itself, and the answer is still no: any
    // authorisation settles the target, and this path serves only launches whose target is open.
    authorized.session->authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(40, 9));
    EXPECT_FALSE(makeLaunchArbiter(authorized)->nonactivatingSourceDestination(context, launchProcess(40), "com.example.editor", 10.5, 3.0));
}

}  // namespace
}  // namespace corvane::testing
