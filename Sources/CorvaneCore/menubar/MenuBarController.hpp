#pragma once

// The program's face in the menu bar: it owns the Getting Started window's
// controller (created on first use), runs the finish callback that ends the
// onboarding hold, brings the open windows up to date when the state they
// show may have changed, and offers the notice about an unclean end of the
// previous run. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

class AlertPresenter;
class DiagnosticsExporter;
class FeedbackPresenter;
class ManagementRuntimeController;
class ManagementStateController;
class OnboardingStateStore;
class OnboardingWindowController;
class SettingsArchiveController;
class SupportPresenter;
class UnifiedSettingsController;

class MenuBarController : public std::enable_shared_from_this<MenuBarController> {
public:
    static constexpr const char* kUnexpectedTerminationTitle = "Corvane Didn’t Quit Normally";
    static constexpr const char* kUnexpectedTerminationText =
        "macOS may have ended the previous run, or Corvane may have encountered a problem. If this happens repeatedly, export "
        "diagnostics and contact support. No crash data is sent automatically.";

    struct Collaborators {
        std::shared_ptr<OnboardingStateStore> onboardingState;
        std::shared_ptr<ManagementStateController> managementState;
        std::shared_ptr<ManagementRuntimeController> managementRuntime;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
        std::shared_ptr<SettingsArchiveController> settingsArchive;
        std::shared_ptr<DiagnosticsExporter> diagnosticsExporter;
        std::shared_ptr<SupportPresenter> supportPresenter;
        std::shared_ptr<AlertPresenter> alertPresenter;
        std::shared_ptr<UnifiedSettingsController> unifiedSettings;
        // Whether management may act on the active Desktop now.
        std::function<bool()> isManagementAvailable;
        // Enrols the windows already on screen; may throw.
        std::function<void()> bootstrapCurrentWindows;
        // Builds the Getting Started window's controller with the finish callback.
        std::function<std::shared_ptr<OnboardingWindowController>(std::function<void(std::function<void()>)> onFinish)> makeOnboardingController;
        // The "menu" category.
        Logger log;
    };

    static std::shared_ptr<MenuBarController> make(Collaborators collaborators);

    // The Settings window's controller.
    std::shared_ptr<UnifiedSettingsController> unifiedSettings() const { return collaborators_.unifiedSettings; }
    // The Getting Started window's controller, created on first use and kept.
    std::shared_ptr<OnboardingWindowController> onboardingController();
    // "Getting Started…": the window from its first page.
    void showGettingStarted();

    // At the end of the session: an open Getting Started window closes.
    void closeWindows();

    // Something the open windows show may have changed.
    void refreshStatus();

    bool hasUnexpectedTerminationNotice() const { return hasUnexpectedTerminationNotice_; }
    // Set once per launch by the start-up after an unclean previous run.
    void noteUnexpectedTermination() { hasUnexpectedTerminationNotice_ = true; }
    // The warning about the unclean end; any answer removes the offer.
    void showUnexpectedTerminationNotice();

private:
    explicit MenuBarController(Collaborators collaborators);

    // Getting Started has ended: lift the hold, enrol the windows and run
    // `completion` once the layout is on screen.
    void finishOnboarding(std::function<void()> completion);

    Collaborators collaborators_;
    std::shared_ptr<OnboardingWindowController> onboardingWindowController_;
    bool hasUnexpectedTerminationNotice_ = false;
};

}  // namespace corvane
