// Provisional focus of an armed plan whose fallback the system already
// focused: the checks that end the plan before any focus is moved.

#include "WindowClosureFacetWorld.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/closure/WindowClosurePreflightArm.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightCallbackDisposition.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {
namespace {

// "closing" had the Desktop's focus in WorkArea 1 over "successor"; the
// system has since focused "fallback" in WorkArea 2, which the reservation
// withheld, and the plan armed after it must correct that now.
struct ProvisionalFocusWorld : WindowClosureFacetWorld {
    ProvisionalFocusWorld() {
        stack(1, {closing, successor}, 0);
        stack(2, {fallback}, 0);
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(closing->trackingID());
        world().focusWindow(windowNumbers.at("fallback"));
        // The accepted focus the reservation starts from: the closing window.
        WindowClosureFocusBaselineSnapshot baseline{.profileID = profile->nativeSpaceID(),
                                                    .profileRevision = profile->revision(),
                                                    .focusedTrackingID = closing->trackingID(),
                                                    .focusedNativeIdentity = identity(closing),
                                                    .workAreaID = 1};
        baseline.canonicalNativeIdentities = {identity(closing), identity(successor), identity(fallback)};
        baseline.knownCanonicalNativeIdentities = baseline.canonicalNativeIdentities;
        closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) { state.focusBaseline = baseline; });
    }
    NativeWindowIdentity identity(const std::shared_ptr<ManagedWindow>& window) const { return *window->nativeWindowIdentity(); }

    // The plan, claimed for correction; none when arming did not say so.
    std::optional<Uuid> claimedPlan() {
        const double destroyedAt = runtime.uptime();
        const std::uint64_t generation = operations.currentGeneration();
        const auto reservation = closure
                                     .reserveDestruction(identity(closing), false, destroyedAt, generation, std::nullopt, [] {},
                                                         [](const auto&) {})
                                     .reservation;
        const auto withheld = closure.preflightCallbackDisposition({.eventNativeIdentity = identity(fallback),
                                                                    .eventProcessIdentity = identity(fallback).process,
                                                                    .freshGlobalNativeIdentity = identity(fallback),
                                                                    .freshFrontmostPID = identity(fallback).process.pid,
                                                                    .operationGeneration = generation,
                                                                    .observedAtUptime = destroyedAt + 0.02,
                                                                    .fallbackIsEligible = true,
                                                                    .reservationCandidateID = reservation.id,
                                                                    .callbackProfileRevision = profile->revision()});
        EXPECT_EQ(withheld.kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto authorization =
            closure.authorization(closing->trackingID(), identity(closing), profile->nativeSpaceID(), 1, true, destroyedAt, generation);
        if (!authorization) return std::nullopt;
        const auto armed = closure.armPreflightFocusPlan({.reservation = reservation,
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
        if (armed.kind != WindowClosurePreflightArmResult::Kind::correctNow || !armed.token) return std::nullopt;
        return armed.token->id;
    }

    std::shared_ptr<ManagedWindow> closing = open("Notes", "closing");
    std::shared_ptr<ManagedWindow> successor = open("Notes", "successor");
    std::shared_ptr<ManagedWindow> fallback = open("Notes", "fallback", Rect(800, 100, 400, 300));
    std::vector<WindowClosureFailureCode> planEndings;
};

TEST(ProvisionalFocus, WhatNoLongerHoldsBeforeFocusMovesEndsThePlan) {
    struct Case {
        std::string name;
        std::function<void(ProvisionalFocusWorld&)> change;
        WindowClosureFailureCode ending;
        bool started;
    };
    const Case cases[] = {
        {"another focus transition is running", [](ProvisionalFocusWorld& w) { static_cast<void>(w.makeFocusTransitionCurrent(5)); },
         WindowClosureFailureCode::focusTransitionBusy, false},
        {"an explicit operation began meanwhile", [](ProvisionalFocusWorld& w) { static_cast<void>(w.operations.beginExplicitOperation()); },
         WindowClosureFailureCode::superseded, true},
        {"the closing window still answers", [](ProvisionalFocusWorld&) {}, WindowClosureFailureCode::superseded, true},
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
    }
}

}  // namespace
}  // namespace corvane::testing
