#include "CorvaneCore/menubar/MenuBarController.hpp"

#include <exception>
#include <utility>

#include "CorvaneCore/archive/DiagnosticsExporter.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvaneCore/menubar/UnifiedSettingsController.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/presentation/FeedbackPresenter.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/SupportPresenter.hpp"

namespace corvane {

std::shared_ptr<MenuBarController> MenuBarController::make(Collaborators collaborators) {
    return std::shared_ptr<MenuBarController>(new MenuBarController(std::move(collaborators)));
}

MenuBarController::MenuBarController(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

std::shared_ptr<OnboardingWindowController> MenuBarController::onboardingController() {
    if (onboardingWindowController_) return onboardingWindowController_;
    onboardingWindowController_ = collaborators_.makeOnboardingController([weak = weak_from_this()](std::function<void()> completion) {
        const auto self = weak.lock();
        if (!self) {
            if (completion) completion();
            return;
        }
        self->finishOnboarding(std::move(completion));
    });
    return onboardingWindowController_;
}

void MenuBarController::showGettingStarted() {
    if (const auto controller = onboardingController()) controller->show(true);
}

void MenuBarController::finishOnboarding(std::function<void()> completion) {
    ManagementStateController& state = *collaborators_.managementState;
    // The onboarding pause itself still counts: lifting it below is a resume.
    const bool wasPaused = state.isPaused();
    if (wasPaused) collaborators_.managementRuntime->setNextResumeCompletion(std::make_shared<ManagementResumeCompletion>(completion));
    collaborators_.onboardingState->synchronizeManagementGate(state);
    if (collaborators_.isManagementAvailable()) {
        try {
            collaborators_.bootstrapCurrentWindows();
        } catch (const std::exception&) {
            // The windows are enrolled by the next automatic update instead.
        }
        collaborators_.feedbackPresenter->showLayout(nullptr);
    }
    if (!wasPaused) collaborators_.feedbackPresenter->showLayout(completion);
    refreshStatus();
}

void MenuBarController::closeWindows() {
    if (onboardingWindowController_) onboardingWindowController_->close();
}

void MenuBarController::refreshStatus() {
    if (collaborators_.settingsArchive && collaborators_.settingsArchive->isBusy()) return;
    if (collaborators_.unifiedSettings) collaborators_.unifiedSettings->refresh();
    if (onboardingWindowController_) onboardingWindowController_->refresh();
}

void MenuBarController::showUnexpectedTerminationNotice() {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = kUnexpectedTerminationTitle;
    alert.informativeText = kUnexpectedTerminationText;
    alert.buttonTitles = {"Export Diagnostics…", "Contact Support…", "Dismiss"};
    collaborators_.alertPresenter->present(alert, nullptr, [weak = weak_from_this()](int response) {
        const auto self = weak.lock();
        if (!self) return;
        self->hasUnexpectedTerminationNotice_ = false;
        self->refreshStatus();
        if (response == AlertPresenter::firstButtonResponse) {
            if (self->collaborators_.diagnosticsExporter) self->collaborators_.diagnosticsExporter->exportDocument(nullptr);
        } else if (response == AlertPresenter::firstButtonResponse + 1) {
            if (self->collaborators_.supportPresenter) self->collaborators_.supportPresenter->present();
        }
    });
}

}  // namespace corvane
