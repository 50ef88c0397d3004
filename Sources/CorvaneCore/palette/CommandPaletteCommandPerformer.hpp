#pragma once

// Carries out a palette row's action once the palette has faded out: the
// commands that act on the palette's Desktop first re-validate its session,
// workspace changes go through the explicit-operation path, and every
// outcome is logged ("[palette] " and the message or the error), never
// shown here. Main thread; the layer changes themselves (all but a
// rename) run one at a time on a serial queue of their own.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/palette/CommandPaletteInvocation.hpp"
#include "CorvaneCore/system/WindowRule.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class AppLog;
class CommandPaletteAlerts;
class CrossDesktopWindowNavigator;
class DispatchQueue;
class ExplicitLayoutController;
class ExplicitWorkspaceModelAdapter;
class FeedbackPresenter;
class LayoutModelAccess;
class LayerNamePrompt;
class LayoutManagerCommandPalette;
class LayoutManagerLayerCommands;
class Runtime;
class ManagementRuntimeController;
class ManagementStateController;
class UserAppExclusionFileStore;
class UuidGenerator;
class WindowRuleEditorOpening;

// Logs a palette command's failure after "[palette] ": a refusal the state
// explains as information, anything else as an error.
void logPaletteRefusal(const AppLog& log, const std::exception& error, const DesktopProfileErrorWords& words);

class CommandPaletteCommandPerformer {
public:
    struct Collaborators {
        std::shared_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<LayoutManagerCommandPalette> session;
        // "corvane.layout": the session is validated there.
        std::shared_ptr<DispatchQueue> modelQueue;
        std::shared_ptr<ExplicitLayoutController> explicitController;
        std::shared_ptr<ExplicitWorkspaceModelAdapter> explicitModel;
        std::shared_ptr<ManagementStateController> managementState;
        std::shared_ptr<ManagementRuntimeController> managementRuntime;
        std::shared_ptr<FeedbackPresenter> feedback;
        // Hides every overlay (after a Desktop stops being managed).
        std::function<void()> hideOverlays{};
        // Absent: excluding an application does nothing.
        std::shared_ptr<UserAppExclusionFileStore> exclusions{};
        // Where the application with the bundle identifier is installed.
        std::function<std::optional<std::string>(const std::string& bundleIdentifier)> applicationPath{};
        std::shared_ptr<CommandPaletteAlerts> alerts;
        // Made on first use and kept.
        std::function<std::shared_ptr<WindowRuleEditorOpening>()> makeRuleEditor{};
        // Selecting a search result on the current Desktop; another
        // Desktop's goes to the navigator when there is one.
        std::function<std::string(const DesktopWindowSearchItem&)> selectDesktopWindowSearchItem{};
        std::shared_ptr<CrossDesktopWindowNavigator> crossDesktopWindowNavigator{};
        std::function<void()> showSettingsHandler{};
        // Opens the status menu over the palette's place (absent: where the pointer is).
        std::function<void(const std::optional<Rect>& place)> showCorvaneMenuHandler{};
        std::function<void()> showWindowRulesHandler{};
        std::function<void()> beep{};
        std::shared_ptr<UuidGenerator> uuids;
        const AppLog& log;
        // The layer actions: the commands, the name prompt, and where the
        // serial layer-command queue is made (on first use) and feedback
        // goes back to the main queue. Absent commands: layer actions fail.
        std::shared_ptr<LayoutManagerLayerCommands> layerCommands{};
        std::shared_ptr<LayerNamePrompt> layerNamePrompt{};
        Runtime* dispatch = nullptr;
        // How layer errors shown to the user name the system's Desktops.
        DesktopProfileErrorWords desktopWords{};
    };

    explicit CommandPaletteCommandPerformer(Collaborators collaborators);

    // Performs and logs the outcome; never throws.
    void execute(const CommandPaletteInvocation& invocation);
    // The message (possibly empty), or throws.
    std::string perform(const CommandPaletteInvocation& invocation);
    // Throws desktopChanged without a session, else what the session's
    // validation throws.
    void validate(const std::optional<CommandPaletteSessionContext>& session, bool activeWorkArea, bool focusedWindow);

private:
    std::string applyLayout(const std::string& layoutID, const std::optional<CommandPaletteSessionContext>& session);
    std::string setGlobalPaused(bool paused);
    std::string setDesktopManagement(DesktopManagementMode mode, const std::string& expectedNativeSpaceID);
    std::string showRuleEditor(const WindowRuleSeed& seed, const std::optional<WindowRule::Action>& action);
    std::string excludeApplication(const WindowRuleSeed& seed);
    std::string saveLayoutPreset(const std::optional<CommandPaletteSessionContext>& session);
    std::string selectWindow(const DesktopWindowSearchItem& item);
    // The layer actions: the queued ones answer an empty message, the
    // queue logs their outcome.
    using LayerCommandBody = std::function<std::string(LayoutManagerLayerCommands&)>;
    void runLayerCommand(bool showsLayer, LayerCommandBody body);
    std::string newLayer(const std::string& defaultName, const CommandPaletteSessionContext& session);
    std::string renameLayer(const Uuid& layerID, const std::string& currentName, const CommandPaletteSessionContext& session);
    std::string deleteLayer(const command_palette_action::DeleteLayer& layer, const std::optional<CommandPaletteSessionContext>& session);
    LayoutManagerLayerCommands& layerCommands() const;
    const CommandPaletteSessionContext& requireSession(const std::optional<CommandPaletteSessionContext>& session) const;

    Collaborators collaborators_;
    std::shared_ptr<WindowRuleEditorOpening> ruleEditor_;
    // A failure that follows a successful message (releasing excluded windows).
    std::optional<std::string> deferredError_;
    // "corvane.palette.layer-commands": one layer command at a time, in order.
    std::shared_ptr<DispatchQueue> layerCommandQueue_;
};

}  // namespace corvane
