// Step 14.8: the command palette's window controller, over the panel the
// executable provides (or one that draws nothing), with what runs the rows
// it chooses; the palette hot keys open it (Find Window at its window
// search over the layout manager) and management changes refresh it while
// it is up.

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/events/TitleChangeDemand.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowNavigator.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearch.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearchSelection.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/CommandPaletteExternalActivationDismissal.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/startup/DesktopProfileErrorWordsOfPlatform.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <algorithm>

namespace corvane {

std::shared_ptr<CommandPaletteCommandPerformer> CorvaneAppSession::makeCommandPalettePerformer(std::shared_ptr<LayoutManagerCommandPalette> session) {
    Components& c = components_;
    std::shared_ptr<ApplicationWorkspace> applications = services_.platform.applications;
    // The rule editor joins as its subsystem is built; until then its rows
    // report that it is not available. Settings opens the Settings window,
    // the Rules row on its Rules page. Window-search results go to the selection (this Desktop)
    // or the navigator (another Desktop).
    return std::make_shared<CommandPaletteCommandPerformer>(CommandPaletteCommandPerformer::Collaborators{
        .layoutManager = c.layoutManager,
        .session = std::move(session),
        .modelQueue = c.modelRuntime->queue(),
        .explicitController = c.explicitGate,
        .explicitModel = c.explicitModel,
        .managementState = c.managementState,
        .managementRuntime = c.managementRuntime,
        .feedback = c.feedbackPresenter,
        .hideOverlays = [overlay = std::weak_ptr<WorkAreaOverlayController>(c.overlayController)] {
            if (const auto live = overlay.lock()) live->hide();
        },
        .exclusions = c.userAppExclusions,
        // An excluded application is remembered with where it is installed.
        .applicationPath = [applications](const std::string& bundleIdentifier) { return applications->applicationPath(bundleIdentifier); },
        .alerts = services_.commandPaletteAlerts,
        .makeRuleEditor = [this]() -> std::shared_ptr<WindowRulesSettingsController> { return makeWindowRulesSettingsController(); },
        .selectDesktopWindowSearchItem =
            [selection = std::weak_ptr<LayoutManagerWindowSearchSelection>(c.windowSearchSelection)](const DesktopWindowSearchItem& item) {
                const auto live = selection.lock();
                if (!live) throw std::runtime_error("Window search is not available in this build.");
                return live->selectDesktopWindowSearchItem(item);
            },
        .crossDesktopWindowNavigator = c.crossDesktopWindowNavigator,
        .showSettingsHandler =
            [settings = std::weak_ptr<UnifiedSettingsController>(c.unifiedSettings)] {
                if (const auto live = settings.lock()) live->show();
            },
        // The status menu, for desktops without a tray to hold its icon.
        .showCorvaneMenuHandler =
            [menuBar = std::weak_ptr<MenuBarController>(c.menuBar)](const std::optional<Rect>& place) {
                if (const auto live = menuBar.lock()) live->showMenu(place);
            },
        .showWindowRulesHandler =
            [settings = std::weak_ptr<UnifiedSettingsController>(c.unifiedSettings)] {
                const auto live = settings.lock();
                if (!live) return;
                live->setSelectedPage(SettingsPage::rules);
                live->show();
            },
        .beep = [applications] { applications->beep(); },
        .uuids = std::make_shared<RandomUuidGenerator>(),
        .log = log_,
        .layerCommands = c.layerCommands,
        // The one prompt the menu bar made, shared with the status menu.
        .layerNamePrompt = c.layerNamePrompt,
        .dispatch = &runtime_,
        .desktopWords = desktopProfileErrorWords(services_.platform.desktopSystemNames)});
}

// Another client's activation of another program's window closes the
// palette, as a click outside it does.
std::shared_ptr<CommandPaletteExternalActivationDismissal> CorvaneAppSession::makePaletteExternalActivationDismissal(
    std::shared_ptr<std::weak_ptr<CommandPaletteWindowController>> palette) {
    const PlatformServices& platform = services_.platform;
    return std::make_shared<CommandPaletteExternalActivationDismissal>(CommandPaletteExternalActivationDismissal::Collaborators{
        .ownProcess = platform.processServices->currentProcessID(),
        .requestedActivationRevision = platform.requestedActivationRevision ? platform.requestedActivationRevision : [] { return std::uint64_t{0}; },
        .paletteIsVisible =
            [palette] {
                const auto live = palette->lock();
                return live && live->visibility();
            },
        .closePalette =
            [palette] {
                if (const auto live = palette->lock()) live->dismiss();
            }});
}

void CorvaneAppSession::buildCommandPalette() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    // The capture of what the palette shows: the Desktop's presentation and
    // every WorkArea on screen, for directional navigation from the palette.
    auto capture = std::make_shared<LayoutManagerCommandPalette>(LayoutManagerCommandPalette::Services{
        .layoutManager = c.layoutManager,
        .presentationSnapshots = c.presentationPublishers->presentationSnapshots(),
        .visibleWorkAreaCandidates = [navigation = std::weak_ptr<CrossDisplayWorkAreaNavigation>(c.workAreaNavigation)](const NativeSpaceSnapshot& spaces) {
            const auto live = navigation.lock();
            return live ? live->visibleWorkAreaCandidates(spaces) : std::vector<VisibleWorkAreaNavigationCandidate>{};
        }});
    buildWindowSearchNavigation();
    c.commandPalettePerformer = makeCommandPalettePerformer(capture);
    std::shared_ptr<ManagementRuntimeController> management = c.managementRuntime;
    auto shownPalette = std::make_shared<std::weak_ptr<CommandPaletteWindowController>>();
    c.commandPaletteExternalActivationDismissal = makePaletteExternalActivationDismissal(shownPalette);
    buildTitleChangeDemand();
    c.commandPalette = CommandPaletteWindowController::make({
        .runtime = runtime_,
        .capture = capture,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .managementSnapshot = [management = std::weak_ptr<ManagementRuntimeController>(management)] {
            const auto live = management.lock();
            return live ? live->snapshot() : ManagementSnapshot{};
        },
        .hotKeyManager = c.hotKeyManager,
        .appearance = c.appearanceSettings,
        .exclusions = c.userAppExclusions,
        .performer = c.commandPalettePerformer,
        .windowSearch =
            [layout = std::weak_ptr<LayoutManager>(c.layoutManager)](const std::string& nativeSpaceID, const std::optional<Uuid>& activeLayerID,
                                                                     std::function<void(DesktopWindowSearchResult)> completion) {
                const auto live = layout.lock();
                if (!live) return completion(std::unexpected(std::make_exception_ptr(DesktopProfileError::unknownCurrentDesktopProfile(0))));
                live->windowSearch().searchableDesktopWindowsAsync(nativeSpaceID, activeLayerID, std::move(completion));
            },
        .beep = [applications = platform.applications] { applications->beep(); },
        .makePanel = services_.makeCommandPalettePanel,
        .displays = c.displayGeometry,
        .screens = platform.screens,
        .input = platform.input,
        .mouseLocation = overlayPointerLocationReader(platform.windowServer, firstScreenMaxYReader(platform.screens)),
        // The platform has neither a reduce-motion setting nor a readable
        // accent colour: the fades always run and the accent is the
        // system's default blue.
        .uuids = std::make_shared<RandomUuidGenerator>(),
        .desktopSystemNames = platform.desktopSystemNames,
        .onShown = [dismissal = c.commandPaletteExternalActivationDismissal] { dismissal->notePaletteShown(); },
        .onVisibilityChanged = [demand = std::weak_ptr<TitleChangeDemand>(c.titleChangeDemand)] {
            if (const auto live = demand.lock()) live->refresh();
        },
    }, makeResizeModeServices());
    *shownPalette = c.commandPalette;
    *c.titleShowingPalette = c.commandPalette;
    c.titleChangeDemand->refresh();

