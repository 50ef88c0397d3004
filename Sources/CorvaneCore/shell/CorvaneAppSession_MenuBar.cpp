// Step 14: the menu bar controller, which owns the Getting Started window,
// over the Settings window's controller built just before it. After
// start-up: Getting Started while it is unfinished, and the notice about a
// previous run that ended uncleanly.

#include <algorithm>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/menubar/HeadlessOnboardingWindow.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/StartupStandIns.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceEvent.hpp"

namespace corvane {

namespace {

constexpr const char* kResumeAccessibilitySetupArgument = "--resume-accessibility-setup";

}  // namespace

void CorvaneAppSession::buildMenuBar() {
    Components& c = components_;
    c.alertPresenter = std::make_shared<CancellingAlertPresenter>(log_.menu());
    c.updateCoordinator = std::make_shared<IdleUpdateCoordinator>();

    std::weak_ptr<LayoutManager> layout = c.layoutManager;
    std::shared_ptr<ExplicitLayoutController> gate = c.explicitGate;
    std::shared_ptr<LayoutManagerExplicitModel> explicitModel = c.explicitModel;
    std::weak_ptr<AccessibilityHealthMonitor> health = c.accessibilityHealth;
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    const auto isAvailable = [layout] {
        const auto live = layout.lock();
        return live && live->effectiveManagementAvailability().isAvailable();
    };
    OnboardingWindowFactory makeWindow = services_.makeOnboardingWindow;
    if (!makeWindow) makeWindow = [](std::weak_ptr<OnboardingWindowDelegate> delegate) { return std::make_shared<HeadlessOnboardingWindow>(delegate); };

    auto makeOnboarding = [this, layout, gate, explicitModel, health, accessibility, isAvailable,
                           makeWindow](std::function<void(std::function<void()>)> onFinish) {
        Components& c = components_;
        return OnboardingWindowController::make({
            .runtime = runtime_,
            .makeWindow = makeWindow,
            .stateStore = c.onboardingState,
            .appearanceSettings = c.appearanceSettings,
            .performExplicitly = [gate](const std::function<void()>& body) { gate->perform([&](const ExplicitWorkspaceOperationCapability&) { body(); }); },
            .applyLayout = [gate, explicitModel] { gate->applyLayout(*explicitModel); },
            .isManagementAvailable = isAvailable,
            .invalidateUndoOperation =
                [layout] {
                    if (const auto live = layout.lock()) live->invalidateUndoOperation();
                },
            .layoutDefinitions =
                [layout] {
                    const auto live = layout.lock();
                    return live ? live->layoutDefinitions() : std::vector<LayoutDefinition>{};
                },
            .defaultLayoutID =
                [layout] {
                    const auto live = layout.lock();
                    return live ? live->defaultLayoutID() : std::string();
                },
            .setDefaultLayout =
                [layout](const std::string& id) {
                    const auto live = layout.lock();
                    if (!live) throw std::runtime_error("Corvane is shutting down.");
                    return live->setDefaultLayout(id);
                },
            .accessibilityHealth =
                [health] {
                    const auto live = health.lock();
                    return live ? live->health() : AccessibilityHealth::unavailable;
                },
            .refreshAccessibilityHealth =
                [health] {
                    if (const auto live = health.lock()) live->refresh();
                },
            .promptForAccessibility =
                [accessibility] {
                    if (const auto live = accessibility.lock()) live->promptForAccessibilityIfNeeded();
                },
            .feedbackPresenter = c.feedbackPresenter,
            .launchAtLogin = c.launchAtLogin,
            .onFinish = std::move(onFinish),
        });
    };

    c.menuBar = MenuBarController::make({
        .onboardingState = c.onboardingState,
        .managementState = c.managementState,
        .managementRuntime = c.managementRuntime,
        .feedbackPresenter = c.feedbackPresenter,
        .settingsArchive = c.settingsArchive,
        .diagnosticsExporter = c.diagnosticsExporter,
        .supportPresenter = c.supportPresenter,
        .alertPresenter = c.alertPresenter,
        .unifiedSettings = c.unifiedSettings,
        .isManagementAvailable = isAvailable,
        .bootstrapCurrentWindows =
            [layout] {
                if (const auto live = layout.lock()) live->bootstrapCurrentWindows(std::nullopt);
            },
        .makeOnboardingController = std::move(makeOnboarding),
        .log = log_.menu(),
    });
}

void CorvaneAppSession::runPostLaunchTasks(bool previousRunUnclean) {
    Components& c = components_;
    if (!c.menuBar) return;
    if (!c.onboardingState->isCompleted()) {
        const auto controller = c.menuBar->onboardingController();
        const std::vector<std::string> arguments = services_.platform.processServices->arguments();
        if (std::find(arguments.begin(), arguments.end(), kResumeAccessibilitySetupArgument) != arguments.end()) {
            controller->showResumingAccessibilitySetup();
        } else {
            controller->show(true);
        }
    }
    if (previousRunUnclean) {
        c.menuBar->noteUnexpectedTermination();
        c.menuBar->refreshStatus();
    }
}

}  // namespace corvane
