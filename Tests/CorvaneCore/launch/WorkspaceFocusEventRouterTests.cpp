#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "Support/TestClock.hpp"
#include "Support/launch/FakeLauncherStore.hpp"
#include "Support/launch/ManualFocusRouteScheduler.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Route = WorkspaceFocusRoute;
using Tracker = ExternalActivationIntentTracker;

Uuid routerTestUuid(int n) { return Uuid::fromString("00000000-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') + std::to_string(n)).value(); }

const ActiveDesktopSelection kDesktopA{"space-a", "display-1"};
const ActiveDesktopSelection kDesktopB{"space-b", "display-1"};
const ActiveDesktopSelection kDesktopC{"space-c", "display-2"};

class WorkspaceFocusEventRouterTest : public ::testing::Test {
protected:
    // The intake's road for one activation: plan on a copy of the storage,
    // put the copy back, then commit with the arbiter's action.
    WorkspaceFocusActivationPlan plan(std::int32_t pid, const std::optional<ActiveDesktopSelection>& selection,
                                      const std::optional<Tracker::ActivationDisposition>& disposition = Tracker::Unowned{},
                                      const std::optional<AutomaticActivationToken>& token = std::nullopt,
                                      const std::optional<NativeWindowIdentity>& click = std::nullopt) {
        const auto before = router->sharedRouteState();
        const Route route = router->recordActivationState(pid, "com.example.app" + std::to_string(pid), "App", selection, currentSelections, token,
                                                          disposition, click);
        const auto after = router->sharedRouteState();
        router->restoreSharedRouteState(before);
        return {.route = route, .processIdentifier = pid, .bundleIdentifier = "com.example.app" + std::to_string(pid),
                .activeSelection = selection, .activationToken = token, .commitState = after};
    }
    Route activate(std::int32_t pid, const std::optional<ActiveDesktopSelection>& selection, RouteAction action = RouteAction::handleGenerically(),
                   const std::optional<Tracker::ActivationDisposition>& disposition = Tracker::Unowned{},
                   const std::optional<AutomaticActivationToken>& token = std::nullopt) {
        return router->commitActivation(plan(pid, selection, disposition, token), action);
    }
    AutomaticActivationToken token(int n, double createdAt) { return AutomaticActivationToken{.id = routerTestUuid(900 + n), .createdAtUptime = createdAt}; }
    ExternalActivationIntent launcherIntent(std::int32_t pid) {
        return ExternalActivationIntent{.id = routerTestUuid(500 + pid), .targetProcessIdentifier = pid, .targetBundleIdentifier = "com.example.app" + std::to_string(pid),
                                        .provenance = ExternalActivationIntent::Provenance::launcher, .interactionID = routerTestUuid(77),
                                        .createdAtUptime = clock.uptime()};
    }
    LaunchAuthorityKey key(int n, int revision = 1) { return {routerTestUuid(n), routerTestUuid(n), routerTestUuid(100 + revision)}; }
    // Parks an unowned activation on the acknowledged Desktop (a possible Space change).
    Route parkPossibleSpaceChange(std::int32_t pid, const LaunchAuthorityKey& authority, const std::optional<AutomaticActivationToken>& withToken = std::nullopt) {
        return activate(pid, kDesktopA, RouteAction::withhold(authority), Tracker::Unowned{}, withToken);
    }

    TestClock clock{100};
    testing::ManualFocusRouteScheduler scheduler{clock};
    std::shared_ptr<testing::FakeLauncherStore> launchers =
        std::make_shared<testing::FakeLauncherStore>(std::set<std::string>{"com.example.launcher"}, std::set<std::string>{});
    std::shared_ptr<Tracker> tracker = std::make_shared<Tracker>(
        Tracker::Collaborators{.launchers = launchers, .builtInLaunchers = {}, .clock = clock, .uuids = std::make_shared<SeededUuidGenerator>(3),
                               .processIdentity = [](std::int32_t) { return std::nullopt; }},
        1.5, 3.0);
    std::shared_ptr<WorkspaceFocusEventRouter> router = WorkspaceFocusEventRouter::make(
        {.tracker = tracker, .uptime = [this] { return clock.uptime(); }, .scheduler = scheduler.scheduler(), .uuids = std::make_shared<SeededUuidGenerator>(9)},
        {}, kDesktopA);
    std::vector<ActiveDesktopSelection> currentSelections{kDesktopA};
    std::vector<Route> released;
    // What the arbiter answers for the first launch's key; others are not owned.
    std::optional<WorkAreaLaunchParkingStatus> parking;

    void SetUp() override {
        router->setTerminalRouteHandler([this](const Route& route) { released.push_back(route); });
        router->setParkingStatusProvider([this](const LaunchAuthorityKey& authority, double) {
            return authority == key(1) && parking ? *parking : WorkAreaLaunchParkingStatus::notOwned();
        });
    }
};

// --- Classification and commit ---------------------------------------------

TEST_F(WorkspaceFocusEventRouterTest, AnUnownedActivationWithoutSelectionRoutesNothingAndEmptiesTheTokenMaps) {
    activate(1, kDesktopA, RouteAction::handleGenerically(), Tracker::Unowned{}, token(1, 100));
    ASSERT_FALSE(router->sharedRouteState().activationTokensByIntentID.empty());
    const auto planned = plan(2, std::nullopt);
    EXPECT_EQ(planned.route, Route::none());
    EXPECT_TRUE(planned.commitState.activationTokensByIntentID.empty());
    EXPECT_TRUE(planned.commitState.intentIDsByActivationID.empty());
}

TEST_F(WorkspaceFocusEventRouterTest, AnActivationRightAfterASpaceChangeIsItsEchoForAQuarterSecond) {
    router->recordSpaceChange(kDesktopB);
    currentSelections = {kDesktopB};
    clock.advance(0.25);
    EXPECT_EQ(plan(1, kDesktopB).route, Route::none()) << "0.25 s counts as the echo";
    clock.advance(0.01);
    const Route route = plan(1, kDesktopB).route;
    const auto* possible = std::get_if<Route::DeferPossibleSpaceChange>(&route.value);
    ASSERT_TRUE(possible) << "0.26 s is an activation of its own";
    EXPECT_EQ(possible->gracePeriod, 0.45);
    EXPECT_EQ(possible->intent.provenance, ExternalActivationIntent::Provenance::applicationActivationBeforeSpace);
    EXPECT_EQ(possible->intent.sourceSpaceDescriptor, "space-b");
}

TEST_F(WorkspaceFocusEventRouterTest, AClickOnAVisibleWindowRoutesToTheSameDesktopAndKeepsTheAcknowledgedOne) {
    const NativeWindowIdentity clicked{{7, Date{}}, 42};
    const auto planned = plan(7, kDesktopB, Tracker::Unowned{}, std::nullopt, clicked);
    const auto* same = std::get_if<Route::SameDesktop>(&planned.route.value);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->intent.provenance, ExternalActivationIntent::Provenance::applicationActivationOnVisibleDesktop);
    EXPECT_EQ(planned.commitState.acknowledgedSelection, kDesktopA);
    EXPECT_EQ(plan(8, kDesktopB, Tracker::Unowned{}, std::nullopt, clicked).route, Route::none()) << "another process's click proves nothing";
}

TEST_F(WorkspaceFocusEventRouterTest, ALauncherTargetRoutesByThePendingSpaceChangeAndTheDesktop) {
    struct Case {
        const char* name;
        bool spaceChangePending;
        std::optional<ActiveDesktopSelection> acknowledged;
        std::optional<ActiveDesktopSelection> active;
        bool expectSameDesktop;
    };
    for (const Case& row : {Case{"same Desktop", false, kDesktopA, kDesktopA, true}, Case{"no selection", false, kDesktopA, std::nullopt, true},
                            Case{"another Desktop", false, kDesktopA, kDesktopB, false}, Case{"nothing acknowledged", false, std::nullopt, kDesktopB, false},
                            Case{"deferred Space change consumed", true, kDesktopA, kDesktopA, false}}) {
        SCOPED_TRACE(row.name);
        auto state = router->sharedRouteState();
        state.acknowledgedSelection = row.acknowledged;
        state.deferredSpaceToken = row.spaceChangePending ? std::optional(routerTestUuid(5)) : std::nullopt;
        router->restoreSharedRouteState(state);
        const ExternalActivationIntent intent = launcherIntent(3);
        const Route route = activate(3, row.active, RouteAction::handleGenerically(), Tracker::LauncherTarget{intent}, token(3, clock.uptime()));
        EXPECT_EQ(route, row.expectSameDesktop ? Route::sameDesktop(intent) : Route::changedSpace(intent));
        EXPECT_EQ(router->sharedRouteState().deferredSpaceToken, std::nullopt);
        if (!row.expectSameDesktop) {
            EXPECT_EQ(router->sharedRouteState().acknowledgedSelection, row.active ? row.active : row.acknowledged);
            EXPECT_FALSE(router->sharedRouteState().activationTokensByIntentID.contains(intent.id));
        } else {
            EXPECT_EQ(router->sharedRouteState().activationTokensByIntentID.at(intent.id).id, token(3, 0).id) << "kept for the reconciliation";
        }
    }
}

TEST_F(WorkspaceFocusEventRouterTest, ALauncherActivationKeepsThePendingSpaceChangeButDropsThePreSpaceIntent) {
    activate(1, kDesktopA);
    auto state = router->sharedRouteState();
    ASSERT_TRUE(state.preSpaceActivationIntent);
    state.deferredSpaceToken = routerTestUuid(5);
    router->restoreSharedRouteState(state);
    EXPECT_EQ(activate(2, kDesktopA, RouteAction::handleGenerically(), Tracker::Launcher{}), Route::none());
    EXPECT_EQ(router->sharedRouteState().deferredSpaceToken, routerTestUuid(5));
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
    EXPECT_EQ(router->sharedRouteState().deferredActivationToken, std::nullopt);
}

TEST_F(WorkspaceFocusEventRouterTest, CommittingFollowsTheRouteAction) {
    struct Case {
        const char* name;
        RouteAction action;
        bool routeReturned;
        bool withheldRouteKept;
        bool planStorageApplied;
    };
    for (const Case& row : {Case{"handle generically", RouteAction::handleGenerically(), true, false, true},
                            Case{"discard", RouteAction::discard(DiscardReason::recentlyCompleted), false, false, false},
                            Case{"suppress", RouteAction::suppress(DiscardReason::exactWindowClickReconciled), false, true, false}}) {
        SCOPED_TRACE(row.name);
        parkPossibleSpaceChange(1, key(1));
        const Route parked = router->withheldRoute()->route;
        const auto planned = plan(2, kDesktopA, Tracker::Unowned{}, token(2, clock.uptime()));
        const Route route = router->commitActivation(planned, row.action);
        EXPECT_EQ(route, row.routeReturned ? planned.route : Route::none());
        EXPECT_EQ(router->withheldRoute().has_value(), row.withheldRouteKept);
        EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent.has_value(), row.planStorageApplied);
        if (!row.routeReturned) {
            EXPECT_EQ(router->sharedRouteState().acknowledgedSelection, kDesktopA) << "the selection is acknowledged";
        }
        router->resolveWithheldRoute(LaunchTerminalResolution::invalidate(key(1)));
        (void)parked;
    }
}