    const std::weak_ptr<CommandPaletteWindowController> palette = c.commandPalette;
    wireResizeMode(palette);
    c.hotKeyManager->showCommandPaletteHandler = [palette] {
        if (const auto live = palette.lock()) live->toggle();
    };
    c.hotKeyManager->findLayerHandler = [palette] {
        if (const auto live = palette.lock()) live->showFindLayers();
    };
    c.hotKeyManager->findWindowHandler = [palette] {
        if (const auto live = palette.lock()) live->showFindWindows();
    };
    // A change of the pause state refreshes an open palette; a change of the
    // active Desktop's management does more (syncDesktopManagementRuntime).
    const std::weak_ptr<MenuBarController> menuBar = c.menuBar;
    management->setChangeHandler([palette, menuBar] {
        if (const auto live = menuBar.lock()) live->refreshStatus();
        if (const auto live = palette.lock()) live->refreshIfVisible();
    });
    c.layoutManager->desktopManagement().desktopManagementRuntimeSyncHandler().set([session = std::weak_ptr<CorvaneAppSession*>(lifetime_), main = runtime_.mainQueue()] {
        main->async([session] {
            if (const auto alive = session.lock()) (*alive)->syncDesktopManagementRuntime();
        });
    });
}

// Retitles reach this program only while the palette or Find Window shows
// titles or a window rule tests them.
void CorvaneAppSession::buildTitleChangeDemand() {
    Components& c = components_;
    c.titleChangeDemand = std::make_shared<TitleChangeDemand>(TitleChangeDemand::Collaborators{
        .accessibility = services_.platform.accessibility,
        .showsWindowTitles =
            [palette = c.titleShowingPalette] {
                const auto live = palette->lock();
                return live && live->visibility();
            },
        .rulesTestTitles = [rules = std::weak_ptr<WindowRuleFileStore>(c.windowRules)] {
            const auto live = rules.lock();
            return live && std::ranges::any_of(live->state().rules, [](const WindowRule& rule) { return rule.testsTitles(); });
        },
    });
}

