/*
 * Runs a WorkspaceFocusRouteHandler against a real WorkspaceFocusEventRouter, a layout double that
 * records its calls, and a deterministic runtime that supplies clock and queues. Usually a test
 * commits an activation so that the router's shared route state holds an intent, hands the handler
 * a route for that intent, then runs the main loop. What happened is read from the layout's calls,
 * the shared route state, the completion values and the records kept by the handler's two
 * callbacks. The wait lengths matter: several tests stop the loop just before or just after a
 * deferred route is due.
 */
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRouteHandler.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/launch/FakeLauncherStore.hpp"
#include "Support/launch/RecordingFocusRouteLayoutOperations.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Route = WorkspaceFocusRoute;
using Tracker = ExternalActivationIntentTracker;

// The router starts on this Desktop and activate() names it again, so an activation by itself
// never moves the selection; tests that need a changed Space pass another selection or build the
// route themselves.
const ActiveDesktopSelection kHandlerDesktop{"space-a", "display-1"};

class WorkspaceFocusRouteHandlerTest : public ::testing::Test {
protected:
    // An unowned activation on the acknowledged Desktop, committed: a
    // possible Space change whose intent holds the token.
    Route activate(std::int32_t pid, const std::optional<AutomaticActivationToken>& token) {
        // Recording an activation changes the shared route state, but the plan has to carry that
        // changed state while the router still holds the old one. So the state is saved, the
        // activation recorded, the result copied into the plan, and the saved state put back
        // before the commit.
        const auto before = router->sharedRouteState();
        const Route route = router->recordActivationState(pid, "com.example.app", "App", kHandlerDesktop, {kHandlerDesktop}, token, Tracker::Unowned{}, std::nullopt);
        WorkspaceFocusActivationPlan plan{.route = route, .processIdentifier = pid, .activeSelection = kHandlerDesktop, .activationToken = token,
                                          .commitState = router->sharedRouteState()};
        // The plan must be filled before this call. Restored first, the state copied into the plan
        // would lack the new intent and its token, and the commit would have nothing to bring in.
        router->restoreSharedRouteState(before);
        return router->commitActivation(plan, RouteAction::handleGenerically());
    }
    // The ID is fixed, so a later call can be compared by ID with the token an activation was
    // given earlier. The creation time is read at each call, so the token is fresh whenever it is
    // used.
    AutomaticActivationToken token() { return {.id = Uuid::fromString("00000000-0000-4000-8000-0000000000aa").value(), .createdAtUptime = runtime.clock().uptime()}; }
    // Each call appends, so comparing the vector with a single value checks both the result and
    // that the completion ran exactly once.
    std::function<void(bool)> recordCompletion() {
        return [this](bool reconciled) { completions.push_back(reconciled); };
    }

    // Members are initialised in the order they are declared, and the later ones use the earlier
    // ones: the tracker and router take their clock from the runtime, and the handler takes
    // router, layout and main queue. Moving a member above something it uses would read an object
    // that does not exist yet.
    DeterministicRuntime runtime{deterministicTestOptions(1)};
    std::shared_ptr<Tracker> tracker = std::make_shared<Tracker>(
        Tracker::Collaborators{.launchers = std::make_shared<testing::FakeLauncherStore>(), .builtInLaunchers = {}, .clock = runtime.clock(),
                               .uuids = std::make_shared<SeededUuidGenerator>(3), .processIdentity = [](std::int32_t) { return std::nullopt; }},
        1.5, 3.0);
    std::shared_ptr<WorkspaceFocusEventRouter> router = WorkspaceFocusEventRouter::make(
        {.tracker = tracker, .uptime = [this] { return runtime.clock().uptime(); }, .scheduler = WorkspaceFocusRouteScheduler::dispatch(runtime),
         .uuids = std::make_shared<SeededUuidGenerator>(9)},
        {}, kHandlerDesktop);
    std::shared_ptr<testing::RecordingFocusRouteLayoutOperations> layout = std::make_shared<testing::RecordingFocusRouteLayoutOperations>();
    std::vector<std::pair<Uuid, std::int32_t>> fastEnrollments;
    int releaseNotices = 0;
    std::vector<bool> completions;
    // The handler's callbacks only keep records: the token's ID with the process for a fast
    // enrollment, and a count for a released transition. Both capture the fixture, whose record
    // members are declared above the handler.
    std::shared_ptr<WorkspaceFocusRouteHandler> handler = WorkspaceFocusRouteHandler::make(
        {.router = router,
         .layout = layout,
         .mainQueue = runtime.mainQueue(),
         .onConfirmedSameDesktopActivation = [this](const AutomaticActivationToken& activation, std::int32_t pid) { fastEnrollments.emplace_back(activation.id, pid); },
         .onFocusTransitionReleased = [this] { ++releaseNotices; }});
};

