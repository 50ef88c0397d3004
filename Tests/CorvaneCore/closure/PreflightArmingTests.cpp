// Preflight focus arming: the tests arming makes, in their order, before it
// asks the coordinator for a plan, and the re-attempt's re-validation.

#include "WindowClosureFacetWorld.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {
namespace {

// Window "closing" has the Desktop's focus in WorkArea 1, "successor" sits under it.
struct ArmingWorld : WindowClosureFacetWorld {
    ArmingWorld() {
        successor = open("Notes", "successor");
        closing = open("Notes", "closing");
        stack(1, {closing, successor}, 0);
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(closing->trackingID());
        world().focusWindow(windowNumbers.at("closing"));
    }
    WindowClosurePreflightReservation reserveClosing() {
        return closure.reserveDestruction(*closing->nativeWindowIdentity(), false, runtime.uptime(), operations.currentGeneration(), std::nullopt, [] {},
                                          [](const auto&) {})
            .reservation;
    }
    WindowClosurePendingContext context(std::optional<WindowClosurePreflightReservation> reservation, std::vector<Uuid> candidates) {
        return {.reservation = std::move(reservation),
                .profileID = profile->nativeSpaceID(),
                .profileRevision = profile->revision(),
                .workAreaID = 1,
                .operationGeneration = operations.currentGeneration(),
                .knownIntentRevision = closure.knownIntentRevision(),
                .destroyedTrackingID = closing->trackingID(),
                .destroyedNativeIdentity = *closing->nativeWindowIdentity(),
                .destructionObservedAtUptime = runtime.uptime(),
                .returnCandidateTrackingIDs = std::move(candidates),
                .visibleTarget = shownTarget()};
    }
    std::string arm(const WindowClosurePendingContext& pending) {
        const auto result = retirementRuntime->queue()->syncResult(
            [&] { return facet->armWindowClosurePreflightFocusIfPossible(pending, *profile, *closing, "retirement-path"); });
        const auto* reason = result.declineReason();
        return reason ? *reason : std::string("armed");
    }

    std::shared_ptr<ManagedWindow> successor;
    std::shared_ptr<ManagedWindow> closing;
};

TEST(PreflightArming, ArmingDeclinesInTheOrderOfItsTests) {
    struct Case {
        const char* name;
        std::function<WindowClosurePendingContext(ArmingWorld&)> pending;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"no reservation", [](ArmingWorld& w) { return w.context(std::nullopt, {w.successor->trackingID()}); }, "reservation-unavailable"},
        {"the closing window no longer has the model's focus",
         [](ArmingWorld& w) {
             w.profile->setFocusedWindowTrackingID(w.successor->trackingID());
             return w.context(w.reserveClosing(), {w.successor->trackingID()});
         },
         "focus-authorization-unavailable"},
        {"no return candidate but the closing window itself",
         [](ArmingWorld& w) { return w.context(w.reserveClosing(), {w.closing->trackingID()}); }, "successor-unavailable"},
        // The closing window listed first is skipped; the successor cannot be proved ready (no readiness here): the readiness code.
        {"the successor's readiness fails",
         [](ArmingWorld& w) { return w.context(w.reserveClosing(), {w.closing->trackingID(), w.successor->trackingID()}); }, "successorUnavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArmingWorld world;
        const auto pending = c.pending(world);
        EXPECT_EQ(world.arm(pending), c.reason);
        const auto declined = world.traces("workspace.window-closure.preflight-focus-arm-declined");
        ASSERT_EQ(declined.size(), 1u);
        EXPECT_THAT(declined.front(), ::testing::HasSubstr(std::string("failureCode=") + c.reason));
        EXPECT_THAT(declined.front(), ::testing::HasSubstr("attemptSource=retirement-path"));
        EXPECT_FALSE(world.closure.activePreflightFocusPlanToken(std::nullopt)) << "no plan";
    }
}

TEST(PreflightArming, AReattemptForAWindowThatStillAnswersIsAStaleContext) {
    ArmingWorld world;
    const auto pending = world.context(world.reserveClosing(), {world.successor->trackingID()});

    world.facet->reattemptWindowClosurePreflightFocusArming(pending, "ordinary-displacement");

    const auto declined = world.traces("workspace.window-closure.preflight-focus-arm-declined");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_THAT(declined.front(), ::testing::HasSubstr("failureCode=stale-arm-context"));
    EXPECT_THAT(declined.front(), ::testing::HasSubstr("attemptSource=ordinary-displacement"));
}

TEST(PreflightArming, AReattemptOlderThanTheOperationGenerationDoesNothingAtAll) {
    ArmingWorld world;
    auto pending = world.context(world.reserveClosing(), {world.successor->trackingID()});
    pending.operationGeneration += 1;

    world.facet->reattemptWindowClosurePreflightFocusArming(pending, "ordinary-displacement");
    EXPECT_TRUE(world.traces("workspace.window-closure.preflight-focus-arm-declined").empty());
}

TEST(PreflightArming, AnEndedPlanWithoutATransitionIsTracedAsCancelledUnderTransactionZero) {
    ArmingWorld world;
    WindowClosurePreflightFocusPlanToken token;
    token.id = world.closing->trackingID();
    token.profileID = world.profile->nativeSpaceID();
    token.workAreaID = 1;

    world.facet->terminalWindowClosurePreflightFocus(token, {.releaseGenericWork = true, .requiresBroadReconciliation = false},
                                                    WindowClosureFailureCode::expired);
    ASSERT_TRUE(world.runtime.runUntilIdle());

    const auto cancelled = world.traces("workspace.window-closure.provisional-focus-cancelled");
    ASSERT_EQ(cancelled.size(), 1u);
    for (const char* detail : {" transaction=0 ", "cancellationReason=expired", "failureCode=expired", "releaseGenericWork=true",
                               "requiresBroadReconciliation=false", "workAreaID=1"}) {
        EXPECT_THAT(cancelled.front(), ::testing::HasSubstr(detail));
    }
}

TEST(PreflightArming, AProvisionalFocusAttemptForAPlanItCannotClaimDoesNothing) {
    ArmingWorld world;
    world.facet->attemptWindowClosureProvisionalFocus(world.closing->trackingID());
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_TRUE(world.traces("workspace.window-closure.provisional-focus-started").empty());
    EXPECT_TRUE(world.traces("workspace.window-closure.provisional-focus-cancelled").empty());
}

}  // namespace
}  // namespace corvane::testing
