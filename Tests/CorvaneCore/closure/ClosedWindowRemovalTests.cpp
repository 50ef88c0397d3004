#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/retirement/RecordingWindowRetirementCoordinator.hpp"

namespace corvane::testing {
namespace {

// Window "Closing" of WorkArea 1 quits with its application; the closure
// holds a registered transaction over the WorkArea and window retirement
// authorises the window as its process terminated.
struct RemovalModelWorld : LayoutWorld {
    RemovalModelWorld() {
        layout(halves());
        kept = open("Editor", "Kept");
        closing = open("Editor", "Closing");
        stack(1, {kept, closing}, 1);
        const auto identity = *closing->nativeWindowIdentity();
        const auto authorizations = retirement.authorizeProcessTermination(
            identity.process, {{.trackingID = closing->trackingID(), .nativeIdentity = identity, .processIdentity = identity.process, .profileID = profile->nativeSpaceID(), .workAreaID = 1}},
            now());
        EXPECT_EQ(authorizations.size(), 1u);
        retirement.script([authorization = authorizations.at(0)](const RecordingWindowRetirementCoordinator::Call&) {
            return std::vector<WindowRetirementObservationDisposition>{{WindowRetirementObservationDisposition::Authorized{authorization}}};
        });
        lease = *closure.claimLeaseInternal({.profileID = profile->nativeSpaceID(),
                                            .sourceProfileRevision = profile->revision(),
                                            .workAreaID = 1,
                                            .operationGeneration = operations.currentGeneration(),
                                            .destroyedTrackingID = closing->trackingID(),
                                            .destroyedNativeIdentity = identity,
                                            .startedAtUptime = now()});
        EXPECT_TRUE(closure.registerTransaction(lease, FocusTransitionID{5}, [](WindowClosureTerminalReason) {}));
        model = std::make_shared<LayoutManagerWindowClosureRestorationModel>(LayoutManagerWindowClosureRestorationModel::Collaborators{
            .layoutManager = manager,
            .runtime = modelRuntime,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<WindowClosureFocusCoordinator>{}, &closure),
            .retirement = std::shared_ptr<WindowRetirementCoordinator>(std::shared_ptr<WindowRetirementCoordinator>{}, &retirement),
            .operations = operations,
            .management = *managementState,
            .accessibility = windows,
            .closureTargetIsCurrent = [](const DesktopProfile&, const std::optional<VisibleDesktopTargetEvidence>&) { return true; },
            .snapshots = [this] { return manager->layoutApplier().snapshots(); },
            .automaticOwnershipUptime = [this] { return now(); },
            .processes = *platform.processServices,
            .log = log});
    }
    std::optional<WindowClosureFailureCode> remove() {
        return modelRuntime->queue()->syncResult([&] { return model->commitClosedWindowRemoval(lease, std::nullopt, FocusTransitionID{5}); });
    }
    bool stillInWorkArea() const {
        for (const auto& window : workArea(1)->windows()) {
            if (window->trackingID() == closing->trackingID()) return true;
        }
        return false;
    }

    std::shared_ptr<ManagedWindow> kept, closing;
    WindowClosureLease lease;
    std::shared_ptr<LayoutManagerWindowClosureRestorationModel> model;
};

TEST(ClosedWindowRemoval, aWindowTheWindowServerStillListsIsNotRemovedThoughRetirementAuthorisesIt) {
    RemovalModelWorld world;
    EXPECT_EQ(world.remove(), WindowClosureFailureCode::superseded);
    EXPECT_EQ(world.retirement.calls().size(), 1u) << "the evidence was observed";
    EXPECT_TRUE(world.stillInWorkArea());
    EXPECT_FALSE(world.closure.transactionRemovalWasCommitted(world.lease.transactionID));
    EXPECT_TRUE(world.traces("workspace.window-closure.observed").empty());
}

TEST(ClosedWindowRemoval, aClosedWindowLeavesTheModelOnceUnderItsLease) {
    RemovalModelWorld world;
    world.world().closeWindow(world.windowNumbers.at("Closing"));
    EXPECT_EQ(world.remove(), std::nullopt);
    EXPECT_FALSE(world.stillInWorkArea());
    EXPECT_TRUE(world.closure.transactionRemovalWasCommitted(world.lease.transactionID));
    const auto evidence = world.traces("workspace.window-closure.commit-evidence");
    ASSERT_EQ(evidence.size(), 1u);
    EXPECT_NE(evidence[0].find("retirementReason=processTerminated"), std::string::npos) << evidence[0];
    EXPECT_EQ(world.traces("workspace.window-closure.observed").size(), 1u);

    EXPECT_EQ(world.remove(), WindowClosureFailureCode::superseded) << "the window is gone from the model: nothing to remove again";
}

}  // namespace
}  // namespace corvane::testing