TEST_F(WorkspaceFocusEventRouterTest, APlanRoutingNothingOnlyRestoresItsStorageWhateverTheAction) {
    parkPossibleSpaceChange(1, key(1));
    for (const RouteAction& action : {RouteAction::discard(DiscardReason::recentlyCompleted), RouteAction::withhold(key(2)), RouteAction::handleGenerically()}) {
        auto planned = plan(2, std::nullopt);
        planned.commitState.deferredSpaceToken = routerTestUuid(6);
        EXPECT_EQ(router->commitActivation(planned, action), Route::none());
        EXPECT_EQ(router->sharedRouteState(), planned.commitState);
        EXPECT_EQ(router->withheldRoute()->authorityKey, key(1)) << "the parked route is untouched";
    }
}

// --- Withheld routes ----------------------------------------------------------

TEST_F(WorkspaceFocusEventRouterTest, TheSameLaunchMergesIntoTheParkedRouteAndAnotherInvalidatesIt) {
    parkPossibleSpaceChange(1, key(1), token(1, 100));
    const auto first = *router->withheldRoute();
    EXPECT_EQ(first.localGeneration, 1u);
    EXPECT_EQ(scheduler.delays, std::vector<double>{0.5});

    clock.advance(0.1);
    router->recordSpaceChange(kDesktopA);  // the parked route becomes a Space change
    clock.advance(0.3);
    parkPossibleSpaceChange(1, key(1), token(2, clock.uptime()));
    const auto merged = *router->withheldRoute();
    EXPECT_TRUE(std::holds_alternative<Route::ChangedSpace>(merged.route.value)) << "a parked Space change stays";
    EXPECT_EQ(merged.localGeneration, first.localGeneration);
    EXPECT_EQ(merged.baseDeadlineUptime, first.baseDeadlineUptime);
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "no new check";
    for (const auto& [intentID, parkedToken] : merged.activationTokensByIntentID) EXPECT_EQ(parkedToken.id, token(1, 0).id) << "the parked token wins";

    parkPossibleSpaceChange(1, key(2));
    EXPECT_EQ(router->withheldRoute()->authorityKey, key(2));
    EXPECT_EQ(router->withheldRoute()->localGeneration, 2u);
    EXPECT_TRUE(released.empty()) << "the first launch's route was invalidated, not released";
}

