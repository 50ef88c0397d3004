// Windows appearing while a launch may be under way: a new window of the
// application in use opening a session by itself, the creations recorded
// during a launch, and the creation focus may return to when it vanishes.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace {

// Drives an arbiter through windows appearing and vanishing, starting from a destination published
// at 10 whose source is window 7 of process 40. Opening a session or reservation yields an event
// context; tests stamp creations with it, record them, and then look them up or consume them for
// focus recovery. Recording, lookup and recovery share one list of creations held by the arbiter,
// and lookups prune it, so the sequence of calls and their times decide what is found. Where calls
// alone do not produce the wanted state, a test edits a snapshot and builds a second arbiter from
// it.
const Uuid kCreationRevision = launchUuid(100);
const NativeWindowIdentity kCreationSource = launchWindow(40, 7);
const NativeWindowIdentity kCreatedWindow = launchWindow(40, 8);

std::unique_ptr<WorkAreaLaunchArbiter> creationArbiter(LaunchArbiterState initial = {}) {
    auto arbiter = makeLaunchArbiter(std::move(initial));
    // Publishing at 10 also sets the earliest time a window may be observed: 9.99 is refused
    // below.
    EXPECT_TRUE(arbiter->publishDestination(launchDestination(kCreationRevision, 10)));
    return arbiter;
}

// A session opened by window 8 of the editor, observed at 11.
WorkAreaLaunchEventContext openDirectSession(WorkAreaLaunchArbiter& arbiter) {
    // The session counts from the observation at 11, not from the call at 11.1, so with an age of
    // 3.0 it runs until 14.
    const auto context = arbiter.beginDirectWindowCreation(kCreatedWindow, 11, 11.1, kCreationRevision);
    EXPECT_TRUE(context);
    // EXPECT_TRUE reports a failure without stopping, so an empty context is returned here and the
    // missing optional is not dereferenced.
    return context.value_or(WorkAreaLaunchEventContext{});
}