// Resize mode edits the active Desktop's WorkAreas through the explicit
// gate's open session; its keyboard tap thread starts with the controller.
CommandPaletteResizeServices CorvaneAppSession::makeResizeModeServices() {
    Components& c = components_;
    std::shared_ptr<ApplicationWorkspace> applications = services_.platform.applications;
    return CommandPaletteResizeServices{
        .gate = std::dynamic_pointer_cast<ExplicitOperationGate>(c.explicitGate),
        .explicitModel = c.explicitModel,
        .feedback = c.feedbackPresenter,
        .ensureManagementActive =
            [layout = std::weak_ptr<LayoutManager>(c.layoutManager)] {
                if (const auto live = layout.lock()) live->ensureManagementActive();
            },
        .notifications = services_.platform.defaultNotifications,
        .log = &log_,
        .beep = [applications] { applications->beep(); },
        .windows = services_.makeResizeModeWindows,
    };
}

// The Edit Layout hot key enters the mode; the stack bar's resize control
// enters it, or commits while it is open; the overlays know while it is.
void CorvaneAppSession::wireResizeMode(const std::weak_ptr<CommandPaletteWindowController>& palette) {
    Components& c = components_;
    c.hotKeyManager->showResizeWorkAreaHandler = [palette] {
        if (const auto live = palette.lock()) live->showResizeMode();
    };
    const std::weak_ptr<WorkAreaOverlayController> overlay = c.overlayController;
    if (c.overlayController) {
        c.overlayController->setOnResizeControl([palette] {
            const auto live = palette.lock();
            if (!live) return;
            if (live->isResizeSessionOpen()) return live->commitResize();
            live->showResizeMode();
        });
    }
    c.commandPalette->onResizeStateChanged = [overlay](bool isResizing) {
        if (const auto live = overlay.lock()) live->setResizing(isResizing);
    };
}

// Resize mode first, then the palette: both hide at once.
void CorvaneAppSession::cancelCommandPalette() {
    if (!components_.commandPalette) return;
    components_.commandPalette->cancelActiveResizeSession();
    components_.commandPalette->cancelPalettePresentation();
}

}  // namespace corvane
