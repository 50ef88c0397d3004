#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"

namespace corvane {
namespace {

// Halves on the simulated desktop: WorkArea 1 holds "Mail - Inbox", which
// the system and the model focus; WorkArea 2 holds "Editor - Draft" at a
// frame of its own. Transition 1 is current, owned by an automatic update;
// the real executor runs with the production deadlines in virtual time.
struct WorkAreaFocusWorld : testing::FocusModelWorld {
    WorkAreaFocusWorld() {
        // Activation notices reach the controller as at start-up.
        world().setNotificationCenters(notices, nullptr);
        notices->addObserver(std::string(workspace_notification::kApplicationDidActivate), [this](const Notification& note) {
            const auto found = note.userInfo.find(workspace_notification::kApplicationKey);
            if (found == note.userInfo.end()) return;
            const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
            if (application == nullptr || !*application) return;
            std::optional<Date> launchDate;
            if (const auto seconds = (*application)->launchDate()) launchDate = Date::fromSecondsSince1970(*seconds);
            windows.observeApplicationActivation((*application)->processIdentifier(), launchDate);
        });
        inbox = open("Mail", "Inbox", Rect(50, 50, 300, 200));
        draft = open("Editor", "Draft", Rect(100, 100, 400, 300));
        stack(1, {inbox});
        stack(2, {draft});
        profile->setInitialized(true);
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(inbox->trackingID());
        world().focusWindow(windowNumbers.at("Inbox"));
        transition = makeFocusTransitionCurrent(1);
        owner = FocusTransitionOwnerMode::automatic({*operations.automaticOperationLease(), closure.knownIntentRevision()});
        focusExecutor->setStructuralPublication(
            [this](const DesktopProfile& desktop, const LayoutManager::Snapshots&, FocusTransitionID) { structural.push_back(desktop.nativeSpaceID()); });
        systemLog.clear();
    }

