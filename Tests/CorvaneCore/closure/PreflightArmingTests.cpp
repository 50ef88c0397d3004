// Preflight focus arming: the tests arming makes, in their order, before it
// asks the coordinator for a plan; the plan it arms in each ordering; the
// re-attempt's gate and re-validation; and the settling of an ended plan.

#include "WindowClosureFacetWorld.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightCallbackDisposition.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {
namespace {

// Window "closing" has the Desktop's focus in WorkArea 1, "successor" sits
// under it and "fallback" fills WorkArea 2; all three belong to one process,
// so the system may fall back to any of them. The coordinator's accepted
// focus is the closing window's, with all three canonical.
struct ArmingWorld : WindowClosureFacetWorld {
    ArmingWorld() {
        successor = open("Notes", "successor");
        closing = open("Notes", "closing");
        fallback = open("Notes", "fallback", Rect(800, 100, 400, 300));
        stack(1, {closing, successor}, 0);
        stack(2, {fallback}, 0);
        world().focusWindow(windowNumbers.at("closing"));
        acceptFocusBaseline(closing, {closing, successor, fallback});

        auto collaborators = facetCollaborators(false);
        collaborators.successorReadiness = makeSuccessorReadiness(membership);
        collaborators.beginTerminalReconciliation = [this](const WindowClosureTerminalReconciliationToken& token, bool broad) {
            reconciliations.push_back({token, broad});
        };
        facet = LayoutManagerWindowClosure::make(std::move(collaborators));
        retirementRuntime->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { automaticUpdates.push_back(kind); });
    }
    static NativeWindowIdentity identity(const std::shared_ptr<ManagedWindow>& window) { return *window->nativeWindowIdentity(); }

