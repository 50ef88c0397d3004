/*
 * Tests the step that takes a closed window out of its WorkArea's model while a closure lease is
 * held. The fixture builds a real retirement authorisation, claims a lease, registers its
 * transaction and wires the restoration model to them. Each removal then runs on the model queue
 * and answers with no value on success or with a failure code. The tests set the authorisation
 * against what the window server lists and what the window's element reports, and read the outcome
 * from the WorkArea, the closure's committed flag and the traces.
 */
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
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/retirement/RecordingWindowRetirementCoordinator.hpp"

namespace corvane::testing {
namespace {

// Window "Closing" of WorkArea 1 closes; the closure holds a registered
// transaction over the WorkArea, and window retirement authorises the
// window: as its process terminated, or (`corroborated`) as destroyed and
// corroborated by two looks at the window list while "Kept" stays.
struct RemovalModelWorld : LayoutWorld {
    // The steps depend on each other: the stack comes first, so that the lease is claimed at the
    // profile revision that includes both windows, and the authorisation must exist before the
    // scripted coordinator can hand it out. The flag chooses the retirement reason, destroyed and
    // corroborated or process terminated.
    explicit RemovalModelWorld(bool corroborated = false) {
        layout(halves());
        kept = open("Editor", "Kept");
        closing = open("Editor", "Closing");
        stack(1, {kept, closing}, 1);
        const auto identity = *closing->nativeWindowIdentity();
        // Describes the closing window as already invalid, although the simulated window is still
        // open at this point. Tests decide afterwards whether to close it, which is how
        // authorisation and the window list can be made to disagree.
        const WindowRetirementObservation observed{.trackingID = closing->trackingID(),
                                                   .nativeIdentity = identity,
                                                   .processIdentity = identity.process,
                                                   .profileID = profile->nativeSpaceID(),
                                                   .workAreaID = 1,
                                                   .liveness = WindowLiveness::invalid,
                                                   .targetProcessEvidenceIsPresent = true};
        if (corroborated) {
            EXPECT_TRUE(retirement.recordAXDestruction(identity, "windowDestroyed", now(), std::nullopt, WindowDestructionEvidence::corroboratedWindowRemoval));
            // The signature is built from a list holding just the row of "Kept". The closing
            // window's absence from it is what corroborates the destruction.
            const auto keptRow = DebugWindowSnapshot{.windowID = kept->nativeWindowIdentity()->windowID,
                                                     .ownerPID = kept->pid(),
                                                     .layer = 0,
                                                     .bounds = {100, 100, 400, 300}};
            // The qualified name calls the base class's own observe and not an override. This look
            // is therefore not among the recorded calls, which the tests count: the case refused
            // at once expects zero of them even though this setup look took place.
            const auto dispositions = retirement.WindowRetirementCoordinator::observe(
                {observed}, WindowRetirementCaptureHealth::stableAuthoritative, WindowRetirementSnapshotSignature::fromSnapshots({keptRow}),
                WorkspaceEventKind::accessibility, now());
            EXPECT_TRUE(retirement.currentAuthorization(closing->trackingID())) << "authorised as destroyed and corroborated";
        } else {
            EXPECT_EQ(retirement.authorizeProcessTermination(identity.process, {observed}, now()).size(), 1u);
        }
        // The scripted answer reads the authorisation when it is called and dereferences it, so it
        // must still be current at that time. It reports the window as authorised whatever the
        // list says, so a refusal after it must have another ground.
        retirement.script([this](const RecordingWindowRetirementCoordinator::Call&) {
            return std::vector<WindowRetirementObservationDisposition>{
                {WindowRetirementObservationDisposition::Authorized{*retirement.currentAuthorization(closing->trackingID())}}};
        });
        lease = *closure.claimLeaseInternal({.profileID = profile->nativeSpaceID(),
                                            .sourceProfileRevision = profile->revision(),
                                            .workAreaID = 1,
                                            .operationGeneration = operations.currentGeneration(),
                                            .destroyedTrackingID = closing->trackingID(),
                                            .destroyedNativeIdentity = identity,
                                            .startedAtUptime = now()});
        // The transition ID 5 given here is the same one that remove() passes, so the removal
        // names the transaction registered for this lease.
        EXPECT_TRUE(closure.registerTransaction(lease, FocusTransitionID{5}, [](WindowClosureTerminalReason) {}));
        // The two coordinators are passed as shared pointers with an empty owner: they point at
        // fixture members without owning or deleting them. The fixture has to outlive the model;
        // the model is a member of the derived struct, so it goes before the base that holds the
        // coordinators.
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
    // Waits for the removal to run on the model queue. An empty result means that the window was
    // removed, and a code means that it was refused.
    std::optional<WindowClosureFailureCode> remove() {
        return modelRuntime->queue()->syncResult([&] { return model->commitClosedWindowRemoval(lease, std::nullopt, FocusTransitionID{5}); });
    }
    // Compares tracking IDs in the WorkArea's own list, so it tells what the model holds and not
    // whether the simulated window exists.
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
    // The single recorded call places the refusal: it came after retirement had answered with its
    // authorisation, not at an earlier check.
    EXPECT_EQ(world.retirement.calls().size(), 1u) << "the evidence was observed";
    EXPECT_TRUE(world.stillInWorkArea());
    EXPECT_FALSE(world.closure.transactionRemovalWasCommitted(world.lease.transactionID));
    EXPECT_TRUE(world.traces("workspace.window-closure.observed").empty());
}

TEST(ClosedWindowRemoval, aClosedWindowLeavesTheModelOnceUnderItsLease) {
    RemovalModelWorld world;
    // This is the one difference from the test above. With the window gone from the server as
    // well, the same authorisation and lease let the removal through.
    world.world().closeWindow(world.windowNumbers.at("Closing"));
    EXPECT_EQ(world.remove(), std::nullopt);
    EXPECT_FALSE(world.stillInWorkArea());
    EXPECT_TRUE(world.closure.transactionRemovalWasCommitted(world.lease.transactionID));
    const auto evidence = world.traces("workspace.window-closure.commit-evidence");
    ASSERT_EQ(evidence.size(), 1u);
    EXPECT_NE(evidence[0].find("retirementReason=processTerminated"), std::string::npos) << evidence[0];
    EXPECT_EQ(world.traces("workspace.window-closure.observed").size(), 1u);

    // The lease and arguments are those of the first call, so success is not repeatable and a
    // caller that tries again gets a code, not a second empty result.
    EXPECT_EQ(world.remove(), WindowClosureFailureCode::superseded) << "the window is gone from the model: nothing to remove again";
}

// A window whose element no longer tells whether it lives passes the
// reason rule only when its application quit; otherwise it is refused
// before retirement is even asked.
TEST(ClosedWindowRemoval, aWindowOfUnknownLivenessPassesTheReasonRuleOnlyWhenItsApplicationQuit) {
    struct Case {
        const char* name;
        bool corroborated;
        // Its element answers for another process (liveness unknown), or the window closed.
        bool livenessUnknown;
        // Whether retirement was consulted during the removal. It separates a refusal by the
        // reason rule, with no recorded call, from a later refusal, with one.
        bool observed;
        bool removed;
    };
    // Two refusals share the same code and differ in how far they got. Destroyed and corroborated
    // with unknown liveness stops at zero calls, process terminated with unknown liveness goes on
    // to one call and then fails, and the middle row ends in a removal.
    const Case cases[] = {
        {"destroyed and corroborated, liveness unknown: refused at once", true, true, false, false},
        {"destroyed and corroborated, the element gone: removed", true, false, true, true},
        {"its application quit, liveness unknown: observed, then refused as the server still lists it", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalModelWorld world(c.corroborated);
        const WindowNumber closing = world.windowNumbers.at("Closing");
        if (c.livenessUnknown) {
            // An offset of 1000 makes the reported process differ from the window's own, which
            // turns the liveness to unknown. The window is left open, so the server goes on
            // listing it. The assertion confirms the setup before the removal relies on it.
            world.world().configureWindow(closing, [&](SimWindow& window) { window.reportedPID = world.closing->pid() + 1000; });
            ASSERT_EQ(world.windows.liveness(*world.closing), WindowLiveness::unknown);
        } else {
            world.world().closeWindow(closing);
        }

        const auto answer = world.remove();
        const auto evidence = world.traces("workspace.window-closure.commit-evidence");
        // One evidence trace is expected in each row, including the one refused before retirement
        // is asked, so the trace records what was weighed and not that a removal happened.
        ASSERT_EQ(evidence.size(), 1u);
        EXPECT_NE(evidence[0].find(std::string("liveness=") + (c.livenessUnknown ? "unknown" : "invalid")), std::string::npos) << evidence[0];
        EXPECT_NE(evidence[0].find(std::string("retirementReason=") + (c.corroborated ? "destroyedAndCorroborated" : "processTerminated")),
                  std::string::npos)
            << evidence[0];
        EXPECT_EQ(world.retirement.calls().size(), c.observed ? 1u : 0u);
        EXPECT_EQ(answer, c.removed ? std::nullopt : std::optional(WindowClosureFailureCode::superseded));
        EXPECT_EQ(world.stillInWorkArea(), !c.removed);
        EXPECT_EQ(world.closure.transactionRemovalWasCommitted(world.lease.transactionID), c.removed);
    }
}

}  // namespace
}  // namespace corvane::testing
