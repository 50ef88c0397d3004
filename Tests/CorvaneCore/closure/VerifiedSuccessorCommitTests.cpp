/*
 * Commits a closure's successor through LayoutManagerWindowClosureRestorationModel and checks that
 * the commit takes effect whole or not at all. The world holds a registered lease for WorkArea 2
 * while WorkArea 1 is selected, so a commit shows itself as a changed selection, focus and
 * revision and as a new baseline in the coordinator. Lease and transition must both still be
 * current when commit runs on the model queue; otherwise nothing is touched. If the step fails
 * midway, the profile and layer must read as they did before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

// The closed window's WorkArea 2 keeps "Successor"; WorkArea 1 is the
// selected one; the closure's transaction runs under transition 5.
struct VerifiedCommitWorld : LayoutWorld {
    // The order matters: the transition is made current first because the transaction is
    // registered under it, and the lease takes the profile's revision after windows, stacks and
    // selection are in place. The destroyed window exists just as an identity, as no such window
    // is opened here.
    VerifiedCommitWorld() {
        layout(halves());
        other = open("Mail", "Other");
        successor = open("Editor", "Successor");
        stack(1, {other});
        stack(2, {successor});
        profile->activeLayer()->setSelectedWorkAreaID(1);
        transition = makeFocusTransitionCurrent(5);
        lease = *closure.claimLeaseInternal({.profileID = profile->nativeSpaceID(),
                                            .sourceProfileRevision = profile->revision(),
                                            .workAreaID = 2,
                                            .operationGeneration = operations.currentGeneration(),
                                            .destroyedTrackingID = Uuid{},
                                            .destroyedNativeIdentity = NativeWindowIdentity{{999, Date{1}}, 9999},
                                            .startedAtUptime = now()});
        EXPECT_TRUE(closure.registerTransaction(lease, transition, [](WindowClosureTerminalReason) {}));
        // The model points at the inherited coordinator without owning it. The callbacks go
        // through this at call time, so they see the manager's present snapshots and the present
        // time, and the world must stay at one address while the model lives.
        model = std::make_shared<LayoutManagerWindowClosureRestorationModel>(LayoutManagerWindowClosureRestorationModel::Collaborators{
            .layoutManager = manager,
            .runtime = modelRuntime,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<WindowClosureFocusCoordinator>{}, &closure),
            .operations = operations,
            .management = *managementState,
            .accessibility = windows,
            .closureTargetIsCurrent = [](const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&) { return true; },
            .snapshots = [this] { return manager->layoutApplier().snapshots(); },
            .automaticOwnershipUptime = [this] { return now(); },
            .processes = *platform.processServices,
            .log = log});
    }
    // Runs on the model queue and waits for the result. It passes the stored lease and transition
    // as they were taken at the start, so a test that replaces either one makes this call an
    // outdated one. An empty result would mean that nothing failed.
    std::optional<WindowClosureFailureCode> commit() {
        return modelRuntime->queue()->syncResult([&] {
            return model->commitVerifiedSuccessor(lease, transition, successor, {}, ClosureSuccessorReadinessProof::exactWindowServerPresence);
        });
    }

    std::shared_ptr<ManagedWindow> other, successor;
    FocusTransitionID transition{};
    WindowClosureLease lease;
    std::shared_ptr<LayoutManagerWindowClosureRestorationModel> model;
};

TEST(VerifiedSuccessorCommit, aCommittedSuccessorSelectsItsWorkAreaAsVerifiedAndTheCommitStandsWithoutAHighlight) {
    VerifiedCommitWorld world;
    // Copied before the commit, to show below that selection, restoration state and focus reach
    // the profile in one step of its sequence.
    const auto before = world.profile->revision();
    // Nothing presents in this world: the commit stands, but focus is not verified on screen.
    EXPECT_EQ(world.commit(), WindowClosureFailureCode::focusNotVerified);
    const auto& layer = *world.profile->activeLayer();
    EXPECT_EQ(layer.selectedWorkAreaID(), 2);
    EXPECT_EQ(layer.restorationState(2), WorkAreaRestorationState::verifiedFocused);
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.successor->trackingID());
    EXPECT_EQ(world.profile->revision().sequence, before.sequence + 1) << "published once";
    // The coordinator must hold the successor at the new revision and in WorkArea 2. A baseline
    // left at the earlier revision would not match.
    EXPECT_TRUE(world.closure.hasExactFocusBaseline(world.profile->nativeSpaceID(), world.profile->revision(), *world.successor->nativeWindowIdentity(),
                                                    world.successor->trackingID(), 2))
        << "the successor is the accepted focus";
}

TEST(VerifiedSuccessorCommit, aReplacedTransitionOrALeaseNoLongerHeldCommitsNothing) {
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "transition replaced" : "a newer closure of the WorkArea");
        VerifiedCommitWorld world;
        // The two arms break one condition each: in the first the lease is still held but
        // transition 6 has taken the place of 5, in the second the transition is still current but
        // the lease has lost its WorkArea.
        if (replaced) {
            world.endCurrentFocusTransition();
            world.makeFocusTransitionCurrent(6);
        } else {
            // A claim for the same Desktop and WorkArea but another destroyed window takes over
            // from the lease that the world still passes to commit.
            auto newer = WindowClosureLeaseClaimRequest{.profileID = world.lease.profileID,
                                                        .sourceProfileRevision = world.profile->revision(),
                                                        .workAreaID = 2,
                                                        .operationGeneration = world.lease.operationGeneration,
                                                        .destroyedNativeIdentity = NativeWindowIdentity{{998, Date{1}}, 9998}};
            ASSERT_TRUE(world.closure.claimLeaseInternal(newer));
        }
        // Taken after the arrangement, so that equality below speaks about the commit alone. The
        // selection staying at 1 and the focus not reaching the successor show that the check
        // comes before any change to the model.
        const auto before = world.profile->revision();
        EXPECT_EQ(world.commit(), WindowClosureFailureCode::superseded);
        EXPECT_EQ(world.profile->revision(), before);
        EXPECT_EQ(world.profile->activeLayer()->selectedWorkAreaID(), 1);
        EXPECT_NE(world.profile->focusedWindowTrackingID(), world.successor->trackingID());
    }
}

TEST(VerifiedSuccessorCommit, aRefusedFocusOrAThrowingPreparedCommitLeavesTheProfileAndItsRevisionAsCaptured) {
    struct Case {
        const char* name;
        std::function<void(VerifiedCommitWorld&)> arrange;
    };
    const Case cases[] = {
        {"the successor left the closing WorkArea: the store refuses its focus",
         [](VerifiedCommitWorld& w) {
             // WorkArea 2 is emptied before the window joins WorkArea 1, so it is never listed in
             // both. The lease still names WorkArea 2, where the successor can no longer be found.
             w.stack(2, {});
             w.stack(1, {w.other, w.successor});
         }},
        {"the prepared commit throws once it has published",
         [](VerifiedCommitWorld& w) { w.profile->setOnPublishedMutation([] { throw std::runtime_error("publication failed"); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerifiedCommitWorld world;
        c.arrange(world);
        // The layer is a reference and shows the live state after the commit, whereas the values
        // below are copies of the state before it. They are read after the arrangement, which may
        // itself have changed them.
        const auto& layer = *world.profile->activeLayer();
        const auto revision = world.profile->revision();
        const auto focused = world.profile->focusedWindowTrackingID();
        const auto focusedWorkArea = layer.focusedWorkAreaID();
        const auto restoration = layer.restorationState(2);
        // The front window of the closing WorkArea is part of what must be restored, because
        // focusing a successor may change it without any trace in the selection.
        const auto front = layer.runtimeWindowRegistry()->focusedIndex(2);

        // A refused focus and a throwing publication end with the same code, so the caller need
        // not know how far the commit had come.
        EXPECT_EQ(world.commit(), WindowClosureFailureCode::canonicalOwnershipChanged);
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), focused);
        EXPECT_EQ(layer.focusedWorkAreaID(), focusedWorkArea);
        EXPECT_EQ(layer.selectedWorkAreaID(), 1) << "the closing WorkArea was not selected";
        EXPECT_EQ(layer.restorationState(2), restoration);
        EXPECT_EQ(layer.runtimeWindowRegistry()->focusedIndex(2), front);
        EXPECT_FALSE(world.closure.hasExactFocusBaseline(world.profile->nativeSpaceID(), world.profile->revision(),
                                                         *world.successor->nativeWindowIdentity(), world.successor->trackingID(), 2))
            << "nothing was accepted";
    }
}

}  // namespace
}  // namespace corvane::testing
