// The palette's layer actions: the prompts and confirmations on the main
// thread, the changes on the serial layer-command queue.

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/palette/CommandPaletteAlerts.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/palette/LayerNamePrompt.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {
namespace {

// The count picks one of three wordings: 0 says there are no windows and leaves the merge target
// out, 1 gives "Its window will merge into", and 3 gives "Its 3 windows will merge into". The
// count and target come from the palette row's action and are not looked up again here.
std::string paletteDeletionText(const command_palette_action::DeleteLayer& layer) {
    if (layer.windowCount == 0) return "The layer has no windows. This can\u2019t be undone.";
    const std::string windows = layer.windowCount == 1 ? "window" : std::to_string(layer.windowCount) + " windows";
    return "Its " + windows + " will merge into \u201C" + layer.mergesInto + "\u201D. This can\u2019t be undone.";
}

}  // namespace

// Both the commands and the dispatcher must be present, since a queued action needs the second to
// make its queue. The layer actions also call this early just for its throw, so that an
// unavailable action fails before a prompt or alert opens.
LayoutManagerLayerCommands& CommandPaletteCommandPerformer::layerCommands() const {
    if (!collaborators_.layerCommands || !collaborators_.dispatch) {
        throw std::runtime_error("Layer commands from the command palette are not available in this build.");
    }
    return *collaborators_.layerCommands;
}

void CommandPaletteCommandPerformer::runLayerCommand(bool showsLayer, LayerCommandBody body) {
    layerCommands();
    // Made once and kept, so a later command waits behind the earlier ones; a new queue per call
    // would lose that order. The block below holds the log by address, so the log must outlive
    // whatever is still queued.
    if (!layerCommandQueue_) {
        layerCommandQueue_ = collaborators_.dispatch->makeSerialQueue("corvane.palette.layer-commands", QualityOfService::userInteractive);
    }
    // The block holds the commands and the feedback, not this performer.
    layerCommandQueue_->async([body = std::move(body), commands = collaborators_.layerCommands, feedback = collaborators_.feedback,
                               mainQueue = collaborators_.dispatch->mainQueue(), log = &collaborators_.log, showsLayer,
                               desktopWords = collaborators_.desktopWords] {
        std::string message;
        try {
            // A standard exception from the body ends here: it is logged, shown as a layer error,
            // and the return skips both the success message and the layer overlay.
            message = body(*commands);
        } catch (const std::exception& error) {
            logPaletteRefusal(*log, error, desktopWords);
            if (feedback) feedback->showLayerError(describeForUser(error, desktopWords));
            return;
        }
        if (!message.empty()) log->menu().info("[palette] " + message);
        // The overlay request goes back to the main queue, and the copied pointer keeps the
        // presenter alive until it runs.
        if (showsLayer && feedback) mainQueue->async([feedback] { feedback->showLayer(std::nullopt, {}); });
    });
}

std::string CommandPaletteCommandPerformer::newLayer(const std::string& defaultName, const CommandPaletteSessionContext& session) {
    LayoutManagerLayerCommands& commands = layerCommands();
    return collaborators_.layerNamePrompt->run(
        "New Layer", "Name the new layer. It starts empty with a copy of this layout.", "Create", defaultName, [&](const std::string& typed) {
            // Checked while the prompt's callback is still running, so a refused name throws
            // before anything is queued.
            const std::string name = commands.validatedNewLayerName(typed, session.nativeSpaceID);
            // Name and Desktop are copied because the block can run after the prompt and this call
            // have ended; the outer callback borrows its locals by reference and must not be kept.
            runLayerCommand(true, [name, space = session.nativeSpaceID](LayoutManagerLayerCommands& queued) {
                // The command announces the new layer itself.
                queued.createLayer(name, space);
                return "Created layer \u201C" + name + "\u201D.";
            });
            // Empty because the layer may not exist yet; the queue logs the real outcome.
            return std::string();
        });
}

std::string CommandPaletteCommandPerformer::renameLayer(const Uuid& layerID, const std::string& currentName, const CommandPaletteSessionContext& session) {
    LayoutManagerLayerCommands& commands = layerCommands();
    return collaborators_.layerNamePrompt->run(
        "Rename Layer", "Enter a new name for \u201C" + currentName + "\u201D.", "Rename", currentName, [&](const std::string& typed) {
            // Runs directly in the callback rather than on the queue, so the result can be
            // returned as the message. A throw skips both the feedback and the message.
            commands.renameLayer(layerID, typed, session.nativeSpaceID);
            if (collaborators_.feedback) collaborators_.feedback->showLayout({});
            return "Renamed layer \u201C" + currentName + "\u201D to \u201C" + typed + "\u201D.";
        });
}

std::string CommandPaletteCommandPerformer::deleteLayer(const command_palette_action::DeleteLayer& layer,
                                                        const std::optional<CommandPaletteSessionContext>& session) {
    // A missing session throws here, which is what makes the later dereference of the session
    // valid.
    validate(session, false, false);
    layerCommands();
    const bool confirmed = collaborators_.alerts->runConfirmation(
        {.messageText = "Delete Layer \u201C" + layer.name + "\u201D?", .informativeText = paletteDeletionText(layer), .buttonTitle = "Delete"});
    // Declining is not an error: nothing is queued and the message is empty.
    if (!confirmed) return "";
    // The workspace may have changed while the alert was open.
    validate(session, false, false);
    // Only the layer's identifier and the Desktop are copied into the block, as the action and
    // session references may be gone when it runs. The text that the command returns becomes the
    // logged message.
    runLayerCommand(true, [layerID = layer.layerID, space = session->nativeSpaceID](LayoutManagerLayerCommands& commands) {
        return commands.deleteLayer(layerID, space);
    });
    return "";
}

}  // namespace corvane
