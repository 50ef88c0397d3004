/*
 * Drives the settings window: showing it, a sidebar click, the refresh timer and most user actions
 * end in showPage(), which leaves the old page, builds the new content and hands it to the window.
 * Pane controllers come from the collaborators' factories when their page is first built and
 * outlive the window, except the layers pane, which is made anew each time. showPage() does
 * nothing without a window, so show() creates that first. windowWillClose() undoes it in order:
 * timer, open panes, sheet host, then the window. While the settings archive is busy, every page
 * is replaced by the updating page.
 */
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"

#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"
#include "CorvaneCore/menubar/GeneralSettingsPage.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/SettingsArchiveOperations.hpp"
#include "CorvaneCore/menubar/SettingsInfoPages.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/shell/SupportPresenter.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

// The controller has to live in a shared_ptr: show() and startRefreshTimer() rely on
// weak_from_this(), which gives an empty pointer for an object held any other way.
std::shared_ptr<UnifiedSettingsController> UnifiedSettingsController::make(Collaborators collaborators) {
    return std::shared_ptr<UnifiedSettingsController>(new UnifiedSettingsController(std::move(collaborators)));
}

UnifiedSettingsController::UnifiedSettingsController(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

UnifiedSettingsController::~UnifiedSettingsController() { stopRefreshTimer(); }

// Can be called again while the window is open: the window is reused, the page rebuilt and the
// timer restarted. selectedPage_ survives closing, so a reopened window returns to the page shown
// last.
void UnifiedSettingsController::show() {
    if (!window_) {
        // The window gets only a weak reference, since this controller holds the window and a
        // strong one back could keep both alive.
        window_ = collaborators_.makeWindow(weak_from_this());
        window_->selectSidebarRow(selectedPage_);
    }
    showPage(selectedPage_);
    startRefreshTimer();
    window_->present();
}

void UnifiedSettingsController::startRefreshTimer() {
    // Ends any earlier timer first, so repeated calls to show() never leave two running.
    stopRefreshTimer();
    // The timer is held by this object, so its callback must not hold the object strongly;
    // otherwise the destructor, which stops the timer, might never run.
    std::weak_ptr<UnifiedSettingsController> weakSelf = weak_from_this();
    refreshTimer_ = collaborators_.runtime.scheduleRepeatingTimer(collaborators_.runtime.mainQueue(), kRefreshInterval, kRefreshInterval, [weakSelf] {
        const auto self = weakSelf.lock();
        // Only the live status pages are rebuilt; panes keep what the user typed.
        if (self && (self->selectedPage_ == SettingsPage::general || self->selectedPage_ == SettingsPage::about)) self->showPage(self->selectedPage_);
    });
}

void UnifiedSettingsController::stopRefreshTimer() {
    if (refreshTimer_) refreshTimer_->cancel();
    refreshTimer_.reset();
}

// Must run while selectedPage_ still names the old page. The two panes differ when the same page
// is shown again: hotkeys to hotkeys keeps its page open, while layouts to layouts closes the
// content, which ends a shortcut recording, before it is built anew.
void UnifiedSettingsController::leavePage(SettingsPage next) {
    if (selectedPage_ == SettingsPage::hotkeys && next != SettingsPage::hotkeys && hotKeyPage_) hotKeyPage_->close();
    if (selectedPage_ == SettingsPage::layouts && layoutController_) layoutController_->closeContent();
}

void UnifiedSettingsController::showPage(SettingsPage page) {
    // Without a window the selection stays unchanged too, and no pane controller is created.
    if (!window_) return;
    leavePage(page);
    selectedPage_ = page;
    const auto shown = content(page);
    // The pane controllers content() made or kept get the window's sheets.
    attachPaneSheetHost(window_->alertSheetHost());
    const auto* model = std::get_if<SettingsPageModel>(&shown);
    // Only pages described by a plain model are remembered; showing a controller-backed pane
    // empties shownModel_.
    shownModel_ = model ? std::optional<SettingsPageModel>(*model) : std::nullopt;
    window_->showContent(page, shown);
}

// Rebuilds the backup page alone, and only once the archive is idle; any other page stays as it
// is.
void UnifiedSettingsController::refresh() {
    if (collaborators_.settingsArchive && collaborators_.settingsArchive->isBusy()) return;
    if (selectedPage_ == SettingsPage::backup) showPage(SettingsPage::backup);
}

SettingsWindowContent UnifiedSettingsController::content(SettingsPage page) {
    // Checked before the switch, so no pane is created or reloaded from storage while the archive
    // is working.
    if (collaborators_.settingsArchive && collaborators_.settingsArchive->isBusy()) return makeUpdatingSettingsPage();
    switch (page) {
        case SettingsPage::general: return generalPage();
        case SettingsPage::appearance:
            // The same pattern serves most panes: create once, then reuse. If the factory is
            // missing or returns null, the case breaks to the titled page at the end, and a null
            // result is asked for again next time.
            if (!appearanceController_ && collaborators_.makeAppearanceController) appearanceController_ = collaborators_.makeAppearanceController();
            if (appearanceController_) return AppearancePaneContent{appearanceController_};
            break;
        case SettingsPage::hotkeys:
            if (!hotKeyPage_ && collaborators_.makeHotKeySettingsPage) hotKeyPage_ = collaborators_.makeHotKeySettingsPage();
            if (hotKeyPage_) return HotKeysPaneContent{hotKeyPage_};
            break;
        case SettingsPage::backup:
            return makeBackupSettingsPage(collaborators_.settingsArchive && collaborators_.settingsArchive->recoveryRequired());
        case SettingsPage::about:
            // The last argument is false when there is no changelog URL, matching perform(), which
            // then opens nothing.
            return makeAboutSettingsPage(collaborators_.bundleInfo, collaborators_.operatingSystemDescription, collaborators_.productDescription,
                                         !collaborators_.changelogURL.empty());
        case SettingsPage::layouts:
            if (!layoutController_ && collaborators_.makeLayoutSettingsController) layoutController_ = collaborators_.makeLayoutSettingsController();
            if (layoutController_) {
                // The page shows the layouts as stored now; unsaved ones are dropped.
                layoutController_->reloadLayouts(layoutController_->selectedLayoutID());
                return LayoutsPaneContent{layoutController_};
            }
            break;
        case SettingsPage::layers:
            if (!collaborators_.makeLayerSettingsController) break;
            // A fresh pane each time: the one before ends quietly, its command still finishing.
            layerController_ = collaborators_.makeLayerSettingsController();
            if (layerController_) {
                layerController_->reloadFromModel();
                return LayersPaneContent{layerController_};
            }
            break;
        case SettingsPage::excludedApps:
            if (!exclusionController_ && collaborators_.makeAppExclusionSettingsController) {
                exclusionController_ = collaborators_.makeAppExclusionSettingsController();
            }
            if (exclusionController_) {
                // Set on every showing, not just on creation, because windowWillClose() clears it
                // while the controller is kept.
                exclusionController_->hasWindow = true;
                exclusionController_->reload();
                return ExcludedAppsPaneContent{exclusionController_};
            }
            break;
        case SettingsPage::rules:
            if (!rulesController_ && collaborators_.makeWindowRulesSettingsController) rulesController_ = collaborators_.makeWindowRulesSettingsController();
            if (rulesController_) {
                rulesController_->attachPane();
                return RulesPaneContent{rulesController_};
            }
            break;
        case SettingsPage::launchers:
            if (!launcherController_ && collaborators_.makeLauncherSettingsController) launcherController_ = collaborators_.makeLauncherSettingsController();
            if (launcherController_) {
                launcherController_->hasWindow = true;
                launcherController_->reload();
                return LaunchersPaneContent{launcherController_};
            }
            break;
    }
    // Reached only by pages whose controller could not be had; they show just their title.
    return makeTitledSettingsPage(std::string(settingsPageTitle(page)));
}

// Gathers every reading afresh on each call, which is what lets the refresh timer keep the page
// current. A collaborator that is absent leaves its readings at their defaults.
SettingsPageModel UnifiedSettingsController::generalPage() {
    GeneralSettingsReadings readings;
    if (collaborators_.launchAtLogin) {
        // Must come before snapshot(), so that the snapshot reflects the refreshed state.
        collaborators_.launchAtLogin->refreshFromSystem();
        readings.launchAtLogin = collaborators_.launchAtLogin->snapshot();
    }
    if (collaborators_.isRestartRestoreEnabled) readings.restartRestoreEnabled = collaborators_.isRestartRestoreEnabled();
    if (const auto& state = collaborators_.managementState) {
        readings.userPaused = state->isUserPaused();
        readings.safetyPauseReason = state->currentSafetyPauseReason();
        readings.safetyPauses = state->safetyPauses();
        for (const SafetyPauseSnapshot& pause : readings.safetyPauses) {
            // Several safety pauses can be listed at once; a single onboarding one sets the flag,
            // whatever the others are.
            if (pause.source == safety_pause_source::kOnboarding) readings.heldByGettingStarted = true;
        }
    }
    // With no way to ask, the permission counts as not granted.
    readings.accessibilityTrusted = collaborators_.isAccessibilityTrusted && collaborators_.isAccessibilityTrusted();
    if (collaborators_.nativeSpaceUnavailableMessage) readings.nativeSpaceUnavailableMessage = collaborators_.nativeSpaceUnavailableMessage();
    return makeGeneralSettingsPage(readings, collaborators_.loginItemTexts, collaborators_.systemAccessTexts);
}

void UnifiedSettingsController::sidebarSelectionChanged(int row) {
    // The row is an index into kSettingsPages, so the sidebar must list its pages in that order. A
    // negative row has to be refused before the cast, which would turn -1 into a huge index.
    if (row < 0 || row >= static_cast<int>(kSettingsPages.size())) return;
    showPage(kSettingsPages[static_cast<std::size_t>(row)]);
}

// How a case ends decides what is redrawn: break rebuilds the General page, break with rebuild set
// to false leaves the window alone, and return leaves redrawing to others. The checked value
// matters only to the two toggles.
void UnifiedSettingsController::perform(SettingsAction action, bool checked) {
    auto* login = collaborators_.launchAtLogin.get();
    bool rebuild = true;
    switch (action) {
        case SettingsAction::launchAtLoginToggled:
            if (login) login->setDesiredEnabledFromSettings(checked);
            break;
        case SettingsAction::restartRestoreToggled:
            // Two separate steps: the first stores the choice under its key, the second passes it
            // to the callback. Either can be absent without stopping the other.
            if (collaborators_.userDefaults) collaborators_.userDefaults->setBool(kRestartRestoreEnabledKey, checked);
            if (collaborators_.setRestartRestoreEnabled) collaborators_.setRestartRestoreEnabled(checked);
            // The check box already shows the new state until the next tick.
            rebuild = false;
            break;
        case SettingsAction::keepLaunchAtLoginDisabled:
            if (login) login->setDesiredEnabledFromSettings(false);
            break;
        case SettingsAction::enableLaunchAtLogin:
            if (login) login->setDesiredEnabledFromSettings(true);
            break;
        case SettingsAction::retryLaunchAtLogin:
            if (login) login->retryExplicitly();
            break;
        case SettingsAction::enableLaunchAtLoginAnyway:
            if (login) login->enableExplicitly();
            break;
        case SettingsAction::openLoginItemsSettings:
            if (collaborators_.openURL && collaborators_.loginItemsSettingsURL) collaborators_.openURL(collaborators_.loginItemsSettingsURL());
            rebuild = false;
            break;
        case SettingsAction::toggleManagement:
            if (onToggleManagement) onToggleManagement();
            break;
        case SettingsAction::continueGettingStarted:
            if (onShowGettingStarted) onShowGettingStarted();
            break;
        case SettingsAction::requestAccessibilityPermission:
            if (collaborators_.requestAccessibilityPermission) collaborators_.requestAccessibilityPermission();
            break;
        case SettingsAction::retryNativeSpaceDetection:
            if (collaborators_.retryNativeSpaceDetection) collaborators_.retryNativeSpaceDetection();
            break;
        // The archive's change callback and refresh() rebuild these pages.
        case SettingsAction::exportSettings:
            if (collaborators_.settingsArchive) collaborators_.settingsArchive->exportSettings();
            return;
        case SettingsAction::importSettings:
            if (collaborators_.settingsArchive) collaborators_.settingsArchive->importSettings(false);
            return;
        case SettingsAction::restoreSettingsFromBackup:
            if (collaborators_.settingsArchive) collaborators_.settingsArchive->importSettings(true);
            return;
        case SettingsAction::copyDiagnostics:
            if (collaborators_.diagnostics) collaborators_.diagnostics->copyToPasteboard();
            return;
        case SettingsAction::exportDiagnostics:
            if (collaborators_.diagnostics) collaborators_.diagnostics->exportDocument(window_.get());
            return;
        case SettingsAction::openChangelog:
            if (collaborators_.openURL && !collaborators_.changelogURL.empty()) collaborators_.openURL(collaborators_.changelogURL);
            return;
        case SettingsAction::contactSupport:
            if (collaborators_.support) collaborators_.support->present();
            return;
        // Confirmed and run as from the menu, which lifts the store's pause
        // once the reset succeeded; the pause's change rebuilds the page.
        case SettingsAction::resetCustomLayouts:
        case SettingsAction::resetDesktopLayouts:
            // Both resets share one handler, which tells them apart by the action passed along.
            if (onLayoutReset) onLayoutReset(action);
            return;
    }
    // showPage() also selects General, so an action belonging to another page must return above; a
    // break would move the user away from that page.
    if (rebuild) showPage(SettingsPage::general);
}

void UnifiedSettingsController::windowWillClose() {
    stopRefreshTimer();
    // leavePage() doesn't run on closing, so the panes it would close are closed here.
    if (selectedPage_ == SettingsPage::hotkeys && hotKeyPage_) hotKeyPage_->close();
    if (selectedPage_ == SettingsPage::layouts && layoutController_) layoutController_->closeContent();
    if (exclusionController_) exclusionController_->hasWindow = false;
    // Must precede window_.reset(): the panes hold the sheet host as a raw pointer obtained from
    // this window, and they outlive it.
    attachPaneSheetHost(nullptr);
    window_.reset();
    shownModel_.reset();
}

// Reaches only the controllers that exist by now. One created later gets the host because
// showPage() calls this after every content(); null detaches them all.
void UnifiedSettingsController::attachPaneSheetHost(AlertSheetHost* host) {
    if (layoutController_) layoutController_->window = host;
    if (layerController_) layerController_->hostWindow = host;
    if (exclusionController_) exclusionController_->window = host;
    if (rulesController_) rulesController_->paneWindow = host;
    if (launcherController_) launcherController_->window = host;
}

}  // namespace corvane
