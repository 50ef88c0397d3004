// A launch's new window that closes before the model took it in: the plan
// that sends focus back to the launch's source window, and the restoration
// that carries it out, its refusals and its reservation's end.

#include "ClosureDestructionEvent.hpp"
#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {
namespace {

// Desktop 1 shown: the launch's source window in WorkArea 1, another
// window of the launched application in WorkArea 2, and the launch's new
// window, which the model never took in.
struct LaunchClosureWorld : WindowClosureFacetWorld {
    // The destination and its recovery start out equal, revision included, so the unchanged world
    // yields a plan and each test spoils one thing at a time. The display identifier is stored in
    // capitals on purpose: a plan must come out even when the destination spells the display in
    // another letter case than the space does. The launched window is in neither stack, which is
    // what makes its closure provisional.
    LaunchClosureWorld() {
        stack(1, {source}, 0);
        stack(2, {sibling, stranger}, 0);
        destination = WorkAreaLaunchDestination{.revision = uuids.makeUuid(),
                                                .nativeSpaceID = profile->nativeSpaceID(),
                                                .displayIdentifier = upperCased(space.displayIdentifier),
                                                .workAreaID = 1,
                                                .sourceWindowIdentity = source->nativeWindowIdentity()};
        launchArbiter->destination = destination;
        launchArbiter->destroyedCreationRecovery = WorkAreaLaunchDestroyedCreationRecovery{.destination = destination};
    }
    // Each character passes through unsigned char because std::toupper has undefined behaviour for
    // negative values other than EOF, which a plain char above 127 can be.
    static std::string upperCased(std::string text) {
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }
    void focus(const std::string& title) { world().focusWindow(windowNumbers.at(title)); }
    // Any title other than the three named falls through to the launched window, so a misspelt
    // title in a case table would pick that window without an error.
    std::shared_ptr<ManagedWindow> window(const std::string& title) const {
        return title == "source" ? source : title == "sibling" ? sibling : title == "stranger" ? stranger : launchedWindow;
    }
    NativeWindowIdentity closed() const { return *launchedWindow->nativeWindowIdentity(); }

    // Runs the facet's planning step synchronously on the model queue, with the shown target read
    // before the block is entered. The event carries the uptime at the moment of the call, so a
    // test that lets time pass first gets a later destruction time. An empty result means that the
    // closure is not treated as a launch's at all, which differs from a result that holds a
    // decline.
    std::optional<WindowClosurePreflightClaimResult> plan(std::optional<WindowClosurePreflightReservation> reservation = std::nullopt) {
        const auto target = shownTarget();
        return retirementRuntime->queue()->syncResult([&] {
            return facet->provisionalLaunchClosurePlan(closed(), destructionEvent(closed(), runtime.uptime()), reservation,
                                                       operations.currentGeneration(), *profile, target);
        });
    }
    // Folds two outcomes into nullopt: no result, and a result of some other kind than a
    // provisional launch. Tests that must tell them apart call plan() instead. The plan is copied
    // out because the result it sits in ends with this function.
    std::optional<WindowClosureProvisionalLaunchPlan> planValue(std::optional<WindowClosurePreflightReservation> reservation = std::nullopt) {
        const auto result = plan(std::move(reservation));
        const auto* launched = result ? std::get_if<WindowClosurePreflightClaimResult::ProvisionalLaunch>(&result->value) : nullptr;
        return launched ? std::optional(launched->plan) : std::nullopt;
    }
    // The reservation's age counts from the uptime at this call, and it is bound to the operation
    // generation current now. Both callbacks do nothing, so tests learn how it ended by asking the
    // closure coordinator with hasReservation.
    WindowClosurePreflightReservation reserveClosed() {
        return closure.reserveDestruction(closed(), false, runtime.uptime(), operations.currentGeneration(), std::nullopt, [] {}, [](const auto&) {})
            .reservation;
    }

