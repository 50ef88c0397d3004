/*
 * Replaces a Desktop's work area layout in one transaction: the new geometry is planned,
 * committed, written to the windows and saved. A refusing window is either reported or, when
 * complete application is required, undoes the transaction. Losing the lease or failing to save
 * also brings the old layout back, and the frames follow if the operation still has authority to
 * write. The world keeps the configuration and saved layers from before the transition for
 * comparison. Planning and applying run on the model queue inside an explicit operation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "LayoutTestWorld.hpp"
#include "Support/focus/RecordingFocusAdoption.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// Left half: "Left"; right half: "Right". The transition stacks the halves
// on top of each other.
struct GeometryWorld : LayoutWorld {
    // Both windows open at frames that differ from their halves and are not moved there, so a
    // later write is visible and a rollback can be recognised by the opening frame.
    GeometryWorld() {
        layout(testing::halves());
        left = open("Notes", "Left", Rect(600, 300, 300, 200));
        right = open("Mail", "Right", Rect(100, 100, 300, 200));
        stack(1, {left});
        stack(2, {right});
        manager->setSpaceChangeServices({.navigation = nullptr,
                                         .layerVisibility = nullptr,
                                         .focusAdoption = std::make_shared<testing::RecordingFocusAdoption>(),
                                         .observedFocusPresentation = nullptr,
                                         .scheduleTraceDump = {}});
        // The handler keeps a pointer to this world, so the world must stay at its address while
        // the manager can call it.
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
        // Taken after both stacks are set up, since a rollback has to return to exactly this
        // state.
        previousConfiguration = profile->activeLayer()->desktopConfiguration();
        savedBefore = spaceLayoutStore.layers(profile->nativeSpaceID());
        world().clearEffects();
    }

    // The ids 1 and 2 stay the same as in the halves, so each window keeps its work area and just
    // the frame of that area changes.
    DesktopWorkAreaConfiguration stacked() const { return testing::configuration(1, {{1, 0, 0, 1, 0.5}, {2, 0, 0.5, 1, 0.5}}); }
    // "Left" stays right of x 300, so it cannot take the full-width top half.
    void clampLeft() {
        // The allowed area spans x 300 to 1440. The top half begins left of that, so the window
        // ends up somewhere other than its target.
        world().configureWindow(windowNumbers.at("Left"), [](SimWindow& window) { window.clampArea = Rect{300, 0, 1140, 900}; });
    }
    // Runs the transition to the stacked layout inside one explicit operation.
    LayoutApplicationReport transition(bool requiresCompleteApplication) {
        std::optional<LayoutApplicationReport> report;
        // An exception thrown inside leaves through perform, and the tests rely on that. The
        // report is therefore set whenever the return below is reached.
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            modelRuntime->queue()->sync([&] {
                // Planned in the same block that applies it, so the plan is based on the profile
                // as it stands at that moment.
                const auto state = profile->planGeometryTransition(stacked());
                report = manager->geometryTransitions().setGeometryTransitionTransactionally(state, profile, capability, requiresCompleteApplication, std::nullopt);
            });
        });
        return *report;
    }
    DesktopWorkAreaConfiguration activeConfiguration() const {
        // Read on the model queue, like the changes made in transition().
        return modelRuntime->queue()->syncResult([&] { return profile->activeLayer()->desktopConfiguration(); });
    }

    std::shared_ptr<ManagedWindow> left, right;
    DesktopWorkAreaConfiguration previousConfiguration;
    std::optional<DesktopLayerSet> savedBefore;
    std::vector<WorkspaceEventKind> updateRequests;
};

// One refusing window out of two does not stop the transaction when complete application is not
// required: the layout is committed and saved, and the other window gets its new frame.
TEST(GeometryTransition, CommitsAndSavesTheNewLayoutReportingARefusingWindow) {
    GeometryWorld world;
    world.clampLeft();
    const auto revisionBefore = world.profile->revision();
    const LayoutApplicationReport report = world.transition(/*requiresCompleteApplication=*/false);

    EXPECT_EQ(report.attemptedCount, 2);
    EXPECT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(world.activeConfiguration().workAreas, world.stacked().workAreas);
    EXPECT_NE(world.profile->revision(), revisionBefore);
    const auto saved = world.spaceLayoutStore.layers(world.profile->nativeSpaceID());
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved, world.savedBefore);
    EXPECT_EQ(world.frameOf("Right"), world.applier().accessibilityFrameForWorkArea(*world.workArea(2), world.displayIdentifier));
}

// "Right" would accept its new frame, yet it has to return to its opening frame, because a single
// refusal undoes the whole transition, including the layout in memory. The saved layers stay as
// they were, and no update is requested since the rollback itself was complete.
TEST(GeometryTransition, AWindowRefusingACompleteApplicationRestoresLayoutAndFrames) {
    GeometryWorld world;
    world.clampLeft();
    try {
        world.transition(/*requiresCompleteApplication=*/true);
        // Does not throw, so the checks after the catch still run. An exception of another type is
        // not caught here and fails the test.
        ADD_FAILURE() << "no error";
    } catch (const LayoutTransactionError& error) {
        EXPECT_STREQ(error.what(), "Not every managed window accepted the resized WorkArea frame.");
    }
    EXPECT_EQ(world.activeConfiguration().workAreas, world.previousConfiguration.workAreas);
    EXPECT_EQ(world.frameOf("Right"), Rect(100, 100, 300, 200)) << "written back (layout switch rollback)";
    EXPECT_EQ(world.spaceLayoutStore.layers(world.profile->nativeSpaceID()), world.savedBefore) << "nothing saved";
    EXPECT_TRUE(world.updateRequests.empty());
}

