/*
 * Tests moving focus through the windows stacked in one WorkArea, from the index arithmetic up to
 * cycles racing on several queues. StackCycleWorld runs cycleFocus on the model queue against a
 * simulated desktop and hands it StackCycleCountingModel, so the layout manager's own behaviour
 * runs while parked restores are counted. A test arranges the stack, calls cycle or cycleFailure,
 * then compares the returned text with the simulated system's focus, the profile, the published
 * intents and the traces. Tests that expect the model untouched take its fingerprint and revision
 * after arranging and before cycling.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/focus/LayoutManagerFocusExecutionModel.hpp"
#include "CorvaneCore/focus/StackCycler.hpp"
#include "CorvaneCore/focus/WorkAreaFocusTestWorld.hpp"
#include "CorvaneCore/layout/FrameRejectionTestSupport.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/presentation/RecordingFocusVisualIntentPublishing.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::WorkAreaFocusWorld;

// Expected both when a cycle is overtaken and when its owner is refused, since the two end with
// the same error text.
constexpr const char* kStackCycleSuperseded = "A newer focus transition superseded this operation.";

// Candidates are positions in the stack and may have gaps. With {0, 2, 4}, next from 2 is 4, next
// from 4 wraps to 0 and previous from 0 wraps to 4. A current position that is not a candidate
// gives the first candidate in both directions: next from 1 is 0, not the nearer 2.
TEST(StackCycler, LandsOnTheNeighbouringCandidateAndWrapsAtBothEnds) {
    const struct {
        const char* name;
        int current;
        std::vector<int> candidates;
        int next;
        int previous;
    } cases[] = {
        {"one candidate", 3, {3}, 3, 3},
        {"current not a candidate", 1, {0, 2, 4}, 0, 0},
        {"current past every candidate", 9, {0, 2, 4}, 0, 0},
        {"in the middle", 2, {0, 2, 4}, 4, 0},
        {"next from the last, previous from the first", 4, {0, 2, 4}, 0, 2},
        {"previous from the first", 0, {0, 2, 4}, 2, 4},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(StackCycler::nextIndex(testCase.current, testCase.candidates), testCase.next);
        EXPECT_EQ(StackCycler::previousIndex(testCase.current, testCase.candidates), testCase.previous);
    }
}

// The layout manager as the executor's model, counting how often a parked
// restore is finished; a test may make the restore throw or report parked
// positions of its own.
class StackCycleCountingModel final : public LayoutManagerFocusExecutionModel {
public:
    using LayoutManagerFocusExecutionModel::LayoutManagerFocusExecutionModel;

    // An override that is set but empty still replaces the real answer and reports nothing parked.
    std::vector<int> parkedStackIndices(const WorkArea& workArea, const DesktopProfile& profile) override {
        return parkedOverride ? *parkedOverride : LayoutManagerFocusExecutionModel::parkedStackIndices(workArea, profile);
    }
    bool restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                  const DesktopProfile& profile) override {
        // Counted before the throw, so a restore that fails still counts as started. The tests
        // that compare finishes with restores rely on this.
        ++restores;
        if (restoreThrows) throw std::runtime_error("The parked window could not be shown.");
        return LayoutManagerFocusExecutionModel::restoreParkedStackWindow(window, workArea, profile);
    }
    void finishParkedStackWindowRestore() override {
        ++finishes;
        LayoutManagerFocusExecutionModel::finishParkedStackWindowRestore();
    }

    // Unset means the layout manager's own parked positions are used.
    std::optional<std::vector<int>> parkedOverride;
    bool restoreThrows = false;
    // Atomic because the cycle raises the counters from inside a queue while the test body reads
    // them outside it.
    std::atomic<int> restores{0};
    std::atomic<int> finishes{0};
};

// WorkArea 2 stacks "Editor - Draft" and "Viewer - Notes"; the system and
// the model focus "Mail - Inbox" in WorkArea 1.
struct StackCycleWorld : WorkAreaFocusWorld {
    explicit StackCycleWorld(std::uint64_t seed = 0) : WorkAreaFocusWorld(seed) {
        // The tests compare against this starting frame to tell whether a cycle moved the window
        // or put it back.
        notes = open("Viewer", "Notes", Rect(150, 150, 400, 300));
        stack(2, {draft, notes});
        // Drops what the setup logged, so that entries read later come from the test itself.
        systemLog.clear();
    }

    // The transition and owner come from the world, so repeated calls share one transition unless
    // the test replaces it. An error thrown by the cycle reaches the caller; cycleFailure depends
    // on that.
    StackCycleFocusResult cycle(std::int64_t workAreaID, StackCycleDirection direction = StackCycleDirection::next,
                                const std::optional<Uuid>& target = std::nullopt) {
        return onModelQueueWhileMainRuns<StackCycleFocusResult>([&] {
            return focusExecutor->cycleFocus(workAreaID, direction, target, profile, transition, owner, static_cast<WorkspaceFocusExecutionModel&>(cycleModel));
        });
    }
    // The error's text, "" when it succeeded.
    std::string cycleFailure(std::int64_t workAreaID, StackCycleDirection direction = StackCycleDirection::next,
                             const std::optional<Uuid>& target = std::nullopt) {
        // The result is dropped, so a test that also needs the message or the window calls cycle.
        // Anything not derived from std::exception passes through to the test.
        try {
            cycle(workAreaID, direction, target);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    // Layer hiding minimised the window and remembers it.
    void park(const std::string& title, const std::shared_ptr<ManagedWindow>& window) {
        // Parking takes both halves: the simulated window is minimised, and its tracking ID is
        // entered in the lifecycle state under that state's lock. The title and the window must
        // name the same window, which is not checked; an unknown title throws from at.
        world().configureWindow(windowNumbers.at(title), [](SimWindow& simWindow) { simWindow.minimized = true; });
        focusRuntime->lifecycle().withLock(
            [&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs.insert(window->trackingID()); });
    }
    // Takes a fresh snapshot at each call, so it can be asked in the middle of a cycle, as the
    // parked-window test does from its intent hook.
    bool isMinimized(const std::string& title) const { return world().snapshot().windows.at(windowNumbers.at(title)).minimized; }
    std::vector<Uuid> stackOrder(std::int64_t workAreaID) const {
        std::vector<Uuid> order;
        for (const auto& window : workArea(workAreaID)->windows()) order.push_back(window->trackingID());
        return order;
    }
    // The text expected from the intent recorder. It ends with the trace text of the world's
    // transition, so a match also shows that the intent was published for that transition.
    std::string chip(std::int64_t workAreaID, const ManagedWindow& window) const {
        return "stackHUD(workAreaID: " + std::to_string(workAreaID) + ", trackingID: " + window.trackingID().uuidString() + ") " + transition.traceText();
    }
    std::string detail(const std::string& line, const std::string& key) const {
        // The leading space keeps a key from matching the tail of a longer one, such as cause
        // inside rootcause. In "x cause=stack-cycle a=b" the match starts at 1, the value at 1 + 5
        // + 2 = 8, and the next space is at 19, which leaves 19 - 1 - 5 - 2 = 11 characters:
        // stack-cycle.
        const auto start = line.find(" " + key + "=");
        // A missing key gives a text no test expects, so the comparison fails visibly instead of
        // reading past the line.
        if (start == std::string::npos) return "<no key>";
        // A value ends at the first space, so only values without spaces can be read whole; the
        // last value runs to the end of the line.
        const auto end = line.find(' ', start + 1);
        return line.substr(start + key.size() + 2, end == std::string::npos ? std::string::npos : end - start - key.size() - 2);
    }

    // Must stay declared ahead of cycleModel, whose initializer takes this pointer: members are
    // built in declaration order.
    std::shared_ptr<testing::RecordingFocusVisualIntentPublishing> intents = std::make_shared<testing::RecordingFocusVisualIntentPublishing>();
    StackCycleCountingModel cycleModel{*model, {}, intents};
    std::shared_ptr<ManagedWindow> notes;
};

// The system's focus is in WorkArea 1, so the start in WorkArea 2 is its stored index 0, Draft,
// and next leads to index 1, Notes. The checks then follow that one step through the system, the
// profile, the chip, the highlight and the trace.
TEST(StackCycle, FocusesTheNextWindowAndCommitsItWithoutReorderingTheStack) {
    StackCycleWorld world;
    const auto order = world.stackOrder(2);
    const auto revision = world.profile->revision();

    const auto result = world.cycle(2);

    EXPECT_EQ(result.message, "Focused Viewer - Notes in Desktop 1, WorkArea 2.");
    EXPECT_EQ(result.focusedWindow, world.notes);
    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Notes"));
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.notes->trackingID());
    EXPECT_EQ(world.profile->runtimeWindowRegistry()->focusedIndex(2), 1);
    EXPECT_EQ(world.stackOrder(2), order) << "cycling never reorders";
    // Exactly one step: the whole cycle reaches the profile as a single revision, not one for the
    // selection and another for the focus.
    EXPECT_EQ(world.profile->revision().sequence, revision.sequence + 1);
    EXPECT_EQ(world.intents->publications, std::vector<std::string>{world.chip(2, *world.notes)});
    EXPECT_EQ(world.presentation->observed, std::vector<std::string>{"Notes in 2 1"});
    const auto committed = world.traces("model.focus.committed");
    // Stops the test here when the trace is missing, since the lines below index into it.
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(world.detail(committed[0], "cause"), "stack-cycle");
    EXPECT_EQ(world.detail(committed[0], "commitOutcome"), "modelAndBaselineCommitted");
    EXPECT_EQ(world.cycleModel.finishes.load(), 0) << "nothing was parked";
}

// With a single candidate both directions lead back to the same window, and the cycle still
// succeeds instead of reporting that there is nothing to do.
TEST(StackCycle, ALoneCandidateAlreadyFocusedIsFocusedAgainWithTheModelAlreadyCurrent) {
    StackCycleWorld world;
    // The first cycle records the activation the model did not hold yet.
    for (const auto direction : {StackCycleDirection::next, StackCycleDirection::previous, StackCycleDirection::next}) {
        const auto result = world.cycle(1, direction);
        EXPECT_EQ(result.message, "Focused Mail - Inbox in Desktop 1, WorkArea 1.");
        EXPECT_EQ(result.focusedWindow, world.inbox);
    }
    const auto committed = world.traces("model.focus.committed");
    // Each successful cycle leaves its own trace, even when the model had nothing to change; the
    // outcome field tells the two kinds apart.
    ASSERT_EQ(committed.size(), 3u);
    EXPECT_EQ(world.detail(committed[1], "commitOutcome"), "exactObservationVerifiedModelAlreadyCurrent");
    EXPECT_EQ(world.detail(committed[2], "commitOutcome"), "exactObservationVerifiedModelAlreadyCurrent");
}

// The model still says Draft; the system shows Notes. Next from Notes wraps
// to Draft, where a stale start would have landed on Notes.
TEST(StackCycle, StartsFromTheObservedFocusNotTheStoredIndex) {
    StackCycleWorld world;
    world.world().focusWindow(world.windowNumbers.at("Notes"));
    // Pins the disagreement the test needs. If the stored index had already moved to 1, both
    // starting points would lead to Draft and the result would prove nothing.
    ASSERT_EQ(world.profile->runtimeWindowRegistry()->focusedIndex(2), 0);

    EXPECT_EQ(world.cycle(2).message, "Focused Editor - Draft in Desktop 1, WorkArea 2.");
    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
}

// Three windows keep the answers distinct: from index 0 a plain step would give 1 or 2, so
// reaching Draft in both directions has to come from the target.
TEST(StackCycle, ATargetIsFocusedWhateverTheDirection) {
    for (const auto direction : {StackCycleDirection::next, StackCycleDirection::previous}) {
        // A new world for each direction, so the focus left by the first pass cannot decide the
        // second.
        StackCycleWorld world;
        const auto third = world.open("Viewer", "Third", Rect(150, 150, 400, 300));
        world.stack(2, {world.draft, world.notes, third});
        EXPECT_EQ(world.cycle(2, direction, world.draft->trackingID()).message, "Focused Editor - Draft in Desktop 1, WorkArea 2.");
    }
}

TEST(StackCycle, AParkedWindowIsRestoredAfterItsChipIsMarkedAndBeforeItIsFocused) {
    StackCycleWorld world;
    const auto parked = world.open("Viewer", "Parked", Rect(150, 150, 400, 300));
    // The parked window sits between the two visible ones. Next from Draft must stop at index 1; a
    // cycle that skipped minimised windows would land on Notes at index 2.
    world.stack(2, {world.draft, parked, world.notes});
    world.park("Parked", parked);
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    std::vector<std::string> atIntent;
    // Samples the system at the moment the chip is published. The single expected entry, "parked
    // draft-focused", proves that the window was still minimised, that focus had not moved, and
    // that the chip was published once.
    world.intents->onPublish = [&] {
        atIntent.push_back(std::string(world.isMinimized("Parked") ? "parked" : "shown") + " " +
                           (world.systemFocus() == world.windowNumbers.at("Draft") ? "draft-focused" : "other-focused"));
    };

    EXPECT_EQ(world.cycle(2).message, "Focused Viewer - Parked in Desktop 1, WorkArea 2.");

    EXPECT_EQ(atIntent, std::vector<std::string>{"parked draft-focused"});
    EXPECT_EQ(world.intents->publications, std::vector<std::string>{world.chip(2, *parked)});
    EXPECT_FALSE(world.isMinimized("Parked"));
    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Parked"));
    EXPECT_EQ(world.traces("layer.stack-window.restored").size(), 1u);
    EXPECT_EQ(world.cycleModel.finishes.load(), 1);
}

// Nothing to cycle to is an ordinary answer, not an error: the result carries a message and no
// window. The count covers the saved stack, so three windows that are all on another Desktop are
// still reported as 3.
TEST(StackCycle, AWorkAreaShowingNothingAnswersWithItsSavedWindowsAndLeavesTheModel) {
    const struct {
        const char* name;
        int windowsElsewhere;
        const char* message;
    } cases[] = {
        {"an empty stack", 0, "Desktop 1, WorkArea 2 has no windows visible on the current Desktop. Stack has 0 saved window(s)."},
        {"three windows on another Desktop", 3, "Desktop 1, WorkArea 2 has no windows visible on the current Desktop. Stack has 3 saved window(s)."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StackCycleWorld world;
        std::vector<std::shared_ptr<ManagedWindow>> elsewhere;
        for (int index = 0; index < testCase.windowsElsewhere; ++index) {
            elsewhere.push_back(world.open("Notes", "Elsewhere " + std::to_string(index), Rect(100, 100, 400, 300), 2));
        }
        world.stack(2, elsewhere);
        // The fingerprint catches changed content; the revision also catches a commit that left
        // the content equal.
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
        const auto revision = world.profile->revision();

        const auto result = world.cycle(2);

        EXPECT_EQ(result.message, testCase.message);
        EXPECT_FALSE(result.focusedWindow);
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_TRUE(world.intents->publications.empty());
    }
}

TEST(StackCycle, ATargetThatCannotBeFocusedOrAStackThatDivergedFailsWithTheModelAsBefore) {
    // Each arrange step shapes the world and returns the target to ask for, or no target for a
    // plain step to the next window.
    const struct {
        const char* name;
        std::int64_t workAreaID;
        std::function<std::optional<Uuid>(StackCycleWorld&)> arrange;
        const char* failure;
    } cases[] = {
        {"a target on another Desktop", 2,
         [](StackCycleWorld& w) {
             const auto elsewhere = w.open("Notes", "Elsewhere", Rect(100, 100, 400, 300), 2);
             w.stack(2, {w.draft, elsewhere});
             return std::optional<Uuid>(elsewhere->trackingID());
         },
         "Could not safely resolve the focused window in the tracked stack: selected HUD window is no longer available."},
        {"a target not in the stack", 2, [](StackCycleWorld& w) { return std::optional<Uuid>(w.inbox->trackingID()); },
         "Could not safely resolve the focused window in the tracked stack: selected HUD window is no longer available."},
        {"a parked position past the stack", 2,
         [](StackCycleWorld& w) {
             w.cycleModel.parkedOverride = std::vector<int>{7};
             // The stack holds positions 0 and 1, and 7 is reported as parked. Starting from Notes
             // at 1 makes 7 the next stop; starting from Draft, the step would end at 1 and not
             // meet the bad position.
             w.world().focusWindow(w.windowNumbers.at("Notes"));
             return std::optional<Uuid>();
         },
         "Could not safely resolve the focused window in the tracked stack: registry stack diverged."},
        {"an unknown WorkArea", 9, [](StackCycleWorld&) { return std::optional<Uuid>(); }, "Unknown work area: 9."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StackCycleWorld world;
        const auto target = testCase.arrange(world);
        // Taken after arrange, which may restack the WorkArea itself; taken earlier, the
        // comparison would blame the cycle for the setup.
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
        const auto revision = world.profile->revision();

        EXPECT_EQ(world.cycleFailure(testCase.workAreaID, StackCycleDirection::next, target), testCase.failure);

        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
        EXPECT_EQ(world.profile->revision(), revision);
        // The failure has to come before the first frame write, because these cases expect nothing
        // that would need undoing.
        EXPECT_TRUE(world.writeOrder().empty()) << "no frame written";
        EXPECT_TRUE(world.intents->publications.empty());
    }
}

TEST(StackCycle, AWindowThatKeepsItsOwnFrameIsStillFocused) {
    {
        SCOPED_TRACE("a confirmed constraint: no frame write");
        StackCycleWorld world;
        // The refusal is recorded against the very frame the layout works out for WorkArea 2, so
        // this value is computed rather than written down; a refusal of some other frame would not
        // stand for this one.
        const Rect target = world.model->layoutApplier().accessibilityFrameForWorkArea(*world.workArea(2), world.profile->displayIdentifier());
        world.model->recordAutomaticFrameRejection(world.notes, testing::constraintRefusal(target, Rect(150, 150, 400, 300)), true);
        EXPECT_EQ(world.cycleFailure(2), "");
        // The window stays at its own frame and focus is committed all the same: a known size
        // constraint limits the layout, not the cycle.
        EXPECT_EQ(world.frameOf("Notes"), Rect(150, 150, 400, 300));
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.notes->trackingID());
    }
    {
        SCOPED_TRACE("a refused write that the rejection record confirms");
        StackCycleWorld world;
        // Here no constraint is known beforehand. The size write itself fails during the cycle,
        // and the cycle must still go on to focus the window.
        world.world().injectWindowFault(world.windowNumbers.at("Notes"),
                                        SimAXFault{.call = AXCall::write, .name = "AXSize", .error = AXError::attributeUnsupported});
        EXPECT_EQ(world.cycleFailure(2), "");
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.notes->trackingID());
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Notes"));
    }
}

TEST(StackCycle, AFailedFocusRollsTheFrameBackAndFollowsTheSystem) {
    StackCycleWorld world;
    // The application refuses activation, so the frame can be written but focus cannot converge.
    // That leaves the cycle with work to undo.
    world.world().configureApplication(world.desktop.pid("Viewer"), [](SimApplication& app) { app.acceptsActivation = false; });

    EXPECT_EQ(world.cycleFailure(2), "Could not confirm focused-window and front-order convergence for Viewer - Notes.");

    EXPECT_EQ(world.frameOf("Notes"), Rect(150, 150, 400, 300)) << "stack focus rollback";
    // The model ends on Inbox, the window the system really shows, and not on the target that was
    // asked for.
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
    EXPECT_TRUE(world.traces("model.focus.committed").empty());
    EXPECT_TRUE(world.presentation->observed.empty()) << "no highlight without a commit";
    const auto reconciled = world.traces("model.focus.reconciled-after-failure");
    ASSERT_EQ(reconciled.size(), 1u);
    // The context names the operation that failed, which ties the repair of the model to this
    // cycle.
    EXPECT_EQ(world.detail(reconciled[0], "context"), "stack-cycle");
}

TEST(StackCycle, ASupersededCycleOnlyRestoresTheMemento) {
    StackCycleWorld world;
    // Starts an explicit operation just ahead of the commit, so the cycle is overtaken late, after
    // its effects have run and before the model has changed.
    world.closure.beforeClosureSensitiveCommit = [&world] { world.operations.beginExplicitOperation(); };
    const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
    const auto revision = world.profile->revision();

    EXPECT_EQ(world.cycleFailure(2), kStackCycleSuperseded);

    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    EXPECT_EQ(world.profile->revision(), revision);
    // Unlike a failed focus, an overtaken cycle does not bring the model into line with the
    // system; it only puts back what it had staged.
    EXPECT_TRUE(world.traces("model.focus.reconciled-after-failure").empty());
    // Also shows that the cycle got as far as writing the frame, so the refusal really came late
    // and not at the start.
    EXPECT_NE(world.frameOf("Notes"), Rect(150, 150, 400, 300)) << "the frame is not rolled back";
}

TEST(StackCycle, AStartedParkedRestoreIsFinishedExactlyOnceHoweverTheCycleEnds) {
    // The finishes column is also the expected number of restores. A restore that throws still
    // needs its finish, so that case expects 1; only an owner refused before the restore gives 0.
    const struct {
        const char* name;
        std::function<void(StackCycleWorld&)> arrange;
        const char* failure;
        int finishes;
    } cases[] = {
        {"success", [](StackCycleWorld&) {}, "", 1},
        {"the focus fails",
         [](StackCycleWorld& w) { w.world().configureApplication(w.desktop.pid("Viewer"), [](SimApplication& app) { app.acceptsActivation = false; }); },
         "Could not confirm focused-window and front-order convergence for Viewer - Parked.", 1},
        {"the commit is refused", [](StackCycleWorld& w) { w.closure.beforeClosureSensitiveCommit = [&w] { w.operations.beginExplicitOperation(); }; },
         kStackCycleSuperseded, 1},
        {"the restore throws", [](StackCycleWorld& w) { w.cycleModel.restoreThrows = true; }, "The parked window could not be shown.", 1},
        {"the owner is refused before the restore",
         [](StackCycleWorld& w) { w.owner = FocusTransitionOwnerMode::automatic({AutomaticWorkspaceOperationLease{999}, w.closure.knownIntentRevision()}); },
         kStackCycleSuperseded, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StackCycleWorld world;
        const auto parked = world.open("Viewer", "Parked", Rect(150, 150, 400, 300));
        world.stack(2, {world.draft, parked});
        world.park("Parked", parked);
        // Puts the start on Draft at index 0, so the step leads to the parked window at index 1 in
        // each case.
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        // Applied last, so that the fault meets the cycle and not the opening, stacking and
        // parking above.
        testCase.arrange(world);

        EXPECT_EQ(world.cycleFailure(2), testCase.failure);

        EXPECT_EQ(world.cycleModel.finishes.load(), testCase.finishes);
        EXPECT_EQ(world.cycleModel.restores.load(), testCase.finishes) << "a refused restore never ran";
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Cycles from the hot-key queue and stack-bar selections, each in a
// transition of its own, race a successor's return focus, an automatic
// transition and activation notices delivered on main.
TEST(StackCycle, RacingCyclesAndReturnFocusNeverDeadlockAndEachParkedRestoreIsFinishedOnce) {
    // Each seed builds its own world, so one run's stack, transitions and counters do not reach
    // the next.
    forEachSeed(24, [](std::uint64_t seed) {
        StackCycleWorld world(seed);
        const auto parked = world.open("Viewer", "Parked", Rect(150, 150, 400, 300));
        world.stack(2, {world.draft, parked, world.notes});
        world.park("Parked", parked);
        // Ends the transition the world starts with. Left open, it would keep the automatic
        // transition from finding an idle moment and would spoil the last check, which expects no
        // current transition.
        world.endCurrentFocusTransition();
        std::atomic<int> finished{0};
        std::atomic<int> committed{0};
        // Shared by the two cycling jobs. The transition and owner are obtained inside the job,
        // when it runs, so each cycle carries its own and a later one can overtake an earlier one.
        const auto runCycle = [&](const std::optional<Uuid>& target) {
            const auto began = world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
            const auto owner = FocusTransitionOwnerMode::automatic({*world.operations.automaticOperationLease(), world.closure.knownIntentRevision()});
            try {
                // Waits for the cycle to end, so the transition is not finished below while the
                // cycle is still using it.
                world.focusRuntime->queue()->sync([&] {
                    world.focusExecutor->cycleFocus(2, StackCycleDirection::next, target, world.profile, began.id, owner,
                                                    static_cast<WorkspaceFocusExecutionModel&>(world.cycleModel));
                });
                // Reached only when the cycle did not throw. Losing the race is an allowed
                // outcome: the exception is swallowed and the job is simply not counted as
                // committed.
                ++committed;
            } catch (const std::exception&) {
            }
            // Placed after the try block so that it runs on success and failure alike; the check
            // for a leftover transition depends on it.
            world.model->modelFocusTransitions().finishFocusTransition(began.id);
            ++finished;
        };
        world.runtime.makeSerialQueue("corvane.hotkeys.commands")->async([&] { runCycle(std::nullopt); });
        // Names the parked window as its target, so this job and the plain cycle can both be after
        // the same restore.
        world.runtime.makeSerialQueue("corvane.stack-hud-selection")->async([&] { runCycle(parked->trackingID()); });
        world.runtime.makeSerialQueue("corvane.autotile")->async([&] {
            // May find another transition active and then does nothing. The job counts as finished
            // either way, so the total does not depend on the schedule.
            if (const auto automatic = world.model->modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation)) {
                world.model->modelFocusTransitions().finishFocusTransition(automatic->id);
            }
            ++finished;
        });
        // A closed window's successor gets focus back in the same WorkArea.
        world.runtime.makeSerialQueue("corvane.window-closure")->async([&] {
            const auto began = world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
            const auto owner = FocusTransitionOwnerMode::automatic({*world.operations.automaticOperationLease(), world.closure.knownIntentRevision()});
            try {
                // Success here does not raise committed, which counts the two cycles only. The
                // trace comparison below therefore also requires that return focus logs no
                // model.focus.committed.
                world.focusRuntime->queue()->sync([&] {
                    world.focusExecutor->executeWorkAreaReturnFocus(world.draft, world.profile, 2, {world.inbox}, {}, began.id, owner,
                                                                    static_cast<WorkspaceFocusExecutionModel&>(world.cycleModel));
                });
            } catch (const std::exception&) {
            }
            world.model->modelFocusTransitions().finishFocusTransition(began.id);
            ++finished;
        });
        // Has to hold before the counters mean anything, so a failure leaves this seed's body at
        // once instead of checking half-finished work.
        ASSERT_TRUE(world.runtime.runUntilIdle(60));
        EXPECT_TRUE(world.runtime.faults().empty());
        // Two cycles, the automatic transition and the return focus: all four jobs came to an end,
        // whoever won.
        EXPECT_EQ(finished.load(), 4);
        EXPECT_EQ(world.traces("model.focus.committed").size(), static_cast<std::size_t>(committed.load())) << "committed exactly when it succeeded";
        // How many restores run depends on the schedule, so the two counters are compared with
        // each other and not with a fixed number.
        EXPECT_EQ(world.cycleModel.finishes.load(), world.cycleModel.restores.load()) << "each started restore finished once";
        EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "every transition finished";
    });
}

}  // namespace
}  // namespace corvane
