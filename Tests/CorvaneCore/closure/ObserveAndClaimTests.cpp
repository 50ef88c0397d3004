// Window retirement's verdict on a closed window turned into a claim: who
// owns the aftermath of a retirement it authorised.

#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/retirement/RetirementTestSupport.hpp"

namespace corvane::testing {
namespace {

using ObservedKind = WindowClosurePreflightDeclineReason::Kind;

// The window server lists another window of the process only; the
// closed window's own element is gone.
WindowClosureRetirementReadResult absentWindowEvidence() {
    return {.captureHealth = WindowRetirementCaptureHealth::stableAuthoritative,
            .captureSignature = signature({Row{.pid = 100, .number = 1500}}),
            .exactCGWindowIsPresent = false,
            .freshWrapperIsPresent = false,
            .targetProcessEvidenceIsPresent = true,
            .liveness = WindowLiveness::invalid};
}

struct ObserveAndClaimWorld : WindowClosureFacetWorld {
    ObserveAndClaimWorld() {
        fill(main(), pool, 1, {1, 2}, 0);
        profile->setFocusedWorkAreaID(1);
    }
    // The closure of window 1, destroyed `secondsAgo` before now.
    WindowClosurePendingContext closing(double secondsAgo = 0) {
        auto context = contextOf(1);
        context.destructionObservedAtUptime = runtime.uptime() - secondsAgo;
        judge->recordAXDestruction(context.destroyedNativeIdentity, "AXUIElementDestroyed", context.destructionObservedAtUptime, std::nullopt,
                                   WindowDestructionEvidence::accessibilityNotification);
        return context;
    }
    WindowClosurePreflightClaimResult observe(const WindowClosurePendingContext& context, const WindowClosureRetirementReadResult& evidence) {
        return retirementRuntime->queue()->syncResult([&] { return facet->observeAndClaimWindowClosure(context, evidence); });
    }
    // Window retirement corroborates the absence over two looks 0.11 s apart.
    WindowClosurePreflightClaimResult observeUntilDecided(const WindowClosurePendingContext& context,
                                                          const WindowClosureRetirementReadResult& evidence = absentWindowEvidence()) {
        auto result = observe(context, evidence);
        for (int look = 0; look < 4 && std::holds_alternative<WindowClosurePreflightClaimResult::AwaitingCorroboration>(result.value); ++look) {
            runtime.advance(0.11);
            result = observe(context, evidence);
        }
        return result;
    }
};

std::optional<ObservedKind> observedDecline(const WindowClosurePreflightClaimResult& result) {
    const auto* reason = result.declineReason();
    return reason ? std::optional(reason->kind) : std::nullopt;
}

TEST(ObserveAndClaim, theFirstAbsenceWaitsForCorroboration) {
    ObserveAndClaimWorld world;
    const auto result = world.observe(world.closing(), absentWindowEvidence());
    EXPECT_TRUE(std::holds_alternative<WindowClosurePreflightClaimResult::AwaitingCorroboration>(result.value)) << observedDecline(result).has_value();
}

TEST(ObserveAndClaim, aFocusedClosedWindowTakesAFreshLeaseCountedFromItsDisappearance) {
    ObserveAndClaimWorld world;
    world.profile->setFocusedWindowTrackingID(world.pool(1)->trackingID());
    const auto context = world.closing(1.0);

    const auto result = world.observeUntilDecided(context);

    const auto* claimed = std::get_if<WindowClosurePreflightClaimResult::Claimed>(&result.value);
    ASSERT_TRUE(claimed) << (observedDecline(result) ? static_cast<int>(*observedDecline(result)) : -1);
    EXPECT_DOUBLE_EQ(claimed->lease.startedAtUptime, context.destructionObservedAtUptime) << "the lease started when the window disappeared";
    EXPECT_EQ(claimed->lease.destroyedTrackingID, world.pool(1)->trackingID());
    EXPECT_FALSE(claimed->adopting);
    const auto traced = world.traces("workspace.window-closure.claimed");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("focusOwner=closureTransaction"), std::string::npos) << traced[0];
    EXPECT_NE(traced[0].find("destroyedWindowID=" + std::to_string(context.destroyedNativeIdentity.windowID)), std::string::npos) << traced[0];
}

TEST(ObserveAndClaim, anAuthorisedClaimIsDeclinedWhenItMayNotSteerFocus) {
    struct Case {
        const char* name;
        std::function<void(ObserveAndClaimWorld&, WindowClosurePendingContext&)> stage;
        ObservedKind declined;
    };
    const std::vector<Case> cases{
        {"the Desktop's focus says the window, its WorkArea's another",
         [](ObserveAndClaimWorld& world, auto&) { world.main().runtimeWindowRegistry()->setFocusedIndex(1, 1); },
         ObservedKind::localFocusCorrelationChanged},
        {"a retirement-only claim", [](auto&, WindowClosurePendingContext& context) { context.retirementOnly = true; },
         ObservedKind::focusAuthorizationUnavailable},
    };
    for (const auto& c : cases) {
        ObserveAndClaimWorld world;
        world.profile->setFocusedWindowTrackingID(world.pool(1)->trackingID());
        auto context = world.closing();
        c.stage(world, context);
        EXPECT_EQ(observedDecline(world.observeUntilDecided(context)), c.declined) << c.name;
        EXPECT_TRUE(world.traces("workspace.window-closure.claimed").empty()) << c.name;
    }
}

TEST(ObserveAndClaim, anUnfocusedWindowWithoutAReservationCannotBeRetiredInTheBackground) {
    ObserveAndClaimWorld world;
    const auto context = world.closing();

    EXPECT_EQ(observedDecline(world.observeUntilDecided(context)), ObservedKind::leaseRejected);
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{1, 2})) << "the model keeps it";
    EXPECT_TRUE(world.traces("workspace.window-retirement.visible-profile-committed").empty());
}