TEST_F(WorkspaceFocusEventRouterTest, ParkingChecksFollowTheArbitersAnswer) {
    struct Case {
        const char* name;
        WorkAreaLaunchParkingStatus status;
        double resolvedAfter;  // since parking; negative: never within 6 s
        bool releasedRoute;
    };
    for (const Case& row : {Case{"not owned", WorkAreaLaunchParkingStatus::notOwned(), 0.5, true},
                            Case{"stale authority", WorkAreaLaunchParkingStatus::staleAuthority(), 0.5, false},
                            Case{"claim in flight", WorkAreaLaunchParkingStatus::owned(200, true), 5.0, false},
                            Case{"owned until its deadline", WorkAreaLaunchParkingStatus::owned(100.78, false), 0.8, true}}) {
        SCOPED_TRACE(row.name);
        clock.set(100);
        scheduler.delays.clear();
        released.clear();
        parking = row.status;
        router->restoreSharedRouteState({.acknowledgedSelection = kDesktopA});
        parkPossibleSpaceChange(1, key(1));
        double resolvedAt = -1;
        for (double t = 100; t <= 106.001; t += 0.01) {
            scheduler.advanceTo(t);
            if (!router->withheldRoute()) {
                resolvedAt = t;
                break;
            }
        }
        EXPECT_NEAR(resolvedAt - 100, row.resolvedAfter, 0.011);
        EXPECT_EQ(released.size(), row.releasedRoute ? 1u : 0u);
        if (row.status != WorkAreaLaunchParkingStatus::notOwned() && row.status != WorkAreaLaunchParkingStatus::staleAuthority()) {
            ASSERT_GE(scheduler.delays.size(), 2u);
            EXPECT_NEAR(scheduler.delays[1], 0.05, 1e-9) << "re-checked every 0.05 s";
        }
    }
}

