#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"
#include "CorvaneCore/overlays/OverlayWindowHostFactories.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "StartupHarness.hpp"
#include "Support/overlays/RecordingOverlayWindows.hpp"

namespace corvane {
namespace {

using testing::StartupHarness;

// The started session delivers focus receipts through the presentation
// controller in the model runtime to the overlays, which refuse one whose
// Desktop is not the one shown; the layout manager's shutdown abandons the
// controller's arbiter, which then admits nothing.
TEST(PresentationStartup, TheSessionsControllerDeliversReceiptsAndItsArbiterStopsAtShutdown) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "PRESENTATION-DESKTOP"});
    std::shared_ptr<WorkspacePresentationController> controller;
    std::shared_ptr<WindowClosureFocusCoordinator> closure;
    std::optional<FocusPresentationReceipt> receipt;
    std::vector<FocusPresentationOutcome> outcomes;
    const NativeWindowIdentity window{{777, Date::fromSecondsSinceReferenceDate(5)}, 42};
    app.at(1, [&] {
        controller = app.session()->components().modelRuntime->components().workspacePresentationController;
        closure = app.session()->components().windowClosureFocus;
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.focusBaseline = WindowClosureFocusBaselineSnapshot{"space", {}, std::nullopt, window, 1};
        });
        receipt = closure->acceptedFocusPresentationReceipt("space", {}, window, 0);
        ASSERT_TRUE(receipt.has_value());
        // Bound as the layout manager binds it; "space" is not the Desktop shown.
        const auto authorization = DesktopPresentationAuthorization{"space", {}, DesktopPresentationScope::ActiveDesktop{}, nullptr}.bindingSupersessionValidation(
            [](const DesktopPresentationAuthorization&) { return false; }, *Uuid::fromString("44444444-4444-4444-8444-444444444444"));
        const auto consumed = closure->consumeFocusPresentationReceipt(*receipt, 0, nullptr, authorization, std::nullopt);
        ASSERT_NE(consumed.authorized(), nullptr);
        WorkspacePresentationSnapshot snapshot;
        snapshot.workAreas.push_back({1, Rect(0, 0, 100, 100), {}, 0, {}, WorkAreaRestorationState::none});
        const auto content = FocusOverlayContent::make(*controller->builder().workspaceContent(snapshot), 1, std::nullopt);
        EXPECT_TRUE(controller->publishFocus(*consumed.authorized(), *content, 1, authorization,
                                              [&](const FocusPresentationOutcome& outcome) { outcomes.push_back(outcome); }));
    });
    app.quitAt(2);

    app.run();

    ASSERT_TRUE(controller);
    EXPECT_EQ(outcomes, std::vector{FocusPresentationOutcome::supersededByDesktopChange});
    auto later = *receipt;
    later.id = Uuid::fromString("12345678-1234-4234-8234-123456789ABC").value();
    later.focusEpoch += 1;
    EXPECT_FALSE(controller->focusArbiter()->registerReceipt(later)) << "the arbiter was abandoned at shutdown";
}

// A focus change in the running program reaches the observed-focus
// publisher: its receipt goes through the presentation controller to the
// overlays, which apply it, and the outcome is acknowledged and traced.
TEST(PresentationStartup, AFocusChangePublishesAReceiptThatTheOverlaysApply) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "PRESENTATION-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500), .focused = true});
    bool refreshInstalled = false;
    app.at(1, [&] {
        const auto controller = app.session()->components().presentation;
        refreshInstalled = controller->state().withLock(
            [](const WorkspacePresentationController::State& state) { return static_cast<bool>(state.lifecycleRefreshHandler); });
    });
    app.quitAt(2);

    app.run();

    EXPECT_TRUE(refreshInstalled) << "the lifecycle refresh reaches auto-tile";
    ASSERT_EQ(app.traces("model.focus.committed").size(), 1U) << ::testing::PrintToString(app.allMessages());
    const auto acknowledged = app.traces("focus.presentation.receipt-acknowledged");
    ASSERT_EQ(acknowledged.size(), 1U) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(acknowledged[0].find("presentationOutcome=applied"), std::string::npos) << acknowledged[0];
    EXPECT_NE(acknowledged[0].find("cause=observed-focus"), std::string::npos) << acknowledged[0];
}

