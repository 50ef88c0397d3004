#pragma once

// The Getting Started window's controller: the five steps and their
// navigation, what each page's controls commit, and the completion that
// stores the finished onboarding, hands a completion action to the finish
// callback and closes the window once the layout is on screen. A 5 s
// fallback shows the layout itself and closes the window when the finish
// callback never calls back. Main thread, like its window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "CorvaneCore/menubar/OnboardingWindow.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane {

class AppearanceSettingsStore;
class FeedbackPresenter;
class LaunchAtLoginController;
class Logger;
class OnboardingStateStore;
class Runtime;
class WorkHandle;

class OnboardingWindowController final : public OnboardingWindowDelegate, public std::enable_shared_from_this<OnboardingWindowController> {
public:
    static constexpr double kCompletionFallbackDelay = 5.0;

    struct Collaborators {
        Runtime& runtime;
        OnboardingWindowFactory makeWindow;
        std::shared_ptr<OnboardingStateStore> stateStore;
        std::shared_ptr<AppearanceSettingsStore> appearanceSettings;
        // Runs the body as one explicit operation; passes its errors on.
        std::function<void(const std::function<void()>& body)> performExplicitly;
        // Re-applies the active Desktop's layout as an explicit operation.
        std::function<void()> applyLayout;
        std::function<bool()> isManagementAvailable;
        std::function<void()> invalidateUndoOperation;
        // The layout store, each on the model queue; setDefaultLayout
        // returns its message or throws.
        std::function<std::vector<LayoutDefinition>()> layoutDefinitions;
        std::function<std::string()> defaultLayoutID;
        std::function<std::string(const std::string& id)> setDefaultLayout;
        // Gives the Desktops met before a first completion, whose layout no
        // one chose, the default layout stored now; on the model queue.
        std::function<void()> adoptChosenDefaultLayout{};
        std::function<AccessibilityHealth()> accessibilityHealth;
        std::function<void()> refreshAccessibilityHealth;
        std::function<void()> promptForAccessibility;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
        std::shared_ptr<LaunchAtLoginController> launchAtLogin;
        // Receives the completion action and promises to run it once the
        // program is ready to show its layout.
        std::function<void(std::function<void()> completion)> onFinish;
        // How the Controls page names the keys of its shortcuts in a
        // sentence; absent: in their stored words ("Option-Shift-H").
        onboarding_pages::KeyNameFormatter keyName{};
        // The shortcut of each command now, in its stored words; absent:
        // the default shortcuts.
        std::function<std::optional<std::string>(HotKeyCommand)> shortcut{};
        // Whether the desktop shows Corvane's icon in a system tray; absent: it does.
        std::function<bool()> hasSystemTray{};
        // How the pages name the system.
        GettingStartedSystemTexts systemTexts{};
        // How the Controls page names the permission it needs.
        SystemAccessTexts systemAccessTexts{};
        // Where it says, once, that management waits for an unfinished
        // Getting Started and how to go back to it; absent: nowhere.
        const Logger* log = nullptr;
    };

    static std::shared_ptr<OnboardingWindowController> make(Collaborators collaborators);

    // Builds the window when there is none, starts at the welcome page when
    // asked, shows the current step and brings the window forward.
    void show(bool startAtBeginning);
    // Opens on the Controls page (after the relaunch the permission grant causes).
    void showResumingAccessibilitySetup();
    // Brings the shown page up to date with the system.
    void refresh();
    // Closes the window, if open, as the program ends: unlike "Set Up
    // Later", without saying how to come back to it.
    void close();

    bool isOpen() const { return window_ != nullptr; }
    OnboardingStep currentStep() const { return currentStep_; }
    bool isCompletingOnboarding() const { return isCompletingOnboarding_; }
    // What the window shows now (also kept while no window is open).
    const OnboardingWindowState& windowState() const { return state_; }

    // OnboardingWindowDelegate
    void goBack() override;
    void goForward() override;
    void setUpLater() override;
    void defaultLayoutChanged(int tag) override;
    void borderChanged(bool visible) override;
    void colorModeChanged(int index) override;
    void customColorChanged(std::optional<WorkAreaBorderColor> color) override;
    void stackBarChanged(int index) override;
    void stackBarSizeChanged(int index) override;
    void gapChanged(std::int64_t value) override;
    void launchAtLoginChanged(bool on) override;
    void enableAccessibility() override;
    void windowWillClose() override;

private:
    explicit OnboardingWindowController(Collaborators collaborators);

    void showCurrentStep();
    void refreshAccessibilityStatus();
    void configureAccessibilityNextButton();
    void refreshPersonalizationControls();
    // The first showing of the layout page in a first run starts on the
    // recommended layout.
    void offerRecommendedLayoutOnce();
    bool isLaunchAtLoginWished() const;
    void updateAppearance(const AppearanceSettings& record);
    void completeOnboarding();
    void tellHowToContinueOnce();
    void presentInitialLayoutAndCloseAfterFallback();
    std::function<void()> completionAction();
    void publish();

    Collaborators collaborators_;
    std::shared_ptr<OnboardingWindow> window_;
    OnboardingStep currentStep_ = OnboardingStep::welcome;
    OnboardingWindowState state_;
    bool isCompletingOnboarding_ = false;
    // Said once a run: every later close would only repeat it.
    bool hasToldHowToContinue_ = false;
    bool recommendedLayoutOffered_ = false;
    std::shared_ptr<WorkHandle> completionFallback_;
};

}  // namespace corvane
