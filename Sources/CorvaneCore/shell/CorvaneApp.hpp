#pragma once

// The composition root: the one start-up routine that builds the process's
// long-lived components in a fixed order, hands each its collaborators, and
// runs the main loop. Nothing else creates long-lived components; they live
// as long as this routine's scope and the callbacks it installs.

#include "CorvaneCore/archive/UpdateModels.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvaneCore/layers/LayerCurtainPanel.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginEligibility.hpp"
#include "CorvaneCore/menubar/OnboardingWindow.hpp"
#include "CorvaneCore/menubar/StatusItem.hpp"
#include "CorvaneCore/menubar/SettingsWindow.hpp"
#include "CorvaneCore/overlays/OverlayHostFactories.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"
#include "CorvaneCore/palette/ResizeModeWindows.hpp"
#include "CorvaneCore/shell/MainMenu.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/MainRunLoopObservers.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/StackSampler.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class AlertWindowFactory;
class AppLog;
class ArchiveFilePanels;
class CommandPaletteAlerts;
class CorvaneAppSession;
class HTTPTransport;
class Pasteboard;
class LayerNamePrompt;
class WindowRuleEditorHost;
class WindowRulesSettingsController;

// What the executable hands to the start-up: the runtime and the platform
// layer it chose (whose Application Support folder holds the settings).
struct CorvaneAppServices {
    Runtime& runtime;
    PlatformServices platform;
    // The main run loop's turn observers and the main thread's stack
    // sampler, for the turn monitor.
    MainRunLoopObservers* mainRunLoopObservers = nullptr;
    StackSampler* stackSampler = nullptr;
    // The application object's main menu. Absent: no main menu.
    std::shared_ptr<MainMenuHost> mainMenuHost{};
    // The windows of the program's alerts.
    std::shared_ptr<AlertWindowFactory> alertWindows{};
    // Starts the signal that asks for a trace dump, once the dump listener
    // listens; releasing the handle stops it. Absent: no such signal.
    std::function<std::shared_ptr<void>()> startTraceDumpSignal{};
    // Whether the process has been asked to quit (any thread): a display
    // lost after that is the end of the session that asked, and the quit
    // it asked for ends the process normally. Absent: never asked.
    std::function<bool()> hasBeenAskedToQuit{};
    // Called once every component is built and its observers registered,
    // before the final start-up actions; tests look at the components here.
    std::function<void(CorvaneAppSession&)> onComponentsBuilt{};
    // Overlay windows: the overlay hosts' factories over the program's own
    // windows, from what the session supplies (main queue, input, pointer,
    // log). Required, as is every window and panel below unless it says
    // otherwise: run() refuses a composition without one.
    std::function<OverlayHostFactories(OverlayHostEnvironment)> makeOverlayHostFactories{};
    // The empty-WorkArea panel: the host of the program's own key panel,
    // given the log and this process's id.
    std::function<std::shared_ptr<EmptyWorkAreaPanelHost>(const AppLog&, ProcessID)> makeEmptyWorkAreaPanelHost{};
    // Command palette: builds its panel over the program's own windows.
    CommandPalettePanelFactory makeCommandPalettePanel{};
    // The palette's modal alerts.
    std::shared_ptr<CommandPaletteAlerts> commandPaletteAlerts{};
    // Layer curtain and window covers: builds their panels over the
    // program's own windows.
    LayerCurtainPanelFactory makeLayerCurtainPanel{};
    // Resize mode's windows over the program's own windows.
    ResizeModeWindowFactory makeResizeModeWindows{};
    // The Settings window over the program's own windows.
    SettingsWindowFactory makeSettingsWindow{};
    // The save and open panels of settings and diagnostics files.
    std::shared_ptr<ArchiveFilePanels> archiveFilePanels{};
    // The Getting Started window over the program's own windows.
    OnboardingWindowFactory makeOnboardingWindow{};
    // The status item over the system tray. Absent: no status item.
    StatusItemFactory makeStatusItem{};
    // The modal layer-name prompt of the palette and the menu, given the log.
    std::function<std::shared_ptr<LayerNamePrompt>(const AppLog&)> makeLayerNamePrompt{};
    // The rule editor's window for a rules controller. Absent: an editor
    // without a window.
    std::function<std::shared_ptr<WindowRuleEditorHost>(const std::shared_ptr<WindowRulesSettingsController>&)> makeWindowRuleEditorHost{};
    // The clipboard the diagnostics are copied to. Absent: a pasteboard
    // that keeps nothing.
    std::shared_ptr<Pasteboard> pasteboard{};
    // The update check's HTTPS client. Absent: libcurl.
    std::shared_ptr<HTTPTransport> updateTransport{};
    // Where the update check reads its manifest and which key signs it.
    // Absent: the build's own settings.
    std::optional<UpdateConfiguration> updateConfiguration{};
    // The address the support dialog offers; empty: none. Absent: the
    // build's own.
    std::optional<std::string> supportEmailAddress{};
    // Whether this copy may be registered to open at login. Absent: decided
    // from where and how the program is installed.
    std::optional<LaunchAtLoginEligibility> launchAtLoginEligibility{};
};

class CorvaneApp {
public:
    static constexpr std::string_view kDefaultBundleIdentifier = "com.halvorne.corvane";
    // What run() returns: the process's exit status.
    static constexpr int kExitedNormally = 0;
    static constexpr int kExitedWithoutDisplay = 1;
    static constexpr int kRefusedSecondInstance = 1;

    // Main thread only. Returns kRefusedSecondInstance after a duplicate
    // launch has handed over to the running instance or when another process
    // manages the display already, or, when the main loop stops,
    // kExitedWithoutDisplay when the platform lost its display before the
    // process was asked to quit, otherwise kExitedNormally. Throws when a
    // required window or panel is missing, or when the instance lock cannot
    // be taken for any reason but another owner.
    static int run(CorvaneAppServices& services);

    // Installs the main menu on the application object (main thread): its
    // Quit runs the will-terminate path, About shows the name and version.
    static void configureMainMenu(MainMenuHost& application, MainMenuApplicationActions actions);

    // Brings the running instance forward: the process named in the lock
    // file when it is an instance of this program, otherwise the first other
    // running instance with this program's bundle identifier.
    static void activateExistingInstance(ApplicationWorkspace& workspace, std::optional<ProcessID> ownerPID, ProcessID ownPID,
                                         const std::string& ownBundleIdentifier);

    CorvaneApp() = delete;
};

}  // namespace corvane
