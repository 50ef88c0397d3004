// After build() every component of the start-up exists: nothing is left
// for a later step to fill in, no slot stays empty, and the program's
// sources hold no stand-in any more.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Every member of the session's components, in their declaration order.
#define CORVANE_EACH_STARTUP_COMPONENT(X) \
    X(managementState) X(settingsWork) X(settingsImportJournal) X(layoutSettings) X(accessibilityHealth) X(permissionRecovery) X(launchers) \
    X(activationIntents) X(launcherRegistry) X(launcherInteractions) X(layoutStore) X(spaceLayoutStore) X(desktopManagementStore) \
    X(windowRules) X(userAppExclusions) X(accessibility) X(windowRulePolicy) X(skyLight) X(windowClosureFocus) X(windowClosureRestoration) \
    X(windowClosureTerminalReconciler) X(layerHiding) X(fullScreenFocusReturn) X(operationCoordinator) X(frameEffects) X(explicitGate) \
    X(transactionExecutor) X(automaticCoordinator) X(commitArbitration) X(windowRetirement) X(displayGeometry) X(appearanceSettings) \
    X(workspaceLayout) X(windowEnrollment) X(canonicalRegistry) X(identityReconciler) X(profileStore) X(presentation) X(modelRuntime) \
    X(focusTransitions) X(spaceOwnership) X(geometryGate) X(launchArbiter) X(launchCoordinator) X(launchDestinations) X(launchPresentations) \
    X(presentationArbiter) X(logicalWorkAreaFocus) X(visibleTargetChecks) X(desktopShortcuts) X(enrollmentOperations) X(focusModel) \
    X(desktopTracking) X(layoutManager) X(windowClosure) X(turnMonitor) X(excludedWindows) X(workspaceEventLoop) X(wakeReconciliation) \
    X(managementRuntime) X(missionControlDeferral) X(desktopSelection) X(permissionChangeHandler) X(observerLifecycle) X(traceDump) \
    X(traceDumpSignal) X(windowPlacements) X(restartRestoreJournal) X(restartRestore) X(hotKeyStore) X(layoutHotKeyStore) X(hotKeyManager) \
    X(explicitModel) X(autoTile) X(stackReorder) X(stackHUDRequests) X(explicitFocusLeases) X(logicalLaunchFocusTransactions) \
    X(externalActivationClaim) X(visibleDesktopTargets) X(visiblePresentationTargets) X(presentationPublishers) X(activationProcessor) \
    X(activationIntake) X(focusEventRouter) X(focusRouteHandler) X(launchActivationRouting) X(launchHandoff) X(focusRouteCursorRelocator) \
    X(layerCommands) X(workAreaNavigationAnchor) X(directionalIntent) X(workAreaNavigation) X(desktopShortcutTransactions) \
    X(overlayController) X(feedbackPresenter) X(visibleWorkAreaMoveTransactions) X(visibleWorkAreaMoveLeases) X(stackHUDDropTargetLoader) \
    X(desktopShortcutIntents) X(spaceOwnershipReactions) X(desktopShortcutLeases) X(desktopShortcutRouting) X(desktopShortcutSnapshots) \
    X(desktopShortcutRouter) X(emptyWorkAreaFocus) X(emptyWorkAreaPanelSource) X(layerNotices) X(crossLayerActivation) X(layerCurtain) \
    X(commandPalettePerformer) X(commandPalette) X(windowSearchSelection) X(backLayerArrival) X(crossDesktopWindowNavigator) \
    X(launchAtLoginPreferences) X(launchAtLogin) X(settingsArchive) X(diagnosticsExporter) X(supportPresenter) X(unifiedSettings) \
    X(alertPresenter) X(onboardingState) X(updateCoordinator) X(updateCheckState) X(manifestUpdates) X(placementLatency) X(layerNamePrompt) \
    X(menuBar)

// Expands the component list once per member, so the result names the empty slots in list order. A
// name that is no member of Components fails to compile, but a new member goes unchecked until it
// is added to the list.
std::vector<std::string> unsetComponents(const CorvaneAppSession::Components& components) {
    std::vector<std::string> unset;
// The # operator spells the member as text: X(menuBar) becomes a test of components.menuBar that
// pushes "menuBar", so a failure can say which slot was empty.
#define CORVANE_NOTE_UNSET_COMPONENT(member) \
    if (!components.member) unset.push_back(#member);
    CORVANE_EACH_STARTUP_COMPONENT(CORVANE_NOTE_UNSET_COMPONENT)
#undef CORVANE_NOTE_UNSET_COMPONENT
    return unset;
}

// The slots are inspected in the whenBuilt hook because session() is null again once run()
// returns. Only the names leave the hook, as strings that do not depend on the session.
TEST(StartupComponents, EveryComponentIsSetOnceTheStartUpHasBuiltThem) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "COMPONENTS-DESKTOP"});
    // The two that exist only when asked for: the trace-dump signal and, by
    // default, the restart-restore journal.
    app.userDefaults().setBool("traceDumps", true);
    // The handle only has to be non-null, as unsetComponents tests nothing but that; the number
    // behind it is not read here.
    app.services().startTraceDumpSignal = [] { return std::make_shared<int>(0); };
    // Empty means the hook never ran, which an empty vector alone could not tell apart from a run
    // that found every slot filled.
    std::optional<std::vector<std::string>> unset;
    app.whenBuilt([&](CorvaneAppSession& session) { unset = unsetComponents(session.components()); });
    // The quit has to be scheduled before run(), which does not return until the main loop stops.
    app.quitAt(1);

    app.run();

    // Stops the test here when the hook never ran, since the next line dereferences the optional.
    ASSERT_TRUE(unset);
    // Comparing with an empty vector, not asking empty(), makes a failure print the names of the
    // unset members.
    EXPECT_EQ(*unset, std::vector<std::string>{}) << "no stand-in and no empty slot is left after the start-up";
}

#undef CORVANE_EACH_STARTUP_COMPONENT

// Stand-ins were the start-up's way to run before a subsystem existed; with
// every subsystem built, the program's sources name none.
TEST(StartupComponents, TheProgramsSourcesHoldNoStandIns) {
    // Three steps up from Tests/Corvane/StartupComponentsTests.cpp pass Tests/Corvane and Tests
    // and reach the root that holds Sources. This relies on the path the compiler was given: a
    // relative one is resolved against the working directory of the test run.
    const std::filesystem::path sources = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Sources";
    // Without this a missing folder would surface as an exception from the iterator below, not as
    // a failure that shows the path.
    ASSERT_TRUE(std::filesystem::is_directory(sources)) << sources;
    std::vector<std::string> naming;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path());
        // Reads the file byte for byte, whatever its type. One that cannot be opened gives an
        // empty text, so only its name is then checked.
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // The search is plain text and case-sensitive, so a mention in a comment or a string
        // counts too. A file that matches by both name and contents is still listed once.
        if (entry.path().filename().string().find("StandIns") != std::string::npos || text.find("StandIns") != std::string::npos) {
            naming.push_back(std::filesystem::relative(entry.path(), sources).string());
        }
    }
    // Directory iteration has no specified order; sorting keeps the failure message the same from
    // run to run.
    std::ranges::sort(naming);
    EXPECT_EQ(naming, std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane::testing
