// The screen side of a collateral repair: the front window the system's
// fallback pushed aside in WorkArea 2 is brought forward again, under a
// closure transaction's lease or under the destruction reservation that
// withheld the fallback, and verified; nothing is brought forward unless
// the focused window is exactly the fallback a restoration state describes.

#include "WindowClosureFacetWorld.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/closure/WindowClosurePreflightCallbackDisposition.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/sim/SimDesktopState.hpp"

namespace corvane::testing {
namespace {

// "closing" was alone in WorkArea 1 and had focus; WorkArea 2 showed
// "front" over "fallback". The closing window is gone and the system
// focused "fallback", which now lies over "front". All three windows are
// one application's, as a system fallback within it would be.
struct SelectedEmptyCollateralWorld : WindowClosureFacetWorld {
    SelectedEmptyCollateralWorld() {
        // The stacks come before the restoration, so the revision recorded below is that of the
        // finished arrangement. Position 0 makes "front" the shown window of WorkArea 2, the state
        // the repair should return to.
        stack(1, {closing}, 0);
        stack(2, {front, fallback}, 0);
        // The focus baseline names "closing" as focused, with all three windows known, while that
        // window still exists.
        acceptFocusBaseline(closing, {closing, front, fallback});
        restoration = {.workAreaID = 2,
                       .frontTrackingID = front->trackingID(),
                       .activationHistory = {front->trackingID(), fallback->trackingID()},
                       .profileID = profile->nativeSpaceID(),
                       .profileRevision = profile->revision(),
                       .frontNativeIdentity = identity(front),
                       .visibleTarget = shownTarget()};

        auto collaborators = facetCollaborators(false);
        collaborators.successorReadiness = makeSuccessorReadiness();
        facet = LayoutManagerWindowClosure::make(std::move(collaborators));
        // Close first, then focus the fallback, as the system would. Both act on the simulated
        // desktop after the restoration was recorded, so the model's stacks still hold the earlier
        // arrangement.
        world().closeWindow(windowNumbers.at("closing"));
        focus("fallback");
    }
    static NativeWindowIdentity identity(const std::shared_ptr<ManagedWindow>& window) { return *window->nativeWindowIdentity(); }
    // Goes by window number and not through pool(), so it also works for a window a test opens
    // itself, such as "untracked". An unknown title throws.
    void focus(const std::string& title) { world().focusWindow(windowNumbers.at(title)); }
    // Asks the accessibility side for the exact native window and not the model's registry, so it
    // tells what is focused on the screen.
    bool focused(const std::string& title) { return windows.isExactWindowFocused(*pool(title)->nativeWindowIdentity()); }
    // Knows the world's own three windows; a title other than "front" or "fallback" answers
    // "closing".
    std::shared_ptr<ManagedWindow> pool(const std::string& title) const {
        return title == "front" ? front : title == "fallback" ? fallback : closing;
    }

    // A closure transaction of WorkArea 1 that recorded the restoration,
    // filed with the coordinator under focus transition 3.
    WindowClosureLease transactionLease() {
        // The lease gets a copy of the restoration as it is now. A test that wants to alter the
        // restoration has to do so before this call, or the lease will not show it.
        const auto lease = closure.claimLeaseInternal({.profileID = profile->nativeSpaceID(),
                                                       .workAreaID = 1,
                                                       .operationGeneration = operations.currentGeneration(),
                                                       .destroyedTrackingID = closing->trackingID(),
                                                       .destroyedNativeIdentity = identity(closing),
                                                       .fallbackRestorationStates = {{identity(fallback), restoration}},
                                                       .visibleTarget = shownTarget()});
        EXPECT_TRUE(lease);
        // Naming the transaction here is what gives the lease its authority. One case below
        // empties this set again to let the authority lapse.
        closure.setCurrentClosureAuthorityIDs({lease->transactionID});
        // The transition filed is 3, so tests make transition 3 current and pass it along when the
        // restoration is meant to go through.
        closure.setClosureTransactions({{.lease = *lease, .focusTransitionID = FocusTransitionID{3}}});
        return *lease;
    }
    // Runs on the retirement runtime's queue and waits for the answer. An empty answer means
    // either restored or nothing to restore, so tests also look at the traces to tell the two
    // apart.
    std::optional<WindowClosureFailureCode> restoreUnder(const WindowClosureLease& lease, FocusTransitionID transition) {
        return retirementRuntime->queue()->syncResult(
            [&] { return facet->restoreSelectedEmptyClosureCollateralFront(WindowClosureCollateralFocusAuthority{lease}, transition); });
    }

