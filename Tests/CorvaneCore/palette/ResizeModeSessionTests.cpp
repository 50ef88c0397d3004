/*
 * Drives the palette controller's resize mode from entry to commit or cancel, against a fake
 * model, fake windows and simulated input, and checks what is drawn, logged and finished. Input
 * reaches the controller as direct calls, drags, clicks or posted key events. Resize steps land in
 * a queue that a test empties by hand, so it can hold a step unfinished while other input arrives.
 * The fake model answers begin, step, edit and finish calls, using the real planners for steps and
 * edits, and records the steps and finishes. A test has to enter the mode before it reads the
 * drawn frame or the made windows, and has to run the runtime or the queued step before it expects
 * deferred results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CommandPaletteCaptureParts.hpp"
#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/WorkAreaEditError.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/palette/ResizeModeGeometry.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"
#include "Support/palette/FakeCommandPalettePanel.hpp"
#include "Support/palette/FakeResizeModeWindows.hpp"
#include "Support/palette/ScriptedCommandPaletteAlerts.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"

namespace corvane::testing {
namespace {

using Direction = WorkAreaFocusDirection;
using Adjustment = WorkAreaResizeAdjustment;

// The model side of a resize session, planned for real: steps and edits go
// through the planners and frames through the layout's gap rule; errors
// can be injected per kind of call.
class PlannedResizeModel final : public ExplicitWorkspaceModelAdapter {
public:
    // The overrides from here to explicitResizeWorkArea are inert answers that satisfy the
    // interface. They record nothing, so a call that ends up in one of them leaves no mark in
    // steps or finishes.
    std::string explicitFocusNext(std::int64_t, const std::optional<std::string>&, const Capability&) override { return ""; }
    std::string explicitFocusPrevious(std::int64_t, const std::optional<std::string>&, const Capability&) override { return ""; }
    std::string explicitCycleFocusInActiveWorkArea(StackCycleDirection, const Capability&) override { return ""; }
    std::string explicitFocusActive(std::int64_t, const Capability&) override { return ""; }
    std::string explicitFocusWorkArea(WorkAreaFocusDirection, const Capability&) override { return ""; }
    std::optional<std::string> focusWorkAreaTowardNoWorkAreaAnswer(WorkAreaFocusDirection) override { return std::nullopt; }
    std::optional<std::string> assignFocusedWindowTowardNoWorkAreaAnswer(WorkAreaFocusDirection) override { return std::nullopt; }
    std::string explicitAssignFocusedWindow(WorkAreaFocusDirection, const Capability&) override { return ""; }
    std::string explicitApplyLayout(const Capability&) override { return ""; }
    std::string explicitUndoLastWindowOperation(const Capability&) override { return ""; }
    int explicitApplyUserAppExclusions(const std::set<std::string>&, const Capability&) override { return 0; }
    DesktopVisitResult explicitVisitActiveDesktopProfile(const std::optional<ExternalActivationIntent>&, FocusTransitionID, const Capability&) override {
        return {"", true};
    }
    std::string explicitSetLayout(const std::string&, const std::optional<std::string>&, const Capability&) override { return ""; }
    std::string explicitDeleteLayout(const std::string&, const Capability&) override { return ""; }
    std::string explicitResizeWorkArea(WorkAreaFocusDirection, WorkAreaResizeAdjustment, const Capability&) override { return ""; }

    // Ignores its arguments and hands out the memento the world filled in, so a session starts
    // with the same display frame, gap and active WorkArea whichever ids the controller passes.
    ExplicitWorkAreaResizeMemento explicitBeginWorkAreaResize(const std::string&, std::int64_t, const Capability&) override { return memento; }
    // An edit acts on the memento's edited WorkArea, or on the active one if none is set. The
    // planner does the change and a planner error passes straight to the caller, which is how a
    // refused edit arises. Nothing is recorded here, so edits do not show up in steps.
    WorkAreaResizePreview explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                               const ExplicitWorkAreaResizeMemento& given, const Capability&) override {
        const std::int64_t selected = given.editWorkAreaID.value_or(given.activeWorkAreaID);
        // The selection stays put unless the action moves it: a split keeps the WorkArea that was
        // split, a select goes to the id it names, and a removal goes to the neighbour the planner
        // picks.
        std::int64_t next = selected;
        if (const auto* select = std::get_if<WorkAreaEditAction::Select>(&action.value)) next = select->workAreaID;
        // The destination is worked out from the configuration as it was before the removal, while
        // the WorkArea being removed is still in it.
        if (std::holds_alternative<WorkAreaEditAction::Remove>(action.value)) next = WorkAreaEditPlanner::removalDestination(configuration, selected);
        return preview(WorkAreaEditPlanner::apply(action, configuration, selected), next, given);
    }
    WorkAreaResizePreview explicitUpdateWorkAreaResize(WorkAreaFocusDirection direction, double step, WorkAreaResizeAdjustment adjustment,
                                                       const DesktopWorkAreaConfiguration& configuration, const ExplicitWorkAreaResizeMemento& given,
                                                       const Capability&) override {
        // Recorded before an injected error is thrown, so steps counts attempts, including those
        // that fail.
        steps.push_back({direction, adjustment, step});
        if (stepError) std::rethrow_exception(stepError);
        const std::int64_t selected = given.editWorkAreaID.value_or(given.activeWorkAreaID);
        return preview(WorkAreaResizePlanner::resize(configuration, selected, direction, adjustment, step), selected, given);
    }
    // Accepts either ending without checking the configuration. The two sentences returned here
    // are the ones the tests look for in the log behind the "[palette] " prefix, so changing the
    // wording breaks those checks.
    std::string explicitFinishWorkAreaResize(bool commit, const DesktopWorkAreaConfiguration& configuration, const ExplicitWorkAreaResizeMemento&,
                                             const Capability&) override {
        finishes.push_back(commit);
        finishedConfiguration = configuration;
        return commit ? "Committed WorkArea resize." : "Cancelled WorkArea resize.";
    }

    struct Step {
        Direction direction;
        Adjustment adjustment;
        double step;
    };
    // Shared starting state for sessions. The world's constructor fills it in after the controller
    // has been built, which works because it is read when a session begins.
    ExplicitWorkAreaResizeMemento memento;
    // Thrown by each step while it is set, and it stays set until a test replaces it. It is read
    // when the step runs, not when it is queued.
    std::exception_ptr stepError;
    std::vector<Step> steps;
    // One entry per finished session, true for a commit and false for a cancel. The size therefore
    // shows that a session was released exactly once.
    std::vector<bool> finishes;
    std::optional<DesktopWorkAreaConfiguration> finishedConfiguration;

private:
    // Builds the answer for the WorkArea with the given id. If no WorkArea in the configuration
    // has that id, the loop matches nothing and the frame keeps its default value.
    static WorkAreaResizePreview preview(const DesktopWorkAreaConfiguration& configuration, std::int64_t selected, const ExplicitWorkAreaResizeMemento& given) {
        WorkAreaResizePreview answer;
        answer.selectedWorkAreaID = selected;
        answer.configuration = configuration;
        for (const auto& workArea : configuration.workAreas) {
            if (workArea.id != selected) continue;
            // The gap rule turns ratios into screen points. With a visible frame of 1000 by 800
            // and a gap of 8, the left half becomes x 8 to 496 and the right half x 504 to 992: a
            // full gap at the outer edges and half a gap on either side of the divider at 500.
            answer.activeWorkAreaFrame = LayoutApplier::appKitFrameForWorkArea(
                WorkArea(workArea.id, workArea.xRatio, workArea.yRatio, workArea.widthRatio, workArea.heightRatio), given.appKitVisibleFrame, given.windowGap);
        }
        answer.referenceFrame = given.appKitVisibleFrame;
        answer.availableAdjustments = WorkAreaResizePlanner::availableAdjustments(configuration, selected);
        return answer;
    }
};

// Desktop 1 in halves with Mail's Inbox in WorkArea 1, the palette
// controller over a real explicit gate, recording windows, and resize
// steps that wait until the test runs them.
struct ResizeModeWorld : WithCommandPaletteCapture<LayoutWorld> {
    // The member initialisers below have all run before this body starts, so the gate, model and
    // controller already exist here and are only being configured.
    explicit ResizeModeWorld(std::uint64_t seed = 0, DesktopWorkAreaConfiguration shape = halves())
        : WithCommandPaletteCapture<LayoutWorld>(AppConfiguration{}, seed) {
        layout(shape);
        profile->setInitialized(true);
        inbox = open("Mail", "Inbox");
        stack(1, {inbox});
        // The window has to be open before its number can be looked up by title, because at()
        // throws for a title it does not know.
        world().focusWindow(windowNumbers.at("Inbox"));
        gate->setCaptureClosureIntentRevision([] { return 0; });
        gate->setOnExplicitOperation([](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t) {
            return std::optional<WindowClosureExplicitIntentAuthority>(WindowClosureExplicitIntentAuthority{Uuid{}, authority, 1});
        });
        model->memento.nativeSpaceID = space.key();
        model->memento.activeWorkAreaID = 1;
        model->memento.appKitVisibleFrame = Rect(0, 0, 1000, 800);
        model->memento.windowGap = 8;
        // Taken after the Inbox window was stacked, so the state kept for the session includes
        // that window's place in WorkArea 1.
        model->memento.originalLayoutState = profile->activeLayer()->captureLayoutState(std::nullopt);
        // Keeps the history of mode changes in order. A test that installs its own callback
        // replaces this one, and resizingStates then stops growing.
        controller->onResizeStateChanged = [this](bool resizing) { resizingStates.push_back(resizing); };
    }

    // Runs the oldest waiting step on the test thread, then its continuation.
    void runStep() {
        // A failed ASSERT returns from this helper alone, so the calling test records the failure
        // and carries on.
        ASSERT_FALSE(pendingSteps.empty());
        // The step leaves the queue before it runs, so a follow-up step queued by its continuation
        // is the new front and is what the next call runs.
        auto step = std::move(pendingSteps.front());
        pendingSteps.pop_front();
        step();
        // The step's result comes back through the runtime. Without this the controller would
        // still consider the step to be running.
        runtime.runUntilIdle();
    }
    std::vector<std::string> menuLines() const {
        std::vector<std::string> lines;
        // Other categories are filtered out, so a check that this list is empty speaks for the
        // menu log alone.
        for (const auto& entry : systemLog.entries()) {
            if (entry.category == "menu") lines.push_back(entry.message);
        }
        return lines;
    }
    bool linesContain(const std::string& line) const {
        const auto lines = menuLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool overlaysShown() const {
        // The outline and guide are null until the mode first makes them, so both are tested
        // before use. This lets the check run in a world where no window was ever made.
        bool shown = windows.outline && windows.outline->visible;
        shown = shown || (windows.guide && windows.guide->visible);
        for (const auto& [direction, handle] : windows.handles) shown = shown || handle->visible;
        for (const auto& [direction, divider] : windows.dividers) shown = shown || divider->visible;
        // Tiles and the backdrop are asked of the controller rather than of the fakes, so one left
        // registered there counts as shown.
        return shown || controller->editSelectionPanelCount() > 0 || controller->editBackdropPanel();
    }
    // Suits the ordinary case, where entry may settle. Tests that look at the moment straight
    // after a refused entry call showResizeMode themselves.
    void enter() {
        controller->showResizeMode();
        runtime.runUntilIdle();
    }
    // The point `distance` outward of the drawn frame's edge.
    Point beyond(Direction direction, double distance) const {
        // Needs an open session, since the frame is an optional that is dereferenced unchecked. Y
        // grows upward, so up adds to maxY. For the frame at 8, 8 of size 488 by 784, 30 points
        // beyond the right edge is x 496 + 30 = 526, y 8 + 392 = 400.
        const Rect frame = *controller->resizeWorkAreaFrame();
        const double midY = frame.minY() + frame.height() / 2;
        const double midX = frame.minX() + frame.width() / 2;
        switch (direction) {
            case Direction::left: return {frame.minX() - distance, midY};
            case Direction::right: return {frame.maxX() + distance, midY};
            case Direction::up: return {midX, frame.maxY() + distance};
            case Direction::down: return {midX, frame.minY() - distance};
        }
        return {};
    }

    // The gate wants a shared pointer, but the world holds the coordinator itself. Aliasing an
    // empty shared pointer gives one that points at the coordinator without owning it, so it never
    // deletes it, and the world must outlive the gate's use of it.
    std::shared_ptr<ExplicitOperationGate> gate =
        std::make_shared<ExplicitOperationGate>(runtime, std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &operations), nullptr);
    std::shared_ptr<PlannedResizeModel> model = std::make_shared<PlannedResizeModel>();
    std::shared_ptr<RecordingFeedbackPresenter> feedback = std::make_shared<RecordingFeedbackPresenter>();
    FakeResizeModeWindows windows;
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    // Steps wait here, oldest first, until runStep is called. A step in this queue is what the
    // tests mean by a step that is still running.
    std::deque<std::function<void()>> pendingSteps;
    std::vector<bool> resizingStates;
    int beeps = 0;
    // Read afresh at each check, so clearing it in mid-session makes the next check throw.
    bool managementActive = true;
    // Borrowed: the unique pointer goes to whoever asked for the panel, and this stays valid only
    // as long as that owner keeps it. It is null until a panel is first requested.
    FakeCommandPalettePanel* panel = nullptr;
    // Has a workspace model of its own, separate from the one above, so palette commands run
    // through the performer do not appear among the recorded steps and finishes.
    std::shared_ptr<CommandPaletteCommandPerformer> performer = std::make_shared<CommandPaletteCommandPerformer>(CommandPaletteCommandPerformer::Collaborators{
        .layoutManager = manager,
        .session = palette,
        .modelQueue = modelRuntime->queue(),
        .explicitController = explicitController,
        .explicitModel = std::make_shared<RecordingExplicitWorkspaceModel>(),
        .managementState = managementState,
        .managementRuntime = nullptr,
        .feedback = nullptr,
        .alerts = std::make_shared<ScriptedCommandPaletteAlerts>(),
        .uuids = std::make_shared<SeededUuidGenerator>(3),
        .log = log});
    // Members are initialised in declaration order, so this has to stay below the gate, model,
    // feedback, windows, notifications and performer it is given. Several callbacks capture this,
    // so a world must not be copied or moved while its controller is in use.
    std::shared_ptr<CommandPaletteWindowController> controller = CommandPaletteWindowController::make(
        {
            .runtime = runtime,
            .capture = palette,
            .logicalWorkAreaFocus = logicalFocus,
            .managementSnapshot = [] { return ManagementSnapshot{.effective = true}; },
            .hotKeyManager = {},
            .appearance = appearance,
            .exclusions = nullptr,
            .performer = performer,
            .makePanel =
                [this](const CommandPalettePanelConfiguration&) {
                    auto made = std::make_unique<FakeCommandPalettePanel>();
                    panel = made.get();
                    return made;
                },
            .displays = geometry,
            .screens = platform.screens,
            .input = input,
            .mouseLocation = overlayPointerLocationReader(platform.windowServer, firstScreenMaxYReader(platform.screens)),
            .reducesMotion = [] { return false; },
            .systemAccentColor = [] { return OverlayColor{0.1, 0.2, 0.3, 1}; },
            .uuids = std::make_shared<SeededUuidGenerator>(11),
        },
        CommandPaletteResizeServices{
            .gate = gate,
            .explicitModel = model,
            .feedback = feedback,
            .ensureManagementActive =
                [this] {
                    // Refusal is expressed by throwing; returning normally means management is
                    // active.
                    if (!managementActive) throw std::runtime_error("Management is paused.");
                },
            .notifications = notifications,
            .log = &log,
            .beep = [this] { ++beeps; },
            .stepExecutor = [this](std::function<void()> step) { pendingSteps.push_back(std::move(step)); },
            .windows = windows.factory(),
        });
    std::shared_ptr<ManagedWindow> inbox;
};

// Checks the whole picture drawn on entry with Desktop 1 split in halves and WorkArea 1 being
// edited.
TEST(ResizeModeSession, EnteringShowsTheOutlineGuideHandlesAndTilesOfTheEditedWorkArea) {
    ResizeModeWorld world;
    world.enter();
    ASSERT_TRUE(world.controller->isResizeSessionOpen());
    EXPECT_TRUE(world.controller->visibility());
    EXPECT_EQ(world.resizingStates, std::vector<bool>{true});
    // WorkArea 1 is the left half of 1000 by 800 with a gap of 8.
    const Rect frame(8, 8, 488, 784);
    EXPECT_EQ(world.controller->resizeWorkAreaFrame(), frame);
    ASSERT_NE(world.windows.outline, nullptr);
    EXPECT_TRUE(world.windows.outline->visible);
    EXPECT_EQ(world.windows.outline->currentFrame, ResizeModeGeometry::outlinePanelFrame(frame));
    EXPECT_EQ(world.windows.outline->currentAlpha, 1);
    EXPECT_DOUBLE_EQ(*world.windows.outline->lastFadeSeconds, 0.12);
    EXPECT_EQ(world.windows.outlineAccent, (OverlayColor{0.1, 0.2, 0.3, 1}));
    ASSERT_NE(world.windows.guide, nullptr);
    EXPECT_TRUE(world.windows.guide->isKey);
    EXPECT_EQ(world.windows.guide->content.title, "Edit WorkArea 1");
    // The percentages describe the drawn frame after gaps, not the WorkArea's ratios: 488 of 1000
    // is 48.8, shown as 49, and 784 of 800 is 98. The bare ratios would have read 50 and 100.
    EXPECT_EQ(world.windows.guide->dimensions, "49% \u00d7 98%");
    EXPECT_EQ(world.windows.guide->currentFrame, Rect(ResizeModeGeometry::guideOrigin(frame, Rect(0, 0, 1000, 800)), Size{320, 264}));
    ASSERT_EQ(world.windows.tiles.size(), 2u);
    EXPECT_TRUE(world.windows.tiles.at(1)->selected);
    EXPECT_FALSE(world.windows.tiles.at(2)->selected);
    EXPECT_EQ(world.windows.tiles.at(2)->accessibilityLabel, "Edit WorkArea 2");
    // The right half begins at 500. Half a gap moves its left edge to 504 and the full outer gap
    // ends it at 992, which leaves 488 points.
    EXPECT_EQ(world.windows.tiles.at(2)->currentFrame, Rect(504, 8, 488, 784));
    EXPECT_EQ(world.windows.backdrop->currentFrame, Rect(0, 0, 1000, 800));
    EXPECT_TRUE(world.windows.handles.at(Direction::right)->visible) << "the shared divider can expand";
    EXPECT_TRUE(world.windows.dividers.at(Direction::right)->visible);

    world.controller->showResizeMode();
    EXPECT_EQ(world.resizingStates.size(), 1u) << "entering again while open changes nothing";
}

// Covers what the controller does with input that arrives during a step: repeated keys are
// discarded, drags collapse into the latest point, and a commit is put off until both the step and
// that drag are through.
TEST(ResizeModeSession, KeyRepeatsAreDroppedWhileAStepRunsAndReturnCommitsAfterItAndAParkedDrag) {
    ResizeModeWorld world;
    world.enter();
    // The first press queues a step and the next two find it unfinished. If they were queued as
    // well, holding a key would leave a backlog still moving the edge after release.
    for (int press = 0; press < 3; ++press) world.controller->performResizeKeyIntent(CommandPaletteResizeKeyIntent::adjust(Direction::right, Adjustment::expand));
    EXPECT_EQ(world.pendingSteps.size(), 1u);
    // Neither drag adds to the queue while the key step waits. The second point replaces the
    // first, so the pointer's last position is the one that counts.
    world.windows.drags.at(Direction::right)(world.beyond(Direction::right, 30));
    world.windows.drags.at(Direction::right)(world.beyond(Direction::right, 50));
    world.controller->performResizeKeyIntent(CommandPaletteResizeKeyIntent::commit());
    EXPECT_TRUE(world.controller->isResizeSessionOpen()) << "the commit waits for the step";

    world.runStep();
    ASSERT_EQ(world.pendingSteps.size(), 1u) << "the newest drag replays, once";
    // The commit has been waiting since before this step, yet the parked drag goes first.
    // Finishing here would save a layout without the pointer's last position.
    EXPECT_TRUE(world.controller->isResizeSessionOpen());
    world.runStep();
    ASSERT_EQ(world.model->steps.size(), 2u);
    EXPECT_DOUBLE_EQ(world.model->steps[0].step, 0.01);
    // The key step moved the edge out by 10 points, and the drag point lay 50 beyond the old edge,
    // so it is still outside and the replay expands.
    EXPECT_EQ(world.model->steps[1].adjustment, Adjustment::expand);
    EXPECT_FALSE(world.controller->isResizeSessionOpen());
    EXPECT_EQ(world.model->finishes, std::vector<bool>{true});
    EXPECT_TRUE(world.linesContain("[palette] Committed WorkArea resize."));
    EXPECT_EQ(world.feedback->shown(), std::vector<std::string>{"layout"});
    EXPECT_FALSE(world.overlaysShown());
    EXPECT_EQ(world.resizingStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(world.controller->visibility());
}

TEST(ResizeModeSession, AKeyboardStepMovesOnlyTheEdgeOnItsSide) {
    ResizeModeWorld world;
    world.enter();
    const Rect before = *world.controller->resizeWorkAreaFrame();
    world.controller->updateResize(Direction::right, Adjustment::expand, 0.01);
    // updateResize only queues the step; the frame does not move until the step has run and its
    // preview has come back.
    world.runStep();
    const Rect after = *world.controller->resizeWorkAreaFrame();
    EXPECT_EQ(after.minX(), before.minX());
    EXPECT_EQ(after.minY(), before.minY());
    EXPECT_EQ(after.height(), before.height());
    // A step of 0.01 of the 1000 point width takes the divider from 500 to 510. Less half a gap,
    // the edge goes from 496 to 506.
    EXPECT_EQ(after.maxX(), before.maxX() + 10);
    // The width is now 498 of 1000, or 49.8, shown as 50.
    EXPECT_EQ(world.windows.guide->dimensions, "50% \u00d7 98%");
}

// Cancelling in mid-step has two halves: the screen is cleared at once, while the model's session
// is finished only when the step returns. In between the mode looks closed but cannot be opened
// again.
TEST(ResizeModeSession, EscapeDuringAStepRemovesTheOverlaysAtOnceAndReleasesTheSessionWhenTheStepReturns) {
    ResizeModeWorld world;
    world.enter();
    world.controller->performResizeKeyIntent(CommandPaletteResizeKeyIntent::adjust(Direction::right, Adjustment::expand));
    world.controller->performResizeKeyIntent(CommandPaletteResizeKeyIntent::cancel());
    EXPECT_FALSE(world.controller->isResizeSessionOpen());
    EXPECT_FALSE(world.overlaysShown());
    EXPECT_TRUE(world.model->finishes.empty()) << "the session still runs the step";

    // Called without running the runtime, because the refusal and its log line are expected at
    // once, while the old step is still waiting.
    world.controller->showResizeMode();
    EXPECT_FALSE(world.controller->isResizeSessionOpen()) << "the gate still holds the old session";
    EXPECT_TRUE(world.linesContain("[palette] Could not begin resize mode: " + std::string(ExplicitLayoutAdmissionError::authorityUnavailable().what())));
    EXPECT_FALSE(world.overlaysShown());

    // The returning step finds its mode cancelled, so instead of drawing its preview it leads to
    // the finish that frees the gate.
    world.runStep();
    EXPECT_EQ(world.model->finishes, std::vector<bool>{false});
    EXPECT_TRUE(world.linesContain("[palette] Cancelled WorkArea resize."));
    world.enter();
    EXPECT_TRUE(world.controller->isResizeSessionOpen()) << "once released, the mode opens again";
}

// Two kinds of step failure are told apart by error type. A WorkAreaResizeError means the divider
// cannot go there, so the session goes on with a hint; an admission error means the session cannot
// go on, so it is logged and the mode closes.
TEST(ResizeModeSession, APlannerRefusalExplainsItselfInTheGuideAndOtherStepFailuresEndTheMode) {
    ResizeModeWorld world;
    world.enter();
    world.model->stepError = std::make_exception_ptr(WorkAreaResizeError::minimumSizeReached());
    world.controller->updateResize(Direction::right, Adjustment::contract, 0.01);
    world.runStep();
    EXPECT_TRUE(world.controller->isResizeSessionOpen());
    EXPECT_EQ(world.windows.guide->hint, "That divider cannot move any farther.");
    EXPECT_EQ(world.windows.guide->hintToolTip, "That divider cannot move any farther.");
    EXPECT_TRUE(world.menuLines().empty()) << "a refusal is not logged";

    // Replaces the earlier error, which would otherwise be thrown again for this step.
    world.model->stepError = std::make_exception_ptr(ExplicitLayoutAdmissionError::authorityUnavailable());
    world.controller->updateResize(Direction::right, Adjustment::expand, 0.01);
    world.runStep();
    EXPECT_FALSE(world.controller->isResizeSessionOpen());
    EXPECT_TRUE(world.linesContain("[edit-layout] Could not resize: " + std::string(ExplicitLayoutAdmissionError::authorityUnavailable().what())));
    EXPECT_FALSE(world.overlaysShown());
}

TEST(ResizeModeSession, ARefusedEditBeepsAndKeepsTheSessionWhileSelectingMovesTheOutlineWhole) {
    // One WorkArea filling the desktop is the smallest layout there is, so a removal has nothing
    // to leave behind.
    ResizeModeWorld world(0, configuration(1, {{1, 0, 0, 1, 1}}));
    world.enter();
    ASSERT_TRUE(world.controller->isResizeSessionOpen());
    EXPECT_FALSE(world.windows.guide->content.removeEnabled);
    EXPECT_EQ(world.windows.guide->content.removeToolTip, "Keep at least one WorkArea.");
    // Called directly although the guide shows removal as disabled, because the refusal must hold
    // even when the request does not come from that button.
    world.controller->editLayout(WorkAreaEditAction::remove());
    EXPECT_EQ(world.beeps, 1);
    // Copied into a string, since the text belongs to a temporary error that is gone at the end of
    // the statement.
    const std::string description = WorkAreaEditError::lastWorkArea().what();
    EXPECT_EQ(world.windows.guide->hint, description);
    EXPECT_TRUE(world.linesContain("[edit-layout] " + description));
    EXPECT_TRUE(world.controller->isResizeSessionOpen());

    // With no step in progress an edit takes effect at once, so no runStep is needed. The split
    // keeps WorkArea 1 selected, which makes the other tile the new one.
    world.controller->editLayout(WorkAreaEditAction::split(Direction::right));
    ASSERT_EQ(world.windows.tiles.size(), 2u);
    // The new WorkArea's id is the planner's choice, so the tile is found as the one that is not
    // being edited instead of by a fixed number.
    const auto other = std::find_if(world.windows.tiles.begin(), world.windows.tiles.end(),
                                    [&](const auto& tile) { return tile.first != world.controller->editWorkAreaID(); });
    other->second->onSelect();
    const auto selected = world.controller->editWorkAreaID();
    EXPECT_NE(selected, 1);
    EXPECT_TRUE(world.windows.tiles.at(selected)->selected);
    EXPECT_EQ(world.controller->resizeWorkAreaFrame(), world.windows.tiles.at(selected)->currentFrame)
        << "another WorkArea's outline is its frame whole";
    EXPECT_EQ(world.windows.guide->hint, "Preview") << "a successful edit clears the refusal";
}

// An edit works on the current configuration, and the step's result is about to replace that.
// Parked until the step returns, the edit then runs by itself, without a queued step of its own.
TEST(ResizeModeSession, AnEditWhileAStepRunsWaitsForIt) {
    ResizeModeWorld world;
    world.enter();
    world.controller->updateResize(Direction::right, Adjustment::expand, 0.01);
    world.controller->editLayout(WorkAreaEditAction::select(2));
    EXPECT_EQ(world.controller->editWorkAreaID(), 1);
    world.runStep();
    EXPECT_EQ(world.controller->editWorkAreaID(), 2);
    EXPECT_EQ(world.windows.guide->content.title, "Edit WorkArea 2");
}

// Holding Shift turns the handles from expanding to contracting. A handle whose edge cannot do
// that is hidden, while the dividers stay visible whatever the modifier.
TEST(ResizeModeSession, ShiftHidesTheHandlesOfEdgesThatCannotContractAndKeepsTheDividers) {
    ResizeModeWorld world;
    world.enter();
    const auto available = world.controller->editPreview()->availableAdjustments;
    world.controller->updateResizeModifierState(modifier_flag::kShift);
    EXPECT_EQ(world.controller->resizeAdjustment(), Adjustment::contract);
    for (const auto& [direction, handle] : world.windows.handles) {
        // A direction missing from the map allows no adjustment at all, so it counts as unable to
        // contract.
        const auto found = available.find(direction);
        const bool contracts = found != available.end() && found->second.contains(Adjustment::contract);
        EXPECT_EQ(handle->visible, contracts) << static_cast<int>(direction);
        if (contracts) {
            EXPECT_TRUE(handle->contracting);
        }
    }
    for (const auto& [direction, divider] : world.windows.dividers) EXPECT_TRUE(divider->visible);
    // Zero modifier flags stand for Shift released, which brings expanding back.
    world.controller->updateResizeModifierState(0);
    EXPECT_EQ(world.controller->resizeAdjustment(), Adjustment::expand);
    EXPECT_TRUE(world.windows.handles.at(Direction::right)->visible);
    EXPECT_FALSE(world.windows.handles.at(Direction::right)->contracting);
}

// clickInApplication answers true when the mode keeps the click for itself and false when the
// click passes on to the application.
TEST(ResizeModeSession, AClickOnDoneCommitsOnceAndIsSwallowedWhileOtherClicksPass) {
    ResizeModeWorld world;
    world.enter();
    const Rect guide = world.windows.guide->currentFrame;
    const Rect done = ResizeModeGuideContent::Layout::kDone;
    // Points are in screen coordinates, so an offset inside the guide is added to the guide's
    // origin. This one lies within the guide but outside Done and is passed on.
    const Point inRemove{guide.minX() + 20, guide.minY() + 30};
    EXPECT_FALSE(world.windows.clickInApplication(inRemove));
    EXPECT_FALSE(world.windows.clickInApplication({guide.maxX() + 40, guide.minY()}));
    // kDone is relative to the guide, so both origins are added, and 5 more points put the click
    // inside the button's corner. The same click repeated on the next line falls through because
    // the first one closed the mode.
    EXPECT_TRUE(world.windows.clickInApplication({guide.minX() + done.minX() + 5, guide.minY() + done.minY() + 5}));
    EXPECT_FALSE(world.windows.clickInApplication({guide.minX() + done.minX() + 5, guide.minY() + done.minY() + 5})) << "the mode is over";
    EXPECT_EQ(world.model->finishes, std::vector<bool>{true});
}

TEST(ResizeModeSession, ACommitGivesTheKeysBackBeforeTheModeEndsOnScreenAndIsToldLast) {
    // Taking the windows down can take a while on a live desktop, and a
    // user types on as soon as the commit is told.
    ResizeModeWorld world;
    world.enter();
    // Stays empty unless the callback reports the end, so the later ASSERT also proves that the
    // callback ran.
    std::optional<std::pair<bool, bool>> atEnd;  // keys still taken, commit already told
    // Takes a snapshot at the moment the mode ends. Checking after the commit could not show the
    // order, because by then the keys are free and the commit is logged.
    world.controller->onResizeStateChanged = [&](bool resizing) {
        if (!resizing) atEnd = {world.controller->resizeInputMonitoringInstalled(), world.linesContain("[palette] Committed WorkArea resize.")};
    };
    world.controller->commitResize();
    world.runtime.runUntilIdle();
    ASSERT_TRUE(atEnd.has_value());
    EXPECT_FALSE(atEnd->first) << "the keys are the application's before the windows go";
    EXPECT_FALSE(atEnd->second) << "the commit is told once the mode has ended";
    EXPECT_TRUE(world.linesContain("[palette] Committed WorkArea resize."));
}

// Two outside events end the mode without any input to it: a menu starting to track, and
// management no longer being active.
TEST(ResizeModeSession, MenuTrackingAndManagementLostCancelTheMode) {
    ResizeModeWorld world;
    world.enter();
    world.notifications->post(std::string(default_notification::kMenuDidBeginTracking));
    // The notification travels through the main queue, so the cancel takes effect only once the
    // runtime has run.
    world.runtime.runUntilIdle();
    EXPECT_FALSE(world.controller->isResizeSessionOpen());
    EXPECT_EQ(world.model->finishes, std::vector<bool>{false});

    world.enter();
    // A refresh asks again whether management is active. The first call passes and must leave the
    // session alone; the second follows the flag being cleared and closes the mode.
    world.controller->refreshIfVisible();
    EXPECT_TRUE(world.controller->isResizeSessionOpen()) << "management still active";
    world.managementActive = false;
    world.controller->refreshIfVisible();
    EXPECT_FALSE(world.controller->isResizeSessionOpen());
}

// Visibility covers both the palette and the resize mode, so it stays true when the panel is
// hidden on entry and turns false only after the commit.
TEST(ResizeModeSession, EnteringFromThePaletteHidesItAndDoneDoesNotBringItBack) {
    ResizeModeWorld world;
    world.controller->show();
    world.runtime.runUntilIdle();
    ASSERT_NE(world.panel, nullptr);
    EXPECT_TRUE(world.controller->beginResize());
    EXPECT_FALSE(world.panel->visible);
    EXPECT_TRUE(world.controller->visibility());
    // With no step in progress the commit completes within the call, so the checks follow without
    // running the runtime.
    world.controller->commitResize();
    EXPECT_FALSE(world.panel->visible);
    EXPECT_FALSE(world.controller->visibility());
    EXPECT_EQ(world.controller->model(), nullptr);
}

// Builds a bare key press without modifiers or a matching release. The tests use code 36 with a
// carriage return for Return and code 37 for L.
InputEvent typed(std::int64_t code, std::string characters) {
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = code;
    event.charactersIgnoringModifiers = std::move(characters);
    return event;
}

// Runs the same key race under different seeds. Whichever side wins, there must be a single finish
// and no resize step.
TEST(ResizeModeSession, TapIntentsActAtMostOnceAndNeverAfterTheModeEnds) {
    forEachSeed(12, [](std::uint64_t seed) {
        ResizeModeWorld world(seed);
        world.enter();
        ASSERT_TRUE(world.controller->isResizeSessionOpen());
        // Two Returns and an L race the tap thread; a cancel may come first.
        world.input->post(typed(36, "\r"));
        world.input->post(typed(36, "\r"));
        world.input->post(typed(37, "l"));
        // On even seeds the cancel comes before the runtime has processed the posted keys, so the
        // finish is a cancel. On odd seeds the first Return commits, and the second Return and the
        // L must come to nothing.
        if (seed % 2 == 0) world.controller->cancelActiveResizeSession();
        world.runtime.runUntilIdle();
        EXPECT_FALSE(world.controller->isResizeSessionOpen());
        // An ASSERT inside this lambda returns from the current seed's run, which is why the
        // message names the seed.
        ASSERT_EQ(world.model->finishes.size(), 1u) << "seed " << seed;
        EXPECT_EQ(world.model->finishes[0], seed % 2 != 0) << "seed " << seed;
        EXPECT_TRUE(world.pendingSteps.empty()) << "no step after the mode ended";

        // A baseline is needed because keys posted earlier may already have reached applications.
        // With the mode over, exactly two more must arrive: L and Return.
        const auto deliveredBefore = world.input->keyDownsDeliveredToApplications().size();
        world.input->post(typed(37, "l"));
        world.input->post(typed(36, "\r"));
        world.runtime.runUntilIdle();
        EXPECT_EQ(world.model->finishes.size(), 1u);
        EXPECT_TRUE(world.model->steps.empty());
        EXPECT_EQ(world.input->keyDownsDeliveredToApplications().size(), deliveredBefore + 2) << "the application gets its keys back";
    });
}

// The mode must not open if it cannot hold the keyboard, since the user's keys would then go to
// the application underneath. The model's session is begun before the tap is found missing, so the
// failure path has to finish it as well as report it.
TEST(ResizeModeSession, WithoutTheKeyboardTapTheModeCannotOpenAndLeavesNothingOnScreen) {
    ResizeModeWorld world;
    world.input->setFilterEventTapsRefused(true);
    // The tap thread tried at construction, before the refusal; a new
    // controller meets it.
    world.controller = CommandPaletteWindowController::make(
        {.runtime = world.runtime,
         .capture = world.palette,
         .logicalWorkAreaFocus = nullptr,
         .managementSnapshot = {},
         .hotKeyManager = {},
         .appearance = nullptr,
         .exclusions = nullptr,
         .performer = world.performer,
         .makePanel = {},
         .displays = nullptr,
         .screens = nullptr,
         .input = world.input,
         .mouseLocation = {},
         .uuids = std::make_shared<SeededUuidGenerator>(12)},
        CommandPaletteResizeServices{.gate = world.gate, .explicitModel = world.model, .log = &world.log, .windows = world.windows.factory()});
    // Lets the new controller's tap attempt run and be refused before the mode is entered.
    world.runtime.runUntilIdle();
    world.enter();
    EXPECT_FALSE(world.controller->isResizeSessionOpen());
    EXPECT_TRUE(world.linesContain("[palette] Could not install suppressing resize input monitor."));
    EXPECT_EQ(world.model->finishes, std::vector<bool>{false}) << "the session opened for it is released";
    EXPECT_FALSE(world.overlaysShown());
    EXPECT_EQ(world.windows.windowsMade, 0);
    EXPECT_FALSE(world.controller->visibility());
    EXPECT_FALSE(world.traces(ResizeModeKeyboardEventTapDriver::kUnavailableTraceEvent).empty());
}

}  // namespace
}  // namespace corvane::testing
