/*
 * Tests the guards around a cross-display move: confirming which Space a window is on, deciding
 * whether a rollback may still act, and recording the anchor for later directional moves.
 * Membership is asked of a scripted provider with retries, and a caller's check runs in between
 * and can abort by throwing. Rollback authority needs a lease taken beforehand and is evaluated on
 * the model queue, where the anchor is recorded as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"

namespace corvane::testing {
namespace {

// Membership scripts and queries use the window number as a signed 64-bit value; Draft must exist
// in the world's table, since at throws for a missing name.
std::int64_t draftNumber(const CrossDisplayMoveWorld& world) { return static_cast<std::int64_t>(world.windowNumbers.at("Draft")); }

TEST(ExactWindowMembership, confirmsOnlyASingleMatchingSpaceAndStopsOnTheChecksError) {
    {
        SCOPED_TRACE("no provider: false, the check never runs");
        CrossDisplayMoveWorld world;
        world.manager->setEnrollmentServices({});
        int checks = 0;
        EXPECT_FALSE(world.navigation->confirmExactWindowMembership(draftNumber(world), world.space, [&] { ++checks; }));
        EXPECT_EQ(checks, 0);
    }
    {
        SCOPED_TRACE("two Spaces at once: never confirmed");
        CrossDisplayMoveWorld world;
        // The wanted Space is among the answers, yet a window reported on two Spaces is not
        // exactly on one of them.
        world.membership->scriptedSpaces[draftNumber(world)] = {1, 2};
        EXPECT_FALSE(world.navigation->confirmExactWindowMembership(draftNumber(world), world.space, [] {}));
        EXPECT_EQ(world.membership->queries, 3);
        // Three queries leave two gaps, so the waits are 0.04 and then 0.1, with none after the
        // last refusal.
        EXPECT_EQ(world.sleeps, (std::vector<double>{0.04, 0.1}));
    }
    {
        SCOPED_TRACE("the managed Space id confirms");
        CrossDisplayMoveWorld world;
        NativeSpaceInfo managedOnly = world.space;
        // Only id64 is changed, so a match can come only from the managed Space id, which still
        // agrees with the provider's answer.
        managedOnly.id64 = 77;
        EXPECT_TRUE(world.navigation->confirmExactWindowMembership(draftNumber(world), managedOnly, [] {}));
    }
    {
        SCOPED_TRACE("a check that throws first ends before any query");
        CrossDisplayMoveWorld world;
        EXPECT_THROW(world.navigation->confirmExactWindowMembership(draftNumber(world), world.space,
                                                                   [] { throw DesktopProfileError::activeSpaceChangedDuringObservation(); }),
                     DesktopProfileError);
        EXPECT_EQ(world.membership->queries, 0);
    }
    {
        SCOPED_TRACE("confirmed on the second try: the check ran three times");
        CrossDisplayMoveWorld world;
        // The first query gets no answer and the next one falls through to the window's normal
        // membership, which forces exactly one retry.
        world.membership->answers = {std::nullopt};
        int checks = 0;
        EXPECT_TRUE(world.navigation->confirmExactWindowMembership(draftNumber(world), world.space, [&] { ++checks; }));
        // One check ahead of each of the two queries accounts for two runs; the third shows that
        // confirmation involves a further check.
        EXPECT_EQ(checks, 3);
    }
}

// Each case starts from a world where authority holds and breaks a single condition, so the
// refusal can be traced to that condition.
TEST(CrossDisplayRollbackAuthority, isRefusedWhenAnyOfItsConditionsFails) {
    struct Case {
        const char* name;
        std::function<void(CrossDisplayMoveWorld&)> breakIt;
    };
    const Case cases[] = {
        {"another transition is current", [](CrossDisplayMoveWorld& w) { w.makeFocusTransitionCurrent(2); }},
        {"no lease recorded", [](CrossDisplayMoveWorld& w) { w.moveLeases->removeLease(w.transition); }},
        {"the lease names other Spaces",
         [](CrossDisplayMoveWorld& w) {
             auto lease = *w.moveLeases->lease(w.transition);
             // The same two Spaces remain in the lease but in reversed roles, so this fails only
             // if source and target are compared separately, not as an unordered pair.
             std::swap(lease.sourceSpace, lease.targetSpace);
             w.moveLeases->set(lease, w.transition);
         }},
        {"the lease went stale", [](CrossDisplayMoveWorld& w) { ++w.geometryGate.generation; }},
        {"the window's element is invalid", [](CrossDisplayMoveWorld& w) { w.world().closeWindow(w.windowNumbers.at("Draft")); }},
        {"two Desktops track the window", [](CrossDisplayMoveWorld& w) {
             w.rightProfile->runtimeWindowRegistry()->replaceStack({w.editor}, 0, {}, 1, w.rightProfile->nativeSpaceID());
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CrossDisplayMoveWorld world;
        ASSERT_TRUE(world.takeLease());
        const auto authority = [&] {
            return world.modelRuntime->queue()->syncResult([&] {
                return world.navigation->crossDisplayRollbackAuthorityIsCurrent(world.transition, *world.editor, *world.editor->nativeWindowIdentity(),
                                                                                world.space, world.rightSpace);
            });
        };
        // Without this baseline a refusal caused by the setup would look the same as one caused by
        // the broken condition.
        EXPECT_TRUE(authority());
        testCase.breakIt(world);
        EXPECT_FALSE(authority());
    }
}

TEST(DirectionalMoveAnchor, restsOnTheFocusedWindowsWorkAreaOrElseTheSelectedOne) {
    CrossDisplayMoveWorld world;
    // Logical focus is placed on WorkArea 1 while Draft has the real focus in WorkArea 2, so the
    // anchor shows which of them counts; recording also clears the logical focus.
    world.logicalFocus->set({world.space.key(), world.space.displayIdentifier, 1, 0, 0, std::nullopt, std::nullopt});
    world.modelRuntime->queue()->sync([&] { world.navigation->recordDirectionalMoveAnchor(world.space, *world.profile); });
    EXPECT_EQ(world.anchor->anchor()->workAreaID, 2);
    EXPECT_FALSE(world.logicalFocus->focus().has_value());

    // With Draft gone no focused window is left to rest on, so the second recording falls back to
    // the selected WorkArea of the active layer.
    world.world().closeWindow(world.windowNumbers.at("Draft"));
    world.modelRuntime->queue()->sync([&] { world.navigation->recordDirectionalMoveAnchor(world.space, *world.profile); });
    EXPECT_EQ(world.anchor->anchor()->workAreaID, world.profile->activeLayer()->selectedWorkAreaID());
}

}  // namespace
}  // namespace corvane::testing
