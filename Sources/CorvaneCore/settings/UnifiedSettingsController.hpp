#pragma once

// The one Settings window: builds it on first use, shows a page on the
// right of a sidebar, creates each pane's controller the first time its page
// shows, rebuilds General and About every 2 seconds while shown, and shows
// "Updating Settings" in place of any page while a settings operation runs.
// It provides the General, Backup & Diagnostics and About pages itself.
// It sits above every subsystem whose pane it creates and drives; the menu
// bar opens it through SettingsWindowOpening. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/menubar/SettingsWindow.hpp"
#include "CorvaneCore/menubar/SettingsWindowOpening.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AppearanceSettingsController;
class DiagnosticsExporter;
class HotKeySettingsPage;
class LaunchAtLoginController;
class AppExclusionSettingsController;
class LauncherSettingsController;
class LayerSettingsController;
class WindowRulesSettingsController;
class LayoutSettingsController;
class ManagementStateController;
class SettingsArchiveOperations;
class SupportPresenter;
class UserDefaults;

class UnifiedSettingsController final : public SettingsWindowDelegate,
                                        public SettingsWindowOpening,
                                        public std::enable_shared_from_this<UnifiedSettingsController> {
public:
    static constexpr double kRefreshInterval = 2.0;
    static constexpr std::string_view kRestartRestoreEnabledKey = "restartRestoreEnabled";

    struct Collaborators {
        Runtime& runtime;
        SettingsWindowFactory makeWindow;
        std::shared_ptr<LaunchAtLoginController> launchAtLogin;
        std::shared_ptr<SettingsArchiveOperations> settingsArchive;
        std::shared_ptr<DiagnosticsExporter> diagnostics;
        std::shared_ptr<SupportPresenter> support;
        std::shared_ptr<ManagementStateController> managementState;
        std::function<bool()> isAccessibilityTrusted;
        // Asks for the permission prompt when needed, then reads the health again.
        std::function<void()> requestAccessibilityPermission;
        // Absent while native Space detection works.
        std::function<std::optional<std::string>()> nativeSpaceUnavailableMessage;
        std::function<void()> retryNativeSpaceDetection;
        // The restart-restore journal's switch; both empty without a journal.
        std::function<bool()> isRestartRestoreEnabled;
        std::function<void(bool)> setRestartRestoreEnabled;
        std::shared_ptr<UserDefaults> userDefaults;
        std::function<void(const std::string& url)> openURL;
        std::function<std::string()> loginItemsSettingsURL;
        // The main bundle's information and the system's name, for About.
        PlistMap bundleInfo;
        std::string operatingSystemDescription;
        // What About says the program is.
        std::string productDescription = DesktopSystemNames{}.productDescription;
        // How the General page names the system's login items.
        LoginItemTexts loginItemTexts{};
        SystemAccessTexts systemAccessTexts{};
        std::function<std::shared_ptr<AppearanceSettingsController>()> makeAppearanceController;
        // Absent: the Hotkeys page shows its title only.
        std::function<std::shared_ptr<HotKeySettingsPage>()> makeHotKeySettingsPage;
        // Absent: the Layouts page shows its title only.
        std::function<std::shared_ptr<LayoutSettingsController>()> makeLayoutSettingsController{};
        // A new one each time the Layers page shows. Absent: its title only.
        std::function<std::shared_ptr<LayerSettingsController>()> makeLayerSettingsController{};
        // Absent: the Excluded Apps page shows its title only.
        std::function<std::shared_ptr<AppExclusionSettingsController>()> makeAppExclusionSettingsController{};
        // Made the first time the Launchers page shows and kept. Absent: its title only.
        std::function<std::shared_ptr<LauncherSettingsController>()> makeLauncherSettingsController{};
        // Made the first time the Rules page shows. Absent: its title only.
        std::function<std::shared_ptr<WindowRulesSettingsController>()> makeWindowRulesSettingsController{};
        // Where What's New leads, as the build names it; empty: nowhere.
        std::string changelogURL{};
    };

    static std::shared_ptr<UnifiedSettingsController> make(Collaborators collaborators);
    ~UnifiedSettingsController() override;

    // Flips the user's pause of management.
    std::function<void()> onToggleManagement;
    // Opens Getting Started at its first page.
    std::function<void()> onShowGettingStarted;
    // Resets a layout store (resetCustomLayouts or resetDesktopLayouts).
    std::function<void(SettingsAction)> onLayoutReset;

    // Opens the window on `selectedPage`, restarting the refresh timer.
    void show() override;
    // Makes a page current and rebuilds it; nothing while the window is closed.
    void showPage(SettingsPage page);
    // Rebuilds Backup & Diagnostics when it shows, unless an operation runs.
    void refresh() override;

    SettingsPage selectedPage() const { return selectedPage_; }
    void setSelectedPage(SettingsPage page) { selectedPage_ = page; }
    bool isOpen() const { return window_ != nullptr; }
    bool hasRefreshTimer() const { return refreshTimer_ != nullptr; }
    // The page value last shown, for General, Backup, About and the busy page.
    const std::optional<SettingsPageModel>& shownPageModel() const { return shownModel_; }
    const std::shared_ptr<AppearanceSettingsController>& appearanceController() const { return appearanceController_; }
    const std::shared_ptr<LayoutSettingsController>& layoutController() const { return layoutController_; }
    const std::shared_ptr<LayerSettingsController>& layerController() const { return layerController_; }
    const std::shared_ptr<WindowRulesSettingsController>& rulesController() const { return rulesController_; }
    const std::shared_ptr<AppExclusionSettingsController>& exclusionController() const { return exclusionController_; }
    const std::shared_ptr<LauncherSettingsController>& launcherController() const { return launcherController_; }

    void sidebarSelectionChanged(int row) override;
    void perform(SettingsAction action, bool checked) override;
    void windowWillClose() override;

private:
    explicit UnifiedSettingsController(Collaborators collaborators);

    SettingsWindowContent content(SettingsPage page);
    SettingsPageModel generalPage();
    void startRefreshTimer();
    void stopRefreshTimer();
    // The panes' alerts go on the window as sheets while it exists.
    void attachPaneSheetHost(AlertSheetHost* host);
    // Leaving the Hotkeys or Layouts page ends a recording in progress.
    void leavePage(SettingsPage next);

    Collaborators collaborators_;
    std::shared_ptr<SettingsWindow> window_;
    SettingsPage selectedPage_ = SettingsPage::general;
    std::shared_ptr<WorkHandle> refreshTimer_;
    std::optional<SettingsPageModel> shownModel_;
    std::shared_ptr<AppearanceSettingsController> appearanceController_;
    std::shared_ptr<HotKeySettingsPage> hotKeyPage_;
    std::shared_ptr<LayoutSettingsController> layoutController_;
    std::shared_ptr<LayerSettingsController> layerController_;
    std::shared_ptr<AppExclusionSettingsController> exclusionController_;
    std::shared_ptr<LauncherSettingsController> launcherController_;
    std::shared_ptr<WindowRulesSettingsController> rulesController_;
};

}  // namespace corvane