    WindowClosurePreflightReservation reserveClosing() {
        reservation = closure
                          .reserveDestruction(identity(closing), false, runtime.uptime(), operations.currentGeneration(), std::nullopt, [] {},
                                              [](const auto&) {})
                          .reservation;
        return *reservation;
    }
    // The system focused `window` after the closing window's destruction, and
    // the reservation withheld that callback as the closure's fallback.
    void withholdFallbackOn(const std::shared_ptr<ManagedWindow>& window) {
        world().focusWindow(windowNumbers.at(window == successor ? "successor" : "fallback"));
        const auto disposition = closure.preflightCallbackDisposition({.eventNativeIdentity = identity(window),
                                                                       .eventProcessIdentity = identity(window).process,
                                                                       .freshGlobalNativeIdentity = identity(window),
                                                                       .freshFrontmostPID = identity(window).process.pid,
                                                                       .operationGeneration = operations.currentGeneration(),
                                                                       .observedAtUptime = runtime.uptime(),
                                                                       .fallbackIsEligible = true,
                                                                       .reservationCandidateID = reservation->id,
                                                                       .callbackProfileRevision = profile->revision()});
        EXPECT_EQ(disposition.kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
    }
    WindowClosurePendingContext context(std::optional<WindowClosurePreflightReservation> held, std::vector<Uuid> candidates) {
        WindowClosurePendingContext pending = contextOf(*closing, std::move(held));
        pending.returnCandidateTrackingIDs = std::move(candidates);
        pending.allowedDestroyedProcessFallbackIdentities = {identity(fallback), identity(successor)};
        return pending;
    }
    // A context of the closing window's reservation, the successor its return candidate.
    WindowClosurePendingContext reservedContext() { return context(reservation ? reservation : reserveClosing(), {successor->trackingID()}); }
    WindowClosurePreflightArmAttemptResult attempt(const WindowClosurePendingContext& pending) {
        return retirementRuntime->queue()->syncResult(
            [&] { return facet->armWindowClosurePreflightFocusIfPossible(pending, *profile, *closing, "retirement-path"); });
    }
    std::string arm(const WindowClosurePendingContext& pending) {
        const auto result = attempt(pending);
        const auto* reason = result.declineReason();
        return reason ? *reason : std::string("armed");
    }
    // A trace line's details, without its uptime and event name.
    static std::string detailsOf(const std::string& line, std::string_view event) { return line.substr(line.find(event) + event.size()); }

    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    std::shared_ptr<ManagedWindow> successor;
    std::shared_ptr<ManagedWindow> closing;
    std::shared_ptr<ManagedWindow> fallback;
    std::optional<WindowClosurePreflightReservation> reservation;
    std::vector<std::pair<WindowClosureTerminalReconciliationToken, bool>> reconciliations;
    std::vector<WorkspaceEventKind> automaticUpdates;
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
             return w.reservedContext();
         },
         "focus-authorization-unavailable"},
        {"the system already focused another window, with no displacement recorded",
         [](ArmingWorld& w) {
             w.world().focusWindow(w.windowNumbers.at("fallback"));
             return w.reservedContext();
         },
         "focus-authorization-unavailable"},
        // Every account of focus holds, but no authorization can be asked for.
        {"a destruction time that is not a number",
         [](ArmingWorld& w) {
             auto pending = w.reservedContext();
             pending.destructionObservedAtUptime = std::numeric_limits<double>::quiet_NaN();
             return pending;
         },
         "focus-authorization-unavailable"},
        {"no return candidate but the closing window itself",
         [](ArmingWorld& w) { return w.context(w.reserveClosing(), {w.closing->trackingID()}); }, "successor-unavailable"},
        // The first candidate with a window is the successor; there is no second choice.
        {"the first candidate sits in another WorkArea",
         [](ArmingWorld& w) { return w.context(w.reserveClosing(), {w.closing->trackingID(), w.fallback->trackingID(), w.successor->trackingID()}); },
         "successor-unavailable"},
        {"the successor's window is gone",
         [](ArmingWorld& w) {
             w.world().closeWindow(w.windowNumbers.at("successor"));
             return w.reservedContext();
         },
         "successor-unavailable"},
        {"the successor is on another Space",
         [](ArmingWorld& w) {
             w.membership->spacesByWindow[ArmingWorld::identity(w.successor).windowID] = {w.space.id64 + 40};
             return w.reservedContext();
         },
         "successorForeignSpace"},
        {"the successor is on two Spaces",
         [](ArmingWorld& w) {
             w.membership->spacesByWindow[ArmingWorld::identity(w.successor).windowID] = {w.space.id64, w.space.id64 + 40};
             return w.reservedContext();
         },
         "successorMultiSpace"},
        {"the withheld fallback was not a canonical window of the focused baseline",
         [](ArmingWorld& w) {
             w.reserveClosing();
             w.withholdFallbackOn(w.fallback);
             w.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
                 state.displacementsByTrackingID.at(w.closing->trackingID()).fallbackWasPreexistingCanonical = false;
             });
             return w.reservedContext();
         },
         "fallback-not-in-focused-canonical-baseline"},
        {"the coordinator refuses the plan: its fallback is not one the closure allows",
         [](ArmingWorld& w) {
             w.reserveClosing();
             w.withholdFallbackOn(w.fallback);
             auto pending = w.reservedContext();
             pending.allowedDestroyedProcessFallbackIdentities = {ArmingWorld::identity(w.successor)};
             return pending;
         },
         "coordinator-declined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArmingWorld world;
        const auto pending = c.pending(world);
        EXPECT_EQ(world.arm(pending), c.reason);
        const auto declined = world.traces("workspace.window-closure.preflight-focus-arm-declined");
        ASSERT_EQ(declined.size(), 1u);
        for (const auto& detail : {std::string("failureCode=") + c.reason, std::string("reason=") + c.reason, std::string("attemptSource=retirement-path"),
                                   std::string("destructionToArmAttemptLatencyMs=")}) {
            EXPECT_THAT(declined.front(), ::testing::HasSubstr(detail));
        }
        EXPECT_TRUE(world.traces("workspace.window-closure.preflight-focus-armed").empty());
        EXPECT_FALSE(world.closure.activePreflightFocusPlanToken(std::nullopt)) << "no plan";
    }
}