TEST_F(WorkspaceFocusRouteHandlerTest, ARouteOfNoneCompletesFalseAndAsksTheLayoutNothing) {
    handler->handle(Route::none(), recordCompletion());
    // A null completion must be accepted too. Two routes are handled and one false is recorded,
    // which comes from the first.
    handler->handle(Route::none(), nullptr);
    runtime.runUntilIdle();
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_TRUE(layout->calls.empty());
}

TEST_F(WorkspaceFocusRouteHandlerTest, AReconciledSameDesktopActivationResolvesItsIntentAndReleasesOnce) {
    // std::get throws if the router chose another kind of route, so this line also checks that the
    // activation was deferred as a possible Space change. The test then skips the wait by giving
    // the handler a sameDesktop route for the same intent.
    const auto wait = std::get<Route::DeferPossibleSpaceChange>(activate(7, token()).value);
    handler->handle(Route::sameDesktop(wait.intent), recordCompletion());
    runtime.runUntilIdle();
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(releaseNotices, 1);
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt) << "resolved";
    // The token is stored under the intent's ID, so resolving the intent has to remove that entry
    // as well; otherwise the map would keep a token for an intent that is gone.
    EXPECT_TRUE(router->sharedRouteState().activationTokensByIntentID.empty());
}

TEST_F(WorkspaceFocusRouteHandlerTest, AFailedSameDesktopActivationFallsBackThenGoesToFastEnrollmentWithItsToken) {
    // With this flag off the layout reports that the activation was not reconciled, which sends
    // the handler on to reconcileCurrentFocusedWindow as its fallback.
    layout->reconciles = false;
    for (const bool withToken : {true, false}) {
        SCOPED_TRACE(withToken);
        fastEnrollments.clear();
        // Both rounds fail in the same way and differ only in the token. With it, one enrollment
        // for process 7 is recorded; without it there is no activation to pass on, so none is.
        const auto wait = std::get<Route::DeferPossibleSpaceChange>(activate(7, withToken ? std::optional(token()) : std::nullopt).value);
        handler->handle(Route::sameDesktop(wait.intent), nullptr);
        runtime.runUntilIdle();
        EXPECT_EQ(layout->calls.back(), "reconcileCurrentFocusedWindow");
        if (withToken) {
            EXPECT_EQ(fastEnrollments, (std::vector<std::pair<Uuid, std::int32_t>>{{token().id, 7}}));
        } else {
            EXPECT_TRUE(fastEnrollments.empty());
        }
    }
    // The first attempt still fails, but now the fallback succeeds. That is enough to resolve the
    // intent, and fast enrollment is not asked for even though the activation has a token.
    layout->fallbackReconciles = true;
    fastEnrollments.clear();
    const auto wait = std::get<Route::DeferPossibleSpaceChange>(activate(8, token()).value);
    handler->handle(Route::sameDesktop(wait.intent), nullptr);
    runtime.runUntilIdle();
    EXPECT_TRUE(fastEnrollments.empty()) << "the fallback reconciled it";
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
}

TEST_F(WorkspaceFocusRouteHandlerTest, APossibleSpaceChangeBecomesTheSameDesktopWhenItsTransitionIsStillCurrent) {
    const Route route = activate(7, token());
    handler->handle(route, recordCompletion());
    // The two runs bracket the end of the wait: nothing has completed after 0.44 s, and after 0.46
    // s in all the route has been handled. A change to the wait length that leaves this 0.02 s gap
    // fails the test.
    runtime.runMainLoopFor(0.44);
    EXPECT_TRUE(completions.empty());
    runtime.runMainLoopFor(0.02);
    EXPECT_EQ(layout->sameDesktopIntents, std::vector<ExternalActivationIntent>{route.intent().value()});
    EXPECT_EQ(completions, std::vector<bool>{true}) << "the completion went with the route the wait became";
}

