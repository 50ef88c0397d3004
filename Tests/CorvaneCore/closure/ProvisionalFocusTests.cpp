// Provisional focus of an armed plan whose fallback the system already
// focused: the checks that end the plan before any focus is moved, and the
// plan carried out through focus, commit, highlight and the claim's wake.

#include "WindowClosureFacetWorld.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightArm.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightArmAttemptResult.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightCallbackDisposition.hpp"
#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/sim/SimDesktopState.hpp"
#include "CorvaneCore/retirement/RetirementTestSupport.hpp"

namespace corvane::testing {
namespace {

// "closing" had the Desktop's focus in WorkArea 1 over "successor"; the
// system has since focused "fallback" in WorkArea 2, which the reservation
// withheld, and the plan armed after it must correct that now.
struct ProvisionalFocusWorld : WindowClosureFacetWorld {
    ProvisionalFocusWorld() {
        stack(1, {closing, successor}, 0);
        stack(2, {fallback}, 0);
        world().focusWindow(windowNumbers.at("fallback"));
        // The accepted focus the reservation starts from: the closing window.
        acceptFocusBaseline(closing, {closing, successor, fallback});
    }
    NativeWindowIdentity identity(const std::shared_ptr<ManagedWindow>& window) const { return *window->nativeWindowIdentity(); }

    // The closing window is gone and the system focused `title` instead.
    void closeAndFallBackOn(const std::string& title) {
        world().closeWindow(windowNumbers.at("closing"));
        world().focusWindow(windowNumbers.at(title));
    }