// Where the system's focus stands when arming asks decides the ordering; an
// ordering that has a fallback already schedules provisional focus, and an
// accounted fallback repeats the armed trace's details.
TEST(PreflightArming, ThePlanIsArmedInTheOrderingTheSystemsFocusGivesAndASecondAttemptChangesNothing) {
    struct Case {
        const char* ordering;
        std::function<void(ArmingWorld&)> arrange;
        const char* accounting;
        std::size_t provisionalAttempts;
    };
    const Case cases[] = {
        {"destruction-first", [](ArmingWorld&) {}, "none", 0},
        {"fallback-first", [](ArmingWorld& w) { w.withholdFallbackOn(w.fallback); }, "withheld-by-reservation", 1},
        {"fallback-first-successor", [](ArmingWorld& w) { w.withholdFallbackOn(w.successor); }, "withheld-by-reservation", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ordering);
        ArmingWorld world;
        world.reserveClosing();
        c.arrange(world);
        const auto pending = world.reservedContext();

        const auto first = world.attempt(pending);
        const auto* armed = std::get_if<WindowClosurePreflightArmAttemptResult::Armed>(&first.value);
        ASSERT_TRUE(armed) << (first.declineReason() ? *first.declineReason() : "already armed");
        const auto armedTraces = world.traces("workspace.window-closure.preflight-focus-armed");
        ASSERT_EQ(armedTraces.size(), 1u);
        for (const auto& detail : {"planID=" + armed->token.id.uuidString(), std::string("callbackOrdering=") + c.ordering,
                                   std::string("fallbackAccounting=") + c.accounting, "successorTrackingID=" + world.successor->trackingID().uuidString(),
                                   std::string("readinessProof=exactWindowServerPresence"), std::string("attemptSource=retirement-path")}) {
            EXPECT_THAT(armedTraces.front(), ::testing::HasSubstr(detail));
        }
        const auto accounted = world.traces("workspace.window-closure.preflight-fallback-accounted");
        if (std::string_view(c.accounting) == "none") {
            EXPECT_TRUE(accounted.empty());
        } else {
            ASSERT_EQ(accounted.size(), 1u);
            EXPECT_EQ(ArmingWorld::detailsOf(accounted.front(), "preflight-fallback-accounted"),
                      ArmingWorld::detailsOf(armedTraces.front(), "preflight-focus-armed"));
        }

        // The same reservation again: the live plan, untraced.
        const auto second = world.attempt(pending);
        const auto* again = std::get_if<WindowClosurePreflightArmAttemptResult::AlreadyArmed>(&second.value);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->token, armed->token);
        EXPECT_EQ(world.traces("workspace.window-closure.preflight-focus-armed").size(), 1u);
        EXPECT_TRUE(world.traces("workspace.window-closure.preflight-focus-arm-declined").empty());

        world.runtime.advance(0);
        EXPECT_EQ(world.traces("workspace.window-closure.provisional-focus-started").size(), c.provisionalAttempts);
        ASSERT_TRUE(world.runtime.runUntilIdle()) << "the plan runs to its end";
    }
}