// The overlays the session builds read the platform's reduce-motion
// setting: while it is on, the light bar the focus change showed takes its
// next move at once; once it is off, the move animates.
TEST(PresentationStartup, TheOverlaysFollowThePlatformsReduceMotionSetting) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "PRESENTATION-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500), .focused = true});
    auto preferences = std::dynamic_pointer_cast<SimAccessibilityDisplayPreferences>(app.platform().displayPreferences);
    ASSERT_TRUE(preferences);
    preferences->setReducesMotion(true);
    const auto windows = std::make_shared<testing::RecordingOverlayWindowFactory>();
    app.services().makeOverlayHostFactories = [windows](OverlayHostEnvironment environment) {
        environment.windows = windows;
        return makeOverlayWindowHostFactories(std::move(environment));
    };
    app.quitAt(2);

    app.run();

    const auto decorated = std::ranges::find_if(windows->made, [](const auto& made) { return made.placeholder && made.placeholder->drawsDecorations(); });
    ASSERT_NE(decorated, windows->made.end()) << "the focus change was drawn";
    PlaceholderOverlayModel& overlay = *decorated->placeholder;
    ASSERT_TRUE(overlay.lightBar().visible);
    overlay.updatePresentation(true, false);
    EXPECT_EQ(overlay.lightBarAnimation(), std::nullopt);
    preferences->setReducesMotion(false);
    overlay.updatePresentation(true, false);
    EXPECT_EQ(overlay.lightBarAnimation(), overlay_animation::kIndicatorMove);
}

// A window that opens focused after start-up is enrolled automatically and
// its focus accepted: the highlight travels the same road under its own
// cause, and the launch's own presentation shows it.
TEST(PresentationStartup, AnAutomaticallyEnrolledFocusedWindowPublishesItsHighlightUnderItsCause) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "PRESENTATION-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500), .focused = true});
    // The start-up's own layout overlay comes before.
    std::size_t updatesBefore = 0;
    app.at(2, [&] {
        updatesBefore = app.traces("overlay.update").size();
        app.world()->openWindow({.pid = editor, .title = "Notes", .frame = Rect(200, 150, 600, 500), .focused = true});
    });
    app.quitAt(5);

    app.run();

    const auto acknowledged = app.traces("focus.presentation.receipt-acknowledged");
    const auto automatic = std::ranges::find_if(acknowledged, [](const std::string& line) {
        return line.find("cause=automatic-focused-enrollment") != std::string::npos;
    });
    ASSERT_NE(automatic, acknowledged.end()) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(automatic->find("presentationOutcome=applied"), std::string::npos) << *automatic;
    const auto committed = app.traces("model.focus.committed");
    EXPECT_TRUE(std::ranges::any_of(committed, [](const std::string& line) { return line.find("cause=automatic-restricted-enrollment") != std::string::npos; }))
        << ::testing::PrintToString(committed);
    EXPECT_TRUE(app.traces("focus.presentation.enrollment-withheld").empty());
    // The new window of the application in front is its own launch: the
    // handoff's focus presents it, so no overlay refresh follows the enrollment.
    const auto presented = app.traces("workspace.logical-launch-handoff.presentation-completed");
    ASSERT_EQ(presented.size(), 1U) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(presented[0].find("outcome=applied"), std::string::npos) << presented[0];
    EXPECT_EQ(app.traces("overlay.update").size(), updatesBefore) << ::testing::PrintToString(app.traces("overlay.update"));
}

}  // namespace
}  // namespace corvane
