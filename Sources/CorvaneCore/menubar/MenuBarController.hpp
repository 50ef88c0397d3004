#pragma once

// The program's face in the menu bar: the status item with its icon and its
// one menu, rebuilt from the current state whenever it opens or something
// it shows changed; the Getting Started window's controller (created on
// first use) and the finish callback that ends the onboarding hold; and the
// notice about an unclean end of the previous run. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/menubar/StatusItem.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AlertPresenter;
class DiagnosticsExporter;
class FeedbackPresenter;
class LayerNamePrompt;
class ManagementRuntimeController;
class ManagementStateController;
class OnboardingStateStore;
class OnboardingWindowController;
class SettingsArchiveOperations;
class SettingsArchiveWork;
class SettingsWindowOpening;
class SupportPresenter;
class UpdateCoordinator;

class MenuBarController final : public StatusItemDelegate, public std::enable_shared_from_this<MenuBarController> {
public:
    static constexpr const char* kUnexpectedTerminationTitle = "Corvane Didn’t Quit Normally";
    // After the words that name what may have ended the run ("macOS").
    static constexpr const char* kUnexpectedTerminationTextRest =
        " may have ended the previous run, or Corvane may have encountered a problem. If this happens repeatedly, export "
        "diagnostics and contact support. No crash data is sent automatically.";
    // The layout recoveries of the Layouts submenu and their confirmations.
    struct LayoutReset {
        const char* itemTitle;
        const char* messageText;
        const char* informativeText;
        const char* confirmTitle;
        // Names the reset in the log line of its failure.
        const char* operationName;
        // The safety pause of the store the reset rewrites: a reset that
        // succeeds has made that file usable again.
        const char* pauseSource;
    };
    static const LayoutReset kCustomLayoutsReset;
    static const LayoutReset kDesktopLayoutsReset;
    // Until the application runs, start() tries again this often.
    static constexpr double kStartRetryDelay = 0.25;
    // The status item is set up this long after it was created.
    static constexpr double kStatusItemSetUpDelay = 0.75;

    // The model operations the menu reads and runs, each on the main thread.
    struct Model {
        std::function<DesktopManagementSnapshot()> activeDesktopManagementSnapshot;
        std::function<bool()> isActiveDesktopManaged;
        std::function<EffectiveManagementAvailability()> effectiveAvailability;
        std::function<std::optional<MenuDesktopLayoutSnapshot>(const std::optional<std::string>& expectedNativeSpaceID)> menuDesktopLayoutSnapshot;
        std::function<std::vector<LayoutDefinition>()> layoutDefinitions;
        // Both may throw.
        std::function<void(DesktopManagementMode mode)> setActiveDesktopManagementMode;
        std::function<void(bool managementAvailable)> reconcileHotKeys;
        std::function<void()> hideOverlays;
        // The explicit operation's message; throws what it refused with.
        std::function<std::string(const std::string& layoutID)> setLayout;
        // Enrols the windows already on screen; may throw.
        std::function<void()> bootstrapCurrentWindows;
        // Layer commands, run on the settings queue; each may throw.
        std::function<void(const Uuid& layerID, const std::string& nativeSpaceID)> activateLayer;
        std::function<std::string(const std::string& name, const std::string& nativeSpaceID)> validatedNewLayerName;
        std::function<void(const std::string& name, const std::string& nativeSpaceID)> createLayer;
        // The layout recoveries, run on the settings queue; each may throw.
        std::function<void()> resetCustomLayoutSettings;
        std::function<void()> resetSpaceLayoutMappings;
    };