// A preflight plan armed for the closure of window 1 under its
// reservation, window 2 its successor, before any fallback focus.
std::optional<WindowClosurePreflightFocusPlanToken> observedArmPlan(ObserveAndClaimWorld& world, const WindowClosurePendingContext& context) {
    const auto& reservation = *context.reservation;
    const auto authorization = world.closure.authorization(context.destroyedTrackingID, context.destroyedNativeIdentity, context.profileID, 1, true,
                                                           reservation.destructionObservedAtUptime, context.operationGeneration);
    if (!authorization) return std::nullopt;
    const auto successor = *world.pool(2)->nativeWindowIdentity();
    return world.closure
        .armPreflightFocusPlan({.reservation = reservation,
                                .profileID = context.profileID,
                                .workAreaID = 1,
                                .operationGeneration = context.operationGeneration,
                                .authorization = *authorization,
                                .destroyedTrackingID = context.destroyedTrackingID,
                                .destroyedNativeIdentity = context.destroyedNativeIdentity,
                                .destructionObservedAtUptime = reservation.destructionObservedAtUptime,
                                .returnCandidateTrackingIDs = {world.pool(2)->trackingID()},
                                .allowedDestroyedProcessFallbackIdentities = {successor},
                                .successorTrackingID = world.pool(2)->trackingID(),
                                .successorNativeIdentity = successor,
                                .successorPID = successor.process.pid,
                                .onTerminal = [](const auto&, const auto&, auto) {}})
        .token;
}

// The closure of window 1, focused, under its reservation, its WorkArea's
// visible target bound.
WindowClosurePendingContext reservedClosureOfTheFocusedWindow(ObserveAndClaimWorld& world) {
    world.profile->setFocusedWindowTrackingID(world.pool(1)->trackingID());
    auto context = world.closing();
    context.reservation = world.reserve(1);
    EXPECT_TRUE(world.closure.bindVisibleTarget(*context.visibleTarget, context.destroyedTrackingID, false, *context.reservation));
    return context;
}

// The unverified plan needs the closed window's focus where it was. With no
// window focused (the closed window's process ended before the window
// manager focused anything; its windows here are the model's only), or
// another application in front even when none of its windows reads as
// focused, it is not: the plan is cancelled and the claim declined.
TEST(ObserveAndClaim, anArmedPlanWhoseWindowIsNotFocusedIsCancelledAndItsClaimDeclined) {
    for (const bool anotherApplicationInFront : {false, true}) {
        SCOPED_TRACE(anotherApplicationInFront ? "another application in front" : "nothing focused, nothing in front");
        ObserveAndClaimWorld world;
        const auto context = reservedClosureOfTheFocusedWindow(world);
        ASSERT_TRUE(observedArmPlan(world, context));
        if (anotherApplicationInFront) {
            world.desktop.app("Other");
            world.world().activateApplication(world.desktop.pid("Other"));
        }

        EXPECT_EQ(observedDecline(world.observeUntilDecided(context)), ObservedKind::focusAuthorizationUnavailable);
        EXPECT_FALSE(world.closure.activePreflightFocusPlanToken(context.reservation->id)) << "the plan was cancelled";
        EXPECT_TRUE(world.traces("workspace.window-closure.claimed").empty());
    }
}

// The plan has not moved focus when another application's window takes
// it: the window manager's own fallback (nothing pressed since the close)
// leaves the claim to promote the plan; a window the user chose cancels it.
TEST(ObserveAndClaim, anArmedPlanIsPromotedOverTheWindowManagersFallbackButCancelledOverTheUsersChoice) {
    for (const bool windowManagersFallback : {true, false}) {
        SCOPED_TRACE(windowManagersFallback ? "the window manager's fallback" : "the user's choice");
        ObserveAndClaimWorld world;
        const auto context = reservedClosureOfTheFocusedWindow(world);
        ASSERT_TRUE(observedArmPlan(world, context));
        const auto other = world.open("Other", "other", Rect(800, 100, 400, 300));
        world.world().focusWindow(world.windowNumbers.at("other"));
        if (windowManagersFallback) world.closure.setWindowManagersFallbacks({*other->nativeWindowIdentity()});

        const auto result = world.observeUntilDecided(context);

        if (windowManagersFallback) {
            EXPECT_TRUE(std::holds_alternative<WindowClosurePreflightClaimResult::Claimed>(result.value)) << ::testing::PrintToString(observedDecline(result));
            EXPECT_EQ(world.traces("workspace.window-closure.claimed").size(), 1u);
        } else {
            EXPECT_EQ(observedDecline(result), ObservedKind::focusAuthorizationUnavailable);
            EXPECT_TRUE(world.traces("workspace.window-closure.claimed").empty());
        }
        EXPECT_FALSE(world.closure.activePreflightFocusPlanToken(context.reservation->id)) << "promoted or cancelled, the plan is done";
    }
}

TEST(ObserveAndClaim, aWindowTheWindowServerListsAgainIsDeclinedAsRecovered) {
    ObserveAndClaimWorld world;
    const auto context = world.closing();
    world.observe(context, absentWindowEvidence());
    world.runtime.advance(0.11);
    auto listed = absentWindowEvidence();
    listed.exactCGWindowIsPresent = true;
    listed.captureSignature = signature({Row{.pid = 100, .number = 1500}, Row{.pid = 100, .number = 1001}});

    const auto result = world.observe(context, listed);

    const auto* reason = result.declineReason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->kind, ObservedKind::retirementRecovered);
    EXPECT_TRUE(reason->diagnosticValue().starts_with("retirement-recovered-")) << reason->diagnosticValue();
}

}  // namespace
}  // namespace corvane::testing
