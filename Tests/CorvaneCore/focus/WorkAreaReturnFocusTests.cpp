/*
 * Drives the executor's return of focus to a window in another WorkArea on a simulated desktop,
 * and checks the outcome as well as what is left behind. A test builds a fresh ReturnFocusWorld,
 * arranges stacks, window lists or faults, and calls returnFocus, which turns the executor's
 * exceptions into a string to compare. ReturnFocusModel stands between the executor and the layout
 * manager, noting the focus request and the phases asked for. State to be compared is read after
 * the arranging and before the call, since arranging changes it too. The deadlines run on the
 * world's own clock, so the time a refusal takes can be measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusExecutionModel.hpp"
#include "CorvaneCore/focus/WorkAreaFocusTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {
namespace {

using testing::WorkAreaFocusWorld;

// The layout manager as the executor's model; a test may make another
// application frontmost once the focus request was made.
class ReturnFocusModel final : public LayoutManagerFocusExecutionModel {
public:
    using LayoutManagerFocusExecutionModel::LayoutManagerFocusExecutionModel;

    WindowFocusAttempt focus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                             WindowFocusRestoration restoration, FocusTransitionID transactionID) override {
        // The flag is set before the base call, so a frontmost query made while the base is still
        // focusing already gets the override.
        focusRequested = true;
        return LayoutManagerFocusExecutionModel::focus(window, preservation, restoration, transactionID);
    }
    std::optional<std::int32_t> frontmostApplicationPID() override {
        // Both conditions are needed: before the focus request the base's answer passes through,
        // so an override changes only what the executor learns after it asked for focus.
        if (focusRequested && frontmostAfterFocus) return frontmostAfterFocus;
        return LayoutManagerFocusExecutionModel::frontmostApplicationPID();
    }
    bool advanceFocusTransition(FocusTransitionID transactionID, FocusTransitionPhase phase) override {
        // The phase is noted before the base decides on it, so the list holds the phases asked
        // for, including one the base may refuse.
        phases.push_back(phase);
        return LayoutManagerFocusExecutionModel::advanceFocusTransition(transactionID, phase);
    }

    bool focusRequested = false;
    // Empty leaves the base's answer in force, which is what the tests that never set it rely on.
    std::optional<std::int32_t> frontmostAfterFocus;
    std::vector<FocusTransitionPhase> phases;
};

// Mail - Inbox is the front window of WorkArea 1 and has focus; the focus
// returns to Editor - Draft in WorkArea 2 with Inbox kept in front.
struct ReturnFocusWorld : WorkAreaFocusWorld {
    // The executor sleeps and reads the time through the world's runtime, so the deadlines pass in
    // that clock. The lambdas may capture this because the base, built before the executor, holds
    // the runtime.
    explicit ReturnFocusWorld(std::vector<double> deadlines = {0.0, 0.016, 0.05})
        : executor(std::move(deadlines), [this](double s) { runtime.sleep(s); }, [this] { return runtime.uptime(); }, windows) {}

    // The failure code's name, "" when it succeeded, or another error's text.
    std::string returnFocus(const std::shared_ptr<ManagedWindow>& target, std::int64_t workAreaID = 2, const WorkspaceFocusExecutor::Windows& placed = {},
                            const WorkspaceFocusExecutor::Windows& prevalidated = {}) {
        return onModelQueueWhileMainRuns<std::string>([&]() -> std::string {
            try {
                executor.executeWorkAreaReturnFocus(target, profile, workAreaID, placed, prevalidated, transition, owner,
                                                    static_cast<WorkspaceFocusExecutionModel&>(returnModel));
            } catch (const WindowClosureFailure& error) {
                return std::string(caseName(error.code()));
            } catch (const std::exception& error) {
                // The prefix keeps an unexpected exception from equalling one of the bare code
                // names, so the comparison fails and shows the exception's text.
                return std::string("other: ") + error.what();
            }
            return "";
        });
    }
    Rect workAreaFrame(std::int64_t id) const {
        return model->layoutApplier().accessibilityFrameForWorkArea(*workArea(id), profile->displayIdentifier());
    }
    // The same window under the same tracking id, but another window number.
    std::shared_ptr<ManagedWindow> impostorOf(const ManagedWindow& window) const {
        // Element, process, launch date and tracking id are the window's own, so only the window
        // number can expose the impostor. The number is the original plus 999, or 999 when the
        // window has none.
        return ManagedWindow::make({.element = window.element(), .appElement = window.appElement(), .pid = window.pid(), .appName = window.appName(),
                                    .bundleIdentifier = window.bundleIdentifier(), .title = window.title(), .role = "AXWindow",
                                    .subrole = "AXStandardWindow", .windowID = window.windowID().value_or(0) + 999,
                                    .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber, .processLaunchDate = window.processLaunchDate(),
                                    .trackingID = window.trackingID()});
    }
    std::string collateralTrace() const {
        const auto lines = traces("focus.closure-collateral.verify");
        // The last line wins when the check was traced repeatedly. The placeholder contains no
        // repair count, so a search for one fails and the message shows that nothing was traced.
        return lines.empty() ? "<none>" : lines.back();
    }

    WorkspaceFocusExecutor executor;
    // Wraps the world's own model and goes to the executor with each call, so what it recorded can
    // be read once the call has returned.
    ReturnFocusModel returnModel{*model};
};

TEST(WorkAreaReturnFocus, FocusesTheSuccessorInItsFrameKeepsTheOtherFrontWindowsAndLeavesTheModel) {
    ReturnFocusWorld world;
    // The fingerprint and the revision are kept apart because they could change independently;
    // both must survive a successful return of focus.
    const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
    const auto revision = world.profile->revision();

    EXPECT_EQ(world.returnFocus(world.draft, 2, {world.inbox}), "");

    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
    // Success moves the window: Draft starts at (100, 100, 400, 300), as the rollback tests show,
    // and must end in the frame computed for WorkArea 2.
    EXPECT_EQ(world.frameOf("Draft"), world.workAreaFrame(2));
    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before) << "the caller commits";
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_NE(world.collateralTrace().find("remainingFrontRepairs=0"), std::string::npos) << world.collateralTrace();
    EXPECT_TRUE(world.traces("model.focus.committed").empty());
    // With Inbox still in front there is nothing to repair, so the repair phase must not be asked
    // for and verifying is the last phase.
    EXPECT_EQ(std::ranges::count(world.returnModel.phases, FocusTransitionPhase::restoringFrontWindows), 0);
    EXPECT_EQ(world.returnModel.phases.back(), FocusTransitionPhase::verifying);
}

TEST(WorkAreaReturnFocus, ASuccessorThatIsNoLongerThatWorkAreasLiveWindowIsUnavailable) {
    // Each target function first brings its world into the state named, then returns the window to
    // focus. Five different causes must end in the same failure code.
    const struct {
        const char* name;
        std::function<std::shared_ptr<ManagedWindow>(ReturnFocusWorld&)> target;
    } cases[] = {
        {"not in the stack", [](ReturnFocusWorld& w) { return w.inbox; }},
        {"another native window under its tracking id", [](ReturnFocusWorld& w) { return w.impostorOf(*w.draft); }},
        {"its element is gone",
         [](ReturnFocusWorld& w) {
             // The process query reports an invalid element here and an incomplete call in the
             // next case. A definite loss and a mere lack of knowledge are refused alike.
             w.world().injectWindowFault(w.windowNumbers.at("Draft"), SimAXFault{.call = AXCall::pid, .error = AXError::invalidUIElement});
             return w.draft;
         }},
        {"its liveness is unknown",
         [](ReturnFocusWorld& w) {
             w.world().injectWindowFault(w.windowNumbers.at("Draft"), SimAXFault{.call = AXCall::pid, .error = AXError::cannotComplete});
             return w.draft;
         }},
        {"not manageable",
         [](ReturnFocusWorld& w) {
             const auto dialog = w.open("Editor", "Find", Rect(100, 100, 400, 300), 0, "AXDialog");
             // The dialog is put into the stack of WorkArea 2, so it passes as a member and only
             // its AXDialog kind is left to refuse it.
             w.stack(2, {dialog, w.draft});
             return dialog;
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ReturnFocusWorld world;
        const auto target = testCase.target(world);
        // Read after the target function, because some cases restack windows and that change is
        // not the executor's. Clearing the effects likewise leaves only writes made by the call
        // for the check below.
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
        world.world().clearEffects();

        EXPECT_EQ(world.returnFocus(target), "successorUnavailable");

        EXPECT_TRUE(world.writeOrder().empty()) << "no frame written";
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
        // The refusal must come before the model is asked to focus, so there is no focus to undo.
        EXPECT_FALSE(world.returnModel.focusRequested);
    }
}

// Inbox is in front; "Loose" is held by no Desktop and "Behind" stands
// behind the successor in its own WorkArea, so either one kept would never
// count as in front.
TEST(WorkAreaReturnFocus, OnlyLiveCollateralWindowsOfOtherWorkAreasAreKeptInFront) {
    // Both lists start empty and a case fills the ones it needs. The result tells whether a window
    // was kept: a kept window that cannot count as in front yields zOrderNotVerified, a dropped
    // one yields success.
    const struct {
        const char* name;
        std::function<void(ReturnFocusWorld&, WorkspaceFocusExecutor::Windows&, WorkspaceFocusExecutor::Windows&)> arrange;
        const char* result;
    } cases[] = {
        {"a prevalidated window whose role cannot be read is dropped",
         [](ReturnFocusWorld& w, auto&, auto& prevalidated) {
             const auto loose = w.open("Notes", "Loose", Rect(600, 100, 300, 200));
             // Loose is held by no Desktop here as well, so keeping it would fail as in the next
             // case. Success therefore proves that the unreadable role removed it.
             w.world().injectWindowFault(w.windowNumbers.at("Loose"), SimAXFault{.call = AXCall::read, .name = "AXRole", .error = AXError::failure});
             prevalidated = {loose};
         },
         ""},
        {"a prevalidated window held by no Desktop is kept and never in front",
         [](ReturnFocusWorld& w, auto&, auto& prevalidated) { prevalidated = {w.open("Notes", "Loose", Rect(600, 100, 300, 200))}; }, "zOrderNotVerified"},
        {"a listed window now in the return WorkArea is not kept",
         [](ReturnFocusWorld& w, auto& placed, auto&) {
             const auto behind = w.open("Notes", "Behind", Rect(600, 100, 300, 200));
             // Behind is below Draft in the stack of WorkArea 2. Kept, it could not pass the front
             // check; since the target's own WorkArea is left out, only Inbox remains to be
             // checked.
             w.stack(2, {w.draft, behind});
             placed = {behind, w.inbox};
         },
         ""},
        {"a window listed twice is kept once", [](ReturnFocusWorld& w, auto& placed, auto& prevalidated) { placed = prevalidated = {w.inbox, w.inbox}; },
         ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ReturnFocusWorld world;
        WorkspaceFocusExecutor::Windows placed;
        WorkspaceFocusExecutor::Windows prevalidated;
        testCase.arrange(world, placed, prevalidated);
        EXPECT_EQ(world.returnFocus(world.draft, 2, placed, prevalidated), testCase.result);
    }
}

TEST(WorkAreaReturnFocus, AFocusTheSystemDidNotConfirmRollsTheFrameBack) {
    // One case fails because the application refuses activation, the other because Mail's process
    // is reported frontmost after the request. The codes differ, but both must undo the frame.
    const struct {
        const char* name;
        std::function<void(ReturnFocusWorld&)> arrange;
        const char* result;
    } cases[] = {
        {"activation refused",
         [](ReturnFocusWorld& w) { w.configureEditor([](SimApplication& app) { app.acceptsActivation = false; }); }, "focusNotVerified"},
        {"focused, but another application frontmost", [](ReturnFocusWorld& w) { w.returnModel.frontmostAfterFocus = w.desktop.pid("Mail"); },
         "frontmostProcessMismatch"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ReturnFocusWorld world;
        testCase.arrange(world);
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);

        EXPECT_EQ(world.returnFocus(world.draft, 2, {world.inbox}), testCase.result);

        // This is the frame Draft had before the call. A frame equal to that of WorkArea 2 would
        // mean that the move survived the failed focus.
        EXPECT_EQ(world.frameOf("Draft"), Rect(100, 100, 400, 300)) << "closure-successor-focus-rollback";
        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    }
}

TEST(WorkAreaReturnFocus, ACollateralWindowHeldByTwoDesktopsOrNoneFailsAfterTheLastDeadline) {
    for (const bool twoDesktops : {false, true}) {
        SCOPED_TRACE(twoDesktops ? "two Desktops hold it" : "no Desktop holds it");
        ReturnFocusWorld world;
        const auto loose = world.open("Notes", "Loose", Rect(600, 100, 300, 200));
        // A window needs exactly one holder. Loose starts with none; the second pass puts it into
        // WorkArea 1 here and into a stack of the second Desktop, which makes its holder
        // ambiguous.
        if (twoDesktops) {
            world.stack(1, {world.inbox, loose});
            const auto other = world.secondDesktop();
            other->runtimeWindowRegistry()->replaceStack({loose}, 0, {}, 1, other->nativeSpaceID());
        }
        // Taken after the arranging, so only time spent in the call counts.
        const double start = world.now();

        EXPECT_EQ(world.returnFocus(world.draft, 2, {}, {loose}), "zOrderNotVerified");

        // The default deadlines end at 0.05, so a failure reported earlier would have skipped a
        // later check. The 1e-9 allows for rounding in the subtraction.
        EXPECT_GE(world.now() - start, 0.05 - 1e-9) << "checked until the last deadline";
        EXPECT_NE(world.collateralTrace().find("remainingFrontRepairs=1"), std::string::npos) << world.collateralTrace();
        // A front order that cannot be verified undoes the frame just as a missing focus does.
        EXPECT_EQ(world.frameOf("Draft"), Rect(100, 100, 400, 300));
    }
}

TEST(WorkAreaReturnFocus, WithoutDeadlinesTheFrontOrderIsCheckedOnceAndAccepted) {
    // The empty vector replaces the three default deadlines. The arrangement is otherwise that of
    // the previous test without a second Desktop, which failed.
    ReturnFocusWorld world(std::vector<double>{});
    const auto loose = world.open("Notes", "Loose", Rect(600, 100, 300, 200));

    EXPECT_EQ(world.returnFocus(world.draft, 2, {}, {loose}), "");

    // The trace still counts one window not in front. The check did run, and its result was
    // reported without turning the call into a failure.
    EXPECT_NE(world.collateralTrace().find("remainingFrontRepairs=1"), std::string::npos) << world.collateralTrace();
    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
}

}  // namespace
}  // namespace corvane