TEST_F(WorkspaceFocusRouteHandlerTest, AReplacedTransitionCancelsThePossibleSpaceChangeUnfinished) {
    handler->handle(activate(7, token()), recordCompletion());
    // From here the layout reports a transition other than the one the handler began. When the
    // wait ends the handler must not touch the newer one, so neither finishPossibleSpaceChange nor
    // a same-Desktop call follows and no release is announced, yet the intent and its token are
    // still cleared.
    layout->current = FocusTransitionID{99};
    runtime.runMainLoopFor(0.5);
    EXPECT_EQ(layout->calls, std::vector<std::string>{"beginPossibleSpaceChange"});
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
    EXPECT_TRUE(router->sharedRouteState().activationTokensByIntentID.empty());
    EXPECT_EQ(completions, std::vector<bool>{false}) << "called once, with false";
    EXPECT_EQ(releaseNotices, 0);
}

TEST_F(WorkspaceFocusRouteHandlerTest, APossibleSpaceChangeWhoseIntentAgedFinishesItsTransition) {
    const Route route = activate(7, std::nullopt);
    const auto wait = std::get<Route::DeferPossibleSpaceChange>(route.value);
    // The same intent and token are given a wait of 2.0 s, so the intent is that old when the wait
    // ends. It then no longer becomes a same-Desktop route: the transition is finished and
    // released, and the completion gets false.
    handler->handle(Route::deferPossibleSpaceChange(wait.intent, wait.token, 2.0), recordCompletion());
    runtime.runMainLoopFor(2.1);
    EXPECT_EQ(layout->calls, (std::vector<std::string>{"beginPossibleSpaceChange", "finishPossibleSpaceChange"}));
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(releaseNotices, 1);
}

TEST_F(WorkspaceFocusRouteHandlerTest, ADeferredSpaceChangeExpiresOnlyWhenNothingAnsweredIt) {
    tracker->recordLauncherInteraction(50, "com.example.launcher", "Launcher", Uuid::fromString("00000000-0000-4000-8000-000000000077").value());
    // The launcher interaction recorded just before is what makes the router defer this Space
    // change instead of treating it as an ordinary one.
    const Route deferred = router->recordSpaceChange(ActiveDesktopSelection{"space-b", "display-1"});
    handler->handle(deferred, recordCompletion());
    runtime.runMainLoopFor(1.6);
    EXPECT_EQ(layout->calls, (std::vector<std::string>{"beginDeferredSpaceChange", "expireDeferredSpaceChange"}));
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(releaseNotices, 0) << "an expiring Space change releases nothing";

    layout->calls.clear();
    completions.clear();
    // The route begins a transition again, but the router no longer has its token pending. The
    // timer therefore expires nothing and reports false, where the first pass reported true.
    handler->handle(deferred, recordCompletion());  // its token is spent
    runtime.runMainLoopFor(1.6);
    EXPECT_EQ(layout->calls, std::vector<std::string>{"beginDeferredSpaceChange"});
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(WorkspaceFocusRouteHandlerTest, NegativeWaitsEndAtOnce) {
    const auto wait = std::get<Route::DeferPossibleSpaceChange>(activate(7, std::nullopt).value);
    const double start = runtime.clock().uptime();
    handler->handle(Route::deferPossibleSpaceChange(wait.intent, wait.token, -1), nullptr);
    // Running with a limit of zero executes what is already due. The clock comparison at the end
    // shows that neither negative wait moved time forward.
    runtime.runUntilIdle(0);
    EXPECT_EQ(layout->sameDesktopIntents.size(), 1u);
    // No Space change was deferred in this test, so there is nothing for the timer to expire. The
    // false completion is the sign that it ran at all.
    handler->handle(Route::deferChangedSpace(Uuid{}, -1), recordCompletion());
    runtime.runUntilIdle(0);
    EXPECT_EQ(completions, std::vector<bool>{false}) << "its timer ran";
    EXPECT_EQ(runtime.clock().uptime(), start) << "without waiting";
}

TEST_F(WorkspaceFocusRouteHandlerTest, AChangedSpaceResolvesItsIntentAndPassesTheCompletionThrough) {
    const auto intent = activate(7, token()).intent();
    // The completion is handed to the layout's changed-Space call, and the true recorded below is
    // the layout's answer. The intent is resolved and the transition released as for a reconciled
    // same-Desktop activation.
    handler->handle(Route::changedSpace(intent), recordCompletion());
    runtime.runUntilIdle();
    EXPECT_EQ(layout->changedSpaceIntents, std::vector<std::optional<ExternalActivationIntent>>{intent});
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(releaseNotices, 1);
    EXPECT_EQ(router->sharedRouteState().preSpaceActivationIntent, std::nullopt);
}

}  // namespace
}  // namespace corvane
