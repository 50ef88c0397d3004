// Whether the window a focused-window callback names may be a running
// closure's fallback, over the layout manager's closure facet.

#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(CallbackEligibility, AnIdentityTrackedTwiceOrNotCanonicallyBoundHereIsNotEligible) {
    WindowClosureFacetWorld world;
    const auto other = world.open("Notes", "other");
    const auto fallback = world.open("Notes", "fallback");
    world.stack(1, {other, fallback}, 0);
    const auto identity = *fallback->nativeWindowIdentity();
    // This first answer is the baseline: the facet used here does not ask for a canonical binding,
    // so an identity that the registry has not bound still passes.
    EXPECT_TRUE(world.facet->isEligibleWindowClosureCallbackIdentity(identity, *world.profile)) << "tracked once, live and manageable";

    // The second facet differs by its flag and is asked about the same identity and Desktop. It
    // refuses until the registry binds that identity to the tracking ID of the very window that
    // carries it.
    const auto canonical = world.makeFacet(true);
    EXPECT_FALSE(canonical->isEligibleWindowClosureCallbackIdentity(identity, *world.profile)) << "the registry binds it nowhere";
    world.registry->registerNewWindow(fallback, "notes", 0);
    world.registry->bindNativeIdentity(identity, fallback->trackingID(), std::nullopt, 0);
    EXPECT_TRUE(canonical->isEligibleWindowClosureCallbackIdentity(identity, *world.profile)) << "bound to this very window";

    // A second record with the same native window ID makes the identity ambiguous. The question
    // goes to the first facet again, so the refusal stems from the duplicate and not from the
    // registry binding.
    world.main().runtimeWindowRegistry()->replaceStack({recordOf(*fallback, 9, identity.windowID)}, 0, {}, 2, world.main().profileID());
    EXPECT_FALSE(world.facet->isEligibleWindowClosureCallbackIdentity(identity, *world.profile)) << "the same window in two stacks";
}

TEST(CallbackEligibility, TheFallbackOfAPlanIsEligibleOnlyWhileItsDesktopIsTheOneShownAtTheRevisionSeen) {
    WindowClosureFacetWorld world;
    const auto other = world.open("Notes", "other");
    const auto window = world.open("Notes", "fallback");
    world.stack(1, {other, window}, 0);
    const auto fallback = window->nativeWindowIdentity();
    WindowClosurePreflightFocusPlanToken plan;
    plan.profileID = world.profile->nativeSpaceID();
    plan.visibleTarget = world.shownTarget();
    // Asks on the model queue and waits for the answer. The fallback stays fixed while the plan
    // token and the reservation candidate vary; either one alone can vouch for it, and with
    // neither there is nothing to be eligible for.
    const auto eligible = [&](const std::optional<WindowClosurePreflightFocusPlanToken>& token,
                              const std::optional<WindowClosureReservationCallbackCandidate>& candidate) {
        return world.retirementRuntime->queue()->syncResult([&] { return world.facet->windowClosureFallbackIsEligible(fallback, token, candidate); });
    };

    EXPECT_TRUE(eligible(plan, std::nullopt));
    EXPECT_FALSE(eligible(std::nullopt, std::nullopt)) << "no closure work to be the fallback of";

    WindowClosureReservationCallbackCandidate candidate{.profileID = world.profile->nativeSpaceID(),
                                                        .profileRevision = world.profile->revision(),
                                                        .visibleTarget = world.shownTarget()};
    EXPECT_TRUE(eligible(std::nullopt, candidate));
    // One step in the sequence is enough to refuse. The Desktop and visible target still match, so
    // the candidate fails on its revision alone, and a newer number is no better than an older
    // one.
    candidate.profileRevision.sequence += 1;
    EXPECT_FALSE(eligible(std::nullopt, candidate)) << "the Desktop is not at the revision the reservation saw";

    // The visible target in the plan is still the one shown; the profile ID alone no longer fits.
    plan.profileID = "another-desktop";
    EXPECT_FALSE(eligible(plan, std::nullopt)) << "the plan's Desktop is not loaded";
}

}  // namespace
}  // namespace corvane::testing
