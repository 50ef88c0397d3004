// Global hot keys in the start-up routine: the two shortcut files in the
// settings folder and the manager (step 14), their registration once the
// start-up knows whether management may act (step 17.2).

#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/desktops/UserDesktopSwitchUnderWay.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/ActivationsBeingTakenIn.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/startup/DesktopProfileErrorWordsOfPlatform.hpp"
#include "CorvaneCore/shell/startup/LayoutManagerHotKeyWorkspace.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvanePlatform/KeyNames.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane {

// The stores, the two trackers and the workspace adapter come first because the manager takes them
// all at construction. The layout manager, the explicit gate and model, and the layer commands are
// passed on as they stand, so they must be built earlier. Nothing in this method asks for
// registration; that is left to reconcileHotKeyRegistration.
void CorvaneAppSession::buildHotKeys() {
    PlatformServices& platform = services_.platform;
    const std::filesystem::path folder = settingsFolder(platform.applicationSupportDirectory);
    const SettingsFile settingsFile(log_.hotkey());
    // Both stores use the same settings file helper and folder but separate files, so command
    // shortcuts and layout shortcuts are saved independently.
    components_.hotKeyStore = std::make_shared<HotKeyStore>(runtime_, settingsFile, folder / "hotkeys.json");
    components_.layoutHotKeyStore = std::make_shared<LayoutHotKeyStore>(runtime_, settingsFile, folder / "layout-hotkeys.json");

    // This tracker and the next are kept in the components as well as given to the workspace, so
    // the rest of the session can work on the very same instances.
    components_.activationsBeingTakenIn = std::make_shared<ActivationsBeingTakenIn>(runtime_.clock());
    // Captures the runtime by reference, so the runtime must outlive this object.
    components_.userDesktopSwitches = std::make_shared<UserDesktopSwitchUnderWay>([&runtime = runtime_] { return runtime.clock().uptime(); });
    auto workspace = std::make_shared<LayoutManagerHotKeyWorkspace>(
        components_.layoutManager, components_.desktopManagementStore, components_.explicitGate, components_.explicitModel, components_.stackReorder,
        components_.layerCommands, components_.activationsBeingTakenIn, components_.userDesktopSwitches);
    std::shared_ptr<KeyboardLayout> keyboard = platform.keyboardLayout;
    SemanticKeyResolver resolver = [keyboard](const std::string& character) -> std::optional<std::uint32_t> {
        // On a platform without a keyboard layout no character resolves to a key code. Otherwise
        // the layout is asked on every call and no result is kept here.
        if (!keyboard) return std::nullopt;
        return keyboard->keyCode(character);
    };
    // The collaborators are matched by position, so their order must follow the declaration. The
    // workspace and resolver are moved in and must not be used after this.
    components_.hotKeyManager = GlobalHotKeyManager::make({runtime_, log_, std::move(workspace), components_.feedbackPresenter, platform.hotKeys,
                                                           platform.userDefaults, std::move(resolver), components_.hotKeyStore,
                                                           components_.layoutHotKeyStore, platform.defaultNotifications, platform.distributedNotifications,
                                                           components_.settingsWork, components_.managementState,
                                                           desktopProfileErrorWords(platform.desktopSystemNames), platform.desktopSystemNames.keyNames,
                                                           alertPresenter(), quitHasBegunService()},
                                                          configuration_.hotKeysEnabled);
}

void CorvaneAppSession::reconcileHotKeyRegistration() {
    try {
        // Passes the answer on whether it is true or false, so the manager can take registration
        // back as well as make it. An error is logged and goes no further, which lets the start-up
        // or Desktop change continue without hot keys.
        components_.hotKeyManager->reconcileRegistration(components_.layoutManager->effectiveManagementAvailability().isAvailable());
    } catch (const std::exception& error) {
        log_.hotkey().error(std::string("Hotkey event handling could not start: ") + error.what());
    }
}

// After an activation or a Desktop change: the hot keys follow whether
// management may act now, and the overlays go while it may not.
void CorvaneAppSession::reconcileManagementAvailabilityWithActiveDesktop() {
    // Runs in both cases, before the early return, since the hot keys must follow availability in
    // either direction.
    reconcileHotKeyRegistration();
    if (components_.layoutManager->effectiveManagementAvailability().isAvailable()) return;
    // Overlays are only ever hidden here, not shown again when management returns. The controller
    // may not have been built, hence the test.
    if (components_.overlayController) components_.overlayController->hide();
}

// Step 17.6: one line with each default shortcut the manager uses, so a
// user reading the log knows which keys to try.
std::string CorvaneAppSession::defaultHotKeySummary() const {
    // Follows the order of the command list, so the same bindings give the same line each time.
    const GlobalHotKeyManager& manager = *components_.hotKeyManager;
    const auto& defaults = default_hot_key_bindings::semanticDefaults();
    const KeyNames& keyNames = services_.platform.desktopSystemNames.keyNames;
    std::string summary;
    for (const HotKeyCommand command : hot_key_commands::all()) {
        const std::optional<HotKeyBinding> binding = manager.binding(command);
        // A command is left out if it has no default, no binding now, or a binding the user has
        // changed. The test for a binding also protects the dereference below.
        if (!defaults.contains(command) || !binding || !manager.isUsingDefaultBinding(command)) continue;
        // The separator goes in front of every entry but the first. Two entries "A One" and "B
        // Two" end up as "Default hotkeys: A One, B Two."
        summary += (summary.empty() ? "" : ", ") + keyNames.shortcutText(binding->display) + " " + hotKeyCommandTitle(command);
    }
    if (summary.empty()) return "No default hotkeys are in use.";
    return "Default hotkeys: " + summary + ".";
}

}  // namespace corvane
