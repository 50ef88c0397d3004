/*
 * Carries out the action chosen in the palette. execute() is the entry point: it passes the
 * invocation to perform(), which selects a handler by the action's type, and turns the outcome
 * into log lines, a notice or a beep. Handlers return a message to log, or an empty string when
 * there is nothing to say, and report failure by throwing. Those that depend on the desktop the
 * palette was opened on take the invocation's session and check it before they touch the model. A
 * failure that must not undo a finished step is kept in deferredError_ and logged after the
 * message.
 */
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/enrollment/UserAppExclusion.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"
#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowNavigator.hpp"
#include "CorvaneCore/palette/CommandPaletteAlerts.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/palette/WindowRuleEditorOpening.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/RefusedModelCommit.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {
namespace {

namespace action = command_palette_action;

// Session errors that say the search result's world is gone: no beep for those.
bool paletteSelectionErrorIsSilent(const std::exception& error) {
    // The cast gives null for errors of other types, so those are not silent, and neither are
    // session errors with other codes.
    const auto* session = dynamic_cast<const CommandPaletteSessionError*>(&error);
    return session && (session->code() == CommandPaletteSessionError::Code::desktopChanged ||
                       session->code() == CommandPaletteSessionError::Code::activeLayerChanged);
}

// What did not happen when the action's commit was refused, in the words
// of the palette's own entries.
std::string unappliedPaletteAction(const CommandPaletteAction& action) {
    // Only these three actions have wording of their own; a new action gets the general sentence
    // until a line is added for it.
    if (std::holds_alternative<action::ApplyLayout>(action)) return "The layout could not be set.";
    if (std::holds_alternative<action::SelectWindow>(action)) return "The window could not be focused.";
    if (std::holds_alternative<action::ExcludeApplication>(action)) return "The application could not be excluded.";
    return "The command could not be carried out.";
}

std::string paletteLowercasedUuid(const Uuid& uuid) {
    std::string text = uuid.uuidString();
    // Taken as unsigned char because tolower() is undefined for negative values; digits and
    // hyphens pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Refusals go to the menu log under the same prefix as the success messages in execute().
void logPaletteRefusal(const AppLog& log, const std::exception& error, const DesktopProfileErrorWords& words) {
    logCommandFailure(log.menu(), "[palette] ", error, words);
}

CommandPaletteCommandPerformer::CommandPaletteCommandPerformer(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

// Nothing derived from std::exception leaves this method: a failure is logged first, then possibly
// shown or signalled with a beep, and the caller gets no result either way.
void CommandPaletteCommandPerformer::execute(const CommandPaletteInvocation& invocation) {
    try {
        // Clears an error left by an earlier run that threw before it could be logged, so it is
        // not reported as part of this one.
        deferredError_.reset();
        const std::string message = perform(invocation);
        // An empty message, as after Cancel, leaves no log line.
        if (!message.empty()) collaborators_.log.menu().info("[palette] " + message);
        // The exchange takes the text and empties the member in one step.
        if (deferredError_) collaborators_.log.menu().error("[palette] " + *std::exchange(deferredError_, std::nullopt));
    } catch (const std::exception& error) {
        logPaletteRefusal(collaborators_.log, error, collaborators_.desktopWords);
        // The user gets a notice for a refused commit, and the return keeps a beep from being
        // added to it. Without a feedback presenter the code goes on to the beep check.
        if (isRefusedModelCommit(error) && collaborators_.feedback) {
            collaborators_.feedback->showLayerError(refusedModelCommitNotice(unappliedPaletteAction(invocation.action)));
            return;
        }
        // Only a failed window selection beeps; for the other actions the log line above is all
        // there is.
        if (std::holds_alternative<action::SelectWindow>(invocation.action) && !paletteSelectionErrorIsSilent(error) && collaborators_.beep) {
            collaborators_.beep();
        }
    }
}

// The lambda is compiled once per action type, and `if constexpr` drops the branches that do not
// apply, so each one may use fields that only its own payload has.
std::string CommandPaletteCommandPerformer::perform(const CommandPaletteInvocation& invocation) {
    const auto& session = invocation.session;
    return std::visit(
        [&](const auto& payload) -> std::string {
            using Action = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Action, action::SelectWindow>) {
                return selectWindow(payload.item);
            } else if constexpr (std::is_same_v<Action, action::ApplyLayout>) {
                return applyLayout(payload.layoutID, session);
            } else if constexpr (std::is_same_v<Action, action::SetGlobalPaused>) {
                return setGlobalPaused(payload.paused);
            } else if constexpr (std::is_same_v<Action, action::SetDesktopManagement>) {
                return setDesktopManagement(payload.mode, payload.expectedNativeSpaceID);
            } else if constexpr (std::is_same_v<Action, action::CreateWindowRule>) {
                return showRuleEditor(payload.seed, std::nullopt);
            } else if constexpr (std::is_same_v<Action, action::CreatePlacementRule>) {
                return showRuleEditor(payload.seed, WindowRule::Action::placeInWorkArea);
            } else if constexpr (std::is_same_v<Action, action::ExcludeApplication>) {
                return excludeApplication(payload.seed);
            } else if constexpr (std::is_same_v<Action, action::SaveLayoutPreset>) {
                return saveLayoutPreset(session);
            } else if constexpr (std::is_same_v<Action, action::ShowSettings>) {
                if (collaborators_.showSettingsHandler) collaborators_.showSettingsHandler();
                return "Settings shown.";
            } else if constexpr (std::is_same_v<Action, action::ShowCorvaneMenu>) {
                if (collaborators_.showCorvaneMenuHandler) collaborators_.showCorvaneMenuHandler(invocation.paletteFrame);
                return "Corvane Menu shown.";
            } else if constexpr (std::is_same_v<Action, action::ShowWindowRules>) {
                if (collaborators_.showWindowRulesHandler) collaborators_.showWindowRulesHandler();
                return "Window Rules shown.";
            } else if constexpr (std::is_same_v<Action, action::NewLayer>) {
                // Must come before the dereference below: validate() throws when there is no
                // session, so past this line the optional holds a value. The other layer branches
                // rely on the same order.
                validate(session, false, false);
                return newLayer(payload.defaultName, *session);
            } else if constexpr (std::is_same_v<Action, action::ActivateLayer>) {
                validate(session, false, false);
                // The layer and desktop ids are captured as copies, so the command does not depend
                // on the invocation staying alive.
                runLayerCommand(true, [layerID = payload.layerID, space = session->nativeSpaceID](LayoutManagerLayerCommands& commands) {
                    return commands.activateLayer(layerID, space, true);
                });
                return "";
            } else if constexpr (std::is_same_v<Action, action::RenameLayer>) {
                validate(session, false, false);
                return renameLayer(payload.layerID, payload.currentName, *session);
            } else if constexpr (std::is_same_v<Action, action::DeleteLayer>) {
                // Passes the optional session as it is, with no check made here, unlike the rename
                // above.
                return deleteLayer(payload, session);
            } else if constexpr (std::is_same_v<Action, action::MoveWindowToLayer>) {
                // The window must still be the one the palette showed.
                validate(session, false, true);
                runLayerCommand(false, [move = payload, space = session->nativeSpaceID](LayoutManagerLayerCommands& commands) {
                    return commands.moveWindow(move.trackingID, move.layerID, std::nullopt, space, true);
                });
                return "";
            } else {
                // The rows that open a level never get here.
                return "";
            }
        },
        invocation.action);
}

// The reference points into the caller's optional and is valid only as long as that is. A missing
// session is treated like a changed desktop: the action was tied to a desktop that can no longer
// be named.
const CommandPaletteSessionContext& CommandPaletteCommandPerformer::requireSession(const std::optional<CommandPaletteSessionContext>& session) const {
    if (!session) throw CommandPaletteSessionError::desktopChanged();
    return *session;
}

// Checks the session on the model queue and waits for it, which is why capturing by reference is
// enough. It returns nothing, so a stale session can only show as an exception. The two flags add
// the active WorkArea and the focused window to the check. The queue is released on return, so
// callers still pass the desktop id on with their command.
void CommandPaletteCommandPerformer::validate(const std::optional<CommandPaletteSessionContext>& session, bool activeWorkArea, bool focusedWindow) {
    const auto& context = requireSession(session);
    collaborators_.modelQueue->sync(
        [&] { collaborators_.session->validateCommandPaletteSession(context, activeWorkArea, focusedWindow); });
}

// Windows on the current desktop go to the search handler, and so do all others when there is no
// navigator; only a window elsewhere with a navigator present is opened by that. No session is
// needed, as the item is all either route gets.
std::string CommandPaletteCommandPerformer::selectWindow(const DesktopWindowSearchItem& item) {
    if (item.isCurrentDesktop || !collaborators_.crossDesktopWindowNavigator) {
        // Ends in execute() as a log line and, if one is set, a beep, since this is not a session
        // error.
        if (!collaborators_.selectDesktopWindowSearchItem) throw std::runtime_error("Window search is not available in this build.");
        return collaborators_.selectDesktopWindowSearchItem(item);
    }
    return collaborators_.crossDesktopWindowNavigator->open(item);
}

std::string CommandPaletteCommandPerformer::applyLayout(const std::string& layoutID, const std::optional<CommandPaletteSessionContext>& session) {
    const auto& context = requireSession(session);
    // Runs before the layout is set, so a palette left over from another desktop changes nothing.
    validate(session, false, false);
    const std::string message = collaborators_.explicitController->setLayout(layoutID, context.nativeSpaceID, *collaborators_.explicitModel);
    // Reached only if setLayout() did not throw; a refused layout therefore never shows the layout
    // feedback.
    if (collaborators_.feedback) collaborators_.feedback->showLayout({});
    return message;
}

std::string CommandPaletteCommandPerformer::setGlobalPaused(bool paused) {
    collaborators_.managementState->setPaused(paused);
    // Follows the flag's change, so that the runtime reconciles against the new value.
    if (collaborators_.managementRuntime) collaborators_.managementRuntime->reconcile();
    // The requested flag, not what a safety pause leaves in effect.
    return paused ? "Corvane paused." : "Corvane resumed.";
}

std::string CommandPaletteCommandPerformer::setDesktopManagement(DesktopManagementMode mode, const std::string& expectedNativeSpaceID) {
    collaborators_.layoutManager->desktopManagement().setCommandPaletteDesktopManagementMode(mode, expectedNativeSpaceID);
    if (mode == DesktopManagementMode::unmanaged) {
        // Overlays are hidden only once the mode has been set; if that throws, they stay. Every
        // mode other than unmanaged is reported as resumed.
        if (collaborators_.hideOverlays) collaborators_.hideOverlays();
        return "Desktop management stopped.";
    }
    return "Desktop management resumed.";
}

std::string CommandPaletteCommandPerformer::showRuleEditor(const WindowRuleSeed& seed, const std::optional<WindowRule::Action>& action) {
    // The editor is made on first use and kept for later calls. If the factory is absent or
    // returns null, the call throws and the next one tries again.
    if (!ruleEditor_ && collaborators_.makeRuleEditor) ruleEditor_ = collaborators_.makeRuleEditor();
    if (!ruleEditor_) throw std::runtime_error("The window rule editor is not available in this build.");
    ruleEditor_->showEditor(std::nullopt, seed, action);
    return "Window Rule editor shown.";
}

std::string CommandPaletteCommandPerformer::excludeApplication(const WindowRuleSeed& seed) {
    const auto& store = collaborators_.exclusions;
    // Without a store the action ends quietly: no exclusion, no message, no log line.
    if (!store) return "";
    // The path is optional extra data; the exclusion is stored without it when there is no lookup
    // or it finds nothing.
    const std::optional<std::string> path = collaborators_.applicationPath ? collaborators_.applicationPath(seed.bundleIdentifier) : std::nullopt;
    if (seed.bundleIdentifier.empty()) throw UserAppExclusionError::emptyBundleIdentifier();
    store->replaceOrAppend(UserAppExclusion{seed.bundleIdentifier, seed.applicationName, path});
    // The exclusion is stored either way; a failure to release the windows
    // now counts as none released and is logged after the message.
    int released = 0;
    // Read after the new entry is stored, so the set holds it along with the earlier ones; the
    // whole set is applied, not just the addition.
    const std::set<std::string> excluded = store->bundleIdentifiers();
    try {
        released = collaborators_.explicitController->performReturning<int>([&](const ExplicitWorkspaceOperationCapability& capability) {
            return collaborators_.explicitModel->explicitApplyUserAppExclusions(excluded, capability);
        });
    } catch (const std::exception& error) {
        // Kept for execute(), which logs it after the message. If the release throws, `released`
        // is still 0, so the log has "Excluded X from tiling." followed by the error.
        deferredError_ = error.what();
    }
    if (released == 0) return "Excluded " + seed.applicationName + " from tiling.";
    // With 3 windows let go, the message ends in "; 3 window(s) released."
    return "Excluded " + seed.applicationName + " from tiling; " + std::to_string(released) + " window(s) released.";
}

std::string CommandPaletteCommandPerformer::saveLayoutPreset(const std::optional<CommandPaletteSessionContext>& session) {
    const auto& context = requireSession(session);
    LayoutModelAccess& layout = *collaborators_.layoutManager;
    // Copied before the alert opens, so the preset holds the layout as it was when the command was
    // chosen, whatever happens to the desktop while the user types.
    const DesktopWorkAreaConfiguration configuration = layout.paletteEdits().desktopConfigurationForPreset(context.nativeSpaceID);
    CommandPaletteAlerts::TextAlert alert{.messageText = "Save Layout as Preset",
                                          .informativeText = "Give this layout a name to use it on other desktops.",
                                          .buttonTitle = "Save",
                                          .fieldText = "My Layout",
                                          .fieldLabel = "Preset name"};
    // Asks again until the user cancels or a save succeeds; an empty name and a failed save both
    // come back here with the reason shown in the alert.
    for (;;) {
        const auto typed = collaborators_.alerts->runTextAlert(alert);
        if (!typed) return "";
        // The field keeps the text exactly as typed, while the check and the title use the trimmed
        // one: "  Work  " is saved as "Work".
        alert.fieldText = *typed;
        const std::string name = trimmingWhitespaceAndNewlines(*typed);
        if (name.empty()) {
            alert.informativeText = "Enter a name for this preset.";
            continue;
        }
        // The id comes from a new UUID at each try and not from the name, so two presets with the
        // same title still have different ids.
        const LayoutDefinition definition{.id = "custom-" + paletteLowercasedUuid(collaborators_.uuids->makeUuid()),
                                          .title = name,
                                          .primaryWorkAreaID = configuration.primaryWorkAreaID,
                                          .workAreas = configuration.workAreas};
        // Caught here and not in execute(), because a failed save should bring the alert back and
        // not end the command.
        try {
            return layout.saveLayout(definition, std::nullopt);
        } catch (const std::exception& error) {
            // The name stays in the field for another try.
            alert.informativeText = error.what();
        }
    }
}

}  // namespace corvane
