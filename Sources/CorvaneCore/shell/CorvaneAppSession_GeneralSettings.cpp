// Step 4: the appearance store, before every other settings store, then the
// Open-at-login preference and its controller, whose start-up reconciliation
// runs as a main task and may register only once onboarding is complete.
// Then the hold of an unfinished Getting Started.
// Later, before the palette: the Settings window's controller, which the
// session owns until the menu bar does.

#include <filesystem>
#include <stdexcept>

#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/commands/LauncherListChange.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/URLOpening.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

// The build names the changelog's address.
#ifndef CORVANE_CHANGELOG_URL
#define CORVANE_CHANGELOG_URL ""
#endif

namespace corvane {

namespace {

// Looks only in the map it is given, not in the process environment. A missing HOME gives an empty
// path, as does a HOME set to nothing, so a caller has to be ready for an empty path. Whether the
// folder exists is not checked.
std::filesystem::path homeDirectory(const std::map<std::string, std::string>& environment) {
    const auto home = environment.find("HOME");
    return home == environment.end() ? std::filesystem::path() : std::filesystem::path(home->second);
}

}  // namespace

// An eligibility supplied with the services wins outright, and then neither the bundle nor the
// environment is read. Otherwise it is worked out anew on each call from the main bundle, the
// environment, the home folder and the platform's login item texts. The environment is fetched
// once, so the map and the home folder derived from it agree.
LaunchAtLoginEligibility CorvaneAppSession::launchAtLoginEligibility() const {
    if (services_.launchAtLoginEligibility) return *services_.launchAtLoginEligibility;
    PlatformServices& platform = services_.platform;
    const auto environment = platform.processServices->environment();
    return launch_at_login_eligibility::production(platform.processServices->mainBundle(), environment, homeDirectory(environment),
                                                   platform.desktopSystemNames.loginItems);
}

// Builds in dependency order: the onboarding state decides which mode the login preference is
// created with, the preference goes into the controller, and only then is the start-up
// reconciliation queued. The management state must exist before this runs, because the last step
// dereferences it.
void CorvaneAppSession::buildGeneralSettingsStores() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    c.appearanceSettings = std::make_shared<AppearanceSettingsStore>(platform.userDefaults, AppearanceSettings::defaults());

    c.onboardingState = std::make_shared<OnboardingStateStore>(platform.userDefaults);
    // Read once and used twice, for the offered wish and for the queued reconciliation. Both
    // therefore act on the same answer, even if Getting Started is completed before the main task
    // gets its turn.
    const bool onboardingComplete = c.onboardingState->isCompleted();
    const LoginItemTexts& loginTexts = platform.desktopSystemNames.loginItems;
    const LaunchAtLoginEligibility eligibility = launchAtLoginEligibility();
    // Getting Started offers the wish ticked, unless this platform's login
    // items can never take this copy.
    const bool offerWish = !onboardingComplete && !(loginTexts.requiresInstalledCopy && eligibility.isUnavailable());
    using Mode = LaunchAtLoginPreferenceState::Mode;
    // Example: onboarding is unfinished, the platform requires an installed copy and eligibility
    // is unavailable, so offerWish is false and the mode is disabled. If the platform does not
    // require an installed copy, the same start gives enableRequested, whatever the eligibility.
    // Once onboarding is complete the mode passed is always disabled.
    c.launchAtLoginPreferences = std::make_shared<LaunchAtLoginPreferenceStore>(platform.userDefaults, offerWish ? Mode::enableRequested : Mode::disabled);
    // The controller shares the preference store kept in the components, so both see the same
    // preference, and it works with the eligibility computed above instead of asking again.
    c.launchAtLogin = std::make_shared<LaunchAtLoginController>(c.launchAtLoginPreferences,
                                                                std::make_shared<MainAppLaunchAtLoginService>(platform.loginItems), eligibility,
                                                                log_.app(), loginTexts);
    // Queued rather than called, so the reconciliation runs after the current main-thread work.
    // The weak capture means a queued task does not keep the controller alive; if the controller
    // has gone by then, nothing is reconciled.
    runtime_.mainQueue()->async([controller = std::weak_ptr<LaunchAtLoginController>(c.launchAtLogin), onboardingComplete] {
        if (const auto live = controller.lock()) live->reconcileAtStartup(onboardingComplete);
    });
    // Nothing is tiled, moved or focused until Getting Started is finished.
    c.onboardingState->synchronizeManagementGate(*c.managementState);
}

