// Step 14: the menu bar controller, which owns the Getting Started window,
// over the Settings window's controller built just before it; its layout
// resets run the layout settings' own resets. After
// start-up: Getting Started while it is unfinished, and the notice about a
// previous run that ended uncleanly.

#include <algorithm>
#include <stdexcept>

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/archive/ManifestUpdateCoordinator.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvaneCore/menubar/UnchosenDesktopLayouts.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/startup/DesktopProfileErrorWordsOfPlatform.hpp"
#include "CorvaneCore/shell/startup/LayoutManagerStartupBootstrap.hpp"
#include "CorvaneCore/shell/URLOpening.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"

// The build names the changelog's address.
#ifndef CORVANE_CHANGELOG_URL
#define CORVANE_CHANGELOG_URL ""
#endif

namespace corvane {

namespace {

// Chooses which Getting Started view opens after start-up. It has no effect once Getting Started
// is completed.
constexpr const char* kResumeAccessibilitySetupArgument = "--resume-accessibility-setup";

}  // namespace

// Works in four stages: it prepares a factory for the Getting Started controller, fills the table
// of model calls the menu uses, makes the menu bar controller from both, and points the change
// hooks of the settings archive, the Settings window and the update coordinator back at it. Those
// three are dereferenced without a test, so they must be built before this runs.
void CorvaneAppSession::buildMenuBar() {
    Components& c = components_;
    // One layer-name prompt for the status menu and the palette built next.
    c.layerNamePrompt = services_.makeLayerNamePrompt(log_);

    // The layout manager and both accessibility objects are captured weakly and locked on each
    // call, so the menu does not keep them alive during shutdown. The explicit gate and its model
    // are captured as shared pointers and do live as long as the callbacks.
    std::weak_ptr<LayoutManager> layout = c.layoutManager;
    std::shared_ptr<ExplicitLayoutController> gate = c.explicitGate;
    std::shared_ptr<LayoutManagerExplicitModel> explicitModel = c.explicitModel;
    std::weak_ptr<AccessibilityHealthMonitor> health = c.accessibilityHealth;
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    // A layout manager that is gone counts as management being unavailable, so callers need no
    // separate shutdown case.
    const auto isAvailable = [layout] {
        const auto live = layout.lock();
        return live && live->effectiveManagementAvailability().isAvailable();
    };
    OnboardingWindowFactory makeWindow = services_.makeOnboardingWindow;
    // Getting Started names the shortcuts in force.
    std::function<std::optional<std::string>(HotKeyCommand)> shortcutOfCommand;
    // Without a hot key manager the function object stays empty and is passed on that way. Calling
    // an empty std::function throws, so whoever holds it has to test it first.
    if (c.hotKeyManager) {
        shortcutOfCommand = [hotKeys = std::weak_ptr<GlobalHotKeyManager>(c.hotKeyManager)](HotKeyCommand command) -> std::optional<std::string> {
            const auto live = hotKeys.lock();
            // A manager that is gone and a command with no binding both come out as nullopt.
            // Otherwise the binding's display text is returned.
            const auto binding = live ? live->binding(command) : std::nullopt;
            return binding ? std::optional<std::string>(binding->display) : std::nullopt;
        };
    }

    // Only a factory is made here; the menu bar controller receives it and supplies onFinish when
    // it wants the window's controller.
    auto makeOnboarding = [this, layout, gate, explicitModel, health, accessibility, isAvailable, makeWindow,
                           shortcutOfCommand](std::function<void(std::function<void()>)> onFinish) {
        // The components are looked up when the factory runs, so the stores and presenters passed
        // below are those in place at that time, not those present while the menu bar was being
        // built.
        Components& c = components_;
        // performExplicitly runs its body inside the gate's perform and drops the capability it is
        // given, so the body runs as an explicit operation without handling that token.
        // applyLayout goes through the same gate.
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
                    // A default value here would look like an answer from setDefaultLayout, so
                    // shutdown is reported as an exception and the caller learns that the choice
                    // was not stored.
                    if (!live) throw std::runtime_error("Corvane is shutting down.");
                    return live->setDefaultLayout(id);
                },
            .adoptChosenDefaultLayout =
                [layout, profiles = c.profileStore] {
                    const auto live = layout.lock();
                    if (!live || !profiles) return;
                    // The adoption runs as one synchronous visit to the model, under its own
                    // timing label, so other model work cannot fall between one desktop's change
                    // and the next. It needs both the layout manager and the profile store; with
                    // either gone, nothing is adopted.
                    live->timedModelSyncResult("onboarding.default-layout", [&] { return adoptDefaultLayoutOnUnchosenDesktops(*profiles); });
                },
            .accessibilityHealth =
                [health] {
                    const auto live = health.lock();
                    // A health monitor that is gone reads as unavailable, never as a granted
                    // permission.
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
            .keyName = [names = services_.platform.desktopSystemNames.keyNames](const std::string& shortcut) { return names.shortcutText(shortcut); },
            .shortcut = shortcutOfCommand,
            .hasSystemTray =
                [session = std::weak_ptr<CorvaneAppSession*>(lifetime_)] {
                    const auto alive = session.lock();
                    // The menu bar is reached through the session because this factory is written
                    // before c.menuBar is assigned. Until that assignment, or after the session's
                    // handle is gone, the answer is false.
                    return alive && (*alive)->components_.menuBar && (*alive)->components_.menuBar->hasSystemTray();
                },
            .systemTexts = services_.platform.desktopSystemNames.gettingStarted,
            .systemAccessTexts = services_.platform.desktopSystemNames.systemAccess,
            .log = &log_.menu(),
        });
    };

    std::shared_ptr<DesktopProfileStore> profiles = c.profileStore;
    std::shared_ptr<LayoutStore> layouts = c.layoutStore;
    std::weak_ptr<GlobalHotKeyManager> hotKeys = c.hotKeyManager;
    std::weak_ptr<WorkAreaOverlayController> overlays = c.overlayController;
    std::weak_ptr<LayoutManagerLayerCommands> layerCommands = c.layerCommands;
    std::weak_ptr<LayoutManagerSettingsArchiveModelAdapter> layoutSettings = c.layoutSettings;
    // When an owner is gone, the queries return empty or unavailable values and the plain commands
    // do nothing. The layer name check and the two resets throw instead, because silence there
    // would look like an accepted name or a finished reset.
    MenuBarController::Model model{
        .activeDesktopManagementSnapshot =
            [layout] {
                const auto live = layout.lock();
                return live ? live->activeDesktopManagementSnapshot() : DesktopManagementSnapshot{};
            },
        .isActiveDesktopManaged =
            [layout] {
                const auto live = layout.lock();
                return live && live->isActiveDesktopManaged();
            },
        .effectiveAvailability =
            [layout] {
                const auto live = layout.lock();
                // Names shutdown as the reason, so the menu can tell it from management being
                // unavailable for some other cause.
                return live ? live->effectiveManagementAvailability() : EffectiveManagementAvailability{EffectiveManagementAvailability::ShuttingDown{}};
            },
        .menuDesktopLayoutSnapshot = [layout, profiles, layouts](const std::optional<std::string>& expected) -> std::optional<MenuDesktopLayoutSnapshot> {
            const auto live = layout.lock();
            // Without an expected desktop there is nothing to compare with, so the model is not
            // visited at all.
            if (!expected || !live) return std::nullopt;
            // One visit to the model queue, so every part belongs to one state.
            return live->timedModelSyncResult("menu.desktop-layout", [&]() -> std::optional<MenuDesktopLayoutSnapshot> {
                // The active space is read inside the visit, not before it, so the profile looked
                // up next belongs to the space just read.
                const std::optional<NativeSpaceInfo> space = profiles->spaceProvider().activeSpaceInfo();
                if (!space) return std::nullopt;
                const std::shared_ptr<DesktopProfile> profile = profiles->profile(*space);
                // The user may have switched desktops since the caller noted its id. If the caller
                // expects "4" and the active profile now answers "7", the result is nullopt, and
                // the layers of 7 are not shown as those of 4.
                if (!profile || profile->nativeSpaceID() != *expected) return std::nullopt;
                std::vector<MenuDesktopLayerState> states;
                // Takes in every layer of the profile, in the profile's order, and not just the
                // active one; the active layer's id is passed separately below.
                for (const auto& layer : profile->layers()) {
                    states.push_back({layer->id(), layer->name(), layer->desktopConfiguration().workAreas, layer->selectedWorkAreaID()});
                }
                return makeMenuDesktopLayoutSnapshot(states, profile->activeLayerID(), profiles->matchingPresetID(*profile), layouts->definitions());
            });
        },
        .layoutDefinitions =
            [layout] {
                const auto live = layout.lock();
                return live ? live->layoutDefinitions() : std::vector<LayoutDefinition>{};
            },
        .setActiveDesktopManagementMode =
            [layout](DesktopManagementMode mode) {
                if (const auto live = layout.lock()) live->desktopManagement().setActiveDesktopManagementMode(mode);
            },
        .reconcileHotKeys =
            [hotKeys](bool available) {
                if (const auto live = hotKeys.lock()) live->reconcileRegistration(available);
            },
        .hideOverlays =
            [overlays] {
                if (const auto live = overlays.lock()) live->hide();
            },
        .setLayout = [gate, explicitModel](const std::string& id) { return gate->setLayout(id, std::nullopt, *explicitModel); },
        .bootstrapCurrentWindows =
            [layout] {
                if (const auto live = layout.lock()) live->startupBootstrap().bootstrapCurrentWindows(std::nullopt);
            },
        .activateLayer =
            [layerCommands](const Uuid& id, const std::string& space) {
                if (const auto live = layerCommands.lock()) live->activateLayer(id, space, true);
            },
        .validatedNewLayerName =
            [layerCommands](const std::string& name, const std::string& space) {
                const auto live = layerCommands.lock();
                // Throws so that an unchecked name cannot pass for a valid one. createLayer, which
                // returns nothing, just does nothing in the same situation.
                if (!live) throw std::runtime_error("Corvane is shutting down.");
                return live->validatedNewLayerName(name, space);
            },
        .createLayer =
            [layerCommands](const std::string& name, const std::string& space) {
                if (const auto live = layerCommands.lock()) live->createLayer(name, space);
            },
        .resetCustomLayoutSettings =
            [layoutSettings] {
                const auto live = layoutSettings.lock();
                // The menu's reset runs the layout settings' own reset, and this exception is the
                // only sign that it did not run.
                if (!live) throw std::runtime_error("Corvane is shutting down.");
                live->resetCustomLayoutSettings();
            },
        .resetSpaceLayoutMappings =
            [layoutSettings] {
                const auto live = layoutSettings.lock();
                if (!live) throw std::runtime_error("Corvane is shutting down.");
                live->resetSpaceLayoutMappings();
            },
    };
    // The application runs once the main loop takes its first turn.
    auto loopRunning = std::make_shared<bool>(false);
    // The block waits on the main queue until the loop drains it, so isApplicationRunning answers
    // false until then. The flag sits in a shared pointer because both the block and the
    // controller's callback use it after this method has returned.
    runtime_.mainQueue()->async([loopRunning] { *loopRunning = true; });
    std::shared_ptr<ApplicationWorkspace> applications = services_.platform.applications;
    // The model table and the onboarding factory are moved in, so neither local may be used after
    // this call.
    c.menuBar = MenuBarController::make({
        .runtime = runtime_,
        .model = std::move(model),
        .onboardingState = c.onboardingState,
        .managementState = c.managementState,
        .managementRuntime = c.managementRuntime,
        .feedbackPresenter = c.feedbackPresenter,
        .settingsArchive = c.settingsArchive,
        .settingsWork = c.settingsWork,
        .diagnosticsExporter = c.diagnosticsExporter,
        .supportPresenter = c.supportPresenter,
        .alertPresenter = alertPresenter(),
        .updateCoordinator = c.updateCoordinator,
        .layerNamePrompt = c.layerNamePrompt,
        .unifiedSettings = c.unifiedSettings,
        .makeStatusItem = services_.makeStatusItem,
        .isApplicationRunning = [loopRunning] { return *loopRunning; },
        // The palette is built just after the menu bar.
        .openCommandPalette =
            [session = std::weak_ptr<CorvaneAppSession*>(lifetime_)] {
                const auto alive = session.lock();
                // The palette is looked up on each call, so a request made before it exists is
                // ignored and later ones find it without any rewiring.
                if (alive && (*alive)->components_.commandPalette) (*alive)->components_.commandPalette->toggle();
            },
        .openURL =
            [applications, alerts = alertPresenter()](const std::string& url) {
                // A null application workspace answers false, just as an address that nothing
                // opened does, so both end in the same handling by openURLTellingWhenNothingOpens.
                openURLTellingWhenNothingOpens([applications](std::string_view address) { return applications && applications->openURL(address); },
                                               *alerts, url);
            },
        .changelogURL = CORVANE_CHANGELOG_URL,
        .quit = [center = services_.platform.defaultNotifications] { center->post(std::string(default_notification::kApplicationWillTerminate)); },
        .makeOnboardingController = std::move(makeOnboarding),
        .log = log_.menu(),
        .previousRunEnder = services_.platform.desktopSystemNames.previousRunEnder,
        .desktopWords = desktopProfileErrorWords(services_.platform.desktopSystemNames),
    });
    // Settings operations and update checks change what the menu offers.
    std::weak_ptr<MenuBarController> menuBar = c.menuBar;
    // Showing the page that is already selected draws it again with the values the operation left
    // behind. The window and the menu are locked separately, so one still updates if the other is
    // gone. Both captures are weak, which keeps the hooks from forming an ownership cycle with the
    // controllers.
    c.settingsArchive->onChange = [settings = std::weak_ptr<UnifiedSettingsController>(c.unifiedSettings), menuBar] {
        if (const auto live = settings.lock()) live->showPage(live->selectedPage());
        if (const auto live = menuBar.lock()) live->rebuildMenu();
    };
    // The Settings window's pause switch and its way back to Getting
    // Started are the menu's own.
    c.unifiedSettings->onToggleManagement = [menuBar] {
        // Goes through the menu's own action, so the switch in Settings and the menu item run the
        // same code and cannot drift apart.
        if (const auto live = menuBar.lock()) live->perform(StatusMenuAction::toggleManagement, "");
    };
    c.unifiedSettings->onShowGettingStarted = [menuBar] {
        if (const auto live = menuBar.lock()) live->perform(StatusMenuAction::showGettingStarted, "");
    };
    // And so are its resets of the layout stores, with their confirmation.
    c.unifiedSettings->onLayoutReset = [menuBar](SettingsAction action) {
        const auto live = menuBar.lock();
        if (!live) return;
        // Only resetCustomLayouts is tested for. Any other action becomes the reset of the desktop
        // layouts, so this hook must be called with nothing but the two resets; a third action
        // added to it needs a case of its own here.
        live->perform(action == SettingsAction::resetCustomLayouts ? StatusMenuAction::resetCustomLayouts : StatusMenuAction::resetDesktopLayouts, "");
    };
    // A new update decision retitles the menu's update item.
    c.updateCoordinator->onChange = [menu = std::weak_ptr<MenuBarController>(c.menuBar)] {
        // Refreshes the status and does not rebuild the whole menu, unlike the settings archive's
        // hook above.
        if (const auto live = menu.lock()) live->refreshStatus();
    };
    // Starting comes last, when c.menuBar is assigned and the hooks are set, so anything that
    // start sets off already finds them in place.
    c.menuBar->start();
}