    // These initialisers run after the base class is built and before the constructor body, which
    // is why the body can already stack the windows and read the source's identity. The sibling
    // and the launched window are both opened for "Mail", which makes them windows of one
    // application, while the source and the stranger belong to others.
    std::shared_ptr<ManagedWindow> source = open("Notes", "source");
    std::shared_ptr<ManagedWindow> sibling = open("Mail", "sibling");
    std::shared_ptr<ManagedWindow> stranger = open("Calendar", "stranger");
    std::shared_ptr<ManagedWindow> launchedWindow = open("Mail", "launched");
    WorkAreaLaunchDestination destination;
};

TEST(ProvisionalLaunchPlan, FocusWhereTheLaunchedWindowsClosureLeavesItMakesAPlan) {
    struct Case {
        std::string focused;
        bool plans;
    };
    const Case cases[] = {
        {"launched", true},   // the system still reports the closed window focused
        {"source", true},     // the system focused the source window itself
        {"sibling", true},    // another window of the same application instance, tracked on the shown Desktop
        {"stranger", false},  // some other application's window
    };
    // Each case builds a fresh world, since making a plan records a consumed creation that would
    // otherwise still be there for the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        LaunchClosureWorld world;
        world.focus(c.focused);
        const auto plan = world.planValue();
        ASSERT_EQ(plan.has_value(), c.plans);
        if (!plan) {
            EXPECT_TRUE(world.launchArbiter->consumedCreations.empty()) << "nothing changes before every test held";
            continue;
        }
        // The successor is the source window whichever window has focus. With "sibling" focused,
        // for example, the plan still names the source as successor and records the sibling only
        // as the focus observed.
        EXPECT_EQ(plan->successorTrackingID, world.source->trackingID());
        EXPECT_EQ(plan->successorNativeIdentity, *world.source->nativeWindowIdentity());
        EXPECT_EQ(plan->observedFocusIdentity, *world.window(c.focused)->nativeWindowIdentity());
        EXPECT_EQ(plan->destroyedNativeIdentity, world.closed());
        EXPECT_EQ(plan->workAreaID, 1);
        EXPECT_EQ(plan->destinationRevision, world.destination.revision);
        EXPECT_EQ(plan->profileRevision, world.profile->revision());
        EXPECT_NE(plan->syntheticDestroyedTrackingID, Uuid{}) << "the closed window gets an id of its own for the lease";
        ASSERT_EQ(world.launchArbiter->consumedCreations.size(), 1u);
        const auto& consumed = world.launchArbiter->consumedCreations.front();
        EXPECT_EQ(consumed.nativeIdentity, world.closed());
        EXPECT_EQ(consumed.maximumObservationAge, 3.0);
        EXPECT_EQ(consumed.maximumSessionAge, 3.0);
    }
}