// The page's operations take two ways. Reading, saving and choosing the default go directly to the
// layout manager, while applying and deleting go through the explicit gate together with the
// explicit model. The manager is held weakly, the gate and the model strongly. The log and the
// clock are handed over as plain pointers into the session, so the controller must not outlive it.
std::shared_ptr<LayoutSettingsController> CorvaneAppSession::makeLayoutSettingsController(std::weak_ptr<LayoutManager> layout,
                                                                                       std::shared_ptr<ExplicitLayoutController> gate,
                                                                                       std::shared_ptr<LayoutManagerExplicitModel> explicitModel,
                                                                                       std::shared_ptr<GlobalHotKeyManager> hotKeys) {
    // Locks the manager afresh for each operation. The shared pointer it returns lives until the
    // end of the calling expression, so the manager cannot vanish halfway through a call. A
    // manager that is gone raises an error, so the page cannot mistake it for an empty list of
    // layouts.
    const auto live = [layout] {
        auto manager = layout.lock();
        if (!manager) throw std::runtime_error("Layouts are not available.");
        return manager;
    };
    return LayoutSettingsController::make({
        .layoutDefinitions = [live] { return live()->layoutDefinitions(); },
        .defaultLayoutID = [live] { return live()->defaultLayoutID(); },
        .isCustomLayout = [live](const std::string& id) { return live()->isCustomLayout(id); },
        .saveLayout = [live](const LayoutDefinition& definition, const std::optional<std::string>& replacing) { return live()->saveLayout(definition, replacing); },
        .setDefaultLayout = [live](const std::string& id) { return live()->setDefaultLayout(id); },
        .applyLayout = [gate, explicitModel](const std::string& id) { return gate->setLayout(id, std::nullopt, *explicitModel); },
        .deleteLayout = [gate, explicitModel](const std::string& id) { return gate->deleteLayout(id, *explicitModel); },
        .hotKeyManager = hotKeys,
        .alerts = alertPresenter(),
        .hotKeyLog = &log_.hotkey(),
        .clock = &runtime_.clock(),
        .keyNames = services_.platform.desktopSystemNames.keyNames,
    });
}

// Reading and changing fail differently here. A missing notices object gives an empty list of
// Desktops, so the page can still be drawn, while a missing commands object throws, so a change
// the user asked for is not lost without a word.
std::shared_ptr<LayerSettingsController> CorvaneAppSession::makeLayerSettingsController() {
    Components& c = components_;
    std::weak_ptr<LayoutManagerLayerNotices> notices = c.layerNotices;
    std::weak_ptr<LayoutManagerLayerCommands> commands = c.layerCommands;
    // The change callbacks below return nothing, so an exception is the only way the controller
    // can learn that the commands object is gone.
    const auto liveCommands = [commands] {
        auto live = commands.lock();
        if (!live) throw std::runtime_error("Layers are not available.");
        return live;
    };
    return LayerSettingsController::make({
        .layerSettingsDesktops =
            [notices] {
                // The list is fetched on each request, so the page sees the Desktops as they are
                // when it asks.
                const auto live = notices.lock();
                return live ? live->layerSettingsDesktops() : std::vector<LayerSettingsDesktop>{};
            },
        .createLayer = [liveCommands](const std::string& name, const std::string& space) { liveCommands()->createLayer(name, space); },
        .renameLayer = [liveCommands](const Uuid& id, const std::string& name, const std::string& space) { liveCommands()->renameLayer(id, name, space); },
        .deleteLayer = [liveCommands](const Uuid& id, const std::string& space) { liveCommands()->deleteLayer(id, space); },
        .reorderLayers = [liveCommands](const std::vector<Uuid>& ids, const std::string& space) { liveCommands()->reorderLayers(ids, space); },
        .activateLayer = [liveCommands](const Uuid& id, const std::string& space) { liveCommands()->activateLayer(id, space, false); },
        .feedbackPresenter = c.feedbackPresenter,
        .work = c.settingsWork,
        .alerts = alertPresenter(),
        .mainQueue = runtime_.mainQueue(),
        .notifications = services_.platform.defaultNotifications,
        .workspaceNotifications = services_.platform.workspaceNotifications,
    });
}