TEST(DirectWindowCreation, aNewWindowOfTheSourceProcessOpensASessionOnlyWhenSeenInTime) {
    struct Row {
        const char* name;
        NativeWindowIdentity window;
        double observedAt;
        double now;
        bool opens;
    };
    // The 0.75 s limit is inclusive. The row observed at 9.99 is just 0.21 s old at 10.2, so it is
    // the destination's time that refuses it and not its age. The later rows keep a good time and
    // vary the window: the source itself, the same pid with another identity, and another pid.
    const std::vector<Row> rows{
        {"observed 0.75 s ago", kCreatedWindow, 11, 11.75, true},
        {"observed 0.76 s ago", kCreatedWindow, 11, 11.76, false},
        {"observed before the destination", kCreatedWindow, 9.99, 10.2, false},
        {"observed after now", kCreatedWindow, 11.01, 11, false},
        {"the source window itself", kCreationSource, 11, 11.1, false},
        {"another instance of the process", launchWindow(40, 8, 2000), 11, 11.1, false},
        {"another process", launchWindow(41, 8), 11, 11.1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new arbiter for each row, because a session opened by one row would block the next.
        const auto arbiter = creationArbiter();
        const auto context = arbiter->beginDirectWindowCreation(row.window, row.observedAt, row.now, kCreationRevision);
        EXPECT_EQ(context.has_value(), row.opens);
        if (!context) continue;
        EXPECT_EQ(context->sessionStartedAtUptime, row.observedAt);
        EXPECT_EQ(context->sessionDeadlineUptime, row.observedAt + 3.0);
        const LaunchSession session = *arbiter->stateSnapshot().session;
        EXPECT_EQ(session.provenance, WorkAreaLauncherSessionProvenance::windowCreation);
        EXPECT_EQ(session.authorization, WorkAreaLaunchAuthorization::directWindow(row.window));
        // The call receives no bundle identifier, so the target comes from the source application
        // of the published destination.
        EXPECT_EQ(session.targetBundleIdentifier, "com.example.editor");
    }
    EXPECT_FALSE(creationArbiter()->beginDirectWindowCreation(kCreatedWindow, 11, 11.1, launchUuid(9))) << "another destination revision";
}

TEST(DirectWindowCreation, aSessionIsNotOpenedOverLaunchWorkAlreadyHeld) {
    struct Row {
        const char* name;
        std::function<void(WorkAreaLaunchArbiter&)> hold;
    };
    // Both holds are still in force when the attempt comes at 11.1: the reservation dates from
    // 10.5 and lasts 0.75 s, and the session began at 10.9.
    const std::vector<Row> rows{
        {"a reservation", [](auto& a) { a.reserveLauncherInteraction(10.5, 10.9, WorkAreaLauncherSessionProvenance::launcherReturn, 1, 0.75, {}); }},
        {"a session", [](auto& a) { a.beginDirectWindowCreation(launchWindow(40, 9), 10.9, 10.9, kCreationRevision); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto arbiter = creationArbiter();
        row.hold(*arbiter);
        EXPECT_FALSE(arbiter->beginDirectWindowCreation(kCreatedWindow, 11, 11.1, kCreationRevision));
    }
    // The claim is placed by editing a snapshot. Taking it from creationArbiter ensures that a
    // destination is present for the lease to copy.
    LaunchArbiterState claimed = creationArbiter()->stateSnapshot();
    claimed.claim = WorkAreaLaunchClaimLease{.id = launchUuid(6), .destination = *claimed.destination};
    EXPECT_FALSE(makeLaunchArbiter(claimed)->beginDirectWindowCreation(kCreatedWindow, 11, 11.1, kCreationRevision)) << "a claim";
}

TEST(DirectWindowCreation, creationsAreKeptNewestEightAndMergedPerWindow) {
    const auto arbiter = creationArbiter();
    const WorkAreaLaunchEventContext context = openDirectSession(*arbiter);
    for (int window = 1; window <= 9; ++window) {
        // Nine windows, 101 to 109, are stamped 11.01 to 11.09 and marked as not standard. The
        // ninth pushes out 101, and recording still reports success.
        ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 100 + window), 11 + 0.01 * window, false), 11.2, 3.0));
    }
    std::vector<std::int64_t> kept;
    for (const auto& observation : arbiter->stateSnapshot().creationObservations) kept.push_back(observation.nativeIdentity.windowID);
    EXPECT_EQ(kept, (std::vector<std::int64_t>{102, 103, 104, 105, 106, 107, 108, 109}));

    // A second report of window 109: the earlier time and standard if either was.
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 109), 11.05, /*standard=*/false), 11.2, 3.0));
    EXPECT_FALSE(arbiter->stateSnapshot().creationObservations.back().standardWindowAtCreation);
    // Window 109 was first stamped 11.09 and then lowered to 11.05. This report at 11.15 is later,
    // so it leaves the time alone and just turns the flag on.
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 109), 11.15, /*standard=*/true), 11.2, 3.0));
    const auto merged = arbiter->stateSnapshot().creationObservations.back();
    EXPECT_EQ(merged.context.eventObservedAtUptime, 11.05);
    EXPECT_TRUE(merged.standardWindowAtCreation);
    // Merging updated the entry in place; the two extra reports pushed nothing out.
    EXPECT_EQ(arbiter->stateSnapshot().creationObservations.size(), 8u);
}

TEST(DirectWindowCreation, aCreationMayBeStampedAtMostFiftyMillisecondsAfterNow) {
    const auto arbiter = creationArbiter();
    const WorkAreaLaunchEventContext context = openDirectSession(*arbiter);
    const double now = 11.5;
    // 11.55 is accepted and 11.56 refused, so a stamp slightly ahead of the caller's time is
    // tolerated.
    EXPECT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 20), now + 0.05), now, 3.0));
    EXPECT_FALSE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 21), now + 0.06), now, 3.0));

    // A routing hint that names another window proves nothing.
    auto misnamed = launchCreation(context, launchWindow(40, 22), now);
    // The identity stays window 22 and the stamp equals now, which leaves the mismatch as the sole
    // ground for refusal.
    misnamed.routingHint.address->windowID = 23;
    EXPECT_FALSE(arbiter->recordCreationObservation(misnamed, now, 3.0));
}

TEST(DirectWindowCreation, matchingAWindowPrunesOldCreationsEvenWhenItFindsNone) {
    const auto arbiter = creationArbiter();
    const WorkAreaLaunchEventContext context = openDirectSession(*arbiter);
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 20), 11.0), 11.0, 3.0));
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 21), 11.8), 11.8, 3.0));
    // At 11.9 the two creations are 0.9 s and 0.1 s old, so this lookup prunes neither.
    EXPECT_EQ(arbiter->creationObservation(launchWindow(40, 21), 11.9, 3.0, 3.0)->nativeIdentity, launchWindow(40, 21));

    // With an age limit of 2.5, window 20 is 2.9 s old at 13.9 and goes, while window 21 at 2.1 s
    // stays. The session, begun at 11, is still live, so the pruning is due to age and not to the
    // session ending.
    EXPECT_FALSE(arbiter->creationObservation(launchWindow(40, 99), 13.9, 2.5, 3.0));
    const auto left = arbiter->stateSnapshot().creationObservations;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().nativeIdentity, launchWindow(40, 21));
}