    // The closing window's reservation, which withheld the system's focus
    // of the fallback; answers the displacement that records it.
    Uuid withheldByReservation() {
        // Kept in the member, because repair() needs the reservation's id later.
        reservation = closure
                          .reserveDestruction(identity(closing), false, runtime.uptime(), operations.currentGeneration(), std::nullopt, [] {},
                                              [](const auto&) {})
                          .reservation;
        // Ties the restoration to the closing window's tracking id before the callback arrives, so
        // that the reservation already knows the fallback when it is asked about that window.
        EXPECT_TRUE(closure.registerPreflightReevaluation(reservation, closing->trackingID(), {{identity(fallback), restoration}}, [] {}, [] {}));
        // The event, the fresh global focus and the frontmost process all name the fallback: the
        // system really did focus it, and the callback is not a stale one. The profile revision is
        // the current one for the same reason.
        const auto disposition = closure.preflightCallbackDisposition({.eventNativeIdentity = identity(fallback),
                                                                       .eventProcessIdentity = identity(fallback).process,
                                                                       .freshGlobalNativeIdentity = identity(fallback),
                                                                       .freshFrontmostPID = identity(fallback).process.pid,
                                                                       .operationGeneration = operations.currentGeneration(),
                                                                       .observedAtUptime = runtime.uptime(),
                                                                       .fallbackIsEligible = true,
                                                                       .reservationCandidateID = reservation.id,
                                                                       .callbackProfileRevision = profile->revision()});
        EXPECT_EQ(disposition.kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        // The displacement is filed under the closed window, not under the fallback. Just its id
        // is taken out while the state is locked; at() throws if the callback left no
        // displacement.
        return closure.state().withLock(
            [&](const WindowClosureFocusCoordinator::State& state) { return state.displacementsByTrackingID.at(closing->trackingID()).id; });
    }
    // Gives no answer of its own, so its outcome has to be read from the focus, the traces and the
    // current transition.
    void repair(const Uuid& displacementID) {
        retirementRuntime->queue()->sync([&] { facet->performReservationCollateralFrontRepair(reservation.id, displacementID); });
    }
    // Whatever is done to the front window, the system focuses the
    // fallback again right after, as another activation landing then would.
    void fallbackRetakesFocusAfterTheFront() {
        // The numbers are looked up now and captured by value. Effects on other windows return at
        // once, the fallback's own included, so focusing it from here cannot set off a chain of
        // further calls.
        world().observeEffects([this, number = windowNumbers.at("fallback"), frontNumber = windowNumbers.at("front")](const SimEffect& effect) {
            if (effect.window != frontNumber) return;
            retaken = true;
            world().focusWindow(number);
        });
    }

    // These initializers run before the constructor's body, in the order of declaration, so all
    // three windows are open when the stacks are laid out.
    std::shared_ptr<ManagedWindow> closing = open("Notes", "closing");
    std::shared_ptr<ManagedWindow> front = open("Notes", "front", Rect(800, 100, 400, 300));
    // Has exactly the frame of "front", so whichever of the two is in front covers the other
    // completely.
    std::shared_ptr<ManagedWindow> fallback = open("Notes", "fallback", Rect(800, 100, 400, 300));
    WindowClosureFallbackRestorationState restoration;
    WindowClosurePreflightReservation reservation;
    bool retaken = false;
};

TEST(CollateralRestoration, UnderATransactionTheFrontWindowIsFocusedAgainAndVerified) {
    SelectedEmptyCollateralWorld world;
    const auto lease = world.transactionLease();
    const FocusTransitionID transition = world.makeFocusTransitionCurrent(3);

    // An empty answer alone would also fit a restoration that found nothing to do, hence the
    // checks of the focus and of the trace that follow.
    EXPECT_EQ(world.restoreUnder(lease, transition), std::nullopt);

    EXPECT_TRUE(world.focused("front"));
    const auto restored = world.traces("workspace.window-closure.empty-collateral-restored");
    ASSERT_EQ(restored.size(), 1u);
    // A loop over a braced list needs one type throughout, so the plain literals are wrapped in
    // std::string. The spaces around the transaction detail keep it from matching inside a longer
    // value.
    for (const auto& detail : {" transaction=" + transition.traceText() + " ", "fallbackTrackingID=" + world.fallback->trackingID().uuidString(),
                               "frontTrackingID=" + world.front->trackingID().uuidString(), "profileID=\"" + world.profile->nativeSpaceID() + "\"",
                               std::string("restoration=focused-physical-fallback"), std::string("stage=transaction"), std::string("workAreaID=2")}) {
        EXPECT_THAT(restored.front(), ::testing::HasSubstr(detail));
    }
    // Exactly one target was set in the transition, and it was the front window.
    EXPECT_THAT(world.traces("transition.target"), ::testing::ElementsAre(::testing::HasSubstr("trackingID=" + world.front->trackingID().uuidString())));
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), transition) << "the caller's transition stays the caller's";
}

TEST(CollateralRestoration, ARestorationThatCannotHoldIsSupersededOrNotVerified) {
    const struct {
        const char* name;
        std::function<std::optional<WindowClosureFailureCode>(SelectedEmptyCollateralWorld&)> run;
        WindowClosureFailureCode code;
    } cases[] = {
        {"its transition was replaced before the target was set",
         [](SelectedEmptyCollateralWorld& w) {
             const auto lease = w.transactionLease();
             // Transition 4 takes the place of 3, but the restoration is still asked for under 3
             // and has to notice that it is no longer current.
             const FocusTransitionID replaced = w.makeFocusTransitionCurrent(3);
             static_cast<void>(w.makeFocusTransitionCurrent(4));
             return w.restoreUnder(lease, replaced);
         },
         WindowClosureFailureCode::superseded},
        {"the lease's authority lapsed before the effect",
         [](SelectedEmptyCollateralWorld& w) {
             const auto lease = w.transactionLease();
             // The lease itself stays as claimed and its transaction stays filed; taking its id
             // out of the current authorities is enough to end the restoration as superseded.
             w.closure.setCurrentClosureAuthorityIDs({});
             return w.restoreUnder(lease, w.makeFocusTransitionCurrent(3));
         },
         WindowClosureFailureCode::superseded},
        {"focus settled on another window",
         [](SelectedEmptyCollateralWorld& w) {
             const auto lease = w.transactionLease();
             // Has to be installed before the restoration starts, since it reacts to the first
             // effect on the front window. The attempt is made here, unlike in the two cases
             // above, and fails when focus is verified.
             w.fallbackRetakesFocusAfterTheFront();
             return w.restoreUnder(lease, w.makeFocusTransitionCurrent(3));
         },
         WindowClosureFailureCode::focusNotVerified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectedEmptyCollateralWorld world;
        EXPECT_EQ(c.run(world), c.code);
        // The restored trace stands for a verified result, so none of these endings may write it.
        EXPECT_TRUE(world.traces("workspace.window-closure.empty-collateral-restored").empty());
    }
}

TEST(CollateralRestoration, WithoutAFrontToBringBackNothingIsAttempted) {
    const struct {
        const char* name;
        std::function<void(SelectedEmptyCollateralWorld&)> change;
    } cases[] = {
        {"the restoration was recorded in the closing WorkArea itself", [](SelectedEmptyCollateralWorld& w) { w.restoration.workAreaID = 1; }},
        {"the restoration names no visible Desktop", [](SelectedEmptyCollateralWorld& w) { w.restoration.visibleTarget.reset(); }},
        {"the focused window is not the model's",
         [](SelectedEmptyCollateralWorld& w) {
             // The window exists on the desktop and gets focus, but it is put in no stack, and no
             // restoration state is filed under its identity.
             w.open("Mail", "untracked", Rect(300, 300, 200, 200));
             w.focus("untracked");
         }},
        {"the front window already has focus", [](SelectedEmptyCollateralWorld& w) { w.focus("front"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectedEmptyCollateralWorld world;
        // The change comes before the lease, which copies the restoration; made afterwards, the
        // first two cases would not reach it.
        c.change(world);
        const auto lease = world.transactionLease();
        // Having nothing to bring back is no failure: the answer is the same as after a success,
        // and the empty traces below tell them apart.
        EXPECT_EQ(world.restoreUnder(lease, world.makeFocusTransitionCurrent(3)), std::nullopt);
        EXPECT_TRUE(world.traces("transition.target").empty()) << "no focus effect was attempted";
        EXPECT_TRUE(world.traces("workspace.window-closure.empty-collateral-restored").empty());
    }
}

TEST(CollateralRestoration, AReservationRepairRestoresTheFrontInATransitionOfItsOwnOnceAndTracesWhatFailsAfter) {
    SelectedEmptyCollateralWorld world;
    const Uuid displacement = world.withheldByReservation();

    // No transition was made current by the test, so the one the front is focused in has to be
    // begun by the repair itself.
    world.repair(displacement);
    EXPECT_TRUE(world.focused("front"));
    const auto restored = world.traces("workspace.window-closure.empty-collateral-restored");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_THAT(restored.front(), ::testing::HasSubstr("stage=reservation"));
    EXPECT_TRUE(world.traces("workspace.window-closure.reservation-collateral-declined").empty());
    EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "the repair finished its transition";

    // The system falls back again: the reservation has spent its repair.
    world.focus("fallback");
    // The same reservation and displacement as before. The second attempt is refused as
    // superseded, so the fallback keeps focus and a declined trace names the reservation.
    world.repair(displacement);
    EXPECT_TRUE(world.focused("fallback"));
    const auto declined = world.traces("workspace.window-closure.reservation-collateral-declined");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_THAT(declined.front(), ::testing::HasSubstr("failureCode=superseded"));
    EXPECT_THAT(declined.front(), ::testing::HasSubstr("reservationID=" + world.reservation.id.uuidString()));
    // The transition has to be finished on the failing path too; one left current would hold back
    // later repairs, as the next test shows.
    EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "finished whatever the restoration answered";
}

TEST(CollateralRestoration, AReservationRepairWaitsForNoCommandAndNoOtherTransition) {
    const struct {
        const char* name;
        std::function<void(SelectedEmptyCollateralWorld&)> busy;
        // Tells whether a transition is still current afterwards. The repair must neither leave
        // one of its own behind nor end the one it found.
        bool transitionStaysCurrent;
    } cases[] = {
        {"a user command is running", [](SelectedEmptyCollateralWorld& w) { static_cast<void>(w.operations.beginExplicitOperation()); }, false},
        {"another focus transition is current", [](SelectedEmptyCollateralWorld& w) { static_cast<void>(w.makeFocusTransitionCurrent(9)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectedEmptyCollateralWorld world;
        // The displacement is recorded before the world becomes busy, so the repair is fully
        // prepared and just the command or the other transition stands in its way.
        const Uuid displacement = world.withheldByReservation();
        c.busy(world);
        world.repair(displacement);
        EXPECT_TRUE(world.focused("fallback"));
        EXPECT_TRUE(world.traces("transition.target").empty());
        // A repair held back here does not count as declined: it stops before a restoration is
        // tried, so there is no failure code to trace.
        EXPECT_TRUE(world.traces("workspace.window-closure.reservation-collateral-declined").empty());
        EXPECT_EQ(world.focusTransitions.currentTransitionID().has_value(), c.transitionStaysCurrent);
    }
}

TEST(CollateralRestoration, AReservationRepairWithoutARepairToMakeBeginsNoTransition) {
    // The plain facet world has no reservation and no displacement, so the ids passed below have
    // nothing to refer to. The repair has to find that out before it begins a transition or writes
    // a trace.
    WindowClosureFacetWorld world;
    world.retirementRuntime->queue()->sync([&] { world.facet->performReservationCollateralFrontRepair(Uuid{}, Uuid{}); });
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_TRUE(world.traces("workspace.window-closure.reservation-collateral-declined").empty());
}

}  // namespace
}  // namespace corvane::testing