    // The plan, claimed for correction; none when arming did not say so.
    std::optional<Uuid> claimedPlan() { return claimedPlan(fallback); }
    std::optional<Uuid> claimedPlan(const std::shared_ptr<ManagedWindow>& fallenOn) {
        const double destroyedAt = runtime.uptime();
        const std::uint64_t generation = operations.currentGeneration();
        closingContext = WindowClosurePendingContext{.retirementOnly = false,
                                                     .profileID = profile->nativeSpaceID(),
                                                     .profileRevision = profile->revision(),
                                                     .workAreaID = 1,
                                                     .operationGeneration = generation,
                                                     .knownIntentRevision = closure.knownIntentRevision(),
                                                     .destroyedTrackingID = closing->trackingID(),
                                                     .destroyedNativeIdentity = identity(closing),
                                                     .destructionObservedAtUptime = destroyedAt,
                                                     .visibleTarget = shownTarget()};
        reservation =
            closure.reserveDestruction(identity(closing), false, destroyedAt, generation, std::nullopt, [] {}, [](const auto&) {}).reservation;
        closingContext.reservation = reservation;
        const auto withheld = closure.preflightCallbackDisposition({.eventNativeIdentity = identity(fallenOn),
                                                                    .eventProcessIdentity = identity(fallenOn).process,
                                                                    .freshGlobalNativeIdentity = identity(fallenOn),
                                                                    .freshFrontmostPID = identity(fallenOn).process.pid,
                                                                    .operationGeneration = generation,
                                                                    .observedAtUptime = destroyedAt + 0.02,
                                                                    .fallbackIsEligible = true,
                                                                    .reservationCandidateID = reservation->id,
                                                                    .callbackProfileRevision = profile->revision()});
        EXPECT_EQ(withheld.kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto authorization =
            closure.authorization(closing->trackingID(), identity(closing), profile->nativeSpaceID(), 1, true, destroyedAt, generation);
        if (!authorization) return std::nullopt;
        const auto armed = closure.armPreflightFocusPlan({.reservation = *reservation,
                                                          .profileID = profile->nativeSpaceID(),
                                                          .sourceProfileRevision = profile->revision(),
                                                          .workAreaID = 1,
                                                          .operationGeneration = generation,
                                                          .authorization = *authorization,
                                                          .destroyedTrackingID = closing->trackingID(),
                                                          .destroyedNativeIdentity = identity(closing),
                                                          .destructionObservedAtUptime = destroyedAt,
                                                          .returnCandidateTrackingIDs = {successor->trackingID()},
                                                          .allowedDestroyedProcessFallbackIdentities = {identity(fallback), identity(successor)},
                                                          .visibleTarget = shownTarget(),
                                                          .successorTrackingID = successor->trackingID(),
                                                          .successorNativeIdentity = identity(successor),
                                                          .successorPID = identity(successor).process.pid,
                                                          .onTerminal = [this](const auto&, const auto&, WindowClosureFailureCode reason) {
                                                              planEndings.push_back(reason);
                                                          }});
        const bool handedOver = armed.kind == WindowClosurePreflightArmResult::Kind::correctNow ||
                                armed.kind == WindowClosurePreflightArmResult::Kind::alreadyOnSuccessor;
        if (!handedOver || !armed.token) return std::nullopt;
        return armed.token->id;
    }

    std::shared_ptr<ManagedWindow> closing = open("Notes", "closing");
    std::shared_ptr<ManagedWindow> successor = open("Notes", "successor");
    std::shared_ptr<ManagedWindow> fallback = open("Notes", "fallback", Rect(800, 100, 400, 300));
    std::vector<WindowClosureFailureCode> planEndings;
    std::optional<WindowClosurePreflightReservation> reservation;
    // The closure's claim as its preparation left it, before any plan.
    WindowClosurePendingContext closingContext;
};

TEST(ProvisionalFocus, WhatNoLongerHoldsBeforeFocusMovesEndsThePlan) {
    struct Case {
        std::string name;
        std::function<void(ProvisionalFocusWorld&)> change;
        WindowClosureFailureCode ending;
        bool started;
        // The focus transition current afterwards (none: 0). A plan's own
        // transition is finished by its terminal, which this world's plan
        // replaces with a recorder; only a refused bind finishes it here.
        std::uint64_t transitionLeft;
    };
    const Case cases[] = {
        // The focus key's transition is the user's: the plan gives way.
        {"another focus transition is running", [](ProvisionalFocusWorld& w) { static_cast<void>(w.makeFocusTransitionCurrent(5)); },
         WindowClosureFailureCode::focusTransitionBusy, false, 5},
        {"a Desktop visit runs after an explicit command began since the plan",
         [](ProvisionalFocusWorld& w) {
             const auto command = w.operations.beginExplicitOperation();
             w.operations.endExplicitOperation(*command);
             static_cast<void>(w.focusTransitions.begin(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, {}, {}));
         },
         WindowClosureFailureCode::focusTransitionBusy, false, 1},
        {"the coordinator refuses to bind the plan's new transition",
         [](ProvisionalFocusWorld& w) {
             // A new intent as the transition begins leaves the plan stale.
             w.onFocusTransitionBegin = [&w](FocusTransitionID) { w.closure.invalidateForKnownIntent(std::nullopt); };
         },
         WindowClosureFailureCode::superseded, false, 0},
        {"an explicit operation began meanwhile", [](ProvisionalFocusWorld& w) { static_cast<void>(w.operations.beginExplicitOperation()); },
         WindowClosureFailureCode::superseded, true, 1},
        {"the closing window still answers", [](ProvisionalFocusWorld&) {}, WindowClosureFailureCode::superseded, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProvisionalFocusWorld world;
        const auto planID = world.claimedPlan();
        ASSERT_TRUE(planID);
        c.change(world);

        world.facet->attemptWindowClosureProvisionalFocus(*planID);
        ASSERT_TRUE(world.runtime.runUntilIdle());

        EXPECT_THAT(world.planEndings, ::testing::ElementsAre(c.ending));
        EXPECT_EQ(world.traces("workspace.window-closure.provisional-focus-started").size(), c.started ? 1u : 0u);
        EXPECT_TRUE(world.traces("workspace.window-closure.provisional-focus-verified").empty());
        EXPECT_FALSE(world.closure.activePreflightFocusPlanToken(std::nullopt)) << "the plan ended";
        EXPECT_EQ(world.focusTransitions.currentTransitionID().value_or(FocusTransitionID{}).rawValue, c.transitionLeft);
    }
}


// The same world with the closure's readiness, restoration model, focus
// executor and highlight in place, so that focus can move and commit.
struct CarriedOutProvisionalFocusWorld : ProvisionalFocusWorld {
    CarriedOutProvisionalFocusWorld() { carryOutClosureFocus(); }

    void attempt(const Uuid& planID) {
        closure.setCurrentClosureAuthorityIDs({planID});
        // The claim of the closure waits on the reservation for the plan's commit.
        static_cast<void>(closure.registerPreflightReevaluation(*reservation, closing->trackingID(), {}, [] {}, [this] { ++claimWakes; }));
        facet->attemptWindowClosureProvisionalFocus(planID);
        // Only what is due now: a verified plan waits for its claim until it expires.
        static_cast<void>(runtime.runUntilIdle(0));
    }
    int claimWakes = 0;

    // The claim of the closure, once the closed window reads gone and its
    // application still lists the successor, looked at again until its end
    // is corroborated.
    WindowClosurePreflightClaimResult claimOnceTheClosedWindowIsGone() {
        const auto closed = closingContext.destroyedNativeIdentity;
        judge->recordAXDestruction(closed, "AXUIElementDestroyed", closingContext.destructionObservedAtUptime, std::nullopt,
                                   WindowDestructionEvidence::accessibilityNotification);
        const WindowClosureRetirementReadResult gone{
            .captureHealth = WindowRetirementCaptureHealth::stableAuthoritative,
            .captureSignature = signature({Row{.pid = closed.process.pid, .number = identity(successor).windowID}}),
            .exactCGWindowIsPresent = false,
            .freshWrapperIsPresent = false,
            .targetProcessEvidenceIsPresent = true,
            .liveness = WindowLiveness::invalid};
        auto result = onModelQueue([&] { return facet->observeAndClaimWindowClosure(closingContext, gone); });
        for (int look = 0; look < 4 && std::holds_alternative<WindowClosurePreflightClaimResult::AwaitingCorroboration>(result.value); ++look) {
            runtime.advance(0.11);
            result = onModelQueue([&] { return facet->observeAndClaimWindowClosure(closingContext, gone); });
        }
        return result;
    }
    bool successorIsCommitted() const {
        const auto& layer = *profile->activeLayer();
        return profile->focusedWindowTrackingID() == successor->trackingID() && layer.selectedWorkAreaID() == 1 &&
               layer.restorationState(1) == WorkAreaRestorationState::verifiedFocused;
    }
};

TEST(ProvisionalFocus, APlanCarriedOutCommitsTheSuccessorOnlyWhileEverythingStillHolds) {
    using World = CarriedOutProvisionalFocusWorld;
    const auto nothing = [](World&) {};
    struct Case {
        std::string name;
        std::string fallenOn;
        // How the closing window went, before the plan was armed.
        std::function<void(World&)> closed;
        // What changed once the plan was handed over.
        std::function<void(World&)> change;
        std::vector<WindowClosureFailureCode> endings;
        std::string verifiedTrace;  // empty: none
        bool committed;
    };
    const auto closes = [](const std::string& title) { return [title](World& w) { w.closeAndFallBackOn(title); }; };
    const Case cases[] = {
        {"the fallback is focused elsewhere: focus moves to the successor", "fallback", closes("fallback"), nothing, {},
         "workspace.window-closure.provisional-focus-verified", true},
        {"the system already focused the successor", "successor", closes("successor"), nothing, {},
         "workspace.window-closure.provisional-focus-already-current", true},
        {"the state store rejects the prepared commit", "successor", closes("successor"),
         [](World& w) { w.profile->setOnPublishedMutation([] { throw std::runtime_error("rejected"); }); },
         {WindowClosureFailureCode::canonicalOwnershipChanged}, "", false},
        {"the closing window's identity is live again as another element", "fallback",
         [](World& w) {
             // The element the model knows names nothing any more; the
             // window number lives on under a new element.
             const auto number = w.windowNumbers.at("closing");
             static_cast<void>(w.world().reissueElement(number));
             w.world().configure([number](SimDesktopState& state) {
                 auto& ids = state.windows.at(number).elementIDs;
                 for (auto id = ids.begin(); id + 1 != ids.end(); ++id) state.elementWindows.erase(*id);
                 ids.erase(ids.begin(), ids.end() - 1);
             });
             w.world().focusWindow(w.windowNumbers.at("fallback"));
         },
         nothing, {WindowClosureFailureCode::destroyedWindowBecameLive}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.closed(world);
        const auto planID = world.claimedPlan(c.fallenOn == "successor" ? world.successor : world.fallback);
        ASSERT_TRUE(planID);
        c.change(world);
        const auto revision = world.profile->revision();
        std::optional<bool> heldBack;
        world.onHighlight = [&world, &heldBack] {
            heldBack = world.closure.WindowClosureFocusCoordinator::shouldSuppressFocusPresentation(world.profile->nativeSpaceID());
        };

        world.attempt(*planID);

        EXPECT_EQ(world.planEndings, c.endings);
        for (const auto* event : {"workspace.window-closure.provisional-focus-verified", "workspace.window-closure.provisional-focus-already-current"}) {
            EXPECT_EQ(world.traces(event).size(), c.verifiedTrace == event ? 1u : 0u) << event;
        }
        EXPECT_EQ(world.successorIsCommitted(), c.committed);
        EXPECT_EQ(world.claimWakes, c.committed ? 1 : 0) << "a verified commit wakes the waiting claim";
        if (!c.committed) {
            EXPECT_EQ(world.profile->revision(), revision) << "the model is as it was";
            EXPECT_TRUE(world.highlights.empty());
            continue;
        }
        ASSERT_EQ(world.highlights.size(), 1u);
        EXPECT_EQ(world.highlights.front().title, "successor");
        EXPECT_EQ(world.highlights.front().workAreaID, 1);
        // The withheld fallback still holds back highlights on the Desktop
        // that no closure work owns: this one belongs to the plan.
        EXPECT_EQ(heldBack, true);
        EXPECT_EQ(world.highlights.front().owner, VisibleTargetPresentationOwner(VisibleTargetPresentationOwner::ClosurePreflight{*planID}));
    }
}

// A focus transition is still running when the plan needs its own. One of
// Corvane's own (a Desktop visit, such as the one a window leaving full
// screen starts; the model catching up with focus the system moved) only
// delays the successor until it ends; an explicit command since the close
// is the user's choice, and the plan's deadline still ends the plan.
TEST(ProvisionalFocus, ATransitionOfCorvanesOwnDelaysTheSuccessorUntilItEnds) {
    using World = CarriedOutProvisionalFocusWorld;
    struct Case {
        std::string name;
        FocusTransitionCause running;
        // What happens while it runs, after the attempt found it.
        std::function<void(World&)> meanwhile;
        std::vector<WindowClosureFailureCode> endings;
    };
    const auto nothing = [](World&) {};
    const Case cases[] = {
        {"a Desktop visit", FocusTransitionCause::desktopNavigation, nothing, {}},
        {"the model catching up with the system's focus", FocusTransitionCause::systemReconciliation, nothing, {}},
        {"a Desktop visit outlasting the plan's deadline", FocusTransitionCause::desktopNavigation,
         [](World& w) { w.runtime.advance(w.closure.activePreflightFocusPlanToken(std::nullopt)->deadlineUptime - w.runtime.uptime()); },
         {WindowClosureFailureCode::expired}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.closeAndFallBackOn("fallback");
        const auto planID = world.claimedPlan();
        ASSERT_TRUE(planID);
        const auto visit = world.focusTransitions.begin(c.running, std::nullopt, std::nullopt, {}, {}).id;

        world.attempt(*planID);
        EXPECT_TRUE(world.planEndings.empty()) << "the plan waits for the running transition";
        EXPECT_TRUE(world.traces("workspace.window-closure.provisional-focus-started").empty());
        EXPECT_EQ(world.focusTransitions.currentTransitionID(), visit) << "the running transition is untouched";
        c.meanwhile(world);
        world.endCurrentFocusTransition();
        static_cast<void>(world.runtime.runUntilIdle(0));

        EXPECT_EQ(world.planEndings, c.endings);
        const bool committed = c.endings.empty();
        EXPECT_EQ(world.traces("workspace.window-closure.provisional-focus-verified").size(), committed ? 1u : 0u);
        EXPECT_EQ(world.successorIsCommitted(), committed);
        EXPECT_EQ(world.windows.isExactWindowFocused(world.identity(world.successor)), committed);
        EXPECT_EQ(world.claimWakes, committed ? 1 : 0);
    }
}

TEST(ProvisionalFocus, TheClaimWokenByAVerifiedCommitTakesTheClosureOverWithTheFocusAlreadyOnTheSuccessor) {
    CarriedOutProvisionalFocusWorld world;
    world.closeAndFallBackOn("fallback");
    const auto planID = world.claimedPlan();
    ASSERT_TRUE(planID);
    world.attempt(*planID);
    ASSERT_EQ(world.claimWakes, 1);

    auto result = world.claimOnceTheClosedWindowIsGone();

    const auto* claimed = std::get_if<WindowClosurePreflightClaimResult::Claimed>(&result.value);
    ASSERT_TRUE(claimed) << "declined: " << (result.declineReason() ? result.declineReason()->diagnosticValue() : "no");
    ASSERT_TRUE(claimed->adopting) << "the verified focus is adopted, not moved again";
    EXPECT_EQ(claimed->adopting->planID, *planID);
    EXPECT_EQ(claimed->adopting->successorTrackingID, world.successor->trackingID());
    EXPECT_EQ(world.traces("workspace.window-closure.provisional-focus-promoted").size(), 1u);
    EXPECT_TRUE(world.planEndings.empty()) << "promoted, not cancelled";
}

// The window with the keyboard closes and the window manager's pick after
// it is not told, on a platform that may leave it untold (the X11 backend
// holds it back until the successor is asked for): the successor is asked
// for at the close, without waiting for that pick or for the closure's
// second look; unless what the user did since, or is doing, says otherwise.
struct ClosedWithoutFallbackWorld : CarriedOutProvisionalFocusWorld {
    explicit ClosedWithoutFallbackWorld(bool fallbackMayGoUntold = true) {
        if (fallbackMayGoUntold) leaveTheFallbackAfterACloseUntold();
        world().focusWindow(windowNumbers.at("closing"));
        reservation = closure.reserveDestruction(identity(closing), false, runtime.uptime(), operations.currentGeneration(), std::nullopt, [] {},
                                                 [](const auto&) {})
                          .reservation;
        closingContext = contextOf(*closing, reservation);
        closingContext.returnCandidateTrackingIDs = {successor->trackingID()};
        closingContext.allowedDestroyedProcessFallbackIdentities = {identity(fallback), identity(successor)};
    }
    // The closing window is gone to Accessibility while the window manager
    // still names it focused, as an X11 desktop answers until its pick
    // after the close is told.
    void closeKeepingItsFocus() {
        world().injectWindowFault(windowNumbers.at("closing"),
                                  SimAXFault{.call = AXCall::read, .name = std::string(ax_attribute::kRole), .error = AXError::invalidUIElement});
    }
    // Arms the closure's plan as its retirement read does; the plan's id.
    std::optional<Uuid> arm() {
        const auto result = retirementRuntime->queue()->syncResult(
            [&] { return facet->armWindowClosurePreflightFocusIfPossible(closingContext, *profile, *closing, "retirement-path"); });
        const auto* armed = std::get_if<WindowClosurePreflightArmAttemptResult::Armed>(&result.value);
        if (!armed) return std::nullopt;
        closure.setCurrentClosureAuthorityIDs({armed->token.id});
        static_cast<void>(closure.registerPreflightReevaluation(*reservation, closing->trackingID(), {}, [] {}, [this] { ++claimWakes; }));
        return armed->token.id;
    }
    // The window the system names focused, of the three.
    std::string systemFocus() {
        for (const auto& window : {closing, successor, fallback}) {
            if (windows.isExactWindowFocused(identity(window))) return window->title();
        }
        return "";
    }
};

TEST(ProvisionalFocus, TheSuccessorIsAskedForAtTheCloseOfTheFocusedWindowWithoutAFallbackReport) {
    using World = ClosedWithoutFallbackWorld;
    struct Case {
        std::string name;
        std::function<void(World&)> close;
        // What happens once the plan is armed, before its attempt runs.
        std::function<void(World&)> meanwhile;
        bool askedAtClose;
        std::string focusAfter;
        // The plan gives way to the user's choice; otherwise it stays for its
        // claim, or for the report of a fallback.
        bool planEnds = false;
        bool fallbackMayGoUntold = true;
    };
    const auto closes = [](World& w) { w.closeKeepingItsFocus(); };
    const auto nothing = [](World&) {};
    const Case cases[] = {
        {"nothing else happens", closes, nothing, true, "successor"},
        // Arming itself happens where a destruction was seen; the plan
        // still waits for a window that answers.
        {"the closed window still answers", [](World&) {}, nothing, false, "closing"},
        {"an explicit operation is running",
         [](World& w) {
             w.closeKeepingItsFocus();
             static_cast<void>(w.operations.beginExplicitOperation());
         },
         nothing, false, "closing"},
        // The click's focus is the user's: the plan gives way to it.
        {"the user clicked another window before the successor was asked for", closes,
         [](World& w) { w.world().focusWindow(w.windowNumbers.at("fallback")); }, true, "fallback", true},
        // The window manager applied its pick before reporting it, with
        // nothing pressed since the close: no one chose it, the successor
        // takes the keyboard from it.
        {"the window manager focused its pick before the successor was asked for", closes,
         [](World& w) {
             w.world().focusWindow(w.windowNumbers.at("fallback"));
             w.closure.setWindowManagersFallbacks({w.identity(w.fallback)});
         },
         true, "successor"},
        // Where the system reports its fallback after a close, the plan
        // waits for that report and corrects the fallback.
        {"the platform reports its fallback after a close", closes, nothing, false, "closing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.fallbackMayGoUntold);
        c.close(world);
        const auto planID = world.arm();
        ASSERT_TRUE(planID) << "the plan is armed, waiting for a fallback";
        const auto armed = world.traces("workspace.window-closure.preflight-focus-armed");
        ASSERT_EQ(armed.size(), 1u);
        EXPECT_THAT(armed.front(), ::testing::HasSubstr("callbackOrdering=destruction-first"));
        EXPECT_THAT(armed.front(), ::testing::HasSubstr(std::string("correctsAtClose=") + (c.askedAtClose ? "true" : "false")));
        c.meanwhile(world);

        static_cast<void>(world.runtime.runUntilIdle(0));

        EXPECT_EQ(world.systemFocus(), c.focusAfter);
        const bool moved = c.focusAfter == "successor";
        EXPECT_EQ(world.traces("workspace.window-closure.provisional-focus-verified").size(), moved ? 1u : 0u);
        EXPECT_EQ(world.successorIsCommitted(), moved);
        EXPECT_EQ(world.claimWakes, moved ? 1 : 0) << "a verified commit wakes the claim, which still waits for the second look";
        const auto cancelled = world.traces("workspace.window-closure.provisional-focus-cancelled");
        ASSERT_EQ(cancelled.size(), c.planEnds ? 1u : 0u);
        if (c.planEnds) EXPECT_THAT(cancelled.front(), ::testing::HasSubstr("cancellationReason=superseded"));
        EXPECT_EQ(world.closure.activePreflightFocusPlanToken(world.reservation->id).has_value(), !c.planEnds);
        EXPECT_EQ(world.profile->allWindows().size(), 3u) << "the closed window leaves the model only with its claim";
    }
}

// The successor asked for at the close is verified; the claim that the
// second look then makes takes the closure over with that focus, as it
// does after a corrected fallback.
TEST(ProvisionalFocus, TheClaimAfterASuccessorAskedForAtTheCloseAdoptsItsFocus) {
    ClosedWithoutFallbackWorld world;
    world.closeKeepingItsFocus();
    const auto planID = world.arm();
    ASSERT_TRUE(planID);
    static_cast<void>(world.runtime.runUntilIdle(0));
    ASSERT_EQ(world.claimWakes, 1);

    auto result = world.claimOnceTheClosedWindowIsGone();

    const auto* claimed = std::get_if<WindowClosurePreflightClaimResult::Claimed>(&result.value);
    ASSERT_TRUE(claimed) << "declined: " << (result.declineReason() ? result.declineReason()->diagnosticValue() : "no");
    ASSERT_TRUE(claimed->adopting) << "the verified focus is adopted, not moved again";
    EXPECT_EQ(claimed->adopting->planID, *planID);
    EXPECT_EQ(claimed->adopting->successorTrackingID, world.successor->trackingID());
    EXPECT_EQ(world.traces("workspace.window-closure.provisional-focus-promoted").size(), 1u);
    EXPECT_TRUE(world.traces("workspace.window-closure.provisional-focus-cancelled").empty()) << "promoted, not cancelled";
}

}  // namespace
}  // namespace corvane::testing