TEST_F(WorkspaceFocusEventRouterTest, AReleasedRouteGoesOnWithTheWaitItHadLeft) {
    parkPossibleSpaceChange(1, key(1), token(1, 100));
    const auto parked = std::get<Route::DeferPossibleSpaceChange>(router->withheldRoute()->route.value);
    clock.advance(0.3);
    const Route early = router->resolveWithheldRoute(LaunchTerminalResolution::release(key(1)));
    const auto* possible = std::get_if<Route::DeferPossibleSpaceChange>(&early.value);
    ASSERT_TRUE(possible);
    EXPECT_NEAR(possible->gracePeriod, 0.15, 1e-9);
    EXPECT_EQ(possible->token, parked.token);
    EXPECT_EQ(released, std::vector<Route>{early}) << "handed to the route handler";
    EXPECT_EQ(router->sharedRouteState().deferredActivationToken, parked.token);
    EXPECT_EQ(router->sharedRouteState().activationTokensByIntentID.at(parked.intent.id).id, token(1, 0).id);

    clock.set(200);
    router->restoreSharedRouteState({.acknowledgedSelection = kDesktopA});
    parkPossibleSpaceChange(2, key(2));
    const auto second = std::get<Route::DeferPossibleSpaceChange>(router->withheldRoute()->route.value);
    clock.advance(0.45);
    EXPECT_EQ(router->resolveWithheldRoute(LaunchTerminalResolution::release(key(2))), Route::sameDesktop(second.intent));
}

