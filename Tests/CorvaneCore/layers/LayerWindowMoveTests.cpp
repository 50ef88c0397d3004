/*
 * Moves windows between layers through the commands and checks the message, the stacks, the focus
 * and the undo state that result. MoveWorld adds running window rules to the activation world,
 * because a move into a back layer must be remembered there. Most tests call moveWindow with a
 * window, a layer and an optional WorkArea; the last goes through the hot key's path, which finds
 * the window and the next layer by itself. Comparisons with before and beforeRevision show that a
 * refused or needless move changed nothing.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "LayerCommandsTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane {
namespace {

// The activation world with window rules started, so that windows sent into
// a back layer are remembered.
struct MoveWorld : testing::ActivationWorld {
    MoveWorld() {
        manager->windowRules().startWindowRules({std::make_shared<WindowRuleFileStore>(runtime, log.app(), platform.defaultNotifications, std::nullopt),
                                   platform.defaultNotifications, membership});
        // Starting the rules may log as well, so the log is emptied to let the tests count only
        // the traces of the move.
        systemLog.clear();
    }
    // Gives nullopt both when the layer does not know the window and when it knows it without an
    // assigned WorkArea, so a test can use it to show that a window has left a layer.
    std::optional<std::int64_t> assignedArea(const DesktopLayer& layer, const ManagedWindow& window) const {
        const auto& placements = layer.runtimeWindowRegistry()->placementsByID();
        const auto found = placements.find(window.trackingID());
        if (found == placements.end() || !found->second.isAssigned()) return std::nullopt;
        return found->second.asAssigned()->workAreaID;
    }
    // True while the rules remember the window as one sent into a back layer. The window must have
    // a native identity, since it is dereferenced unchecked.
    bool exempt(const ManagedWindow& window) const { return manager->windowRules().isBackLayerRulePlacement(*window.nativeWindowIdentity()); }
    std::string mainName() const { return profile->layers().front()->name(); }
};

TEST(LayerWindowMove, AWindowAlreadyInTheLayerChangesNothing) {
    MoveWorld world;
    // The last argument asks for the undo state to be cleared, yet a move that does nothing must
    // leave it alone. The user still gets one notice.
    EXPECT_EQ(world.commands.moveWindow(world.draft->trackingID(), world.back->id(), std::nullopt, std::nullopt, true),
              "Editor - Draft is already in layer “Back”.");

    EXPECT_EQ(world.profile->revision(), world.beforeRevision);
    EXPECT_EQ(world.profile->captureLayersState(), world.before);
    EXPECT_FALSE(world.undoEmptied());
    EXPECT_TRUE(world.traces("layer.window-moved").empty());
    EXPECT_EQ(world.layerNotices(), 1u);
}

TEST(LayerWindowMove, TheDestinationIsTheGivenThenSelectedThenPrimaryWorkArea) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> given;
        std::int64_t selected;
        std::int64_t primary;
        std::string expected;  // the message's WorkArea, or the error
    };
    // The WorkAreas here are 1 and 2, so 7, 8 and 9 stand for missing ones. The search goes given,
    // selected, primary, and the error names the primary (7), the last one tried.
    const Case cases[] = {
        {"given and present", 2, 1, 1, "2"},
        {"given but missing: selected", 9, 2, 1, "2"},
        {"none given: selected", std::nullopt, 2, 1, "2"},
        {"selected missing: primary", 9, 8, 1, "1"},
        {"primary missing too", 9, 8, 7, "error: Unknown work area: 7."},
    };
    for (const Case& c : cases) {
        MoveWorld world;
        world.back->setSelectedWorkAreaID(c.selected);
        world.back->setPrimaryWorkAreaID(c.primary);
        // Captured again after the two setters, since they change the layer the snapshot
        // describes.
        const DesktopProfile::LayersState before = world.profile->captureLayersState();
        const std::string message =
            world.attempt([&] { return world.commands.moveWindow(world.left->trackingID(), world.back->id(), c.given, std::nullopt, false); });

        if (c.expected.starts_with("error: ")) {
            EXPECT_EQ(message, c.expected) << c.name;
            EXPECT_EQ(world.profile->revision(), world.beforeRevision) << c.name;
            EXPECT_EQ(world.profile->captureLayersState(), before) << c.name;
            // The failure has to come before any side effect: the window is neither moved nor
            // minimised.
            EXPECT_FALSE(world.isMinimized("Left")) << c.name;
            continue;
        }
        // Focus returns to WorkArea 1 whatever the destination, because that is where Left stood
        // in the active layer.
        EXPECT_EQ(message, "Moved Notes - Left to layer “Back”, WorkArea " + c.expected + ". Focused WorkArea 1.") << c.name;
        EXPECT_EQ(world.assignedArea(*world.back, *world.left), std::stoll(c.expected)) << c.name;
        EXPECT_FALSE(world.assignedArea(*world.profile->activeLayer(), *world.left)) << c.name;
        EXPECT_EQ(world.traces("layer.window-moved").size(), 1u) << c.name;
    }
}

TEST(LayerWindowMove, TheFocusedWindowLeavingTheActiveLayerIsMinimisedAndItsWorkAreaFocused) {
    for (const bool clearsUndo : {true, false}) {
        MoveWorld world;
        // Both focus fields point at Left first, so finding them empty later proves that the move
        // cleared them.
        world.profile->setFocusedWindowTrackingID(world.left->trackingID());
        world.profile->setFocusedWorkAreaID(1);

        world.commands.moveWindow(world.left->trackingID(), world.back->id(), 2, std::nullopt, clearsUndo);

        EXPECT_EQ(world.profile->focusedWindowTrackingID(), std::nullopt);
        EXPECT_EQ(world.profile->focusedWorkAreaID(), std::nullopt);
        EXPECT_TRUE(world.isMinimized("Left"));
        EXPECT_EQ(world.focus->calls, std::vector<std::int64_t>{1});
        EXPECT_EQ(world.focus->restorations, std::vector<WindowFocusRestoration>{WindowFocusRestoration::layerActivation});
        EXPECT_TRUE(world.exempt(*world.left)) << "focusing it later must not switch layers";
        // In its new layer the window becomes the focused one of WorkArea 2.
        EXPECT_EQ(world.back->runtimeWindowRegistry()->focusedTrackingID(2), world.left->trackingID());
        EXPECT_EQ(world.undoEmptied(), clearsUndo);
        EXPECT_EQ(world.layerNotices(), 1u);
    }
}

TEST(LayerWindowMove, AWindowEnteringTheActiveLayerIsShownSelectedAndFocused) {
    MoveWorld world;
    // Together these two calls recreate what a switch leaves behind: the window is minimised and
    // listed as hidden by its layer.
    world.minimize("Draft");
    world.markHidden(world.draft);

    const std::string message = world.commands.moveWindow(world.draft->trackingID(), world.mainID(), 2, std::nullopt, true);

    EXPECT_EQ(message, "Moved Editor - Draft to layer “" + world.mainName() + "”, WorkArea 2. Focused WorkArea 2.");
    EXPECT_FALSE(world.isMinimized("Draft"));
    EXPECT_EQ(world.profile->activeLayer()->selectedWorkAreaID(), 2);
    // Entering the active layer uses a different restoration from leaving it, where
    // layerActivation is expected.
    EXPECT_EQ(world.focus->restorations, std::vector<WindowFocusRestoration>{WindowFocusRestoration::onApplicationActivation});
    // The window is now in the active layer, so it must not be remembered as a back layer
    // placement.
    EXPECT_FALSE(world.exempt(*world.draft));
}

TEST(LayerWindowMove, BetweenTwoBackLayersNoFocusIsAttemptedAndTheWindowStaysHidden) {
    MoveWorld world;
    const auto third = world.profile->makeLayer("Third", *world.profile->activeLayer());
    // installLayers takes the complete list, so Main and Back have to be named again along with
    // the new layer.
    world.profile->installLayers({world.profile->layers().front(), world.back, third}, world.mainID());
    world.minimize("Draft");
    world.markHidden(world.draft);

    EXPECT_EQ(world.commands.moveWindow(world.draft->trackingID(), third->id(), std::nullopt, std::nullopt, true),
              "Moved Editor - Draft to layer “Third”, WorkArea 1.");
    EXPECT_TRUE(world.focus->calls.empty());
    EXPECT_TRUE(world.isMinimized("Draft"));
    EXPECT_EQ(world.assignedArea(*third, *world.draft), 1);
}

TEST(LayerWindowMove, TheRememberedBackLayerWindowsAreEmptiedOnlyPast256) {
    for (const int held : {256, 257}) {
        MoveWorld world;
        // One process with window IDs from 1 upwards gives distinct identities; the first tells
        // whether the older entries survived.
        const NativeWindowIdentity first{.process = {.pid = 9999, .launchDate = {}}, .windowID = 1};
        for (int index = 0; index < held; ++index) {
            NativeWindowIdentity identity = first;
            identity.windowID = 1 + index;
            world.manager->windowRules().noteWindowMovedIntoBackLayer(identity);
        }

        world.commands.moveWindow(world.left->trackingID(), world.back->id(), std::nullopt, std::nullopt, true);

        // With 256 held the limit is not yet passed, so the first stays and Left is added as
        // number 257. With 257 held the old entries are dropped. Left is remembered in both cases,
        // so the emptying must happen before it is noted.
        EXPECT_EQ(world.manager->windowRules().isBackLayerRulePlacement(first), held == 256) << held;
        EXPECT_TRUE(world.exempt(*world.left)) << held;
    }
}

TEST(LayerWindowMove, TheHotKeyMovesTheSystemFocusedWindowToTheNextLayer) {
    MoveWorld world;
    // The focus is set in the simulated system and not in the profile, since the hot key starts
    // from the window the system reports as focused.
    world.world().focusWindow(world.windowNumbers.at("Left"));
    std::string message;
    world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
        message = world.commands.moveFocusedWindowToNextLayer(std::nullopt, capability);
    });
    EXPECT_EQ(message, "Moved Notes - Left to layer “Back”, WorkArea 1. Focused WorkArea 1.");
    EXPECT_TRUE(world.isMinimized("Left"));

    // The focused window is no longer one of the active layer's.
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    // Draft belongs to the back layer, so it is not found in the active layer's stacks and the
    // command refuses to move it.
    EXPECT_EQ(world.attempt([&] { return world.commands.moveFocusedWindowToNextLayer(std::nullopt); }),
              "error: Could not safely resolve the focused window in the tracked stack: Editor - Draft.");

    MoveWorld single;
    single.profile->installLayers({single.profile->layers().front()}, single.mainID());
    // With a single layer there is no next one; that is answered with a plain message and not an
    // error.
    EXPECT_EQ(single.commands.moveFocusedWindowToNextLayer(std::nullopt), "This Desktop has only one layer.");
}

}  // namespace
}  // namespace corvane
