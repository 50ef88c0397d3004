/*
 * Wires a settings controller to stores, fakes and inert callbacks, and keeps the shared
 * collaborators as public members, so that a test can drive the window and read the effects. The
 * constructor hands over factories for the window and its pages, which reach this object through a
 * captured this. The pages work on shared state such as the rules, the appearance store and the
 * scratch folder. The destructor closes the window before any member goes away.
 */
#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/settings/FakeLayoutLibrary.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

namespace corvane::testing {

// The Settings window over the real controller, its pages built from a
// management state and an appearance store of its own: for the view tests
// and for the programs that draw it at one interface scale.
class SettingsWindowWorld {
public:
    // Member initialisers run before this body, so the factories may use members declared far
    // below. The window pointer stays null until makeWindow has run.
    SettingsWindowWorld() {
        controller = UnifiedSettingsController::make({
            .runtime = runtime,
            .makeWindow =
                [this](std::weak_ptr<SettingsWindowDelegate> delegate) {
                    auto made = makeQtSettingsWindowFactory()(std::move(delegate));
                    // The returned pointer carries the ownership; window only observes the object
                    // and must not be used after it is gone. The cast gives null for any other
                    // type of window.
                    window = std::dynamic_pointer_cast<QtSettingsWindow>(made).get();
                    return made;
                },
            .launchAtLogin = nullptr,
            .settingsArchive = nullptr,
            .diagnostics = nullptr,
            .support = nullptr,
            .managementState = managementState,
            .isAccessibilityTrusted = [] { return true; },
            .requestAccessibilityPermission = {},
            .nativeSpaceUnavailableMessage = [] { return std::nullopt; },
            .retryNativeSpaceDetection = {},
            .isRestartRestoreEnabled = {},
            .setRestartRestoreEnabled = {},
            .userDefaults = nullptr,
            .openURL = {},
            .loginItemsSettingsURL = {},
            .bundleInfo = {},
            .operatingSystemDescription = "<b>Not bold</b>",
            .makeAppearanceController =
                [this] {
                    // Each controller made here gets the same appearance store. performExplicitly
                    // runs its body at once, so the body is done when the call returns.
                    return std::make_shared<AppearanceSettingsController>(AppearanceSettingsController::Collaborators{
                        .store = appearance,
                        .performExplicitly = [](const std::function<void()>& body) { body(); },
                        .applyLayout = [] {},
                        .isManagementAvailable = [] { return true; },
                        .invalidateUndoOperation = [] {},
                        .feedbackPresenter = nullptr,
                    });
                },
            .makeHotKeySettingsPage =
                [this] {
                    // The commands are stored before open(), and hotKeys.manager is read after it.
                    // A further call repeats all the steps and replaces hotKeyPage.
                    hotKeys.storeCommands(nlohmann::json::object(), {"37"});
                    hotKeys.open().reconcileRegistration(true);
                    hotKeyPage = HotKeySettingsPage::make(hotKeys.manager);
                    return hotKeyPage;
                },
            .makeLayoutSettingsController = [this] { return LayoutSettingsController::make(layouts.services()); },
            .makeLayerSettingsController = [] { return LayerSettingsController::make({}); },
            .makeAppExclusionSettingsController =
                [this] {
                    // The store is new on each call, but its file in the scratch folder is the
                    // same. The apply callback changes nothing and reports 0.
                    return AppExclusionSettingsController::make({
                        .store = std::make_shared<UserAppExclusionFileStore>(runtime, log.desktop(), notifications, platform.applicationBundles,
                                                                             folder / "excluded-apps.json"),
                        .applyUserAppExclusions = [](const std::set<std::string>&) { return 0; },
                        .managementState = managementState,
                        .alerts = nullptr,
                        .mainQueue = runtime.mainQueue(),
                        .applicationsDirectory = folder.path(),
                    });
                },
            .makeLauncherSettingsController =
                [this] {
                    // changeLaunchers returns 0 without calling the function it is given, so a
                    // change sent through it does not reach the store.
                    return LauncherSettingsController::make({
                        .store = std::make_shared<LauncherFileStore>(runtime, log.desktop(), notifications, platform.applicationBundles,
                                                                     LauncherFileStore::Configuration{.builtIns = {}, .fileURL = folder / "launchers.json",
                                                                                                      .ownBundleIdentifier = "dev.corvane.app"}),
                        .changeLaunchers = [](const std::function<void(LauncherStore&)>&) { return 0; },
                        .runningApplications = [] { return std::vector<std::shared_ptr<RunningApplication>>{}; },
                        .installedApplicationName = [](const std::string&) { return std::optional<std::string>{}; },
                        .mainQueue = runtime.mainQueue(),
                        .notifications = notifications,
                        .applicationsDirectory = folder.path(),
                    });
                },
            .makeWindowRulesSettingsController =
                [this] {
                    // ruleState returns a copy and replaceWindowRules writes the list back, so the
                    // next read shows the edit. Only rules.rules changes: the other fields of the
                    // state stay as they were, and the bool and the optional list are ignored.
                    // makeUuid gives the same id on each call, ending in 399 where the one in
                    // logsRule() ends in 301.
                    return WindowRulesSettingsController::make({
                        .ruleState = [this] { return rules; },
                        .desktops = [] { return std::vector<NativeSpaceInfo>{}; },
                        .desktopLayouts = [] { return WindowRuleDesktopLayouts{}; },
                        .seeds = [] { return std::vector<WindowRuleSeed>{}; },
                        .replaceWindowRules = [this](const std::vector<WindowRule>& replaced, bool,
                                                     const std::optional<std::vector<WindowRule>>&) { rules.rules = replaced; },
                        .work = std::make_shared<SettingsArchiveWork>(runtime),
                        .alerts = std::make_shared<RecordingAlertPresenter>(),
                        .mainQueue = runtime.mainQueue(),
                        .notifications = nullptr,
                        .makeUuid = [] { return *Uuid::fromString("00000000-0000-4000-8000-000000000399"); },
                    });
                },
        });
        // Flips the pause and counts it: from unpaused, the first toggle gives toggles 1 and
        // paused, the second toggles 2 and unpaused.
        controller->onToggleManagement = [this] {
            ++toggles;
            managementState->setPaused(!managementState->isUserPaused());
        };
    }
    ~SettingsWindowWorld() {
        // Members declared below controller are destroyed before it, so the window is told to
        // close here, while all of them are still alive.
        controller->windowWillClose();
        // deleteLater() destroys an object only when its DeferredDelete event is delivered.
        // Sending these events now, for all receivers, keeps such objects from outliving the
        // members they may use.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The callbacks hold the address of this object, so a copy would share a controller that still
    // points at the first one.
    SettingsWindowWorld(const SettingsWindowWorld&) = delete;
    SettingsWindowWorld& operator=(const SettingsWindowWorld&) = delete;

    // The runtime comes first because log, desktop and notifications are built from it;
    // sessionHealth likewise has to stand before log.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, log);
    std::shared_ptr<AppearanceSettingsStore> appearance = std::make_shared<AppearanceSettingsStore>();
    std::shared_ptr<UnifiedSettingsController> controller;
    QtSettingsWindow* window = nullptr;
    int toggles = 0;
    HotKeyManagerWorld hotKeys;
    std::shared_ptr<HotKeySettingsPage> hotKeyPage;
    ScratchFolder folder;
    SimDesktopBuilder desktop{runtime};
    // Taken from desktop, so it must stay declared below it.
    PlatformServices platform = desktop.services();
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    FakeLayoutLibrary layouts;
    WindowRuleStore::State rules{{logsRule()}, std::nullopt, true};

private:
    // One rule, so that the Rules pane has a row with its own switch.
    static WindowRule logsRule() {
        WindowRule rule;
        rule.id = *Uuid::fromString("00000000-0000-4000-8000-000000000301");
        rule.name = "Keep the log window floating";
        rule.bundleIdentifier = "org.example.term";
        rule.applicationName = "Terminal";
        rule.title = "log";
        return rule;
    }
};

}  // namespace corvane::testing