std::shared_ptr<AppExclusionSettingsController> CorvaneAppSession::makeAppExclusionSettingsController(std::shared_ptr<ExplicitLayoutController> gate,
                                                                                                    std::shared_ptr<LayoutManagerExplicitModel> explicitModel) {
    Components& c = components_;
    // Without an exclusion store there is nothing to edit, so the factory gives null instead of a
    // controller, and whoever asks for the page has to accept that.
    if (!c.userAppExclusions) return nullptr;
    return AppExclusionSettingsController::make({
        .store = c.userAppExclusions,
        .applyUserAppExclusions = [gate, explicitModel](const std::set<std::string>& ids) { return gate->applyUserAppExclusions(ids, *explicitModel); },
        .readmitWindows =
            [modelRuntime = c.modelRuntime] {
                // The runtime is captured strongly but may have been null when the controller was
                // made, in which case readmitting does nothing.
                if (!modelRuntime) return;
                std::function<void(WorkspaceEventKind)> requestUpdate;
                // The handler is copied out while on the model queue, then called after the queue
                // has been left, so the update request does not run inside the queue. The sync
                // call blocks until the copy is made, which is what makes the capture by reference
                // valid. It also means this must not be called from the model queue itself, where
                // waiting on a serial queue would never end.
                modelRuntime->queue()->sync([&] { requestUpdate = modelRuntime->automaticUpdateRequestHandler(); });
                // No handler may be installed, and calling an empty std::function throws, hence
                // the test. In that case the windows are not asked for here.
                if (requestUpdate) requestUpdate(WorkspaceEventKind::windowServer);
            },
        .managementState = c.managementState,
        .alerts = alertPresenter(),
        .mainQueue = runtime_.mainQueue(),
        .identityColumnTitle = services_.platform.desktopSystemNames.launchers.identityColumnTitle,
    });
}

// Gives null unless the launcher store, the gate and the explicit model are all there. The
// automatic coordinator, the management state and the model runtime are not tested, so they must
// have been built before the page makes its first change.
std::shared_ptr<LauncherSettingsController> CorvaneAppSession::makeLauncherSettingsController() {
    Components& c = components_;
    if (!c.launchers || !c.explicitGate || !c.explicitModel) return nullptr;
    // These local copies let the callbacks share ownership of what they use, so a change that is
    // under way keeps its collaborators alive without going back to the session's components.
    std::shared_ptr<ExplicitLayoutController> gate = c.explicitGate;
    std::shared_ptr<LayoutManagerExplicitModel> explicitModel = c.explicitModel;
    std::shared_ptr<AutomaticWorkspaceCoordinator> automatic = c.automaticCoordinator;
    std::shared_ptr<ManagementStateController> managementState = c.managementState;
    std::shared_ptr<WorkspaceModelRuntime> modelRuntime = c.modelRuntime;
    std::shared_ptr<LauncherFileStore> store = c.launchers;
    std::shared_ptr<ApplicationWorkspace> applications = services_.platform.applications;
    std::shared_ptr<ApplicationBundles> bundles = services_.platform.applicationBundles;
    return LauncherSettingsController::make({
        .store = store,
        .changeLaunchers =
            [gate, explicitModel, automatic, managementState, modelRuntime, store](const std::function<void(LauncherStore&)>& change) {
                // Put together anew for each change and used only during that one call. The gate,
                // model and management state are passed dereferenced, and the shared pointers
                // captured by the lambda keep them alive until the change returns. The update
                // handler is passed as a lookup, not as a value, so the change can fetch whichever
                // handler is installed when it needs one.
                const LauncherListChangeCollaborators collaborators{
                    .gate = *gate,
                    .automaticTransactionLock = automatic->transactionLock(),
                    .model = *explicitModel,
                    .managementState = *managementState,
                    .modelQueue = modelRuntime->queue(),
                    .automaticUpdateRequestHandler = [modelRuntime] { return modelRuntime->automaticUpdateRequestHandler(); },
                };
                return changeLaunchers(collaborators, *store, change);
            },
        .runningApplications = [applications] { return applications->runningApplications(); },
        .installedApplicationName = [applications, bundles](const std::string& bundleIdentifier) -> std::optional<std::string> {
            // Goes from identifier to path, from path to bundle and from bundle to name. A failure
            // at any step, including a platform that offers no bundle lookup, ends in an empty
            // answer and not in an error.
            const auto path = applications->applicationPath(bundleIdentifier);
            const auto bundle = path && bundles ? bundles->bundle(*path) : std::nullopt;
            if (!bundle) return std::nullopt;
            // The display name is preferred and the plain name is the fallback. A bundle with no
            // display name but the name "Tool" gives "Tool"; a display name that is set but blank
            // still wins, because only its presence is tested. If neither is set the result is
            // empty.
            return bundle->displayName ? bundle->displayName : bundle->name;
        },
        .alerts = alertPresenter(),
        .mainQueue = runtime_.mainQueue(),
        .notifications = services_.platform.defaultNotifications,
        .platformLaunchers = services_.platform.launchers,
        .texts = services_.platform.desktopSystemNames.launchers,
    });
}

