/*
 * Exercises the direct commits of WorkspaceStateStore, which set a focus, clear an accepted focus
 * or reorder one stack without a proposal. The two focus commits answer a refusal with false,
 * whereas a refused reorder throws a CommitError; either way the world must equal the snapshot
 * taken before. Repeating a commit whose result is already in place succeeds without publishing.
 * Tests that start from an existing focus use FocusedWorld, which commits one and then empties the
 * publication counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/CommitTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using CommitError = WorkspaceStateStore::CommitError;

// Desktop A focused on window 1 in WorkArea 1, committed like a verified focus.
struct FocusedWorld : CommitWorld {
    FocusedWorld() {
        // Uses EXPECT because the ASSERT macros return from the function and cannot be used in a
        // constructor. The three flags update the selection, record the activation and publish.
        EXPECT_TRUE(store.commitFocus(*pool(1), 1, a, true, true, true));
        // Drops the publication of the setup, so that a test counts only its own commits.
        publications.clear();
    }
};

TEST(StateStoreFocusCommit, FocusingAnotherWorkAreaMovesTheRestorationStatesAndTheSelectionOnlyWhenAsked) {
    for (const bool updateSelection : {true, false}) {
        SCOPED_TRACE(updateSelection ? "updating the selection" : "keeping the selection");
        FocusedWorld w;
        ASSERT_EQ(w.a->restorationState(1), WorkAreaRestorationState::verifiedFocused);
        ASSERT_TRUE(w.store.commitFocus(*w.pool(3), 2, w.a, updateSelection, false, true));
        // Compares the whole map, so a state left behind for WorkArea 1 would fail as well.
        EXPECT_EQ(w.a->restorationStateByWorkAreaID(), (std::map<std::int64_t, WorkAreaRestorationState>{{2, WorkAreaRestorationState::verifiedFocused}}));
        EXPECT_EQ(w.a->focusedWorkAreaID(), 2);
        EXPECT_EQ(w.a->focusedWindowTrackingID(), w.id(3));
        // WorkArea 1 was active before; focus moves to 2 in both runs, but the selection follows
        // only on request.
        EXPECT_EQ(w.a->activeWorkAreaID(), updateSelection ? 2 : 1);
        EXPECT_EQ(w.publications[kDesktopA], 1);
    }
}

TEST(StateStoreFocusCommit, RecordingActivationMovesTheWindowToTheEndOfTheHistory) {
    for (const bool recordsActivation : {true, false}) {
        SCOPED_TRACE(recordsActivation ? "recording activation" : "front window only");
        CommitWorld w;
        ASSERT_EQ(numbersOf(w.a->runtimeWindowRegistry()->activationHistory(1)), (Numbers{1, 2}));
        ASSERT_TRUE(w.store.commitFocus(*w.pool(1), 1, w.a, true, recordsActivation, true));
        EXPECT_EQ(w.a->runtimeWindowRegistry()->focusedTrackingID(1), w.id(1));
        // The end of the history is the most recent activation: recording window 1 turns {1, 2}
        // into {2, 1}. Without recording, window 1 is in front all the same and the history stays.
        EXPECT_EQ(numbersOf(w.a->runtimeWindowRegistry()->activationHistory(1)), recordsActivation ? (Numbers{2, 1}) : (Numbers{1, 2}));
    }
}

TEST(StateStoreFocusCommit, RefusedFocusLeavesTheModelAsItWas) {
    struct Row {
        const char* name;
        std::function<void(CommitWorld&)> prepare;
        std::uint32_t window;
        std::int64_t workAreaID;
        bool enforceWithoutRegistry = false;
    };
    const std::vector<Row> rows{
        {"a window in another WorkArea", [](CommitWorld&) {}, 3, 1},
        {"a WorkArea the layer lacks", [](CommitWorld&) {}, 1, 9},
        {"a model that already breaks an invariant, for a harmless focus",
         [](CommitWorld& w) { w.a->activeLayer()->runtimeWindowRegistry()->setPlacement(WindowPlacement::assigned(kDesktopB, 1), w.pool(2)); }, 1, 1},
        {"enforcement without a registry", [](CommitWorld&) {}, 1, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CommitWorld w;
        // Runs before the snapshot, so a model broken here has to survive the refusal in its
        // broken form.
        row.prepare(w);
        const WorkspaceStateStore store{row.enforceWithoutRegistry ? nullptr : w.registry, true, w.logs.log};
        const auto before = w.world();
        EXPECT_FALSE(store.commitFocus(*w.pool(row.window), row.workAreaID, w.a, true, true, true));
        expectUnchanged(before, w.world());
        EXPECT_TRUE(w.publications.empty());
    }
}

TEST(StateStoreFocusCommit, CommittingTheFocusThatIsAlreadyThereChangesNothing) {
    FocusedWorld w;
    const auto before = w.world();
    // Returns true even though nothing happens: callers cannot take success as a sign that
    // something was published.
    EXPECT_TRUE(w.store.commitFocus(*w.pool(1), 1, w.a, true, false, true));
    expectUnchanged(before, w.world());
    EXPECT_TRUE(w.publications.empty());
}

TEST(StateStoreFocusCommit, FocusWithoutPublicationKeepsTheRevision) {
    CommitWorld w;
    const auto revision = w.a->revision();
    EXPECT_TRUE(w.store.commitFocus(*w.pool(2), 1, w.a, true, true, false));
    EXPECT_EQ(w.a->focusedWindowTrackingID(), w.id(2));
    EXPECT_EQ(w.a->revision(), revision);
}

TEST(StateStoreFocusCommit, ClearingAcceptedFocusResetsTheFocusedWorkAreaAndPublishesOnce) {
    FocusedWorld w;
    EXPECT_TRUE(w.store.commitAcceptedFocusClear(w.a, true));
    EXPECT_EQ(w.a->focusedWindowTrackingID(), std::nullopt);
    EXPECT_EQ(w.a->focusedWorkAreaID(), std::nullopt);
    EXPECT_EQ(w.a->restorationState(1), WorkAreaRestorationState::none);
    // Desktop focus and the front window of a WorkArea are separate; clearing the first leaves the
    // second alone.
    EXPECT_EQ(w.a->runtimeWindowRegistry()->focusedTrackingID(1), w.id(1)) << "the WorkArea keeps its front window";
    EXPECT_EQ(w.publications[kDesktopA], 1);

    // Clearing again is already done: nothing is checked or published.
    const WorkspaceStateStore unregistered{nullptr, true, w.logs.log};
    // This store refuses a clear that has focus to remove, since it enforces without a registry.
    // It returns true here because the lack of focus is noticed before that check.
    EXPECT_TRUE(unregistered.commitAcceptedFocusClear(w.a, true));
    EXPECT_EQ(w.publications[kDesktopA], 1);
}

TEST(StateStoreFocusCommit, ClearingAFocusedWindowWithoutFocusedWorkAreaResetsNoRestorationState) {
    CommitWorld w;
    w.a->setRestorationState(WorkAreaRestorationState::selectedUnfocused, 1);
    // Sets a focused window without its WorkArea, which is invalid. The clear still succeeds,
    // since it is judged by the model it leaves, and with no focused WorkArea there is no
    // restoration state to reset.
    w.a->setFocusedWindowTrackingID(w.id(1));
    EXPECT_TRUE(w.store.commitAcceptedFocusClear(w.a, false));
    EXPECT_EQ(w.a->focusedWindowTrackingID(), std::nullopt);
    EXPECT_EQ(w.a->restorationState(1), WorkAreaRestorationState::selectedUnfocused);
}

TEST(StateStoreFocusCommit, ClearingFocusOnAModelThatStaysInvalidIsUndone) {
    struct Row {
        const char* name;
        bool withRegistry;
        std::function<void(CommitWorld&)> breakModel;
    };
    const std::vector<Row> rows{
        {"enforcement without a registry", false, [](CommitWorld&) {}},
        {"another broken invariant",
         true,
         [](CommitWorld& w) { w.a->activeLayer()->runtimeWindowRegistry()->setPlacement(WindowPlacement::assigned(kDesktopB, 1), w.pool(2)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FocusedWorld w;
        // The clear would remove the focus but not this fault, so the focus has to come back when
        // validation fails.
        row.breakModel(w);
        const WorkspaceStateStore store{row.withRegistry ? w.registry : nullptr, true, w.logs.log};
        const auto before = w.world();
        EXPECT_FALSE(store.commitAcceptedFocusClear(w.a, true));
        expectUnchanged(before, w.world());
        EXPECT_TRUE(w.publications.empty());
    }
}

TEST(StateStoreStackOrderCommit, TheFocusedWindowKeepsItsPlaceInFrontAndTheHistoryStays) {
    CommitWorld w;
    stack(*w.a->activeLayer(), w.pool, 1, {1, 2, 5}, 1);
    w.a->runtimeWindowRegistry()->recordActivatedTrackingID(w.id(2), 1);
    const auto history = w.a->runtimeWindowRegistry()->activationHistory(1);
    w.publications.clear();

    // The null layer stands for the Desktop's active layer.
    w.store.commitStackOrder({w.id(5), w.id(1), w.id(2)}, 1, nullptr, w.a);
    EXPECT_EQ(w.stackIn(w.a, 1), (Numbers{5, 1, 2}));
    // The index follows the window: window 2 moved from position 1 in {1, 2, 5} to position 2 in
    // {5, 1, 2}.
    EXPECT_EQ(w.a->workAreas().at(1)->focusedIndex(), 2);
    EXPECT_EQ(w.a->runtimeWindowRegistry()->activationHistory(1), history);
    EXPECT_EQ(w.publications[kDesktopA], 1);

    w.store.commitStackOrder({w.id(5), w.id(1), w.id(2)}, 1, nullptr, w.a);
    EXPECT_EQ(w.publications[kDesktopA], 1) << "the same order again publishes nothing";
}

TEST(StateStoreStackOrderCommit, ReordersAStackOfTheGivenLayer) {
    CommitWorld w;
    const auto hidden = addLayer(*w.a, "Hidden");
    stack(*hidden, w.pool, 2, {6, 7});
    w.store.commitStackOrder({w.id(7), w.id(6)}, 2, hidden, w.a);
    EXPECT_EQ(stackOf(*hidden, 2), (Numbers{7, 6}));
    // The active layer's stack stays as it was, since only the given layer is reordered.
    EXPECT_EQ(w.stackIn(w.a, 1), (Numbers{1, 2}));
}

TEST(StateStoreStackOrderCommit, AnOrderThatChangesTheMembersIsRefused) {
    // The stack is {1, 2}. Comparing lengths alone would let {1, 3} pass, and comparing sets alone
    // would let {1, 2, 2} pass, so both rows are needed.
    const std::vector<std::pair<const char*, std::vector<std::uint32_t>>> rows{
        {"one window missing", {2}},
        {"a window of another WorkArea added", {1, 2, 3}},
        {"a window listed twice", {1, 2, 2}},
        {"the same length with a stranger", {1, 3}},
    };
    for (const auto& [name, numbers] : rows) {
        SCOPED_TRACE(name);
        CommitWorld w;
        const auto before = w.world();
        expectCommitError([&] { w.store.commitStackOrder(trackingIDs(numbers), 1, nullptr, w.a); },
                          CommitError::invariantViolation({"stack-reorder-membership-changed"}));
        expectUnchanged(before, w.world());
    }
    CommitWorld w;
    // An empty order for a WorkArea that does not exist is refused too, and not taken for an
    // unchanged empty stack.
    expectCommitError([&] { w.store.commitStackOrder({}, 9, nullptr, w.a); }, CommitError::invariantViolation({"stack-reorder-membership-changed"}));
}

}  // namespace
}  // namespace corvane
