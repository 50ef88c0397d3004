/*
 * Builds the status item's icon and menu from the current management state and carries out the
 * chosen entries. The menu is rebuilt as a whole, never patched: an action changes the model or
 * the pause state, then a rebuild reads everything afresh. Layer changes and layout resets go
 * through the settings work runner and finish in a completion that rebuilds the menu. The Desktop
 * recorded while the layer section is built is the one later layer actions apply to. Callbacks
 * hold the controller weakly, so an outstanding one does not keep it alive.
 */
#include "CorvaneCore/menubar/MenuBarController.hpp"

#include <exception>
#include <utility>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvaneCore/menubar/SettingsArchiveOperations.hpp"
#include "CorvaneCore/menubar/SettingsWindowOpening.hpp"
#include "CorvaneCore/menubar/UpdateCoordinator.hpp"
#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ExpectedCommandRefusal.hpp"
#include "CorvaneCore/workspace/RefusedModelCommit.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/palette/LayerNamePrompt.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/SupportPresenter.hpp"

namespace corvane {

// Callbacks of the confirmation and of the reset keep references to these two descriptions, which
// works because they are static and outlive each call. The pause source names the safety pause
// that a successful reset clears.
const MenuBarController::LayoutReset MenuBarController::kCustomLayoutsReset{
    .itemTitle = "Reset Custom Layouts…",
    .messageText = "Reset Custom Layouts?",
    .informativeText = "This removes every custom layout and makes Full the default layout. Each Desktop keeps its current WorkAreas.",
    .confirmTitle = "Reset Layouts",
    .operationName = "Custom layout reset",
    .pauseSource = safety_pause_source::kLayouts,
};

const MenuBarController::LayoutReset MenuBarController::kDesktopLayoutsReset{
    .itemTitle = "Reset Desktop Layouts…",
    .messageText = "Reset Desktop Layouts?",
    .informativeText = "Every layer of every Desktop gets the WorkAreas of the default layout. Windows on the Desktops in view move into them.",
    .confirmTitle = "Reset Desktop Layouts",
    .operationName = "Desktop layout reset",
    .pauseSource = safety_pause_source::kSpaceLayouts,
};

// Callbacks are made with weak_from_this(), which yields a usable pointer only once a shared_ptr
// owns the object; start must therefore come after this, not from within the constructor.
std::shared_ptr<MenuBarController> MenuBarController::make(Collaborators collaborators) {
    return std::shared_ptr<MenuBarController>(new MenuBarController(std::move(collaborators)));
}

MenuBarController::MenuBarController(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// Start-up of the status item.

void MenuBarController::start() {
    Runtime& runtime = collaborators_.runtime;
    // Until the application runs, each attempt takes one turn through the main queue, waits the
    // retry delay and starts over from the top. The chain ends by itself when the controller is
    // gone. Without a predicate the application counts as running.
    if (collaborators_.isApplicationRunning && !collaborators_.isApplicationRunning()) {
        runtime.mainQueue()->async([weak = weak_from_this(), main = runtime.mainQueue()] {
            main->asyncAfter(kStartRetryDelay, [weak] {
                if (const auto self = weak.lock()) self->start();
            });
        });
        return;
    }
    // Repeated calls, or several retry chains ending together, still create one status item. The
    // flag is set before the factory runs, so a nested call would return here too.
    if (statusItemCreationStarted_) return;
    statusItemCreationStarted_ = true;
    // Without a factory there is no item; the menu is still built and kept in menu_, and the later
    // uses of the item check for null.
    if (collaborators_.makeStatusItem) statusItem_ = collaborators_.makeStatusItem(weak_from_this());
    runtime.mainQueue()->asyncAfter(kStatusItemSetUpDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->finishStartingStatusItem();
    });
}

// The first menu is built here, after the set-up delay. Until hasStarted_ is set, refreshStatus
// and the completions of background work leave the menu alone.
void MenuBarController::finishStartingStatusItem() {
    if (hasStarted_) return;
    hasStarted_ = true;
    rebuildMenu();
}

// The order is the priority: a safety pause hides a user pause, and either hides whether the
// Desktop is managed. The last two cases share one image and differ only in their description.
StatusItemIcon MenuBarController::currentIcon() const {
    const ManagementStateController& state = *collaborators_.managementState;
    if (state.hasSafetyPause()) return {"MenuBarIconWarningTemplate", "exclamationmark.triangle", "Corvane needs attention"};
    if (state.isUserPaused()) return {"MenuBarIconPausedTemplate", "pause.circle", "Corvane is paused"};
    if (collaborators_.model.isActiveDesktopManaged()) return {"MenuBarIconTemplate", "square.grid.2x2", "Corvane"};
    return {"MenuBarIconTemplate", "square.grid.2x2", "Active Desktop is not managed"};
}

// Windows.

std::shared_ptr<OnboardingWindowController> MenuBarController::onboardingController() {
    // The controller is made on first use and then kept, so later calls reach the same window.
    if (onboardingWindowController_) return onboardingWindowController_;
    onboardingWindowController_ = collaborators_.makeOnboardingController([weak = weak_from_this()](std::function<void()> completion) {
        const auto self = weak.lock();
        // The caller's completion runs even when this controller is gone, so whoever waits for the
        // end of onboarding is not left hanging.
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

void MenuBarController::closeWindows() {
    if (onboardingWindowController_) onboardingWindowController_->close();
}

// Ends onboarding by bringing the management gate up to date, enrolling the present windows if
// management is available, and showing the layout. The completion takes one of two routes: through
// the resume if management was paused on entry, otherwise through the layout feedback.
void MenuBarController::finishOnboarding(std::function<void()> completion) {
    ManagementStateController& state = *collaborators_.managementState;
    // The onboarding pause itself still counts: lifting it below is a resume.
    const bool wasPaused = state.isPaused();
    // The completion has to be in place before the gate is synchronized, because that step may
    // lift the pause and begin the resume that is to call it.
    if (wasPaused) collaborators_.managementRuntime->setNextResumeCompletion(std::make_shared<ManagementResumeCompletion>(completion));
    collaborators_.onboardingState->synchronizeManagementGate(state);
    // Availability is asked after the gate has been synchronized; another pause still in force
    // leaves the windows alone and skips this feedback.
    if (collaborators_.model.effectiveAvailability().isAvailable()) {
        try {
            collaborators_.model.bootstrapCurrentWindows();
        } catch (const std::exception&) {
            // The windows are enrolled by the next automatic update instead.
        }
        collaborators_.feedbackPresenter->showLayout(nullptr);
    }
    // This tests the value from entry, not the present state. If management was paused, the
    // runtime already holds the completion, and passing it here as well could run it twice.
    if (!wasPaused) collaborators_.feedbackPresenter->showLayout(completion);
    refreshStatus();
}

void MenuBarController::refreshStatus() {
    // While an archive operation runs, the settings and onboarding windows are not refreshed; only
    // the menu is, which then takes its short busy form.
    if (collaborators_.settingsArchive && collaborators_.settingsArchive->isBusy()) {
        if (hasStarted_) rebuildMenu();
        return;
    }
    if (collaborators_.unifiedSettings) collaborators_.unifiedSettings->refresh();
    if (onboardingWindowController_) onboardingWindowController_->refresh();
    if (hasStarted_) rebuildMenu();
}

// The menu.

namespace status_menu_detail {

StatusMenuItem actionItem(std::string title, StatusMenuAction action) {
    StatusMenuItem item;
    item.title = std::move(title);
    item.action = action;
    return item;
}

StatusMenuItem separatorItem() {
    StatusMenuItem item;
    item.kind = StatusMenuItem::Kind::separator;
    return item;
}

}  // namespace status_menu_detail

using namespace status_menu_detail;

// Collects the entries in a local list, stores it in menu_ and hands it to the status item if
// there is one. Either a short busy menu or the full one results; both replace the former menu
// entirely.
void MenuBarController::rebuildMenu() {
    std::vector<StatusMenuItem> items;
    if (collaborators_.settingsArchive && collaborators_.settingsArchive->isBusy()) {
        // The icon keeps its image while settings are replaced.
        StatusMenuItem busy = actionItem("Settings operation in progress…", StatusMenuAction::none);
        busy.isEnabled = false;
        items = {busy, actionItem("Settings…", StatusMenuAction::showSettings), actionItem("Quit Corvane", StatusMenuAction::quit)};
        menu_ = items;
        if (statusItem_) statusItem_->setMenu(menu_);
        return;
    }
    icon_ = currentIcon();
    if (statusItem_) statusItem_->setIcon(*icon_);

    if (collaborators_.settingsArchive && collaborators_.settingsArchive->recoveryRequired()) {
        items.push_back(actionItem("Restore Settings from Backup…", StatusMenuAction::recoverSettings));
        items.push_back(separatorItem());
    }
    // This also records the Desktop for the layer actions. The returned layout is kept because the
    // Layouts submenu below uses it to tick the current preset.
    const std::optional<MenuDesktopLayoutSnapshot> layout = appendDesktopItems(items, collaborators_.model.activeDesktopManagementSnapshot());
    items.push_back(separatorItem());

    const ManagementStateController& state = *collaborators_.managementState;
    StatusMenuItem pause = actionItem("Pause Corvane", StatusMenuAction::toggleManagement);
    // A safety pause is tested first and disables the entry, since toggling would change only the
    // user's own pause. Its reason, if there is one, appears as the tool tip. With both pauses in
    // force the title is therefore "Management Paused", not "Resume Corvane".
    if (state.hasSafetyPause()) {
        pause.title = "Management Paused";
        pause.isEnabled = false;
        pause.toolTip = state.currentSafetyPauseReason().value_or("");
    } else if (state.isUserPaused()) {
        pause.title = "Resume Corvane";
    }
    items.push_back(pause);
    items.push_back(actionItem("Command Palette…", StatusMenuAction::openCommandPalette));
    items.push_back(actionItem("Settings…", StatusMenuAction::showSettings));
    StatusMenuItem layouts;
    layouts.kind = StatusMenuItem::Kind::submenu;
    layouts.title = "Layouts";
    for (const LayoutDefinition& definition : collaborators_.model.layoutDefinitions()) {
        StatusMenuItem item = actionItem(definition.title, StatusMenuAction::setLayout);
        item.representedID = definition.id;
        // Without a layout snapshot no entry is ticked.
        item.isOn = layout && layout->presetID == definition.id;
        layouts.submenu.push_back(std::move(item));
    }
    // The separator is added only below existing layouts, so an empty list does not make the
    // submenu open with a line.
    if (!layouts.submenu.empty()) layouts.submenu.push_back(separatorItem());
    layouts.submenu.push_back(actionItem(kCustomLayoutsReset.itemTitle, StatusMenuAction::resetCustomLayouts));
    layouts.submenu.push_back(actionItem(kDesktopLayoutsReset.itemTitle, StatusMenuAction::resetDesktopLayouts));
    items.push_back(std::move(layouts));
    items.push_back(separatorItem());
    if (hasUnexpectedTerminationNotice_) {
        items.push_back(actionItem("Previous Session Ended Unexpectedly…", StatusMenuAction::showUnexpectedTerminationNotice));
    }
    items.push_back(actionItem(collaborators_.updateCoordinator ? collaborators_.updateCoordinator->menuItemTitle() : "Check for Updates…",
                               StatusMenuAction::checkForUpdates));
    items.push_back(actionItem(collaborators_.onboardingState->isCompleted() ? "Getting Started…" : "Continue Getting Started…",
                               StatusMenuAction::showGettingStarted));
    if (!collaborators_.changelogURL.empty()) items.push_back(actionItem("What's New", StatusMenuAction::openChangelog));
    items.push_back(actionItem("Support…", StatusMenuAction::openSupport));
    items.push_back(separatorItem());
    items.push_back(actionItem("Quit Corvane", StatusMenuAction::quit));
    menu_ = std::move(items);
    if (statusItem_) statusItem_->setMenu(menu_);
}

// Rebuilding first makes the menu that opens show the present state rather than that of the last
// refresh.
void MenuBarController::showMenu(const std::optional<Rect>& place) {
    rebuildMenu();
    if (statusItem_) statusItem_->popUpMenu(place);
}

// Appends the summary, the layer section where it applies, and the entry that starts or stops
// management. It also sets the members that activateLayerFromMenu and createLayerFromMenu read
// later, so it does more than fill the list.
std::optional<MenuDesktopLayoutSnapshot> MenuBarController::appendDesktopItems(std::vector<StatusMenuItem>& items, const DesktopManagementSnapshot& desktop) {
    const Model& model = collaborators_.model;
    // Index 1 gives "Desktop 1"; anything below 1 counts as unknown and gives "Active Desktop".
    const std::string title = desktop.desktopIndex >= 1 ? "Desktop " + std::to_string(desktop.desktopIndex) : "Active Desktop";
    // The mode alone is not enough: the layer actions need the native space ID, so a Desktop
    // without one is treated as not managed.
    const bool managed = desktop.mode == DesktopManagementMode::managed && desktop.nativeSpaceID.has_value();
    const EffectiveManagementAvailability availability = model.effectiveAvailability();
    const std::optional<MenuDesktopLayoutSnapshot> layout = model.menuDesktopLayoutSnapshot(desktop.nativeSpaceID);

    // The summary drawing.
    DesktopMenuSummary summary;
    summary.desktop = title;
    const bool paused = availability.as<EffectiveManagementAvailability::SafetyPaused>() || availability.as<EffectiveManagementAvailability::GloballyPaused>();
    // A pending resume comes first, then the lack of management, and only then a pause. An
    // unmanaged Desktop during a global pause thus reads "Not Managed", not "Paused".
    if (availability.as<EffectiveManagementAvailability::DesktopResumePending>()) summary.status = "Resuming…";
    else if (!managed) summary.status = "Not Managed";
    else summary.status = paused ? "Paused" : "Managed";
    // A paused Desktop shows no active WorkArea: nothing is managed in it now.
    summary.managed = managed && !paused;
    if (layout) {
        // A layer named "Mail" with the layout "Full" reads "Mail · Full"; without a layer name it
        // is just "Full".
        summary.layoutTitle = layout->layerName ? *layout->layerName + " · " + layout->title : layout->title;
        summary.areas = layout->workAreas;
    } else {
        summary.layoutTitle = "Layout unavailable";
    }
    std::string activeSuffix;
    if (managed) {
        // Only the first active area is named. With "Desktop 2", status "Managed", layout "Full"
        // and area 1 active, the accessibility label becomes "Desktop 2, Managed, Full, WorkArea 1
        // active" and the tool tip "Full, WorkArea 1 active".
        for (const DesktopMenuSummaryArea& area : summary.areas) {
            if (!area.isActive) continue;
            activeSuffix = ", WorkArea " + std::to_string(area.number) + " active";
            break;
        }
    }
    summary.accessibilityLabel = title + ", " + summary.status + ", " + summary.layoutTitle + activeSuffix;
    summary.toolTip = summary.layoutTitle + activeSuffix;
    StatusMenuItem summaryItem;
    summaryItem.kind = StatusMenuItem::Kind::summary;
    summaryItem.title = title;
    summaryItem.summary = std::move(summary);
    items.push_back(std::move(summaryItem));

    // The layer section, only where layers can be switched.
    layerMenuNativeSpaceID_.reset();
    if (managed && layout && !layout->layers.empty()) {
        layerMenuNativeSpaceID_ = desktop.nativeSpaceID;
        layerMenuLayerCount_ = layout->layers.size();
        items.push_back(separatorItem());
        StatusMenuItem header;
        header.kind = StatusMenuItem::Kind::sectionHeader;
        header.title = "Layers";
        items.push_back(header);
        // A single layer leaves nothing to switch to, so the section then offers only the creation
        // of another.
        if (layout->layers.size() >= 2) {
            for (const MenuLayerEntry& layer : layout->layers) {
                StatusMenuItem item = actionItem(layer.name, StatusMenuAction::activateLayer);
                item.representedID = layer.id.uuidString();
                item.isOn = layer.isActive;
                items.push_back(std::move(item));
            }
        }
        items.push_back(actionItem("New Layer…", StatusMenuAction::createLayer));
        items.push_back(separatorItem());
    }
    items.push_back(actionItem((managed ? "Stop Managing " : "Resume Managing ") + title, StatusMenuAction::toggleActiveDesktopManagement));

    return layout;
}

// Actions.

void MenuBarController::perform(StatusMenuAction action, const std::string& representedID) {
    switch (action) {
        case StatusMenuAction::none: return;
        case StatusMenuAction::recoverSettings:
            if (collaborators_.settingsArchive) collaborators_.settingsArchive->importSettings(true);
            return;
        case StatusMenuAction::toggleActiveDesktopManagement: return toggleActiveDesktopManagement();
        case StatusMenuAction::toggleManagement: return toggleManagement();
        case StatusMenuAction::openCommandPalette:
            if (collaborators_.openCommandPalette) collaborators_.openCommandPalette();
            return;
        case StatusMenuAction::showSettings:
            if (collaborators_.unifiedSettings) collaborators_.unifiedSettings->show();
            return;
        case StatusMenuAction::setLayout: return setLayout(representedID);
        case StatusMenuAction::showUnexpectedTerminationNotice: return showUnexpectedTerminationNotice();
        case StatusMenuAction::checkForUpdates:
            if (collaborators_.updateCoordinator) collaborators_.updateCoordinator->check(true);
            return;
        case StatusMenuAction::showGettingStarted: return showGettingStarted();
        case StatusMenuAction::openChangelog:
            if (collaborators_.openURL) collaborators_.openURL(collaborators_.changelogURL);
            return;
        case StatusMenuAction::openSupport:
            if (collaborators_.supportPresenter) collaborators_.supportPresenter->present();
            return;
        case StatusMenuAction::quit:
            if (collaborators_.quit) collaborators_.quit();
            return;
        case StatusMenuAction::activateLayer: return activateLayerFromMenu(representedID);
        case StatusMenuAction::createLayer: return createLayerFromMenu();
        // The model's function is passed on, not called; it runs only after the user confirms.
        case StatusMenuAction::resetCustomLayouts: return confirmLayoutReset(kCustomLayoutsReset, collaborators_.model.resetCustomLayoutSettings);
        case StatusMenuAction::resetDesktopLayouts: return confirmLayoutReset(kDesktopLayoutsReset, collaborators_.model.resetSpaceLayoutMappings);
    }
}

void MenuBarController::toggleActiveDesktopManagement() {
    const Model& model = collaborators_.model;
    try {
        // The old state is read once, before the change, and fixes the direction. Hot keys are
        // reconciled afterwards with availability asked afresh, so they follow the new mode.
        const bool wasManaged = model.isActiveDesktopManaged();
        const DesktopManagementMode mode = wasManaged ? DesktopManagementMode::unmanaged : DesktopManagementMode::managed;
        model.setActiveDesktopManagementMode(mode);
        model.reconcileHotKeys(model.effectiveAvailability().isAvailable());
        // Overlays are hidden only when management stops; starting it leaves them alone.
        if (mode == DesktopManagementMode::unmanaged && model.hideOverlays) model.hideOverlays();
    } catch (const std::exception& error) {
        logCommandFailure(collaborators_.log, "[menu] Desktop management change failed: ", error, collaborators_.desktopWords);
    }
    // Runs after a failure too, so the entry again shows the mode that is really in force.
    rebuildMenu();
}

void MenuBarController::toggleManagement() {
    ManagementStateController& state = *collaborators_.managementState;
    // Only the user's pause is flipped; a safety pause is neither read nor lifted. The runtime is
    // reconciled after the change so that it acts on the new value.
    state.setPaused(!state.isUserPaused());
    collaborators_.managementRuntime->reconcile();
    rebuildMenu();
}

void MenuBarController::setLayout(const std::string& layoutID) {
    if (layoutID.empty()) return;
    try {
        // The model answers with a text about the change, which goes to the log; a failure arrives
        // as an exception.
        collaborators_.log.info("[menu] " + collaborators_.model.setLayout(layoutID));
    } catch (const std::exception& error) {
        logCommandFailure(collaborators_.log, "[menu] ", error, collaborators_.desktopWords);
        // A refusal the user expects says nothing more; anything else would
        // leave the choice unanswered.
        if (isExpectedCommandRefusal(error) || !collaborators_.alertPresenter) return;
        // A refused model commit gets its fixed explanation, other errors a description in the
        // words of the platform's desktops.
        const std::string detail =
            isRefusedModelCommit(error) ? std::string(kRefusedModelCommitExplanation) : describeForUser(error, collaborators_.desktopWords);
        collaborators_.alertPresenter->present(Alert{Alert::Style::warning, "The layout could not be set.", detail, {}}, nullptr, nullptr);
    }
}

void MenuBarController::activateLayerFromMenu(const std::string& layerID) {
    const std::optional<Uuid> id = Uuid::fromString(layerID);
    // An ID that does not parse, or a last menu without a layer section, ends the action silently.
    if (!id || !layerMenuNativeSpaceID_) return;
    // The function, layer and space are captured by value, so the operation needs neither the
    // controller nor the member, which the next rebuild may change.
    runLayerOperation("Layer switch", [activate = collaborators_.model.activateLayer, layer = *id, space = *layerMenuNativeSpaceID_] { activate(layer, space); });
}

void MenuBarController::createLayerFromMenu() {
    if (!layerMenuNativeSpaceID_ || !collaborators_.layerNamePrompt) return;
    // Copied before the prompt opens, so that validation and creation both refer to the Desktop
    // for which the menu was built, even if a rebuild changes the member meanwhile.
    const std::string space = *layerMenuNativeSpaceID_;
    // With two layers in the menu the proposal is "Layer 3". It is only a suggestion; the typed
    // name goes through the model's validation.
    const std::string proposed = "Layer " + std::to_string(layerMenuLayerCount_ + 1);
    const std::string accepted = collaborators_.layerNamePrompt->run(
        "New Layer", "Name the new layer. It starts empty with a copy of this layout.", "Create", proposed,
        [validate = collaborators_.model.validatedNewLayerName, space](const std::string& typed) { return validate(typed, space); });
    // An empty answer means that no name was accepted, and nothing is created.
    if (accepted.empty()) return;
    runLayerOperation("Layer creation", [create = collaborators_.model.createLayer, accepted, space] { create(accepted, space); });
}

// Shared path of layer switching and creation. The name serves only the failure log, as in "[menu]
// Layer switch failed: ". Success shows the layer feedback, and either outcome rebuilds the menu
// once the first one has been built.
void MenuBarController::runLayerOperation(const std::string& name, std::function<void()> operation) {
    collaborators_.settingsWork->run<void>(std::move(operation), [weak = weak_from_this(), name](SettingsWorkResult<void> result) {
        const auto self = weak.lock();
        if (!self) return;
        if (result) {
            self->collaborators_.feedbackPresenter->showLayer(std::nullopt, nullptr);
        } else {
            logCommandFailure(self->collaborators_.log, "[menu] " + name + " failed: ", result.error(), self->collaborators_.desktopWords);
        }
        if (self->hasStarted_) self->rebuildMenu();
    });
}

void MenuBarController::confirmLayoutReset(const LayoutReset& reset, std::function<void()> operation) {
    // Without an operation the question is not asked at all, since confirming it would do nothing.
    if (!operation) return;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = reset.messageText;
    alert.informativeText = reset.informativeText;
    // The destructive choice first, as every reset of the program asks.
    alert.buttonTitles = {reset.confirmTitle, "Cancel"};
    // The description is captured by reference, so a caller must pass one that outlives the alert
    // and the reset, as the two static ones do.
    collaborators_.alertPresenter->present(alert, nullptr, [weak = weak_from_this(), &reset, operation = std::move(operation)](int response) {
        // Only the first button goes on; every other response leaves the layouts as they are.
        if (response != AlertPresenter::firstButtonResponse) return;
        if (const auto self = weak.lock()) self->runLayoutReset(reset, operation);
    });
}

void MenuBarController::runLayoutReset(const LayoutReset& reset, std::function<void()> operation) {
    collaborators_.settingsWork->run<void>(std::move(operation), [weak = weak_from_this(), &reset](SettingsWorkResult<void> result) {
        const auto self = weak.lock();
        if (!self) return;
        if (result) {
            // Passing no reason clears the safety pause of this one source, now that the settings
            // behind it have been reset. After a failure the pause is left as it is, and the error
            // goes to the log.
            self->collaborators_.managementState->setSafetyPause(reset.pauseSource, std::nullopt);
        } else {
            logCommandFailure(self->collaborators_.log, std::string("[menu] ") + reset.operationName + " failed: ", result.error(), self->collaborators_.desktopWords);
        }
        if (self->hasStarted_) self->rebuildMenu();
    });
}

void MenuBarController::showUnexpectedTerminationNotice() {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = kUnexpectedTerminationTitle;
    alert.informativeText = collaborators_.previousRunEnder + kUnexpectedTerminationTextRest;
    alert.buttonTitles = {"Export Diagnostics…", "Contact Support…", "Dismiss"};
    collaborators_.alertPresenter->present(alert, nullptr, [weak = weak_from_this()](int response) {
        const auto self = weak.lock();
        if (!self) return;
        // Any answer, Dismiss included, uses up the notice. The flag is cleared before the refresh
        // so that the rebuilt menu no longer offers the entry.
        self->hasUnexpectedTerminationNotice_ = false;
        self->refreshStatus();
        // Buttons are numbered from firstButtonResponse in the order of their titles: the first
        // exports diagnostics, the next opens support, and Dismiss matches neither branch.
        if (response == AlertPresenter::firstButtonResponse) {
            if (self->collaborators_.diagnosticsExporter) self->collaborators_.diagnosticsExporter->exportDocument(nullptr);
        } else if (response == AlertPresenter::firstButtonResponse + 1) {
            if (self->collaborators_.supportPresenter) self->collaborators_.supportPresenter->present();
        }
    });
}

}  // namespace corvane
