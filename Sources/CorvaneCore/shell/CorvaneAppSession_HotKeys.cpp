// Global hot keys in the start-up routine: the two shortcut files in the
// settings folder and the manager (step 14), their registration once the
// start-up knows whether management may act (step 17.2).

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/LayoutManagerHotKeyWorkspace.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane {

void CorvaneAppSession::buildHotKeys() {
    PlatformServices& platform = services_.platform;
    const std::filesystem::path folder = settingsFolder(platform.applicationSupportDirectory);
    const SettingsFile settingsFile(log_.hotkey());
    components_.hotKeyStore = std::make_shared<HotKeyStore>(runtime_, settingsFile, folder / "hotkeys.json");
    components_.layoutHotKeyStore = std::make_shared<LayoutHotKeyStore>(runtime_, settingsFile, folder / "layout-hotkeys.json");

    auto workspace = std::make_shared<LayoutManagerHotKeyWorkspace>(components_.layoutManager, components_.desktopManagementStore,
                                                                    components_.explicitGate, components_.explicitModel, components_.stackReorder,
                                                                    components_.layerCommands);
    std::shared_ptr<KeyboardLayout> keyboard = platform.keyboardLayout;
    SemanticKeyResolver resolver = [keyboard](const std::string& character) -> std::optional<std::uint32_t> {
        if (!keyboard) return std::nullopt;
        return keyboard->keyCode(character);
    };
    components_.hotKeyManager = GlobalHotKeyManager::make({runtime_, log_, std::move(workspace), components_.feedbackPresenter, platform.hotKeys,
                                                           platform.userDefaults, std::move(resolver), components_.hotKeyStore,
                                                           components_.layoutHotKeyStore, platform.defaultNotifications, platform.distributedNotifications,
                                                           components_.settingsWork, components_.managementState},
                                                          configuration_.hotKeysEnabled);
}

void CorvaneAppSession::reconcileHotKeyRegistration() {
    try {
        components_.hotKeyManager->reconcileRegistration(components_.layoutManager->effectiveManagementAvailability().isAvailable());
    } catch (const std::exception& error) {
        log_.hotkey().error(std::string("Hotkey event handling could not start: ") + error.what());
    }
}

}  // namespace corvane