TEST_F(WorkspaceFocusEventRouterTest, ResolutionsAndReservationsOfAnotherLaunchLeaveTheParkedRouteAlone) {
    parkPossibleSpaceChange(1, key(1, 1));
    EXPECT_EQ(router->resolveWithheldRoute(LaunchTerminalResolution::release(key(1, 2))), Route::none()) << "another destination revision";
    ASSERT_TRUE(router->withheldRoute());
    router->noteReservedLauncherInteraction(WorkAreaLauncherInteractionReservation{.id = routerTestUuid(1)});
    ASSERT_TRUE(router->withheldRoute()) << "the same interaction";
    router->noteReservedLauncherInteraction(WorkAreaLauncherInteractionReservation{.id = routerTestUuid(2)});
    EXPECT_FALSE(router->withheldRoute()) << "another interaction invalidates it";
    EXPECT_TRUE(released.empty());
}

TEST_F(WorkspaceFocusEventRouterTest, TokensLiveOneAndAHalfSecondsWithTheirReverseEntries) {
    activate(1, kDesktopA, RouteAction::handleGenerically(), Tracker::Unowned{}, token(1, 100));
    const Uuid intentID = router->sharedRouteState().preSpaceActivationIntent->id;
    clock.set(101.5);
    EXPECT_EQ(router->activationToken(*router->sharedRouteState().preSpaceActivationIntent)->id, token(1, 0).id) << "1.5 s is kept";
    clock.set(101.6);
    const auto intent = *router->sharedRouteState().preSpaceActivationIntent;
    EXPECT_EQ(router->activationToken(intent), std::nullopt);
    EXPECT_FALSE(router->sharedRouteState().activationTokensByIntentID.contains(intentID));
    EXPECT_TRUE(router->sharedRouteState().intentIDsByActivationID.empty());
}

TEST_F(WorkspaceFocusEventRouterTest, AConfirmedFastEnrollmentResolvesTheIntentItsTokenBelongsTo) {
    parkPossibleSpaceChange(1, key(1), token(1, 100));
    const Uuid parkedIntent = router->withheldRoute()->route.intent()->id;
    router->resolveIntent(token(1, 0));
    EXPECT_TRUE(router->withheldRoute()->activationTokensByIntentID.empty()) << "resolved through the parked map";
    router->resolveWithheldRoute(LaunchTerminalResolution::discard(key(1)));

    activate(2, kDesktopA, RouteAction::handleGenerically(), Tracker::Unowned{}, token(2, 100));
    router->discardActivation(token(2, 0));
    EXPECT_TRUE(router->sharedRouteState().activationTokensByIntentID.empty());
    EXPECT_TRUE(router->sharedRouteState().preSpaceActivationIntent) << "a dropped enrollment leaves the intent";
    router->resolveIntent(router->sharedRouteState().preSpaceActivationIntent->id);
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
    EXPECT_EQ(router->sharedRouteState().deferredActivationToken, std::nullopt);
    (void)parkedIntent;
}

// --- Space changes ------------------------------------------------------------

TEST_F(WorkspaceFocusEventRouterTest, ASpaceChangeWhileARouteIsParkedRewritesItAndRoutesNothing) {
    parkPossibleSpaceChange(1, key(1));
    const auto intent = router->withheldRoute()->route.intent();
    clock.advance(0.1);
    EXPECT_EQ(router->recordSpaceChange(kDesktopB), Route::none());
    EXPECT_EQ(router->withheldRoute()->route, Route::changedSpace(intent));
    EXPECT_EQ(router->withheldRoute()->possibleSpaceGraceDeadlineUptime, std::nullopt);
    EXPECT_EQ(router->sharedRouteState().acknowledgedSelection, kDesktopB);

    router->resolveWithheldRoute(LaunchTerminalResolution::invalidate(key(1)));
    router->restoreSharedRouteState({.acknowledgedSelection = kDesktopA});
    parkPossibleSpaceChange(2, key(2));
    clock.advance(0.05);
    router->recordSpaceChange(kDesktopB);
    EXPECT_EQ(router->withheldRoute()->route, Route::changedSpace(std::nullopt)) << "too close before the change to have caused it";
}

