/*
 * Checks how long a lease for a cross-display move stays valid. Taking the lease stores it under
 * the transition, and the currency check later compares it with the present Spaces, display
 * geometry, generations and management state for a given Desktop. It covers only the two Desktops
 * of the move, yet a change elsewhere in the arrangement also ends its validity.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane::testing {
namespace {

TEST(VisibleWorkAreaMoveLease, holdsForBothDesktopsOfTheMoveAndNothingElse) {
    CrossDisplayMoveWorld world;
    EXPECT_FALSE(world.currency->isCurrent(world.transition, *world.profile)) << "no lease stored";
    ASSERT_TRUE(world.takeLease());
    EXPECT_TRUE(world.currency->isCurrent(world.transition, *world.profile));
    EXPECT_TRUE(world.currency->isCurrent(world.transition, *world.rightProfile));
    // This Desktop sits on the same display as the target but has another Space, so sharing a
    // display does not bring it under the lease.
    const auto foreign = DesktopProfile::make(9, "display:any|space-uuid:SPACE-9", "SPACE-9", world.rightDisplay);
    EXPECT_FALSE(world.currency->isCurrent(world.transition, *foreign));
    // Ending the transition removes its lease.
    world.moveLeases->removeLease(world.transition);
    EXPECT_FALSE(world.currency->isCurrent(world.transition, *world.profile));
}

TEST(VisibleWorkAreaMoveLease, anyChangeOfTheArrangementMakesItStale) {
    struct Case {
        const char* name;
        std::function<void(CrossDisplayMoveWorld&)> change;
    };
    const Case cases[] = {
        {"another Space shown on an unrelated display",
         [](CrossDisplayMoveWorld& w) {
             // The third display takes no part in the move and both leased Spaces stay current, so
             // the lease must depend on the whole set of current Spaces.
             NativeSpaceInfo other = nativeSpace(7, "SPACE-7", "THIRD-DISPLAY");
             w.spaces->setSnapshot({.allSpaces = {w.space, w.rightSpace, other}, .currentSpaces = {w.space, w.rightSpace, other}, .selectedSpace = w.space});
         }},
        {"the Dock shown on the target display",
         [](CrossDisplayMoveWorld& w) {
             auto geometry = *w.geometry->geometry(w.rightDisplay);
             // Only the visible frame shrinks, by 60 points in height; Spaces and generations stay
             // equal, so the geometry itself has to be compared.
             geometry.accessibilityVisibleFrame.size.height -= 60;
             w.geometry->fixed = geometry;
         }},
        {"Space generation advanced with equal Spaces", [](CrossDisplayMoveWorld& w) { ++w.desktopShortcutAuthority->currentGeneration; }},
        {"target Desktop unmanaged",
         [](CrossDisplayMoveWorld& w) { w.managementStore->setMode(DesktopManagementMode::unmanaged, *w.rightSpace.desktopManagementKey()); }},
        {"target Desktop pending reconciliation",
         [](CrossDisplayMoveWorld& w) { w.managementStore->markPendingReconciliation(*w.rightSpace.desktopManagementKey()); }},
        {"display geometry generation advanced", [](CrossDisplayMoveWorld& w) { w.geometryGate.generation += 1; }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CrossDisplayMoveWorld world;
        // The lease is taken before the change; a lease taken afterwards would describe the new
        // arrangement and prove nothing.
        ASSERT_TRUE(world.takeLease());
        testCase.change(world);
        EXPECT_FALSE(world.currency->isCurrent(world.transition, *world.profile));
        // Several cases touch only the target Desktop, but the lease stands or falls as a whole,
        // so the source Desktop loses it too.
        EXPECT_FALSE(world.currency->isCurrent(world.transition, *world.rightProfile));
    }
}

TEST(VisibleWorkAreaMoveLease, noneIsTakenForADesktopManagementCannotActOn) {
    CrossDisplayMoveWorld world;
    // Pausing comes before the attempt, so this tests that a lease is refused at the start, not
    // that an existing one goes stale.
    world.managementState->setPaused(true);
    EXPECT_FALSE(world.takeLease());
}

}  // namespace
}  // namespace corvane::testing
