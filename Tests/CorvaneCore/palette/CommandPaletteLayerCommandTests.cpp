/*
 * Runs the palette's layer commands through perform, with scripted prompts and confirmations in
 * place of a user. A command can answer at once through the returned text, or return an empty text
 * and report through the log and feedback when the queue runs. The world's run helper covers both
 * by draining the runtime after the call. Tests that care about the moment in between call the
 * performer directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/layers/LayerCommandsTestWorld.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CommandPaletteCaptureParts.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "Support/palette/ScriptedCommandPaletteAlerts.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "Support/settings/ScriptedLayerNamePrompt.hpp"

namespace corvane::testing {
namespace {

namespace action = command_palette_action;

// The layers world (Main with "Left", the back layer "Back" with "Draft")
// with the palette's performer over its layer commands.
struct PaletteLayerWorld : WithCommandPaletteCapture<ActivationWorld> {
    // The Desktop is known among all Spaces too, as commands addressed to it require.
    PaletteLayerWorld() { spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space}); }
    // The third field is left empty, so this session never names a focused window. That is enough
    // for creating, renaming or deleting a layer, but it makes moving a window fail with
    // focusedWindowChanged.
    CommandPaletteSessionContext session() const { return {profile->nativeSpaceID(), 1, std::nullopt, profile->activeLayerID()}; }
    // Performs the action as the palette does after fading out, then lets
    // the layer-command queue and the main queue run; the perform result.
    std::string run(CommandPaletteAction invocationAction, std::optional<CommandPaletteSessionContext> invocationSession) {
        systemLog.clear();
        std::string result;
        // perform reports a refusal by throwing. Turning it into text with an "error: " prefix
        // lets tests compare refusals and answers in the same way.
        try {
            result = performer.perform({std::move(invocationAction), std::move(invocationSession)});
        } catch (const std::exception& error) {
            result = std::string("error: ") + error.what();
        }
        // Runs even after a refusal, so work that was queued by mistake would still show up in the
        // checks.
        runtime.runUntilIdle();
        return result;
    }
    // Takes every level, so an empty result means that the command logged neither success nor
    // failure.
    std::vector<std::string> menuLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : systemLog.entries()) {
            if (entry.category == "menu") lines.push_back(entry.message);
        }
        return lines;
    }
    std::vector<std::string> layerNames() const {
        std::vector<std::string> names;
        for (const auto& layer : profile->layers()) names.push_back(layer->name());
        return names;
    }

    std::shared_ptr<RecordingFeedbackPresenter> feedback = std::make_shared<RecordingFeedbackPresenter>();
    std::shared_ptr<ScriptedCommandPaletteAlerts> alerts = std::make_shared<ScriptedCommandPaletteAlerts>();
    std::shared_ptr<ScriptedLayerNamePrompt> prompt = std::make_shared<ScriptedLayerNamePrompt>();
    // Declared last so that the parts it copies already exist. The layer commands are passed
    // through an aliasing shared_ptr with no owner: it points at the base world's commands and
    // never deletes them. They and the runtime belong to the base, which is destroyed after this
    // member, so both pointers stay valid for the performer's lifetime.
    CommandPaletteCommandPerformer performer{CommandPaletteCommandPerformer::Collaborators{
        .layoutManager = manager,
        .session = palette,
        .modelQueue = modelRuntime->queue(),
        .explicitController = explicitController,
        .explicitModel = explicitModel,
        .managementState = managementState,
        .managementRuntime = nullptr,
        .feedback = feedback,
        .alerts = alerts,
        .uuids = std::make_shared<SeededUuidGenerator>(3),
        .log = log,
        .layerCommands = std::shared_ptr<LayoutManagerLayerCommands>(std::shared_ptr<void>{}, &commands),
        .layerNamePrompt = prompt,
        .dispatch = &runtime}};
};

TEST(CommandPaletteLayerCommands, aNewLayerIsCreatedOnTheQueueAndShowsTheLayout) {
    PaletteLayerWorld world;
    world.prompt->typed = {"Layer 3"};
    // The returned text is empty because the layer is created later on the queue; its message is
    // found in the log instead.
    EXPECT_EQ(world.run(action::NewLayer{"Layer 3"}, world.session()), "");
    ASSERT_EQ(world.prompt->shown.size(), 1u);
    EXPECT_EQ(world.prompt->shown[0].messageText, "New Layer");
    EXPECT_EQ(world.prompt->shown[0].fieldText, "Layer 3");
    EXPECT_EQ(world.layerNames(), (std::vector<std::string>{"Main", "Back", "Layer 3"}));
    EXPECT_EQ(world.menuLines(), (std::vector<std::string>{"[palette] Created layer \u201CLayer 3\u201D."}));
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layer"}));
    EXPECT_EQ(world.layerNotices(), 1u) << "announced once";
}

TEST(CommandPaletteLayerCommands, aRejectedNameKeepsThePromptAndItsText) {
    PaletteLayerWorld world;
    // "Back" is already the name of a layer, so it is refused and the prompt opens again. The
    // empty optional then cancels, leaving two layers.
    world.prompt->typed = {"Back", std::nullopt};
    EXPECT_EQ(world.run(action::NewLayer{"Layer 3"}, world.session()), "");
    ASSERT_EQ(world.prompt->shown.size(), 2u);
    // The second prompt holds what was typed, not the "Layer 3" first proposed, and its
    // explanatory text differs from the first.
    EXPECT_EQ(world.prompt->shown[1].fieldText, "Back");
    EXPECT_NE(world.prompt->shown[1].informativeText, world.prompt->shown[0].informativeText);
    EXPECT_EQ(world.layerNames().size(), 2u);
    EXPECT_TRUE(world.menuLines().empty());
}

TEST(CommandPaletteLayerCommands, renamingAnswersAtOnceAndShowsTheLayoutBeforeReturning) {
    PaletteLayerWorld world;
    world.prompt->typed = {"Inbox"};
    const Uuid mainID = world.mainID();
    // Calls perform directly and never runs the runtime, so the checks below prove that the rename
    // and its feedback are finished when the call returns.
    EXPECT_EQ(world.performer.perform({action::RenameLayer{mainID, "Main"}, world.session()}), "Renamed layer \u201CMain\u201D to \u201CInbox\u201D.");
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
    EXPECT_EQ(world.layerNames().front(), "Inbox");
}

TEST(CommandPaletteLayerCommands, layerCommandsRunOneAfterAnotherInIssueOrder) {
    PaletteLayerWorld world;
    world.prompt->typed = {"Later"};
    world.systemLog.clear();
    // Both commands are issued before the runtime runs, so their order is decided by the queue
    // alone.
    world.performer.perform({action::ActivateLayer{world.back->id()}, world.session()});
    world.performer.perform({action::NewLayer{"Layer 3"}, world.session()});
    world.runtime.runUntilIdle();
    const auto lines = world.menuLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Back"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "[palette] Created layer \u201CLater\u201D.");
    // A new layer becomes the active one. Had the two commands run the other way round, "Back"
    // would be active at the end.
    EXPECT_EQ(world.profile->activeLayer()->name(), "Later");
}

TEST(CommandPaletteLayerCommands, deletingAsksFirstAndCancellingDoesNothing) {
    PaletteLayerWorld world;
    const action::DeleteLayer deletion{world.back->id(), "Back", 1, "Main"};
    // No confirmation is scripted here, and the deletion does not happen, so an unscripted
    // question counts as Cancel.
    EXPECT_EQ(world.run(deletion, world.session()), "");
    ASSERT_EQ(world.alerts->confirmations.size(), 1u);
    EXPECT_EQ(world.alerts->confirmations[0].messageText, "Delete Layer \u201CBack\u201D?");
    EXPECT_EQ(world.alerts->confirmations[0].informativeText, "Its window will merge into \u201CMain\u201D. This can\u2019t be undone.");
    EXPECT_EQ(world.layerNames().size(), 2u);
    EXPECT_TRUE(world.menuLines().empty());

    world.alerts->confirms = {true};
    // The action now says 3 windows for the same layer that had 1 above, which shows that the
    // wording follows the number carried by the action. A count of 1 is written as "Its window",
    // without a figure.
    world.run(action::DeleteLayer{world.back->id(), "Back", 3, "Main"}, world.session());
    // Confirmations add up within one world, so the second question is at index 1.
    EXPECT_EQ(world.alerts->confirmations[1].informativeText, "Its 3 windows will merge into \u201CMain\u201D. This can\u2019t be undone.");
    EXPECT_EQ(world.layerNames(), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layer"}));
}

TEST(CommandPaletteLayerCommands, aStaleSessionStopsTheCommandBeforeAnyPrompt) {
    PaletteLayerWorld world;
    // A name is ready, so a prompt that opened in spite of the missing session would be recorded
    // and fail the check for an empty list.
    world.prompt->typed = {"Never"};
    EXPECT_EQ(world.run(action::NewLayer{"Layer 3"}, std::nullopt), std::string("error: ") + CommandPaletteSessionError::desktopChanged().what());
    EXPECT_TRUE(world.prompt->shown.empty());
    // Moving a window needs the window the palette showed.
    EXPECT_EQ(world.run(action::MoveWindowToLayer{world.left->trackingID(), world.back->id()}, world.session()),
              std::string("error: ") + CommandPaletteSessionError::focusedWindowChanged().what());
}

}  // namespace
}  // namespace corvane::testing