    struct Collaborators {
        Runtime& runtime;
        Model model;
        std::shared_ptr<OnboardingStateStore> onboardingState;
        std::shared_ptr<ManagementStateController> managementState;
        std::shared_ptr<ManagementRuntimeController> managementRuntime;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
        std::shared_ptr<SettingsArchiveOperations> settingsArchive;
        std::shared_ptr<SettingsArchiveWork> settingsWork;
        std::shared_ptr<DiagnosticsExporter> diagnosticsExporter;
        std::shared_ptr<SupportPresenter> supportPresenter;
        std::shared_ptr<AlertPresenter> alertPresenter;
        std::shared_ptr<UpdateCoordinator> updateCoordinator;
        std::shared_ptr<LayerNamePrompt> layerNamePrompt;
        std::shared_ptr<SettingsWindowOpening> unifiedSettings;
        StatusItemFactory makeStatusItem;
        // Whether the application's event loop runs yet.
        std::function<bool()> isApplicationRunning;
        std::function<void()> openCommandPalette;
        std::function<void(const std::string& url)> openURL;
        std::string changelogURL;
        // Posts the will-terminate notice, which runs the orderly shutdown.
        std::function<void()> quit;
        // Builds the Getting Started window's controller with the finish callback.
        std::function<std::shared_ptr<OnboardingWindowController>(std::function<void(std::function<void()>)> onFinish)> makeOnboardingController;
        // The "menu" category.
        Logger log;
        // What may end a run without Corvane quitting, as the alert names it.
        std::string previousRunEnder = "macOS";
        // How failures that concern a Desktop name the system's Desktops.
        DesktopProfileErrorWords desktopWords{};
    };

    static std::shared_ptr<MenuBarController> make(Collaborators collaborators);

    // Creates the status item once the application runs and sets it up
    // 0.75 s later; a second call does nothing.
    void start();
    bool hasStarted() const { return hasStarted_; }
    // Whether the status item's icon shows in a system tray.
    bool hasSystemTray() const { return statusItem_ && statusItem_->showsInSystemTray(); }

    std::shared_ptr<SettingsWindowOpening> unifiedSettings() const { return collaborators_.unifiedSettings; }
    // The Getting Started window's controller, created on first use and kept.
    std::shared_ptr<OnboardingWindowController> onboardingController();
    // At the end of the session: an open Getting Started window closes.
    void closeWindows();

    // Something the status item, the menu or the open windows show may
    // have changed.
    void refreshStatus();
    // Replaces every item of the menu from the current state.
    void rebuildMenu();
    // The same menu, rebuilt for this moment, opened over `place` (the
    // palette's frame) rather than from the tray icon.
    void showMenu(const std::optional<Rect>& place);
    // The menu and icon of the last build.
    const std::vector<StatusMenuItem>& menuItems() const { return menu_; }
    const std::optional<StatusItemIcon>& icon() const { return icon_; }

    bool hasUnexpectedTerminationNotice() const { return hasUnexpectedTerminationNotice_; }
    // Set once per launch by the start-up after an unclean previous run.
    void noteUnexpectedTermination() { hasUnexpectedTerminationNotice_ = true; }
    // The warning about the unclean end; any answer removes the offer.
    void showUnexpectedTerminationNotice();

    // StatusItemDelegate
    void menuNeedsUpdate() override { rebuildMenu(); }
    void perform(StatusMenuAction action, const std::string& representedID) override;

private:
    explicit MenuBarController(Collaborators collaborators);

    void finishStartingStatusItem();
    StatusItemIcon currentIcon() const;
    // The summary, the layer section and the Desktop's management row;
    // the layout snapshot they were built from.
    std::optional<MenuDesktopLayoutSnapshot> appendDesktopItems(std::vector<StatusMenuItem>& items, const DesktopManagementSnapshot& desktop);
    void toggleActiveDesktopManagement();
    void toggleManagement();
    void setLayout(const std::string& layoutID);
    void showGettingStarted();
    void activateLayerFromMenu(const std::string& layerID);
    void createLayerFromMenu();
    void runLayerOperation(const std::string& name, std::function<void()> operation);
    // Asks first; on the confirming button the reset runs on the settings
    // queue and, when it succeeds, lifts its store's pause.
    void confirmLayoutReset(const LayoutReset& reset, std::function<void()> operation);
    void runLayoutReset(const LayoutReset& reset, std::function<void()> operation);
    // Getting Started has ended: lift the hold, enrol the windows and run
    // `completion` once the layout is on screen.
    void finishOnboarding(std::function<void()> completion);

    Collaborators collaborators_;
    std::shared_ptr<StatusItem> statusItem_;
    std::shared_ptr<OnboardingWindowController> onboardingWindowController_;
    std::vector<StatusMenuItem> menu_;
    std::optional<StatusItemIcon> icon_;
    bool statusItemCreationStarted_ = false;
    bool hasStarted_ = false;
    bool hasUnexpectedTerminationNotice_ = false;
    std::optional<std::string> layerMenuNativeSpaceID_;
    std::size_t layerMenuLayerCount_ = 1;
};

}  // namespace corvane