// The old layout returns in both cases; the difference lies in the frames. Where the operation may
// still compensate, it writes them back itself. Where it may not, they stay as written and an
// update is requested to repair them.
TEST(GeometryTransition, ClosureWorkArrivingDuringTheWritesSupersedesAndRollsBack) {
    struct Case {
        std::string name;
        std::function<void(GeometryWorld&)> interrupt;
        bool framesRestored;
        bool repairRequested;
    };
    const Case cases[] = {
        // The effect lease is no longer current; its compensation still is.
        {"closure takes focus on the Desktop", [](GeometryWorld& w) { w.closure.setFocusOwner(w.profile->nativeSpaceID(), true); }, true, false},
        // A known intent withdraws the operation's authority: no compensation.
        {"a known intent arrives", [](GeometryWorld& w) { w.closure.invalidateForKnownIntent(std::nullopt); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryWorld world;
        // The lease check after the first write.
        world.desktopTracking->beforeSpaceMatch = [&](int count) {
            // Equality makes the interruption happen once, even if the match is checked again
            // during the rollback.
            if (count == 3) c.interrupt(world);
        };
        EXPECT_THROW(world.transition(false), DesktopProfileError);
        EXPECT_EQ(world.activeConfiguration().workAreas, world.previousConfiguration.workAreas);
        // Compares the two booleans, so the known-intent case also requires that "Right" is not
        // back at its opening frame.
        EXPECT_EQ(world.frameOf("Right") == Rect(100, 100, 300, 200), c.framesRestored);
        EXPECT_EQ(world.updateRequests, c.repairRequested ? std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer}
                                                         : std::vector<WorkspaceEventKind>{});
    }
}

// Saving comes after the commit and the frame writes, so this failure has to undo both, not just
// drop a plan.
TEST(GeometryTransition, AFailedSaveRollsTheCommittedLayoutBackThroughTheArbiter) {
    GeometryWorld world;
    // The layer file cannot be written: its folder is a file now.
    std::filesystem::remove_all(world.folder.path());
    std::ofstream(world.folder.path()) << "not a folder";
    EXPECT_ANY_THROW(world.transition(false));
    // The path becomes a folder again before the world, which owns it, is destroyed.
    std::filesystem::remove(world.folder.path());
    std::filesystem::create_directories(world.folder.path());

    EXPECT_EQ(world.activeConfiguration().workAreas, world.previousConfiguration.workAreas);
    EXPECT_EQ(world.frameOf("Right"), Rect(100, 100, 300, 200));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The Desktop is shown on its display while another display's Desktop is
// the selected Space: with the caller's lease, the frames are written a
// second time after the settle wait, with the automatic intent.
TEST(GeometryTransition, ADesktopNotSelectedIsWrittenAgainAfterTheSettleWait) {
    GeometryWorld world;
    const NativeSpaceInfo selected = testing::nativeSpace(5, "SPACE-5", "SECOND-DISPLAY");
    // Both Desktops are current, each on its own display, but the selected one is not the one
    // being changed. That difference leads to the second pass.
    world.spaces->setSnapshot({.allSpaces = {world.space, selected}, .currentSpaces = {world.space, selected}, .selectedSpace = selected});
    std::vector<std::string> waits;
    // Advances the simulated clock instead of sleeping, and notes how many windows were written by
    // then, which places the wait between the two passes.
    world.manager->geometryTransitions().setVisibleProfileLayoutStabilizationWaiter([&](double seconds) {
        waits.push_back(std::to_string(seconds) + " after " + std::to_string(world.writeOrder().size()) + " windows written");
        world.runtime.advance(seconds);
    });
    std::optional<LayoutApplicationReport> report;
    world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
        world.modelRuntime->queue()->sync([&] {
            // Captured inside the operation and on the model queue, and tied to this profile. The
            // other tests pass no lease.
            const auto lease = world.manager->captureExplicitUndoTransactionLease({{world.profile->nativeSpaceID(), world.profile}});
            // A failure here leaves just the inner lambda, so the report stays empty and is
            // checked again outside.
            ASSERT_TRUE(lease.has_value());
            report = world.manager->geometryTransitions().setGeometryTransitionTransactionally(world.profile->planGeometryTransition(world.stacked()), world.profile, capability,
                                                                         false, lease);
        });
    });
    ASSERT_TRUE(report.has_value());
    // A single entry means one wait of 0.1 seconds, begun after the first pass had written both
    // windows.
    EXPECT_EQ(waits, std::vector<std::string>{"0.100000 after 2 windows written"});
    EXPECT_EQ(report->attemptedCount, 4) << "two windows, written in both passes";
}

}  // namespace
}  // namespace corvane