// The archive, the diagnostics exporter and the support presenter are built first because the
// controller takes all three as finished objects. The pages' own controllers are passed as
// factories instead, so they are made only when asked for. The bundle information and system
// description are read once here, while the login items address is asked for each time.
void CorvaneAppSession::buildUnifiedSettings() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    c.settingsArchive = makeSettingsArchiveController();
    // A null archive means one of its parts was not built. Throwing stops the start-up step here,
    // before a Settings controller exists that would have to do without an archive.
    if (!c.settingsArchive) throw std::logic_error("The settings archive needs its stores, the hot keys and the import journal");
    buildDiagnosticsExporter();
    c.supportPresenter = makeSupportPresenter();

    // The layout manager, the health monitor and the Accessibility controller are held weakly, so
    // an open Settings window does not prolong their lives. Each callback below that uses them
    // therefore has an answer ready for when they are gone.
    std::weak_ptr<LayoutManager> layout = c.layoutManager;
    std::shared_ptr<ExplicitLayoutController> gate = c.explicitGate;
    std::shared_ptr<LayoutManagerExplicitModel> explicitModel = c.explicitModel;
    std::shared_ptr<AppearanceSettingsStore> appearance = c.appearanceSettings;
    std::shared_ptr<FeedbackPresenter> feedback = c.feedbackPresenter;
    std::weak_ptr<AccessibilityHealthMonitor> health = c.accessibilityHealth;
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    std::shared_ptr<SkyLightProbe> skyLight = c.skyLight;
    std::shared_ptr<ApplicationWorkspace> applications = platform.applications;
    std::shared_ptr<LoginItemService> loginItems = platform.loginItems;
    std::shared_ptr<GlobalHotKeyManager> hotKeys = c.hotKeyManager;
    // May be null. Both restore callbacks are then empty std::function objects, and calling one of
    // those throws, so the controller has to test them before use.
    std::shared_ptr<RestartRestoreJournal> journal = c.restartRestoreJournal;
    // A copy, so that the move into the controller below empties this local and leaves the factory
    // in the services intact.
    SettingsWindowFactory makeWindow = services_.makeSettingsWindow;

    c.unifiedSettings = UnifiedSettingsController::make({
        .runtime = runtime_,
        .makeWindow = std::move(makeWindow),
        .launchAtLogin = c.launchAtLogin,
        .settingsArchive = c.settingsArchive,
        .diagnostics = c.diagnosticsExporter,
        .support = c.supportPresenter,
        .managementState = c.managementState,
        .isAccessibilityTrusted =
            [health] {
                // Any state other than trusted reads as not trusted, and so does a monitor that no
                // longer exists.
                const auto live = health.lock();
                return live && live->health() == AccessibilityHealth::trusted;
            },
        .requestAccessibilityPermission =
            [health, accessibility] {
                // The prompt comes before the refresh, so that the health is read again after the
                // user has been asked. The two objects are locked separately, and the loss of one
                // does not stop the other's step.
                if (const auto live = accessibility.lock()) live->promptForAccessibilityIfNeeded();
                if (const auto live = health.lock()) live->refresh();
            },
        .nativeSpaceUnavailableMessage = [skyLight] { return skyLight->capability().unavailableMessage(); },
        .retryNativeSpaceDetection =
            [layout] {
                if (const auto live = layout.lock()) live->refreshNativeSpaceCapability();
            },
        // The restore check box shows only while this process keeps a journal.
        .isRestartRestoreEnabled = journal ? std::function<bool()>([journal] { return journal->isEnabled(); }) : std::function<bool()>(),
        .setRestartRestoreEnabled =
            journal ? std::function<void(bool)>([journal](bool enabled) { journal->setEnabled(enabled); }) : std::function<void(bool)>(),
        .userDefaults = platform.userDefaults,
        .openURL =
            [applications, alerts = alertPresenter()](const std::string& url) {
                // The presenter is captured when the controller is built, so a failed opening can
                // be reported even though the session is not consulted again.
                openURLTellingWhenNothingOpens([applications](std::string_view address) { return applications->openURL(address); }, *alerts, url);
            },
        .loginItemsSettingsURL = [loginItems] { return loginItems ? loginItems->settingsURL() : std::string(); },
        .bundleInfo = platform.processServices->mainBundle().info,
        .operatingSystemDescription = platform.systemPreferences ? platform.systemPreferences->operatingSystemDescription() : std::string(),
        .productDescription = platform.desktopSystemNames.productDescription,
        .loginItemTexts = platform.desktopSystemNames.loginItems,
        .systemAccessTexts = platform.desktopSystemNames.systemAccess,
        .makeAppearanceController =
            [layout, gate, explicitModel, appearance, feedback] {
                // Each call makes a new controller over the same appearance store. Explicit work
                // is wrapped in the gate's perform, and the capability it hands over is not needed
                // by the body. The body is captured by reference, which relies on perform running
                // it before it returns.
                return std::make_shared<AppearanceSettingsController>(AppearanceSettingsController::Collaborators{
                    .store = appearance,
                    .performExplicitly = [gate](const std::function<void()>& body) { gate->perform([&](const ExplicitWorkspaceOperationCapability&) { body(); }); },
                    .applyLayout = [gate, explicitModel] { gate->applyLayout(*explicitModel); },
                    .isManagementAvailable =
                        [layout] {
                            // True only for the Available state. Every other state, like a missing
                            // layout manager, counts as unavailable.
                            const auto live = layout.lock();
                            return live && live->effectiveManagementAvailability().as<EffectiveManagementAvailability::Available>() != nullptr;
                        },
                    .invalidateUndoOperation =
                        [layout] {
                            // With the layout manager gone there is no undo operation left to
                            // invalidate, so nothing is done.
                            if (const auto live = layout.lock()) live->invalidateUndoOperation();
                        },
                    .feedbackPresenter = feedback,
                });
            },
        .makeHotKeySettingsPage = [hotKeys, keyNames = platform.desktopSystemNames.keyNames] {
            // Without a hot key manager the page is null, and the window has to manage without it.
            return hotKeys ? HotKeySettingsPage::make(hotKeys, keyNames) : nullptr;
        },
        .makeLayoutSettingsController = [this, layout, gate, explicitModel, hotKeys] { return makeLayoutSettingsController(layout, gate, explicitModel, hotKeys); },
        // The session owns the Settings controller, so it is still here when a page asks.
        .makeLayerSettingsController = [this] { return makeLayerSettingsController(); },
        .makeAppExclusionSettingsController = [this, gate, explicitModel] { return makeAppExclusionSettingsController(gate, explicitModel); },
        .makeLauncherSettingsController = [this] { return makeLauncherSettingsController(); },
        .makeWindowRulesSettingsController = [this] { return makeWindowRulesSettingsController(); },
        .changelogURL = CORVANE_CHANGELOG_URL,
    });
}

}  // namespace corvane