    // On the model queue while the main thread delivers the system's notices.
    WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, WindowFocusRestoration restoration = WindowFocusRestoration::onApplicationActivation) {
        StateLocked<std::optional<std::pair<WorkspaceFocusExecutionResult, std::exception_ptr>>> outcome{std::nullopt, "work-area-focus-outcome"};
        focusRuntime->queue()->async([&] {
            std::pair<WorkspaceFocusExecutionResult, std::exception_ptr> finished;
            try {
                finished.first = focusExecutor->focusActive(workAreaID, profile, transition, restoration, owner, *model);
            } catch (...) {
                finished.second = std::current_exception();
            }
            outcome.withLock([&](auto& stored) { stored = std::move(finished); });
        });
        runtime.runMainLoopUntil([&] { return outcome.snapshot().has_value(); }, 5);
        auto finished = *outcome.snapshot();
        if (finished.second) std::rethrow_exception(finished.second);
        return finished.first;
    }
    // The error's text, "" when it succeeded.
    std::string failureOf(std::int64_t workAreaID) {
        try {
            focusActive(workAreaID);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    std::optional<WindowNumber> systemFocus() const {
        const auto front = world().frontmostPID();
        return front ? world().focusedWindow(*front) : std::nullopt;
    }

    std::shared_ptr<SimNotificationCenter> notices = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<WorkspaceFocusExecutor> focusExecutor = std::make_shared<WorkspaceFocusExecutor>(
        std::vector<double>{0.0, 0.016, 0.05}, [this](double seconds) { runtime.sleep(seconds); }, [this] { return runtime.uptime(); });
    std::shared_ptr<ManagedWindow> inbox;
    std::shared_ptr<ManagedWindow> draft;
    FocusTransitionID transition{};
    FocusTransitionOwnerMode owner = FocusTransitionOwnerMode::ordinaryObservation();
    std::vector<std::string> structural;
};

constexpr const char* kWorkAreaSuperseded = "A newer focus transition superseded this operation.";
constexpr const char* kWorkAreaDraftNotConfirmed = "Could not confirm focused-window and front-order convergence for Editor - Draft.";

TEST(WorkAreaFocus, FocusesTheFrontWindowInItsFrameAndCommitsTheVerifiedFocusOnce) {
    const struct {
        const char* name;
        WindowFocusRestoration restoration;
        std::string cause;
    } cases[] = {
        {"a WorkArea focus", WindowFocusRestoration::onApplicationActivation, "cause=work-area-focus"},
        {"a Desktop visit", WindowFocusRestoration::desktopVisit, "cause=saved-desktop-front"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        const auto before = world.profile->revision();

        const auto result = world.focusActive(2, testCase.restoration);

        EXPECT_EQ(result.message, "Focused Desktop 1, WorkArea 2: Editor - Draft.");
        EXPECT_EQ(result.verifiedFocusedWindow, world.draft);
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
        EXPECT_EQ(world.frameOf("Draft"), world.model->layoutApplier().accessibilityFrameForWorkArea(*world.workArea(2), world.profile->displayIdentifier()));
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
        EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
        EXPECT_EQ(world.profile->revision().sequence, before.sequence + 1) << "one new revision";
        const auto committed = world.traces("model.focus.committed");
        ASSERT_EQ(committed.size(), 1u);
        EXPECT_NE(committed[0].find(testCase.cause), std::string::npos) << committed[0];
        EXPECT_NE(committed[0].find("workArea=2"), std::string::npos) << committed[0];
        ASSERT_FALSE(world.presentation->observed.empty());
        EXPECT_EQ(world.presentation->observed.back(), "Draft in 2 1") << "the highlight follows the commit";
    }
}

TEST(WorkAreaFocus, AnUnknownWorkAreaLeavesTheModelUntouched) {
    WorkAreaFocusWorld world;
    const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
    EXPECT_EQ(world.failureOf(9), "Unknown work area: 9.");
    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    EXPECT_TRUE(world.world().effects().empty() || world.writeOrder().empty()) << "no frame written";
}

TEST(WorkAreaFocus, AWorkAreaShowingNoWindowIsOnlySelected) {
    const struct {
        const char* name;
        bool windowOnAnotherDesktop;
        std::size_t emptyTraces;
    } cases[] = {
        {"an empty stack", false, 0},
        {"its window is on another Desktop", true, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        if (testCase.windowOnAnotherDesktop) {
            world.stack(2, {world.open("Notes", "Elsewhere", Rect(100, 100, 400, 300), 2)});
        } else {
            world.stack(2, {});
        }
        world.systemLog.clear();

        const auto result = world.focusActive(2);

        EXPECT_EQ(result.message, "Selected Desktop 1, empty WorkArea 2.");
        EXPECT_FALSE(result.verifiedFocusedWindow);
        EXPECT_EQ(world.traces("focus.active.empty-with-tracked-windows").size(), testCase.emptyTraces);
        EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
        EXPECT_EQ(world.structural, std::vector<std::string>{world.profile->nativeSpaceID()});
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Inbox")) << "the system's focus is left alone";
    }
}

TEST(WorkAreaFocus, AFailedFocusPutsTheModelAndFrameBackAndFollowsTheSystem) {
    WorkAreaFocusWorld world;
    world.world().configureApplication(world.desktop.pid("Editor"), [](SimApplication& app) { app.acceptsActivation = false; });

    EXPECT_EQ(world.failureOf(2), kWorkAreaDraftNotConfirmed);

    EXPECT_EQ(world.frameOf("Draft"), Rect(100, 100, 400, 300)) << "WorkArea focus rollback";
    // The memento, then the focus the system still shows.
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
    EXPECT_EQ(world.profile->activeWorkAreaID(), 1);
    EXPECT_TRUE(world.traces("model.focus.committed").empty());
    const auto reconciled = world.traces("model.focus.reconciled-after-failure");
    ASSERT_EQ(reconciled.size(), 1u);
    EXPECT_NE(reconciled[0].find("context=focus-active"), std::string::npos) << reconciled[0];
}

TEST(WorkAreaFocus, AHiddenStoredIndexGivesThePreferredVisibleWindowUntilAFailureBringsItBack) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "focus fails" : "focus succeeds");
        WorkAreaFocusWorld world;
        const auto hidden = world.open("Editor", "Hidden", Rect(100, 100, 400, 300), 2);
        world.stack(2, {hidden, world.draft}, 0);
        if (fails) world.world().configureApplication(world.desktop.pid("Editor"), [](SimApplication& app) { app.acceptsActivation = false; });

        const std::string failure = world.failureOf(2);

        EXPECT_EQ(failure, fails ? kWorkAreaDraftNotConfirmed : "");
        EXPECT_EQ(world.profile->runtimeWindowRegistry()->focusedIndex(2), fails ? 0 : 1);
    }
}

TEST(WorkAreaFocus, ASupersededOrRefusedFocusOnlyRestoresTheMemento) {
    const struct {
        const char* name;
        std::function<void(WorkAreaFocusWorld&)> arrange;
        bool frameWritten;
    } cases[] = {
        {"the owner's generation moved on before the frame write",
         [](WorkAreaFocusWorld& w) { w.owner = FocusTransitionOwnerMode::automatic({AutomaticWorkspaceOperationLease{999}, w.closure.knownIntentRevision()}); },
         false},
        {"the commit is refused after an explicit operation began",
         [](WorkAreaFocusWorld& w) { w.closure.beforeClosureSensitiveCommit = [&w] { w.operations.beginExplicitOperation(); }; }, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        testCase.arrange(world);
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
        const auto revision = world.profile->revision();

        EXPECT_EQ(world.failureOf(2), kWorkAreaSuperseded);

        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_TRUE(world.traces("model.focus.reconciled-after-failure").empty()) << "no reconciliation";
        EXPECT_TRUE(world.traces("model.focus.committed").empty());
        EXPECT_EQ(world.frameOf("Draft") != Rect(100, 100, 400, 300), testCase.frameWritten) << "no rollback either";
    }
}

}  // namespace
}  // namespace corvane