TEST(PreflightArming, AReattemptAfterTheWindowIsGoneAndItsFallbackWithheldArmsForTheOrdinaryDisplacement) {
    ArmingWorld world;
    const auto pending = world.reservedContext();
    world.world().closeWindow(world.windowNumbers.at("closing"));
    world.withholdFallbackOn(world.fallback);

    world.facet->reattemptWindowClosurePreflightFocusArming(pending, "ordinary-displacement");

    const auto armed = world.traces("workspace.window-closure.preflight-focus-armed");
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_THAT(armed.front(), ::testing::HasSubstr("attemptSource=ordinary-displacement"));
    EXPECT_THAT(armed.front(), ::testing::HasSubstr("callbackOrdering=fallback-first"));
    EXPECT_TRUE(world.closure.activePreflightFocusPlanToken(world.reservation->id));
    ASSERT_TRUE(world.runtime.runUntilIdle()) << "the plan runs to its end";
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

TEST(PreflightArming, AReattemptOlderThanTheUsersLastOperationDoesNothingAtAll) {
    const struct {
        const char* name;
        std::function<void(ArmingWorld&, WindowClosurePendingContext&)> change;
    } cases[] = {
        {"another operation generation", [](ArmingWorld&, WindowClosurePendingContext& pending) { pending.operationGeneration += 1; }},
        {"another known intent", [](ArmingWorld&, WindowClosurePendingContext& pending) { pending.knownIntentRevision += 1; }},
        {"an explicit operation running", [](ArmingWorld& w, WindowClosurePendingContext&) { static_cast<void>(w.operations.beginExplicitOperation()); }},
        {"a reservation no longer held", [](ArmingWorld& w, WindowClosurePendingContext&) { w.runtime.advance(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArmingWorld world;
        auto pending = world.reservedContext();
        world.world().closeWindow(world.windowNumbers.at("closing"));
        world.withholdFallbackOn(world.fallback);
        c.change(world, pending);

        world.facet->reattemptWindowClosurePreflightFocusArming(pending, "ordinary-displacement");
        EXPECT_TRUE(world.traces("workspace.window-closure.preflight-focus-arm-declined").empty());
        EXPECT_TRUE(world.traces("workspace.window-closure.preflight-focus-armed").empty());
    }
}

// An ended plan: its transition finished only while current, its
// reconciliation begun as handed back, and a broad update asked for only
// when no reconciliation carries it.
TEST(PreflightArming, AnEndedPlanSettlesItsTransitionAndReconciliationAsItsOutcomeSays) {
    const struct {
        const char* name;
        bool token;
        bool broad;
        std::size_t updates;
    } cases[] = {
        {"a broad reconciliation handed back", true, true, 0},
        {"a narrow reconciliation handed back", true, false, 0},
        {"broad, with no reconciliation", false, true, 1},
        {"neither", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArmingWorld world;
        const FocusTransitionID transition = world.makeFocusTransitionCurrent(3);
        WindowClosurePreflightFocusPlanToken plan{.id = world.closing->trackingID(), .profileID = world.profile->nativeSpaceID(), .workAreaID = 1};
        WindowClosurePreflightTerminalOutcome outcome{.transitionID = transition, .requiresBroadReconciliation = c.broad};
        if (c.token) outcome.terminalReconciliation = WindowClosureTerminalReconciliationToken{.id = world.successor->trackingID()};

        world.facet->terminalWindowClosurePreflightFocus(plan, outcome, WindowClosureFailureCode::superseded);
        ASSERT_TRUE(world.runtime.runUntilIdle());

        EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "the plan's transition was finished";
        ASSERT_EQ(world.reconciliations.size(), c.token ? 1u : 0u);
        if (c.token) {
            EXPECT_EQ(world.reconciliations.front().first.id, world.successor->trackingID());
            EXPECT_EQ(world.reconciliations.front().second, c.broad);
        }
        EXPECT_EQ(world.automaticUpdates, std::vector<WorkspaceEventKind>(c.updates, WorkspaceEventKind::accessibility));
        const auto cancelled = world.traces("workspace.window-closure.provisional-focus-cancelled");
        ASSERT_EQ(cancelled.size(), 1u);
        EXPECT_THAT(cancelled.front(), ::testing::HasSubstr(" transaction=" + transition.traceText() + " "));
        EXPECT_THAT(cancelled.front(), ::testing::HasSubstr(std::string("requiresBroadReconciliation=") + (c.broad ? "true" : "false")));
    }
    // A transition no longer current is someone else's: left alone.
    ArmingWorld world;
    static_cast<void>(world.makeFocusTransitionCurrent(3));
    const FocusTransitionID later = world.makeFocusTransitionCurrent(4);
    world.facet->terminalWindowClosurePreflightFocus({}, {.transitionID = FocusTransitionID{3}}, WindowClosureFailureCode::expired);
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), later);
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
