// The one correction a verified closure transaction gets when a late focus
// callback shows another window in front of its successor.

#include <gtest/gtest.h>

#include "ClosureRestorationWorld.hpp"

namespace corvane::testing {
namespace {

using CorrectionKind = WindowClosureFocusCallbackDisposition::Kind;

// A transaction verified on window 9 (the sample focused it), with the
// system's focus since moved to the fallback window.
struct CorrectionWorld : ClosureRestorationWorld {
    // The transaction is begun before the focus is moved, because beginning it focuses the
    // successor and would undo the move. The check is an EXPECT since a fatal assertion returns
    // from its function, which a constructor does not allow.
    CorrectionWorld() {
        lease = claim();
        EXPECT_EQ(begin(lease), "Focused Desktop 1, WorkArea 1.");
        model->focused = restorationWindow(kFallback);
        model->frontmost = 501;
    }
    // The fallback's callback, as the focus model reports it now.
    WindowClosureFocusCallbackDisposition foreignCallback() {
        // The result depends on the transaction's state at the time of the call, and asking has an
        // effect: an answer of corrective focus uses up the correction.
        return coordinator.callbackDisposition(window(kFallback), window(kFallback), 501, 4, now(), std::nullopt, 0.6);
    }
    std::size_t endings(const char* event) const { return traces(event).size(); }

