/*
 * Checks the gate's WorkArea resize sessions against a recording model, without a real layout. The
 * model's memento supplies what a session starts from, its preview answers an edit, and the
 * memento it is handed at the end shows what the gate carried through. A session keeps one
 * explicit operation active from begin to finish, so the tests also watch the coordinator for that
 * operation after refusals and failures.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"

namespace corvane {
namespace {

// The gate with a binding that always succeeds and a model whose session
// starts on WorkArea 1 of two halves of a 1000-point display, gap 8.
struct SessionWorld {
    explicit SessionWorld(Runtime& runtime)
        : operations(std::make_shared<WorkspaceOperationCoordinator>()),
          model(std::make_shared<testing::RecordingExplicitWorkspaceModel>()),
          gate(runtime, operations, model) {
        // The revision is constant and the binding below ignores the one it is given, so in these
        // tests a refusal cannot come from the closure side.
        gate.setCaptureClosureIntentRevision([] { return 0; });
        gate.setOnExplicitOperation([](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t) {
            return std::optional<WindowClosureExplicitIntentAuthority>(WindowClosureExplicitIntentAuthority{Uuid{}, authority, 1});
        });
        // The memento has to agree with the space and WorkArea that the tests pass to
        // beginWorkAreaResize.
        model->memento.nativeSpaceID = "D";
        model->memento.activeWorkAreaID = 1;
        model->memento.appKitVisibleFrame = Rect(0, 0, 1000, 1000);
        model->memento.windowGap = 8;
        const auto profile = testing::makeProfile();
        testing::shape(*profile, testing::halves());
        // Takes the starting layout from a profile shaped into two halves, so the gate works on a
        // captured state and no live profile is involved.
        model->memento.originalLayoutState = profile->activeLayer()->captureLayoutState(std::nullopt);
        model->memento.resizeUndo = ExplicitUndoOperation{};
        model->memento.resizeUndo->name = "Resize WorkArea";
    }
    // Reads the coordinator's own list of active operations, so looking does not request a lease.
    bool tokenActive() const { return !operations->stateSnapshot().activeExplicitOperations.empty(); }

    std::shared_ptr<WorkspaceOperationCoordinator> operations;
    std::shared_ptr<testing::RecordingExplicitWorkspaceModel> model;
    ExplicitOperationGate gate;
};

TEST(ExplicitResizeSessionGate, AnEditingSessionPreviewsFromTheOriginalLayoutAndNamesItsUndoEditLayout) {
    DeterministicRuntime runtime(deterministicTestOptions());
    SessionWorld world(runtime);
    const auto start = world.gate.beginWorkAreaResize(true, "D", 1, *world.model);
    EXPECT_EQ(start.preview.message, "Resizing WorkArea 1.");
    // The left half spans 0 to 500. It gives up the full gap of 8 at the display's edge and half
    // of it, 4, at the shared edge: 500 - 8 - 4 = 488 wide, and 1000 - 16 = 984 high.
    EXPECT_EQ(start.preview.activeWorkAreaFrame, Rect(8, 8, 488, 984));

    DesktopProfileLayoutState edited = world.model->memento.originalLayoutState;
    WorkAreaResizePreview answer;
    // The edit selects another WorkArea than the one the session began on, so the 2 found in the
    // handed memento can only have come from this answer.
    answer.selectedWorkAreaID = 2;
    answer.layoutState = edited;
    answer.configuration = testing::configuration(2, {{2, 0, 0, 1, 1}});
    world.model->preview = answer;
    world.gate.editWorkArea(start.id, WorkAreaEditAction::remove(), *world.model);
    world.model->preview.reset();
    world.gate.finishWorkAreaResize(start.id, true, *world.model);

    ASSERT_TRUE(world.model->handedMemento);
    EXPECT_TRUE(world.model->handedMemento->editingLayout);
    EXPECT_EQ(world.model->handedMemento->editWorkAreaID, 2);
    EXPECT_EQ(world.model->handedMemento->previewLayoutState, edited);
    // The memento started with the name "Resize WorkArea"; the change comes from the session being
    // an editing one.
    EXPECT_EQ(world.model->handedMemento->resizeUndo->name, "Edit Layout");
    EXPECT_EQ(world.model->handedConfiguration, answer.configuration);
    EXPECT_FALSE(world.tokenActive());
}

// Separates two kinds of failure: an update that throws leaves the session and its operation open,
// while a finish that throws closes both.
TEST(ExplicitResizeSessionGate, ARefusedStepLeavesTheSessionAsItWasAndAFailingFinishStillClosesIt) {
    DeterministicRuntime runtime(deterministicTestOptions());
    SessionWorld world(runtime);
    const auto start = world.gate.beginWorkAreaResize(false, "D", 1, *world.model);
    EXPECT_THROW(world.gate.editWorkArea(start.id, WorkAreaEditAction::select(2), *world.model), ExplicitLayoutAdmissionError)
        << "a resize-only session takes no edits";
    // Without a session this answer would come back without any operation being begun. With one
    // open, the key has to be refused before that shortcut applies.
    world.model->noWorkAreaAnswer = "No visible WorkArea left of Desktop 1, WorkArea 1.";
    EXPECT_THROW(world.gate.focusWorkArea(WorkAreaFocusDirection::left, *world.model), ExplicitLayoutAdmissionError)
        << "a focus key that would find no WorkArea is refused as every other command";

    // One error serves both calls below, so the different outcome comes from the step and not from
    // the error.
    world.model->error = std::make_exception_ptr(WorkAreaResizeError::minimumSizeReached());
    EXPECT_THROW(world.gate.updateWorkAreaResize(start.id, WorkAreaFocusDirection::left, WorkAreaResizeAdjustment::contract, 0.1, *world.model),
                 WorkAreaResizeError);
    EXPECT_TRUE(world.tokenActive());
    EXPECT_THROW(world.gate.finishWorkAreaResize(start.id, true, *world.model), WorkAreaResizeError);
    EXPECT_FALSE(world.tokenActive());
    EXPECT_FALSE(world.gate.hasOpenWorkAreaResizeSession());
    world.model->error = nullptr;
    // Has no expectation of its own: it would throw, and fail the test, if the session still held
    // the gate.
    world.gate.perform([](const ExplicitWorkspaceOperationCapability&) {});
}

// The layout has only two halves, so 7 matches no WorkArea. By then the model has answered, yet
// the operation must be given back and automatic work allowed again.
TEST(ExplicitResizeSessionGate, AWorkAreaTheConfigurationLacksOpensNothing) {
    DeterministicRuntime runtime(deterministicTestOptions());
    SessionWorld world(runtime);
    world.model->memento.activeWorkAreaID = 7;
    EXPECT_THROW(world.gate.beginWorkAreaResize(false, "D", 7, *world.model), WorkAreaResizeError);
    EXPECT_FALSE(world.tokenActive());
    EXPECT_TRUE(world.operations->automaticOperationLease().has_value());
}

}  // namespace
}  // namespace corvane
