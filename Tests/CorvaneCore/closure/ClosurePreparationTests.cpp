// The start of a closure claim on the model queue: the closing window found
// in its Desktop and WorkArea, parked successors, and the destruction
// recorded once.

#include "ClosureDestructionEvent.hpp"
#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane::testing {
namespace {

using PreparedKind = WindowClosurePreflightDeclineReason::Kind;

struct PreparationWorld : WindowClosureFacetWorld {
    WindowClosurePreflightPreparation prepare(const ManagedWindow& window, std::optional<WindowClosurePreflightReservation> reservation = std::nullopt,
                                              bool retirementOnly = false) {
        // The window must have a native identity. The same one goes into the event and into the
        // argument beside it, so the two agree.
        const auto identity = *window.nativeWindowIdentity();
        // syncResult hands back the preparation's own result, so the lambda has finished by then
        // and may take its captures by reference.
        return retirementRuntime->queue()->syncResult([&] {
            return facet->prepareWindowClosurePreflight(destructionEvent(identity, runtime.uptime()), identity, operations.currentGeneration(),
                                                        reservation, retirementOnly);
        });
    }
    void park(const std::shared_ptr<ManagedWindow>& window, const std::string& title) {
        // Parking takes two steps here: the window is minimised in the simulated world, and its
        // tracking ID joins the layer-hidden ones under the lifecycle lock. The title must be one
        // the world already has a number for, because at() throws for any other.
        world().setWindowMinimized(windowNumbers.at(title), true);
        retirementRuntime->lifecycle().withLock(
            [&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs.insert(window->trackingID()); });
    }
};

// The pointer leads into the preparation passed in and is valid no longer than that object. It is
// null when the claim finished instead of going on.
const WindowClosurePendingContext* preparedContext(const WindowClosurePreflightPreparation& preparation) {
    return std::get_if<WindowClosurePendingContext>(&preparation.value);
}

// Empty in two cases: the preparation is still a pending context, or it finished with a result
// that has no decline reason. Comparing with a kind thus also checks that the claim was declined.
std::optional<PreparedKind> preparedDecline(const WindowClosurePreflightPreparation& preparation) {
    const auto* finished = std::get_if<WindowClosurePreflightClaimResult>(&preparation.value);
    const auto* reason = finished ? finished->declineReason() : nullptr;
    return reason ? std::optional(reason->kind) : std::nullopt;
}

TEST(ClosurePreparation, theOnlyWindowOfItsWorkAreaLeavesItEmptyWithTheLogicalFocus) {
    PreparationWorld world;
    // WorkArea 1 holds window 1 alone, so its closure leaves nothing there, while WorkArea 2 keeps
    // window 3 when 2 closes. The second claim is the control: it shows that the empty focus is
    // not kept for every closure.
    fill(world.main(), world.pool, 1, {1});
    fill(world.main(), world.pool, 2, {2, 3});

    const auto sole = world.prepare(*world.pool(1));
    const auto shared = world.prepare(*world.pool(2));

    ASSERT_TRUE(preparedContext(sole));
    EXPECT_TRUE(preparedContext(sole)->preservesLogicalEmptyFocus);
    EXPECT_TRUE(preparedContext(sole)->returnCandidateTrackingIDs.empty());
    EXPECT_EQ(preparedContext(sole)->workAreaID, 1);
    ASSERT_TRUE(preparedContext(shared));
    EXPECT_FALSE(preparedContext(shared)->preservesLogicalEmptyFocus);
    EXPECT_TRUE(preparedContext(shared)->allowedDestroyedProcessFallbackIdentities.contains(*world.pool(3)->nativeWindowIdentity()))
        << "another window of the closing window's process may be the system's fallback";
}

// The closure's successor candidates: the windows that had the keyboard
// before the closing one, the latest first. When none did and the system's
// fallback may go untold (X11), the window that takes its place in the
// stack (the next one, or the one before the last), so that its successor
// can be asked for at the close as well; where the fallback is reported,
// none, and the closure picks from the stack once it runs.
TEST(ClosurePreparation, theSuccessorCandidatesAreTheWindowsFocusedBeforeElseTheOneTakingTheClosingWindowsPlaceWhereTheFallbackMayGoUntold) {
    struct Case {
        const char* name;
        bool fallbackMayGoUntold;
        // The windows in the order they were focused, the oldest first.
        Numbers history;
        std::uint32_t closing;
        Numbers candidates;
    };
    // With history {3, 1}, window 3 had the keyboard before 1, so closing 1 offers 3. With {2, 3},
    // window 3 had it only after 2 and does not count as history: it is offered for its place in
    // the stack when the fallback may go untold, and not at all when the fallback is reported.
    const Case cases[] = {
        {"focused before it", true, {3, 1}, 1, {3}},
        {"none focused before it: the next one", true, {}, 2, {3}},
        {"none focused before the last one: the one before it", true, {}, 3, {2}},
        {"only focused after it", true, {2, 3}, 2, {3}},
        {"focused before it, the fallback is reported", false, {3, 1}, 1, {3}},
        {"none focused before it, the fallback is reported: none", false, {}, 2, {}},
        {"only focused after it, the fallback is reported: none", false, {2, 3}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreparationWorld world;
        if (c.fallbackMayGoUntold) world.leaveTheFallbackAfterACloseUntold();
        fill(world.main(), world.pool, 1, {1, 2, 3}, 0, c.history);

        const auto prepared = world.prepare(*world.pool(c.closing));

        ASSERT_TRUE(preparedContext(prepared));
        // Whole lists are compared, so an extra candidate or another order fails as well.
        std::vector<Uuid> expected;
        for (const auto number : c.candidates) expected.push_back(world.pool(number)->trackingID());
        EXPECT_EQ(preparedContext(prepared)->returnCandidateTrackingIDs, expected);
    }
}

TEST(ClosurePreparation, aWindowItsDesktopNoLongerTracksIsDeclinedInBothModes) {
    PreparationWorld world;
    fill(world.main(), world.pool, 1, {1});
    // Only window 1 was placed in the Desktop, so window 5 has an identity but no place there.
    // Retirement alone does not lift that requirement.
    for (const bool retirementOnly : {false, true}) {
        EXPECT_EQ(preparedDecline(world.prepare(*world.pool(5), std::nullopt, retirementOnly)), PreparedKind::canonicalIdentityChanged) << retirementOnly;
    }
}

TEST(ClosurePreparation, withEveryOtherWindowParkedTheFirstReturnCandidateAmongThemIsRestored) {
    PreparationWorld world;
    const auto closing = world.open("Notes", "closing");
    const auto first = world.open("Notes", "first in the stack");
    const auto returning = world.open("Notes", "last active");
    world.stack(1, {closing, first, returning}, 0);
    // The stack would offer the window named first, the activation history offers returning, so
    // the expected successor tells the two sources apart. The closing window is activated last, as
    // the one in use when it closes.
    world.profile->runtimeWindowRegistry()->recordActivatedTrackingID(returning->trackingID(), 1);
    world.profile->runtimeWindowRegistry()->recordActivatedTrackingID(closing->trackingID(), 1);
    world.park(first, "first in the stack");

    // One of them is still shown: the claim goes on.
    EXPECT_TRUE(preparedContext(world.prepare(*closing)));

    // With the last shown window parked as well, the same call that went on before is now
    // declined.
    world.park(returning, "last active");
    const auto parked = world.prepare(*closing);
    EXPECT_EQ(preparedDecline(parked), PreparedKind::onlyParkedSuccessors);
    ASSERT_TRUE(parked.parkedSuccessor);
    EXPECT_EQ(parked.parkedSuccessor->successorTrackingID, returning->trackingID());
    EXPECT_EQ(parked.parkedSuccessor->destroyedIdentity, *closing->nativeWindowIdentity());
    EXPECT_EQ(parked.parkedSuccessor->workAreaID, 1);
    // A background retirement never restores anything.
    EXPECT_FALSE(world.prepare(*closing, std::nullopt, true).parkedSuccessor);
}

TEST(ClosurePreparation, aDestructionIsRecordedUnlessItsWindowServerEntryAlreadyLingersForTheReservation) {
    for (const bool recordedBefore : {false, true}) {
        PreparationWorld world;
        fill(world.main(), world.pool, 1, {1, 2});
        const auto identity = *world.pool(1)->nativeWindowIdentity();
        // Both runs hand the same kind of reservation to prepare, so they differ in nothing but
        // the judge's earlier entry.
        const auto reservation = world.reserve(1);
        if (recordedBefore) {
            world.judge->recordAXDestruction(identity, "AXUIElementDestroyed", world.runtime.uptime(), std::nullopt,
                                             WindowDestructionEvidence::accessibilityNotification);
        }

        ASSERT_TRUE(preparedContext(world.prepare(*world.pool(1), reservation)));
        // Runs the work that is already due, so that the check does not come before a record still
        // on its way.
        world.runtime.runUntilIdle(0);

        // The question covers the last 1.0 of uptime. With the earlier entry the answer is false:
        // that entry went to the judge, and the claim adds no second record to the retirement
        // runtime.
        EXPECT_EQ(world.retirementRuntime->windowDestroyedRecently(world.profile->nativeSpaceID(), 1.0), !recordedBefore)
            << (recordedBefore ? "the lingering entry is the record" : "recorded by the claim");
    }
}

}  // namespace
}  // namespace corvane::testing
