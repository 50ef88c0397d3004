/*
 * Exercises the layer commands that activate a layer by ID or step to a neighbouring one.
 * Activation has a commit point: an error raised before it leaves the Desktop untouched, while
 * focus that fails after it is reported in the returned message and the new layer stays active.
 * The tests compare the Desktop with the state and revision the world captured at the start, and
 * read saved state, undo, focus calls, notices and traces for the side effects.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "LayerCommandsTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::ActivationWorld;

TEST(LayerActivation, ActivatingABackLayerCommitsSavesEmptiesUndoAndFocusesItsWorkArea) {
    ActivationWorld world;
    const std::string message = world.commands.activateLayer(world.back->id(), std::nullopt, true);

    EXPECT_EQ(message, "Switched Desktop " + std::to_string(world.profile->id()) + " to layer “Back”. Focused WorkArea 2.");
    EXPECT_EQ(world.profile->activeLayerID(), world.back->id());
    // The back layer's own selection decides which WorkArea gets focus, and the message names the
    // same number.
    EXPECT_EQ(world.back->selectedWorkAreaID(), 2);
    EXPECT_EQ(world.savedActiveLayer(), world.back->id());
    EXPECT_TRUE(world.undoEmptied());
    EXPECT_EQ(world.focus->restorations, std::vector<WindowFocusRestoration>{WindowFocusRestoration::layerActivation});
    EXPECT_EQ(world.layerNotices(), 1u);
    EXPECT_EQ(world.traces("layer.activated").size(), 1u);
    // Left belongs to the layer that was just left, so it is minimised when the back layer comes
    // forward.
    EXPECT_TRUE(world.isMinimized("Left"));
    // The activation notes the layer it left. Within this interval an automatic switch back to
    // that layer is exempt, so focus lingering on one of its windows does not undo the command.
    EXPECT_TRUE(world.modelRuntime->justLeftLayer(world.profile->nativeSpaceID(), world.mainID(), 0.8));
}

TEST(LayerActivation, TheActiveLayerIsReportedWithoutAnyChangeButStillNotified) {
    ActivationWorld world;
    EXPECT_EQ(world.commands.activateLayer(world.mainID(), std::nullopt, true), "Layer “" + world.profile->layers().front()->name() + "” is already active.");

    EXPECT_EQ(world.profile->revision(), world.beforeRevision);
    // Revision and captured state are compared separately: the first shows that nothing was
    // committed, the second that no layer data was altered along the way.
    EXPECT_EQ(world.profile->captureLayersState(), world.before);
    EXPECT_FALSE(world.undoEmptied());
    EXPECT_TRUE(world.focus->calls.empty());
    // The notice is sent although nothing changed, so listeners cannot take it as proof of a
    // switch.
    EXPECT_EQ(world.layerNotices(), 1u);
}

TEST(LayerActivation, FailuresBeforeTheCommitLeaveTheDesktopAsItWas) {
    ActivationWorld world;
    const Uuid gone = Uuid::fromString("00000000-0000-0000-0000-0000000000AA").value();
    // attempt() returns a thrown error as text with an "error: " prefix, which lets both failures
    // be compared like ordinary messages.
    EXPECT_EQ(world.attempt([&] { return world.commands.activateLayer(gone, std::nullopt, true); }),
              "error: That layer no longer exists on this Desktop.");
    // Left is a window of the main layer but is named as the one to focus in the back layer. The
    // mismatch is found before the commit, so the switch fails as a whole instead of going ahead
    // without focus.
    EXPECT_EQ(world.attempt([&] { return world.commands.activateLayer(world.back->id(), std::nullopt, world.left->trackingID(), true); }),
              "error: Could not safely resolve the focused window in the tracked stack: selected window is no longer in that layer.");

    EXPECT_EQ(world.profile->captureLayersState(), world.before);
    EXPECT_EQ(world.profile->revision(), world.beforeRevision);
    EXPECT_EQ(world.layerNotices(), 0u);
    // Left is still visible, which shows that the failure came before windows were hidden for the
    // switch.
    EXPECT_FALSE(world.isMinimized("Left"));
}

TEST(LayerActivation, FocusThatCannotBeConfirmedKeepsTheNewLayerAndNamesTheWindow) {
    ActivationWorld world;
    // Makes the focus double fail. By then the layer is committed, so the command answers with a
    // message naming the window instead of an error.
    world.focus->failure = "activation refused";
    std::vector<WorkspaceEventKind> updates;
    world.manager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { updates.push_back(kind); });

    const std::string message = world.commands.activateLayer(world.back->id(), std::nullopt, world.draft->trackingID(), true);

    EXPECT_EQ(message, "Switched Desktop " + std::to_string(world.profile->id()) + " to layer “Back”. Focus could not be confirmed for Editor - Draft.");
    EXPECT_EQ(world.profile->activeLayerID(), world.back->id());
    EXPECT_EQ(world.traces("layer.focus.unconfirmed").size(), 1u);
    // Unconfirmed focus also asks for an automatic update of kind windowServer. The kind is
    // searched for, so further updates do not matter.
    EXPECT_NE(std::ranges::find(updates, WorkspaceEventKind::windowServer), updates.end());
}

TEST(LayerActivation, AdjacentLayersWrapAndASingleLayerSaysSo) {
    struct Case {
        int offset;
        int fromIndex;
        int expectedIndex;
    };
    // With three layers the index wraps at both ends: 2 + 1 gives 0 and 0 - 1 gives 2. The other
    // two steps stay inside the range and check the plain move in each direction.
    for (const Case& step : {Case{+1, 2, 0}, Case{-1, 0, 2}, Case{+1, 0, 1}, Case{-1, 1, 0}}) {
        ActivationWorld world;
        const auto third = world.profile->makeLayer("Third", *world.profile->activeLayer());
        std::vector<std::shared_ptr<DesktopLayer>> layers = world.profile->layers();
        // The new layer is added to a copy of the list, and installLayers then sets that list
        // together with the starting layer. The copy also keeps the order by which the expected
        // index is looked up.
        layers.push_back(third);
        world.profile->installLayers(layers, layers[static_cast<std::size_t>(step.fromIndex)]->id());

        // The explicit controller supplies the capability that this form of the command needs, so
        // the call has to happen inside perform.
        world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            world.commands.activateAdjacentLayer(step.offset, std::nullopt, capability);
        });

        EXPECT_EQ(world.profile->activeLayerID(), layers[static_cast<std::size_t>(step.expectedIndex)]->id()) << step.offset << " from " << step.fromIndex;
    }

    ActivationWorld single;
    single.profile->installLayers({single.profile->layers().front()}, single.mainID());
    // With a single layer, wrapping would lead back to the same one, so the command says so
    // instead. As with a layer that is already active, one notice is still sent.
    EXPECT_EQ(single.commands.activateAdjacentLayer(+1, std::nullopt), "This Desktop has only one layer.");
    EXPECT_EQ(single.layerNotices(), 1u);
}

}  // namespace
}  // namespace corvane