TEST_F(WorkspaceFocusEventRouterTest, ASpaceChangeCreditsAnActivationOnlyWhenItLedTheChange) {
    for (const auto& [lead, credited] : {std::pair{0.05, false}, std::pair{0.1, true}}) {
        SCOPED_TRACE(lead);
        router->restoreSharedRouteState({.acknowledgedSelection = kDesktopA});
        activate(1, kDesktopA);
        const auto intent = router->sharedRouteState().preSpaceActivationIntent;
        clock.advance(lead);
        EXPECT_EQ(router->recordSpaceChange(kDesktopB), Route::changedSpace(credited ? intent : std::nullopt));
        EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
        clock.advance(1);
    }
}

TEST_F(WorkspaceFocusEventRouterTest, ASpaceChangeDuringARecentLauncherInteractionWaitsForItsTarget) {
    tracker->recordLauncherInteraction(50, "com.example.launcher", "Launcher", routerTestUuid(77));
    clock.advance(0.5);
    const Route route = router->recordSpaceChange(kDesktopB);
    const auto* deferred = std::get_if<Route::DeferChangedSpace>(&route.value);
    ASSERT_TRUE(deferred);
    EXPECT_NEAR(deferred->remainingLifetime, 1.0, 1e-9);
    EXPECT_EQ(router->expireDeferredSpace(routerTestUuid(3)), Route::none()) << "another wait's token";
    EXPECT_EQ(router->expireDeferredSpace(deferred->token), Route::changedSpace(std::nullopt));
    EXPECT_EQ(router->expireDeferredSpace(deferred->token), Route::none()) << "only once";
}

TEST_F(WorkspaceFocusEventRouterTest, AMoveBetweenDisplaysRoutesTheChangeWithThePreSpaceIntentSeenAsVisible) {
    currentSelections = {kDesktopA, kDesktopC};
    activate(1, kDesktopA);
    const auto preSpace = *router->sharedRouteState().preSpaceActivationIntent;
    EXPECT_EQ(router->recordActiveDesktopSelectionChange(kDesktopC, {kDesktopA, kDesktopC, {"space-d", "display-2"}}), Route::none())
        << "two selections on one display";
    const Route route = router->recordActiveDesktopSelectionChange(kDesktopC, currentSelections);
    const auto* changed = std::get_if<Route::ChangedSpace>(&route.value);
    ASSERT_TRUE(changed && changed->intent);
    EXPECT_EQ(changed->intent->id, preSpace.id);
    EXPECT_EQ(changed->intent->provenance, ExternalActivationIntent::Provenance::applicationActivationOnVisibleDesktop);
    EXPECT_EQ(router->sharedRouteState(), (WorkspaceFocusActivationCommitState{.acknowledgedSelection = kDesktopC}));
}

TEST_F(WorkspaceFocusEventRouterTest, ThePossibleSpaceChangeEndsOnceAsTheSameDesktopOrIsCancelled) {
    const Route first = activate(1, kDesktopA);
    const auto wait = std::get<Route::DeferPossibleSpaceChange>(first.value);
    clock.advance(0.45);
    EXPECT_EQ(router->expirePossibleSpaceChange(wait.token), Route::sameDesktop(wait.intent));
    EXPECT_EQ(router->expirePossibleSpaceChange(wait.token), Route::none());

    const auto second = std::get<Route::DeferPossibleSpaceChange>(activate(2, kDesktopA, RouteAction::handleGenerically(), Tracker::Unowned{}, token(2, clock.uptime())).value);
    router->cancelPossibleSpaceChange(second.token);
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
    EXPECT_TRUE(router->sharedRouteState().activationTokensByIntentID.empty());

    const auto parked = parkPossibleSpaceChange(3, key(3));
    (void)parked;
    const auto parkedWait = std::get<Route::DeferPossibleSpaceChange>(router->withheldRoute()->route.value);
    EXPECT_EQ(router->expirePossibleSpaceChange(parkedWait.token), Route::none()) << "the parked route owns its wait";
}

}  // namespace
}  // namespace corvane