TEST(DirectWindowCreation, aCreationUnderAReservationIsFoundInTheSessionItBecomes) {
    const auto arbiter = creationArbiter();
    const auto reservation = *arbiter->reserveLauncherInteraction(10.5, 10.5, WorkAreaLauncherSessionProvenance::launcherReturn, 1, 0.75, std::nullopt);
    const WorkAreaLaunchEventContext pending = *arbiter->eventContext(10.6, 10.6, 3.0);
    // A pending interaction already hands out its own id as the session id, but it has no deadline
    // until it becomes a session.
    EXPECT_EQ(pending.sessionID, reservation.id);
    EXPECT_FALSE(pending.sessionDeadlineUptime);
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(pending, launchWindow(50, 3), 10.6), 10.6, 3.0));
    ASSERT_TRUE(arbiter->upgradeLauncherInteractionReservation(reservation, 10.5, 1, 10.7, 3.0).upgradedContext());
    // The creation was recorded with the reservation's id and no deadline. Finding it now requires
    // that the upgrade keep it and still link it to the new session.
    EXPECT_TRUE(arbiter->creationObservation(launchWindow(50, 3), 10.8, 3.0, 3.0));
}

TEST(DirectWindowCreation, focusRecoveryNamesOnlyTheDirectlyCreatedWindow) {
    const auto arbiter = creationArbiter();
    const WorkAreaLaunchEventContext context = openDirectSession(*arbiter);
    // Window 30 belongs to the same process and session, but the session's authorization names
    // window 8, so this creation must not be offered.
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, launchWindow(40, 30), 11.1), 11.1, 3.0));
    EXPECT_FALSE(arbiter->pendingCreationFocusRecoveryIdentity(11.2)) << "the authorised window has not been seen yet";
    ASSERT_TRUE(arbiter->recordCreationObservation(launchCreation(context, kCreatedWindow, 11.1), 11.1, 3.0));
    EXPECT_EQ(arbiter->pendingCreationFocusRecoveryIdentity(11.2), kCreatedWindow);

    // A launcher activation's session names none.
    LaunchArbiterState activated = arbiter->stateSnapshot();
    activated.session->provenance = WorkAreaLauncherSessionProvenance::launcherActivation;
    // The creation of window 8 is still in the copied state, so a recorded creation is not
    // sufficient without a session of the right kind.
    activated.session->authorization.reset();
    EXPECT_FALSE(makeLaunchArbiter(activated)->pendingCreationFocusRecoveryIdentity(11.2));
}

TEST(DirectWindowCreation, aDestroyedCreationIsConsumedOnlyWithinTheObservationAge) {
    const auto late = creationArbiter();
    const WorkAreaLaunchEventContext context = openDirectSession(*late);
    ASSERT_TRUE(late->recordCreationObservation(launchCreation(context, kCreatedWindow, 11.0), 11.0, 3.0));
    LaunchArbiterState extended = late->stateSnapshot();
    // Moved from 14 to 15 so that the deadline cannot be what refuses the call at 14.
    extended.session->deadlineUptime = 15;
    const auto kept = makeLaunchArbiter(extended);
    // Counted to 14.04 the creation at 11.0 is 3.04 s old, over the 3.0 limit, although counted to
    // 14.0 it would be exactly 3.0.
    EXPECT_FALSE(kept->consumeDestroyedCreationForFocusRecovery(kCreatedWindow, 14.04, 14.0, 3.0, 3.0));
    EXPECT_TRUE(kept->stateSnapshot().session) << "the session stays";

    // The refused call ran on the copy, so this arbiter still holds its session and creation. At
    // 12 the creation is 1 s old.
    const auto recovered = late->consumeDestroyedCreationForFocusRecovery(kCreatedWindow, 12.0, 12.0, 3.0, 3.0);
    ASSERT_TRUE(recovered);
    // The result carries destination and creation along, since the session they belonged to is
    // gone from the arbiter once this call succeeds.
    EXPECT_EQ(recovered->destination.revision, kCreationRevision);
    EXPECT_EQ(recovered->observation.nativeIdentity, kCreatedWindow);
    const LaunchArbiterState after = late->stateSnapshot();
    EXPECT_FALSE(after.session);
    EXPECT_TRUE(after.creationObservations.empty());
    EXPECT_TRUE(after.destination) << "the destination stays published";
}

}  // namespace
}  // namespace corvane::testing