// Started last in the start-up and not waited for: it runs in a later turn
// of the main loop, while the menu bar still exists.
void CorvaneAppSession::runPostLaunchTasks(bool previousRunUnclean) {
    runtime_.mainQueue()->async([session = std::weak_ptr<CorvaneAppSession*>(lifetime_), previousRunUnclean] {
        // The weak handle is locked when the turn comes, so a session that has ended in the
        // meantime skips these tasks. The flag is captured by value because it is a parameter of a
        // call that has long returned.
        if (const auto alive = session.lock()) (*alive)->performPostLaunchTasks(previousRunUnclean);
    });
}

// Getting Started, the notice and the update check do not depend on one another: a first run that
// also follows an unclean end gets all three, in this order.
void CorvaneAppSession::performPostLaunchTasks(bool previousRunUnclean) {
    Components& c = components_;
    // Shutdown may have dropped the menu bar before this turn, and then the update check is
    // skipped as well.
    if (!c.menuBar) return;
    if (!c.onboardingState->isCompleted()) {
        const auto controller = c.menuBar->onboardingController();
        const std::vector<std::string> arguments = services_.platform.processServices->arguments();
        // Compares whole arguments by their text, at any position. "--resume-accessibility-setup"
        // matches, while the same text with "=1" added does not and opens the ordinary first view.
        if (std::find(arguments.begin(), arguments.end(), kResumeAccessibilitySetupArgument) != arguments.end()) {
            controller->showResumingAccessibilitySetup();
        } else {
            controller->show(true);
        }
    }
    if (previousRunUnclean) {
        // The ending is noted before the refresh, so the status drawn next already takes it into
        // account.
        c.menuBar->noteUnexpectedTermination();
        c.menuBar->refreshStatus();
    }
    // The coordinator is optional, and it decides for itself whether a check is due, so calling
    // this on every start does not by itself mean a check on every start.
    if (c.manifestUpdates) c.manifestUpdates->checkAutomaticallyIfDue();
}

}  // namespace corvane
