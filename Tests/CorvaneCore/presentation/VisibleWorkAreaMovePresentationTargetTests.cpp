/*
 * Checks that a window move's lease can name the Desktop its focus transition presents, and that
 * an explicit lease of the same transition takes precedence. The world stores a move lease for
 * transition 5; lookup() builds the resolver over both lease stores, and ownerIsCurrent() puts a
 * target through the full owner check. Tests then alter, replace or remove leases and compare the
 * resolved evidence with what each lease describes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

// Transition 5 moves "Draft" onto the shown Desktop; its move lease was taken
// against the topology, geometry and generations of now.
struct VisibleWorkAreaMoveWorld {
    // The member initialisers have run by now, so targets has already completed the world's Space
    // lists. The transition is made current before its lease is stored, because the store files
    // the lease under that transition.
    VisibleWorkAreaMoveWorld() {
        draft = world.open("Editor", "Draft");
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        transition = world.makeFocusTransitionCurrent(5);
        moves->set(moveLease(), transition);
    }
    // Source and target are the same Desktop, so one geometry and one management lease serve for
    // both sides. The values are read on each call, which lets a test produce a fresh lease that
    // matches the present state.
    VisibleWorkAreaMoveTransactionLease moveLease() const {
        // The full list is filled in by this point because targets was built first; a target
        // captured from the world therefore has the same lists as this lease.
        const auto spaces = world.spaces->spaceSnapshot();
        const auto geometry = *world.geometry->geometry(world.displayIdentifier);
        const auto managementLease = *world.managementStore->acquireManagedLease(*world.space.desktopManagementKey());
        return {.topology = {.allSpaces = spaces.allSpaces, .currentSpaces = spaces.currentSpaces, .selectedSpace = spaces.selectedSpace},
                .sourceSpace = world.space,
                .targetSpace = world.space,
                .sourceGeometry = geometry,
                .targetGeometry = geometry,
                .sourceManagementLease = managementLease,
                .targetManagementLease = managementLease,
                .spaceGeneration = world.desktopShortcutAuthority->generation(),
                .geometryGeneration = world.geometryGate.systemLayoutGeneration()};
    }
    // Returns a new resolver each time, but the stores are shared and movesAreCurrent is read when
    // the callback runs, so later changes take effect. Explicit leases are reported as current
    // throughout; the move's currency is what tests switch.
    VisiblePresentationTargets lookup() {
        return VisiblePresentationTargets{{.targets = targets,
                                           .explicitVisibleProfileFocusTransactions = explicitLeases,
                                           .explicitUndoCaptureLeaseIsCurrent = [](const ExplicitUndoTransactionLease&) { return true; },
                                           .visibleWorkAreaMoveTransactions = moves,
                                           .visibleWorkAreaMoveLeaseIsCurrent = [this](FocusTransitionID, const DesktopProfile&) {
                                               return movesAreCurrent;
                                           }}};
    }
    bool ownerIsCurrent(const VisibleDesktopTargetEvidence& target) {
        return testing::focusTransitionOwnsPresentation(world, targets, lookup(), *draft, transition, target);
    }
    // An explicit lease of the same transition that describes only `key`'s Desktop.
    void setExplicitLeaseFor(const std::string& key) {
        // The lease is captured for the real profile first and moved to another key afterwards, so
        // its topology, geometry and generations stay real.
        auto lease = *world.manager->captureExplicitUndoTransactionLease({{world.profile->nativeSpaceID(), world.profile}});
        if (key != world.profile->nativeSpaceID()) {
            // Map keys cannot be changed in place, so the entry is taken out, renamed and put back
            // without copying the profile data. This relies on the entry being there, which holds
            // because the lease was just captured under that key.
            auto node = lease.profiles.extract(world.profile->nativeSpaceID());
            node.key() = key;
            lease.profiles.insert(std::move(node));
        }
        explicitLeases->set(transition, lease);
    }

    testing::LayoutWorld world;
    std::shared_ptr<VisibleDesktopTargetCurrency> targets = testing::visibleTargetCurrency(world);
    std::shared_ptr<VisibleWorkAreaMoveTransactionStore> moves = std::make_shared<VisibleWorkAreaMoveTransactionStore>();
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> explicitLeases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    // Stands for the answer of the move-lease check; setting it to false makes the lease stale
    // while it remains in the store.
    bool movesAreCurrent = true;
    std::shared_ptr<ManagedWindow> draft;
    FocusTransitionID transition{};
};

TEST(VisibleWorkAreaMovePresentationTarget, AMovesTargetDesktopIsItsTransitionsPresentationTargetWhileTheLeaseIsCurrent) {
    VisibleWorkAreaMoveWorld w;
    const auto target = w.lookup().visiblePresentationTarget(*w.world.profile, w.transition);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->evidence, VisiblePresentationTargets::visibleWorkAreaMoveLeaseEvidence(*w.moves->lease(w.transition)));
    EXPECT_EQ(target->owner, VisibleTargetPresentationOwner{VisibleTargetPresentationOwner::FocusTransition{w.transition}});
    EXPECT_TRUE(w.ownerIsCurrent(target->evidence));

    // If the lease holds generation 4, this copy claims 5 with everything else equal. One
    // differing field is enough to lose ownership.
    auto other = target->evidence;
    other.geometryGeneration += 1;
    EXPECT_FALSE(w.ownerIsCurrent(other)) << "the owner shows only what its lease describes";

    // The lease is still stored, so the missing target comes from the currency callback and not
    // from an empty store.
    w.movesAreCurrent = false;
    EXPECT_FALSE(w.lookup().visiblePresentationTarget(*w.world.profile, w.transition)) << "a stale move lease gives no target";
    // The transition itself stays current; what goes is the lease that described its target.
    w.moves->removeLease(w.transition);
    EXPECT_FALSE(w.ownerIsCurrent(target->evidence)) << "the move ended";
}

TEST(VisibleWorkAreaMovePresentationTarget, TheExplicitLeaseIsTriedFirstAndOneWithoutTheDesktopLeavesItToTheMove) {
    VisibleWorkAreaMoveWorld w;
    // Taken before the move lease is replaced, so it keeps the original generation for the
    // comparisons below.
    const auto moveEvidence = VisiblePresentationTargets::visibleWorkAreaMoveLeaseEvidence(*w.moves->lease(w.transition));

    w.setExplicitLeaseFor(w.world.profile->nativeSpaceID());
    auto rerouted = w.moveLease();
    // Makes the two leases tell apart: if the explicit lease says generation 4, the move now says
    // 5, and the resolved evidence shows which one was used.
    rerouted.geometryGeneration += 1;  // the move now describes something else
    w.moves->set(rerouted, w.transition);
    const auto target = w.lookup().visiblePresentationTarget(*w.world.profile, w.transition);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->evidence.geometryGeneration, moveEvidence.geometryGeneration) << "taken from the explicit lease";
    EXPECT_TRUE(w.ownerIsCurrent(target->evidence));
    // The move's evidence is refused although its lease is stored, because the explicit lease
    // already describes this Desktop and the move is not consulted as an alternative.
    EXPECT_FALSE(w.ownerIsCurrent(VisiblePresentationTargets::visibleWorkAreaMoveLeaseEvidence(rerouted)));

    // The transition still has an explicit lease, but it holds no entry for this profile's
    // Desktop, so the lookup has to go on to the move.
    w.setExplicitLeaseFor("SPACE-OTHER");
    // Restores a move lease with the present generation; the rerouted one would be one higher and
    // could not equal moveEvidence.
    w.moves->set(w.moveLease(), w.transition);
    const auto fallback = w.lookup().visiblePresentationTarget(*w.world.profile, w.transition);
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(fallback->evidence, moveEvidence);
    EXPECT_TRUE(w.ownerIsCurrent(moveEvidence));
}

}  // namespace
}  // namespace corvane