    WindowClosureLease lease;
};

TEST(ClosureCorrection, AVerifiedTransactionIsCorrectedOnceBetweenSuccessorRecords) {
    CorrectionWorld world;
    ASSERT_EQ(world.foreignCallback(), WindowClosureFocusCallbackDisposition::correctiveFocus(world.lease.transactionID));
    EXPECT_EQ(world.foreignCallback().kind, CorrectionKind::withheld) << "no second correction without a new successor record";

    // The callback only grants the correction; this call carries it out. It must commit the
    // successor again, which is why window kSuccessor appears twice below, once from the start and
    // once from here.
    world.restoration->attemptWindowClosureCorrection(world.lease.transactionID);

    EXPECT_EQ(world.model->committedSuccessors, (std::vector<Uuid>{tracking(kSuccessor), tracking(kSuccessor)}));
    EXPECT_EQ(world.model->focused, world.model->successor);
    EXPECT_TRUE(world.coordinator.transactionLease(world.lease.transactionID)) << "it goes on to its drain";
    EXPECT_EQ(world.endings("workspace.window-closure.superseded") + world.endings("workspace.window-closure.failed"), 0u);
}

TEST(ClosureCorrection, ACorrectionThatNoLongerHoldsEndsTheTransactionWithItsCode) {
    struct Case {
        const char* name;
        std::function<void(CorrectionWorld&)> arrange;
        const char* ending;
        const char* code;
    };
    const std::vector<Case> cases{
        {"the successor's process relaunched",
         [](CorrectionWorld& w) {
             // The process number, window number and tracking id stay as they were and only the
             // launch date changes, to 4242 s where window() gives process 501 the date 1501 s.
             // That alone makes it another window, so the correction must not focus it.
             ManagedWindow::Init init;
             init.pid = 501;
             init.windowID = kSuccessor;
             init.processLaunchDate = Date::fromSecondsSinceReferenceDate(4242);
             init.trackingID = tracking(kSuccessor);
             w.model->successor = ManagedWindow::make(init);
         },
         "workspace.window-closure.superseded", "superseded"},
        {"the successor is no longer live", [](CorrectionWorld& w) { w.model->successorLiveness = WindowLiveness::invalid; },
         "workspace.window-closure.superseded", "superseded"},
        {"focus stays elsewhere after the executor",
         [](CorrectionWorld& w) {
             // The executor counts its run and reports no failure, but leaves the focus on the
             // fallback. The ending therefore has to come from checking the focus afterwards and
             // not from the executor's answer.
             w.model->focus = [&w](const std::shared_ptr<ManagedWindow>&) {
                 ++w.model->focusExecutions;
                 return std::optional<WindowClosureFailureCode>();
             };
         },
         "workspace.window-closure.failed", "focusNotVerified"},
        {"the successor is on another Space now",
         [](CorrectionWorld& w) {
             // The failure given by the readiness check is expected unchanged as the code in the
             // trace.
             w.model->readiness = [](ManagedWindow&) -> WindowClosureRestorationModel::Readiness { return WindowClosureFailureCode::successorForeignSpace; };
         },
         "workspace.window-closure.failed", "successorForeignSpace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectionWorld world;
        ASSERT_EQ(world.foreignCallback().kind, CorrectionKind::correctiveFocus);
        // The change is made after the correction was granted and before it runs, so the attempt
        // has to check the conditions again and cannot rely on the callback's decision.
        c.arrange(world);

        world.restoration->attemptWindowClosureCorrection(world.lease.transactionID);
        // The executor's result may be verified later on the queues, so the endings are read only
        // once nothing is left to run.
        ASSERT_TRUE(world.runtime.runUntilIdle());

        const auto ended = world.traces(c.ending);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_NE(ended.front().find(std::string("failureCode=") + c.code), std::string::npos) << ended.front();
        // The single entry is the commit made when the transaction began.
        EXPECT_EQ(world.model->committedSuccessors.size(), 1u) << "nothing more committed";
    }
}

TEST(ClosureCorrection, ASuccessorRecordedWithoutProofOrAnEndedTransactionIsLeftAlone) {
    CorrectionWorld world;
    ASSERT_EQ(world.foreignCallback().kind, CorrectionKind::correctiveFocus);
    // Another successor, recorded while it was not ready.
    ASSERT_TRUE(world.coordinator.setSuccessor(world.lease.transactionID, tracking(kFallback), window(kFallback), 501, std::nullopt));

    // The new successor has no readiness proof, so the attempt neither commits it nor ends the
    // transaction, although the correction had been granted.
    world.restoration->attemptWindowClosureCorrection(world.lease.transactionID);
    EXPECT_EQ(world.model->committedSuccessors.size(), 1u);
    EXPECT_EQ(world.endings("workspace.window-closure.superseded") + world.endings("workspace.window-closure.failed"), 0u);

    ASSERT_TRUE(world.runtime.runUntilIdle());
    // Counted once the queues are idle, so that any further trace can only come from the second
    // attempt.
    const std::size_t endedBefore = world.traces("").size();
    world.restoration->attemptWindowClosureCorrection(world.lease.transactionID);
    EXPECT_EQ(world.traces("").size(), endedBefore) << "a correction after the transaction's end reports nothing";
}

// The window manager's fallback asked for a correction, and before it ran
// the user opened a window that took the keyboard: the correction leaves it
// there and the transaction ends superseded. The fallback itself, a window
// known at the close, is still corrected.
TEST(ClosureCorrection, ACorrectionFindingAWindowMappedSinceTheCloseLeavesItTheKeyboard) {
    for (const bool mappedSince : {true, false}) {
        SCOPED_TRACE(mappedSince ? "a window mapped since has the keyboard" : "the fallback has the keyboard");
        ClosureRestorationWorld world;
        // Here the reservation is made first and goes into both the claim and the start, unlike in
        // CorrectionWorld, which claims without one.
        const auto reservation = world.reserveWindow();
        const auto lease = world.claim(reservation);
        ASSERT_EQ(world.begin(lease, reservation), "Focused Desktop 1, WorkArea 1.");
        world.model->focused = restorationWindow(kFallback);
        ASSERT_EQ(world.coordinator.callbackDisposition(window(kFallback), window(kFallback), 501, 4, world.now(), std::nullopt, 0.6).kind,
                  CorrectionKind::correctiveFocus);
        if (mappedSince) {
            // Window 31 belongs to process 888, which also becomes frontmost. It takes the focus
            // after the correction was granted for the fallback, so the attempt meets another
            // window than the one it was asked to correct.
            world.model->focused = restorationWindow(31, 888);
            world.model->frontmost = 888;
        }

        world.restoration->attemptWindowClosureCorrection(lease.transactionID);
        ASSERT_TRUE(world.runtime.runUntilIdle());
        // The start accounts for one execution. Only the case with the fallback in front adds a
        // second, which brings the focus back to the successor.
        EXPECT_EQ(world.model->focusExecutions, mappedSince ? 1 : 2) << "the sample's focus, and the correction's";
        EXPECT_EQ(world.traces("workspace.window-closure.superseded").size(), mappedSince ? 1u : 0u);
        EXPECT_EQ(world.model->focused->nativeWindowIdentity(), mappedSince ? window(31, 888) : window(kSuccessor));
    }
}

TEST(ClosureCorrection, ALeaseWithLessThanTheCorrectionBudgetLeftIsSuperseded) {
    CorrectionWorld world;
    ASSERT_EQ(world.foreignCallback().kind, CorrectionKind::correctiveFocus);
    // A focus executor whose verification outlasts the whole lease (1.25 s).
    const auto slowExecutor = std::make_shared<WindowClosureRestoration>(WindowClosureRestoration::Collaborators{
        .modelQueue = world.modelQueue,
        .idleQueue = world.idleQueue,
        .closureFocus = world.sharedCoordinator,
        .focusTransitions = world.focus,
        .operations = world.operations,
        .model = world.model,
        .finishFocusTransition = [&world](FocusTransitionID id) { world.focus.complete(id, true); },
        .beginTerminalReconciliation = [](const WindowClosureTerminalReconciliationToken&, bool) {},
        .log = world.log,
        .minimumCorrectionBudget = 1.3});

    // It shares the world's coordinator, queues and model, so it acts on the same transaction. At
    // most 1.25 s of the lease can be left, which is below the budget of 1.3 s, so it is
    // superseded before another successor is committed.
    slowExecutor->attemptWindowClosureCorrection(world.lease.transactionID);
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.traces("workspace.window-closure.superseded").size(), 1u);
    EXPECT_EQ(world.model->committedSuccessors.size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
