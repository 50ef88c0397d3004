/*
 * Checks how long the lease of a Desktop shortcut stands and when it supplies the target for
 * presenting focus. The world stores a route under a focus transition, a currency check compares
 * that stored route with the state of now, and a lookup turns a valid one into evidence and an
 * owner. Stores and fakes are shared between the world and the objects under test, so a test
 * changes one of them after construction and asks again. The stored route itself stays as it was
 * until a test sets another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

// The shown Desktop reached by a Desktop shortcut route of transition 5,
// planned against the topology, geometry and generations of now; "Draft"
// focused there.
struct DesktopShortcutRouteWorld {
    // The window is opened before it is focused, since its number is looked up by title. The
    // transition must exist before the route, which is stored under its id.
    DesktopShortcutRouteWorld() {
        draft = world.open("Editor", "Draft");
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        transition = world.makeFocusTransitionCurrent(5);
        routes->set(route(), transition);
    }
    // Builds the lease from the state at the time of the call and stores nothing, so a caller may
    // alter the result and set it. The geometry, the management key and the managed lease are
    // dereferenced unchecked: the display must have a geometry and the Desktop must be managed
    // when this is called.
    ConfiguredDesktopShortcutTransactionLease route() const {
        const auto spaces = world.spaces->spaceSnapshot();
        const ConfiguredDesktopShortcutSnapshot snapshot{.capturedAtUptime = 0,
                                                         .allSpaces = spaces.allSpaces,
                                                         .currentSpaces = spaces.currentSpaces,
                                                         .selectedSpace = spaces.selectedSpace,
                                                         .spaceGeneration = world.desktopShortcutAuthority->generation(),
                                                         .geometryGeneration = world.geometryGate.systemLayoutGeneration()};
        return {.plan = {.intent = {.desktopNumber = world.space.desktopIndex},
                         .sourceCursorContext = {},
                         .sourceSpace = std::nullopt,
                         .targetSpace = world.space,
                         .targetGeometry = *world.geometry->geometry(world.displayIdentifier),
                         .snapshot = snapshot},
                .managementLease = *world.managementStore->acquireManagedLease(*world.space.desktopManagementKey())};
    }
    // Passing false makes every route count as stale without touching the store; true still asks
    // the real currency check. Explicit leases always count as current here, so only their
    // presence matters. The lookup refers back to this world and must not outlive it.
    VisiblePresentationTargets lookup(bool routesAreCurrent = true) {
        return VisiblePresentationTargets{{.targets = targets,
                                           .explicitVisibleProfileFocusTransactions = explicitLeases,
                                           .explicitUndoCaptureLeaseIsCurrent = [](const ExplicitUndoTransactionLease&) { return true; },
                                           .desktopShortcutTransactions = routes,
                                           .desktopShortcutLeaseIsCurrent = [this, routesAreCurrent](FocusTransitionID id, const DesktopProfile& profile) {
                                               return routesAreCurrent && leaseCurrency.leaseIsCurrent(id, profile);
                                           }}};
    }
    // Judges with the real route check, for the draft window and the transition the route was
    // stored under.
    bool ownerIsCurrent(const VisibleDesktopTargetEvidence& target) {
        return testing::focusTransitionOwnsPresentation(world, targets, lookup(), *draft, transition, target);
    }

    // Members are initialized in this order: targets and leaseCurrency are built from world, and
    // leaseCurrency also takes routes, so those must stay above what uses them.
    testing::LayoutWorld world;
    std::shared_ptr<VisibleDesktopTargetCurrency> targets = testing::visibleTargetCurrency(world);
    std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> routes = std::make_shared<ConfiguredDesktopShortcutTransactionStore>();
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> explicitLeases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    ConfiguredDesktopShortcutLeaseCurrency leaseCurrency{{.transactions = routes,
                                                          .authority = world.desktopShortcutAuthority,
                                                          .geometryGate = world.geometryGate,
                                                          .managementStore = world.managementStore,
                                                          .spaces = world.spaces,
                                                          .displayGeometry = world.geometry}};
    std::shared_ptr<ManagedWindow> draft;
    FocusTransitionID transition{};
};

// Each row changes one thing after the route was stored. The first row changes nothing and shows
// that the route is current to begin with, so a false in the others comes from their change.
TEST(DesktopShortcutRouteCurrency, ARouteHoldsOnlyWhileEverythingItWasPlannedAgainstIsUnchanged) {
    const struct {
        const char* name;
        std::function<void(DesktopShortcutRouteWorld&)> change;
        bool current;
    } cases[] = {
        {"unchanged", [](auto&) {}, true},
        {"no route for the transition", [](auto& w) { w.routes->removeLease(w.transition); }, false},
        {"the route aims at another Desktop number",
         [](auto& w) {
             auto lease = w.route();
             // The target Space stays the same and only the number moves, and that mismatch alone
             // must end the route.
             lease.plan.intent.desktopNumber += 1;
             w.routes->set(lease, w.transition);
         },
         false},
        {"a Desktop switch was announced", [](auto& w) { w.world.desktopShortcutAuthority->currentGeneration += 1; }, false},
        {"the displays were rearranged", [](auto& w) { w.world.geometryGate.generation += 1; }, false},
        {"the Desktop is no longer managed",
         [](auto& w) { w.world.managementStore->setMode(DesktopManagementMode::unmanaged, *w.world.space.desktopManagementKey()); }, false},
        {"the display shows another Space", [](auto& w) { w.world.spaces->show(testing::nativeSpace(6, "SPACE-6", w.world.displayIdentifier)); }, false},
        {"the display moved by half a point",
         [](auto& w) {
             auto geometry = *w.world.geometry->geometry(w.world.displayIdentifier);
             geometry.appKitFrame.origin.x += 0.5;
             // A copy is moved and then set as the answer of the fake, so the route keeps the
             // frame it was planned with while the display reports one 0.5 points further right.
             w.world.geometry->fixed = geometry;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopShortcutRouteWorld w;
        c.change(w);
        EXPECT_EQ(w.leaseCurrency.leaseIsCurrent(w.transition, *w.world.profile), c.current);
    }
    // A new, unchanged world, so that only the profile asked about differs from the first row.
    DesktopShortcutRouteWorld w;
    const auto other = w.world.modelRuntime->components().profileStore->profile(testing::nativeSpace(2, "SPACE-2", "D2"));
    EXPECT_FALSE(w.leaseCurrency.leaseIsCurrent(w.transition, *other)) << "another Desktop";
}

TEST(DesktopShortcutRouteTarget, ATransitionsRouteIsItsPresentationTargetAndItsOwnerIsJudgedByTheRouteAlone) {
    DesktopShortcutRouteWorld w;
    const auto target = w.lookup().visiblePresentationTarget(*w.world.profile, w.transition);
    ASSERT_TRUE(target.has_value());
    // The evidence is expected to be the one derived from the stored route, and the owner below to
    // be the transition itself.
    EXPECT_EQ(target->evidence, VisiblePresentationTargets::desktopShortcutLeaseEvidence(*w.routes->lease(w.transition)));
    EXPECT_EQ(target->owner, VisibleTargetPresentationOwner{VisibleTargetPresentationOwner::FocusTransition{w.transition}});
    EXPECT_TRUE(w.ownerIsCurrent(target->evidence));

    // An explicit lease of the same transition is not consulted while the
    // route exists, even when it describes the same target.
    const auto lease = w.world.manager->captureExplicitUndoTransactionLease({{w.world.profile->nativeSpaceID(), w.world.profile}});
    ASSERT_TRUE(lease.has_value());
    // From here on both stores hold an entry for the same transition.
    w.explicitLeases->set(w.transition, *lease);
    auto rerouted = w.route();
    // The additional Space sets the route apart from the explicit lease, so the answer shows which
    // of the two was consulted. The evidence of the explicit lease is refused although that lease
    // is stored.
    rerouted.plan.snapshot.allSpaces.push_back(testing::nativeSpace(8, "SPACE-8", w.world.displayIdentifier));
    w.routes->set(rerouted, w.transition);
    EXPECT_FALSE(w.ownerIsCurrent(*VisiblePresentationTargets::explicitLeaseEvidence(*lease, w.world.profile->nativeSpaceID())));
}

// Unlike the owner check above, the lookup goes on to the explicit lease when the route is stale.
TEST(DesktopShortcutRouteTarget, AStaleRouteDoesNotEndTheLookup) {
    DesktopShortcutRouteWorld w;
    // Asked before an explicit lease is set; otherwise a missing target could not be told from one
    // supplied by the other store.
    EXPECT_FALSE(w.lookup(false).visiblePresentationTarget(*w.world.profile, w.transition)) << "a stale route alone gives no target";
    const auto lease = w.world.manager->captureExplicitUndoTransactionLease({{w.world.profile->nativeSpaceID(), w.world.profile}});
    ASSERT_TRUE(lease.has_value());
    w.explicitLeases->set(w.transition, *lease);
    const auto target = w.lookup(false).visiblePresentationTarget(*w.world.profile, w.transition);
    ASSERT_TRUE(target.has_value());
    // Equal evidence shows that the target came from the explicit lease and not from the stale
    // route.
    EXPECT_EQ(target->evidence, *VisiblePresentationTargets::explicitLeaseEvidence(*lease, w.world.profile->nativeSpaceID()));
}

}  // namespace
}  // namespace corvane
