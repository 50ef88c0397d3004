/*
 * Runs resizing against the simulated windows, both as a single command and as a session with
 * previews. ExplicitResizeStep uses the model through the recording gate, whereas ResizeWorld puts
 * the real ExplicitOperationGate in front of the same model. A session goes from begin through any
 * number of updates, which change only the preview, to a finish that commits or cancels. The tests
 * follow the configuration, window frames, undo step and active operation along that path,
 * including refusals and a window that won't fit.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "ExplicitModelWorld.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// The explicit model behind the real gate, as start-up wires them.
struct ResizeWorld : ExplicitModelWorld {
    // Gives the real gate the closure hooks that the recording controller already holds, so both
    // gates bind their operations through the same callbacks.
    ResizeWorld() {
        gate->setCaptureClosureIntentRevision(explicitController->hooks().captureClosureIntentRevision);
        gate->setOnExplicitOperation(explicitController->hooks().onExplicitOperation);
    }
    // The layout manager's own commands go to the recording gate, whose
    // slot the model reads; the session runs on the real gate.
    WorkAreaResizeSessionStart begin(bool editingLayout = false) {
        // Always asks for WorkArea 1, so it succeeds only while that is the selected one.
        return gate->beginWorkAreaResize(editingLayout, profile->nativeSpaceID(), 1, *model);
    }

    // Built with the aliasing constructor from an empty owner, so it points at the base's
    // operations without owning or deleting it. That is sound because the base outlives this
    // struct's members. It must precede gate, whose initialiser reads it.
    std::shared_ptr<WorkspaceOperationCoordinator> operationsHandle{std::shared_ptr<void>{}, &operations};
    std::shared_ptr<ExplicitOperationGate> gate = std::make_shared<ExplicitOperationGate>(runtime, operationsHandle, model);
};

// WorkArea 1 is the left half and already touches the display's left edge, so it cannot expand
// that way. The refusal must come before the configuration, the windows or the undo slot are
// touched.
TEST(ExplicitResizeStep, APlannerRefusalChangesNothingAndKeepsTheUndoStep) {
    ExplicitModelWorld world;
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    const auto before = world.activeConfiguration();
    EXPECT_THROW(world.command([](auto& m, const auto& c) { return m.explicitResizeWorkArea(WorkAreaFocusDirection::left, WorkAreaResizeAdjustment::expand, c); }),
                 WorkAreaResizeError);
    EXPECT_EQ(world.activeConfiguration(), before);
    EXPECT_EQ(world.frameWrites(), 0);
    EXPECT_EQ(world.explicitController->storedUndo->name, "Earlier");
}

TEST(ExplicitResizeStep, MovesTheSharedEdgeAndRecordsOneUndoableStep) {
    ExplicitModelWorld world;
    const auto before = world.activeConfiguration();
    EXPECT_EQ(world.outcome([](auto& m, const auto& c) { return m.explicitResizeWorkArea(WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::expand, c); }),
              "Expanded WorkArea 1 right.");
    // One step of the command moves the edge by 0.01, from 0.5 to 0.51. The tolerance allows for
    // floating-point rounding.
    EXPECT_NEAR(world.activeConfiguration().workAreas.at(0).widthRatio, 0.51, 1e-9);
    // The window must have followed the edge, not only the stored configuration.
    EXPECT_EQ(world.frameOf("Inbox"), world.workAreaFrame(1));
    EXPECT_EQ(world.undo(), "Undid Resize WorkArea.");
    EXPECT_EQ(world.activeConfiguration(), before);
}

TEST(ExplicitResizeSession, PreviewStepsAccumulateWithoutMovingAnythingAndTheGapIsClamped) {
    ResizeWorld world;
    AppearanceSettings settings;
    // Above the largest gap in use: the expected frame below is worked out with 40, so 60 must
    // have been cut down to that.
    settings.windowGap = 60;
    world.appearance->replace(settings);
    const auto start = world.begin();
    EXPECT_EQ(start.preview.message, "Resizing WorkArea 1.");

    world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::expand, 0.1, *world.model);
    // Starts from the first preview and not from the stored layout: 0.5 + 0.1 + 0.1 = 0.7. Steps
    // that each began at the original would end at 0.6.
    const auto second = world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::expand, 0.1, *world.model);

    EXPECT_EQ(second.message, "Expanded WorkArea 1 right.");
    EXPECT_NEAR(second.configuration.workAreas.at(0).widthRatio, 0.7, 1e-9);
    const WorkArea expected(1, 0, 0, 0.7, 1);
    EXPECT_EQ(second.activeWorkAreaFrame, LayoutApplier::appKitFrameForWorkArea(expected, second.referenceFrame, 40));
    EXPECT_EQ(world.frameWrites(), 0);
    // The profile still has its original half, which shows that the previewed ratio lives only in
    // the session.
    EXPECT_EQ(world.activeConfiguration().workAreas.at(0).widthRatio, 0.5);
    world.gate->finishWorkAreaResize(start.id, false, *world.model);
}

// The sliver is 0.01 of 1000 points, so it spans 500 to 510, and a gap of 40 takes more than those
// 10 points. The width then falls back to 1, placed at the middle, 505, where plain subtraction
// would give a negative width.
TEST(ExplicitResizeSession, AWorkAreaTooSmallForItsInsetsGetsAOnePointFrameAtItsMidpoint) {
    const WorkArea sliver(1, 0.5, 0, 0.01, 1);
    const Rect frame = LayoutApplier::appKitFrameForWorkArea(sliver, Rect(0, 0, 1000, 800), 40);
    EXPECT_EQ(frame.size.width, 1);
    EXPECT_EQ(frame.origin.x, 505);
}

TEST(ExplicitResizeSession, HoldsTheGateUntilItFinishes) {
    ResizeWorld world;
    const auto start = world.begin();
    // Kept to show that refused attempts do not move the generation, which would make the
    // session's own operation stale.
    const auto generation = world.operations.currentGeneration();

    // Four calls the open session must turn away: a second session, an ordinary command, an edit
    // in a session opened for resizing only, and a finish that names another session.
    EXPECT_THROW(world.begin(), ExplicitLayoutAdmissionError);
    EXPECT_THROW(world.gate->perform([](const ExplicitWorkspaceOperationCapability&) {}), ExplicitLayoutAdmissionError);
    EXPECT_THROW(world.gate->editWorkArea(start.id, WorkAreaEditAction::select(2), *world.model), ExplicitLayoutAdmissionError);
    EXPECT_THROW(world.gate->finishWorkAreaResize(WorkAreaResizeSessionID{Uuid{}}, false, *world.model), ExplicitLayoutAdmissionError);
    EXPECT_FALSE(world.operations.stateSnapshot().activeExplicitOperations.empty());
    EXPECT_EQ(world.operations.currentGeneration(), generation);

    // The first session is still usable.
    world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::contract, 0.05, *world.model);
    // Cancelling needs the id from begin and ends the operation, after which the empty command
    // below is admitted again.
    EXPECT_EQ(world.gate->finishWorkAreaResize(start.id, false, *world.model), "Cancelled WorkArea resize.");
    EXPECT_TRUE(world.operations.stateSnapshot().activeExplicitOperations.empty());
    world.gate->perform([](const ExplicitWorkspaceOperationCapability&) {});
}

TEST(ExplicitResizeSession, AFailedBeginLeavesNoTokenActive) {
    ResizeWorld world;
    // Changed on the model's queue, where the profile is read too. The session asks for WorkArea 1
    // while 2 is now selected, so the begin fails after its operation was started.
    world.modelRuntime->queue()->sync([&] { world.profile->setSelectedWorkAreaID(2); });
    try {
        world.begin();
        FAIL() << "began";
    } catch (const CommandPaletteSessionError& error) {
        EXPECT_STREQ(error.what(), "The active WorkArea changed while the command palette was open.");
    }
    EXPECT_TRUE(world.operations.stateSnapshot().activeExplicitOperations.empty());
    EXPECT_FALSE(world.gate->hasOpenWorkAreaResizeSession());
}

// No update comes between begin and finish, so even the commit has nothing to apply. In both runs
// the step stored before the session must be back in the slot, since a lost one could no longer be
// undone.
TEST(ExplicitResizeSession, CancelAndUnchangedCommitGiveTheEarlierUndoStepBack) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        ResizeWorld world;
        world.explicitController->storedUndo = testing::namedUndo("Earlier");
        const auto start = world.begin();
        EXPECT_EQ(world.gate->finishWorkAreaResize(start.id, commit, *world.model), commit ? "WorkArea resize unchanged." : "Cancelled WorkArea resize.");
        EXPECT_EQ(world.frameWrites(), 0);
        ASSERT_TRUE(world.explicitController->storedUndo);
        EXPECT_EQ(world.explicitController->storedUndo->name, "Earlier");
    }
}

// Two previews end in one commit and one undo step, so a single undo goes from 0.7 straight back
// to 0.5 and not to the 0.6 in between.
TEST(ExplicitResizeSession, ACommitThenOneUndoRestoresTheWorkAreasFromBeforeTheSession) {
    ResizeWorld world;
    const auto before = world.activeConfiguration();
    const auto start = world.begin();
    world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::expand, 0.1, *world.model);
    world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::expand, 0.1, *world.model);

    EXPECT_EQ(world.gate->finishWorkAreaResize(start.id, true, *world.model), "Committed WorkArea resize.");
    EXPECT_NEAR(world.activeConfiguration().workAreas.at(0).widthRatio, 0.7, 1e-9);
    // Windows move only at the commit, so this is the first point at which the frame can match the
    // new WorkArea.
    EXPECT_EQ(world.frameOf("Inbox"), world.workAreaFrame(1));

    EXPECT_EQ(world.undo(), "Undid Resize WorkArea.");
    EXPECT_EQ(world.activeConfiguration(), before);
}

TEST(ExplicitResizeSession, AWindowThatDoesNotFitCancelsTheCommitWithANotice) {
    ResizeWorld world;
    std::vector<std::string> notices;
    world.manager->setWorkspaceNoticeHandler([&](const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization&) { notices.push_back(notice.message); });
    // Confines Draft to an area that starts at x 800, so it cannot follow WorkArea 2 when that
    // grows to the left.
    world.world().configureWindow(world.windowNumbers.at("Draft"), [](SimWindow& window) { window.clampArea = Rect{800, 0, 640, 900}; });
    // Read after the clamp is set, so the later comparison shows only what the failed commit left
    // behind.
    const Rect draftBefore = world.frameOf("Draft");
    const auto start = world.begin();
    // Takes WorkArea 1 from 0.5 to 0.3. The preview itself succeeds, because the windows are not
    // asked until the commit.
    world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::contract, 0.2, *world.model);

    try {
        world.gate->finishWorkAreaResize(start.id, true, *world.model);
        FAIL() << "committed";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Not every managed window accepted the resized WorkArea frame.");
    }
    // A failed commit has to undo its work on both sides, the stored ratio and the window's frame,
    // and still close the session.
    EXPECT_EQ(world.activeConfiguration().workAreas.at(0).widthRatio, 0.5);
    EXPECT_EQ(world.frameOf("Draft"), draftBefore);
    EXPECT_FALSE(world.gate->hasOpenWorkAreaResizeSession());
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), "Resize cancelled because a window doesn't fit one of the resized WorkAreas.");
}

TEST(ExplicitResizeSession, APreviewAfterTheDisplaysChangedIsRefused) {
    ResizeWorld world;
    const auto start = world.begin();
    // Moves the geometry generation on after the session began, which is how these tests signal a
    // change of displays.
    world.geometryGate.generation += 1;
    try {
        world.gate->updateWorkAreaResize(start.id, WorkAreaFocusDirection::right, WorkAreaResizeAdjustment::expand, 0.1, *world.model);
        FAIL() << "previewed";
    } catch (const CommandPaletteSessionError& error) {
        EXPECT_EQ(error.code(), CommandPaletteSessionError::Code::desktopChanged);
    }
    // The refused preview does not end the session, so the caller still has to finish it;
    // cancelling works even though the displays have changed.
    EXPECT_TRUE(world.gate->hasOpenWorkAreaResizeSession());
    world.gate->finishWorkAreaResize(start.id, false, *world.model);
}

}  // namespace
}  // namespace corvane