// The last column shows the order of the checks. A destination or source that fails stops planning
// before the creation is consumed, while a missing or mismatched recovery is found only
// afterwards, so those two cases leave one consumed creation and still no plan.
TEST(ProvisionalLaunchPlan, ADestinationOrSourceThatNoLongerHoldsMakesNoPlan) {
    struct Case {
        std::string name;
        std::function<void(LaunchClosureWorld&)> change;
        bool consumesTheCreation;
    };
    const Case cases[] = {
        {"no destination", [](LaunchClosureWorld& w) { w.launchArbiter->destination.reset(); }, false},
        {"destination on another Desktop", [](LaunchClosureWorld& w) { w.launchArbiter->destination->nativeSpaceID = "another"; }, false},
        {"destination on another display", [](LaunchClosureWorld& w) { w.launchArbiter->destination->displayIdentifier = "elsewhere"; }, false},
        {"destination no longer current", [](LaunchClosureWorld& w) { w.launchArbiter->destinationIsCurrent = false; }, false},
        {"source window in another WorkArea", [](LaunchClosureWorld& w) { w.launchArbiter->destination->workAreaID = 2; }, false},
        {"source window untracked", [](LaunchClosureWorld& w) { w.launchArbiter->destination->sourceWindowIdentity = w.closed(); }, false},
        {"creation too old to recover", [](LaunchClosureWorld& w) { w.launchArbiter->destroyedCreationRecovery.reset(); }, true},
        {"recovery for another destination",
         [](LaunchClosureWorld& w) { w.launchArbiter->destroyedCreationRecovery->destination.revision = w.uuids.makeUuid(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchClosureWorld world;
        world.focus("source");
        c.change(world);
        // Asks plan() and not planValue(), because the result must be absent altogether; a
        // returned decline would fail here.
        EXPECT_FALSE(world.plan());
        EXPECT_EQ(world.launchArbiter->consumedCreations.size(), c.consumesTheCreation ? 1u : 0u);
    }
}

TEST(ProvisionalLaunchPlan, OnlyAClaimThatMayMoveFocusAsksForThePlan) {
    LaunchClosureWorld world;
    world.focus("source");
    const auto prepare = [&](bool retirementOnly) {
        return world.retirementRuntime->queue()->syncResult([&] {
            return world.facet->prepareWindowClosurePreflight(destructionEvent(world.closed(), world.runtime.uptime()), world.closed(),
                                                              world.operations.currentGeneration(), std::nullopt, retirementOnly);
        });
    };

    // The retirement-only request goes first because it must leave the creation unconsumed. In the
    // opposite order the claim's own consumption would already be in the list, and the emptiness
    // check could not hold.
    const auto retiring = prepare(true);
    const auto* declined = std::get_if<WindowClosurePreflightClaimResult>(&retiring.value);
    ASSERT_TRUE(declined && declined->declineReason());
    EXPECT_EQ(declined->declineReason()->kind, WindowClosurePreflightDeclineReason::Kind::canonicalIdentityChanged);
    EXPECT_TRUE(world.launchArbiter->consumedCreations.empty());

    const auto claiming = prepare(false);
    const auto* result = std::get_if<WindowClosurePreflightClaimResult>(&claiming.value);
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<WindowClosurePreflightClaimResult::ProvisionalLaunch>(result->value));
}

TEST(ProvisionalLaunchRestoration, RefusalsBeforeFocusMovesDeclineTheReservationAndLeaveNoTransaction) {
    struct Case {
        std::string name;
        std::function<void(LaunchClosureWorld&)> change;
    };
    // The first case begins and at once ends an operation, so none is active any more and only the
    // generation differs from the plan's. The second leaves its operation running, which tests the
    // active state as well.
    const Case cases[] = {
        {"operation generation moved", [](LaunchClosureWorld& w) { w.operations.endExplicitOperation(*w.operations.beginExplicitOperation()); }},
        {"explicit operation active", [](LaunchClosureWorld& w) { static_cast<void>(w.operations.beginExplicitOperation()); }},
        {"a focus transition already running", [](LaunchClosureWorld& w) { static_cast<void>(w.makeFocusTransitionCurrent(5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchClosureWorld world;
        world.focus("source");
        const auto reservation = world.reserveClosed();
        const auto plan = world.planValue(reservation);
        ASSERT_TRUE(plan);
        // The change comes after the plan is made, so the refusal has to come from the
        // restoration's own checks and not from planning.
        c.change(world);

        EXPECT_EQ(world.facet->beginProvisionalLaunchClosureRestoration(*plan), std::nullopt);
        EXPECT_FALSE(world.closure.hasReservation(reservation)) << "declined";
        EXPECT_FALSE(world.closure.hasFocusCallbackWork()) << "no lease or transaction is left behind";
        EXPECT_TRUE(world.terminals.empty());
        EXPECT_TRUE(world.traces("workspace.window-closure.provisional-launch-focus-verified").empty());
    }
}

// Unlike the refusals above, these changes are noticed once a transaction exists, so exactly one
// terminal is reported as well as the reservation being declined.
TEST(ProvisionalLaunchRestoration, ChangesAfterThePlanEndTheTransactionAsSuperseded) {
    struct Case {
        std::string name;
        std::function<void(LaunchClosureWorld&)> change;
    };
    // The first case changes nothing but the revision: the Desktop, WorkArea and source window
    // stay the same, yet the plan no longer counts because it recorded the earlier revision.
    const Case cases[] = {
        {"destination re-published", [](LaunchClosureWorld& w) { w.launchArbiter->destination->revision = w.uuids.makeUuid(); }},
        {"destination cleared", [](LaunchClosureWorld& w) { w.launchArbiter->destination.reset(); }},
        {"focus moved on", [](LaunchClosureWorld& w) { w.focus("stranger"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchClosureWorld world;
        world.focus("source");
        const auto reservation = world.reserveClosed();
        const auto plan = world.planValue(reservation);
        ASSERT_TRUE(plan);
        c.change(world);

        EXPECT_EQ(world.facet->beginProvisionalLaunchClosureRestoration(*plan), std::nullopt);
        ASSERT_EQ(world.terminals.size(), 1u);
        EXPECT_EQ(world.terminals.front().second, WindowClosureFailureCode::superseded);
        EXPECT_FALSE(world.closure.hasReservation(reservation)) << "declined";
        EXPECT_TRUE(world.traces("workspace.window-closure.provisional-launch-focus-verified").empty());
    }
}


// The launch closure world with readiness, restoration model, focus
// executor and highlight in place: focus can go back to the source window.
struct CarriedOutLaunchClosureWorld : LaunchClosureWorld {
    CarriedOutLaunchClosureWorld() {
        carryOutClosureFocus();
        focus("source");
        // The closure's lease is claimed before its transition begins: from
        // then on its focus effects are the closure work in flight.
        onFocusTransitionBegin = [this](FocusTransitionID) {
            std::set<Uuid> leases;
            closure.state().withLock([&](const WindowClosureFocusCoordinator::State& state) {
                for (const auto& [scope, lease] : state.leasesByScope) leases.insert(lease.transactionID);
            });
            // The ids are gathered under the state lock but handed over after it is released, so
            // this call never re-enters the coordinator with its lock held.
            closure.setCurrentClosureAuthorityIDs(std::move(leases));
        };
    }
    // Checks three records that have to agree: the profile's focused window, the layer's selected
    // WorkArea and that WorkArea's restoration state.
    bool sourceIsCommitted() const {
        const auto& layer = *profile->activeLayer();
        return profile->focusedWindowTrackingID() == source->trackingID() && layer.selectedWorkAreaID() == 1 &&
               layer.restorationState(1) == WorkAreaRestorationState::verifiedFocused;
    }
};

TEST(ProvisionalLaunchRestoration, FocusBackOnTheSourceWindowIsCommittedHighlightedAndTraced) {
    CarriedOutLaunchClosureWorld world;
    const auto reservation = world.reserveClosed();
    const auto plan = world.planValue(reservation);
    ASSERT_TRUE(plan);

    EXPECT_EQ(world.facet->beginProvisionalLaunchClosureRestoration(*plan), "Focused the launcher destination after its new window closed.");
    EXPECT_TRUE(world.sourceIsCommitted());
    ASSERT_EQ(world.highlights.size(), 1u);
    EXPECT_EQ(world.highlights.front().title, "source");
    EXPECT_TRUE(world.highlights.front().owner && world.highlights.front().owner->as<VisibleTargetPresentationOwner::ClosureTransaction>())
        << "the highlight belongs to the closure's transaction";
    // A declined reservation is gone too, so this line alone does not prove success; the returned
    // message and the empty terminals do.
    EXPECT_FALSE(world.closure.hasReservation(reservation)) << "claimed";
    EXPECT_TRUE(world.terminals.empty());
    EXPECT_EQ(world.traces("workspace.window-closure.provisional-launch-focus-verified").size(), 1u);
}

TEST(ProvisionalLaunchRestoration, AReservationThatExpiresWhileFocusIsVerifiedEndsTheCommittedTransactionAsSuperseded) {
    CarriedOutLaunchClosureWorld world;
    const auto reservation = world.reserveClosed();
    // The window's destruction is reported 1 s into its reservation, so the
    // reservation ends before the closure's lease does.
    static_cast<void>(world.runtime.runUntilIdle(1.0));
    // The plan is made only now, so its event is 1 s younger than the reservation.
    const auto plan = world.planValue(reservation);
    ASSERT_TRUE(plan);
    // The sleep happens inside the highlight, after focus has moved but before the restoration
    // returns. It brings the reservation to about 1.6 s of age (1.0 + 0.6) while the destruction
    // event is only about 0.6 s old.
    world.onHighlight = [&world] { world.runtime.sleep(0.6); };

    EXPECT_EQ(world.facet->beginProvisionalLaunchClosureRestoration(*plan), std::nullopt);
    // Expiry does not roll the model back: the source window stays focused, and only the outcome
    // is reported as superseded, without the verified trace.
    EXPECT_TRUE(world.sourceIsCommitted()) << "the commit itself went through";
    ASSERT_EQ(world.terminals.size(), 1u);
    EXPECT_EQ(world.terminals.front().second, WindowClosureFailureCode::superseded);
    EXPECT_TRUE(world.traces("workspace.window-closure.provisional-launch-focus-verified").empty());
}

}  // namespace
}  // namespace corvane::testing
