/*
 * Checks what the command palette captures from a Desktop, how a captured session is validated
 * before a command acts on it, and how a newer snapshot is merged into the one on show. The
 * capture and validation tests change focus, selection or the native Space in a
 * PaletteCaptureWorld and then capture or validate again. A captured context is a plain value, so
 * it keeps describing the moment it was taken, and validation compares it with the world as it is
 * now. The merge test needs no world and works on hand-made snapshots.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CommandPaletteCaptureParts.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"

namespace corvane::testing {
namespace {

// Desktop 1 in halves; Mail's Inbox in WorkArea 1 has the system's focus,
// WorkArea 2 is empty.
struct PaletteCaptureWorld : WithCommandPaletteCapture<LayoutWorld> {
    // The order matters: the WorkAreas must exist before a window is stacked in one, and open()
    // must come before the lookup, since at() throws for a title without a number.
    PaletteCaptureWorld() {
        layout(halves());
        profile->setInitialized(true);
        inbox = open("Mail", "Inbox");
        stack(1, {inbox});
        world().focusWindow(windowNumbers.at("Inbox"));
    }

    // Both generations are copied from their current sources, so the focus counts as fresh when it
    // is set. Raising a generation afterwards makes it stale, which a test below relies on.
    void focusLogically(std::int64_t workAreaID) {
        logicalFocus->set(LogicalWorkAreaFocus{.nativeSpaceID = space.key(), .displayIdentifier = displayIdentifier, .workAreaID = workAreaID,
                                               .spaceGeneration = desktopShortcutAuthority->currentGeneration.load(),
                                               .geometryGeneration = geometryGate.generation});
    }
    // Takes a new capture on each call, so two calls can differ if the world changed in between.
    // value() throws when no workspace was captured, so this suits only a world whose Desktop
    // resolves.
    CommandPaletteSessionContext context() { return palette->commandPaletteCapture().workspace.value().context; }
    // The validation's outcome: "ok" or the error's text.
    std::string validate(const CommandPaletteSessionContext& context, bool requiresActiveWorkArea, bool requiresFocusedWindow) {
        // Validation runs on the model's queue. The exception is caught inside the closure and
        // turned into text there, so it never has to cross back through syncResult.
        return modelRuntime->queue()->syncResult([&] {
            try {
                palette->validateCommandPaletteSession(context, requiresActiveWorkArea, requiresFocusedWindow);
                return std::string("ok");
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        });
    }

    std::shared_ptr<ManagedWindow> inbox;
};

TEST(CommandPaletteCapture, takesTheDesktopItsWorkAreasLayersAndFocusedWindow) {
    PaletteCaptureWorld world;
    const auto capture = world.palette->commandPaletteCapture();
    ASSERT_TRUE(capture.workspace.has_value());
    const auto& workspace = *capture.workspace;
    EXPECT_EQ(workspace.context.nativeSpaceID, world.profile->nativeSpaceID());
    EXPECT_EQ(workspace.context.activeWorkAreaID, 1);
    // Identity and movable window both come from Inbox here, because the focused window lies in
    // the active WorkArea; later tests pull the two apart.
    EXPECT_EQ(workspace.context.focusedWindowIdentity, world.inbox->nativeWindowIdentity());
    EXPECT_EQ(workspace.context.activeLayerID, world.profile->activeLayerID());
    ASSERT_EQ(workspace.workAreas.size(), 2u);
    EXPECT_EQ(workspace.workAreas[1].id, 2);
    ASSERT_EQ(workspace.layers.size(), 1u);
    EXPECT_EQ(workspace.layers[0].windowCount, 1);
    EXPECT_TRUE(workspace.layers[0].isActive);
    // The title joins the application's name and the window's title, while the tracking ID is what
    // identifies the window.
    EXPECT_EQ(workspace.movableWindow, (CommandPaletteMovableWindow{world.inbox->trackingID(), "Mail - Inbox"}));
    EXPECT_FALSE(capture.definitions.empty());
    EXPECT_EQ(capture.desktop, (DesktopManagementSnapshot{1, world.displayIdentifier, world.space.desktopManagementKey(), DesktopManagementMode::managed}));
    EXPECT_EQ(capture.targetDisplayIdentifier, world.displayIdentifier);
    EXPECT_EQ(capture.ruleWindow, std::nullopt) << "window rules are not started";
}

TEST(CommandPaletteCapture, theAsynchronousCaptureCompletesOffTheCallerAndNotAfterThePaletteIsGone) {
    PaletteCaptureWorld world;
    std::optional<CommandPaletteCapture> captured;
    world.palette->commandPaletteCaptureAsync([&](CommandPaletteCapture capture) { captured = std::move(capture); });
    // Checked before the runtime gets a turn: the completion must not run inside the call itself.
    EXPECT_FALSE(captured.has_value()) << "returns at once";
    world.runtime.runUntilIdle();
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->workspace->context.activeWorkAreaID, 1);

    bool completed = false;
    world.palette->commandPaletteCaptureAsync([&](CommandPaletteCapture) { completed = true; });
    // Releases the world's hold on the palette while the request is still queued. The completion
    // is then dropped without being called, so a caller cannot count on hearing back.
    world.palette.reset();
    world.runtime.runUntilIdle();
    EXPECT_FALSE(completed);
}

TEST(CommandPaletteCapture, anEmptyLogicalFocusWorkAreaIsActiveWhileTheWindowElsewhereKeepsItsIdentity) {
    PaletteCaptureWorld world;
    // WorkArea 2 holds no window, so the active WorkArea can come only from the logical focus,
    // while the window identity still comes from Inbox in WorkArea 1.
    world.focusLogically(2);
    auto context = world.context();
    EXPECT_EQ(context.activeWorkAreaID, 2);
    EXPECT_EQ(context.focusedWindowIdentity, world.inbox->nativeWindowIdentity());
    EXPECT_TRUE(world.palette->commandPaletteCapture().workspace->movableWindow.has_value());

    // A focus from before a Space change is ignored: the focused window's WorkArea is active.
    ++world.desktopShortcutAuthority->currentGeneration;
    // The stored focus still names WorkArea 2 but carries the earlier generation, so the answer
    // falls back to 1, where Inbox is.
    EXPECT_EQ(world.context().activeWorkAreaID, 1);
}

TEST(CommandPaletteCapture, underALogicalFocusAWindowOutsideTheDesktopGivesNoIdentityOrMovableWindow) {
    PaletteCaptureWorld world;
    // Photo is opened but never stacked, so it has the system's focus without belonging to a
    // WorkArea of the Desktop.
    world.open("Viewer", "Photo");
    world.world().focusWindow(world.windowNumbers.at("Photo"));
    world.focusLogically(2);
    const auto workspace = world.palette->commandPaletteCapture().workspace.value();
    EXPECT_EQ(workspace.context.activeWorkAreaID, 2);
    // Inbox is not offered in its place: with focus on a window outside the Desktop, a command
    // gets no window to act on.
    EXPECT_EQ(workspace.context.focusedWindowIdentity, std::nullopt);
    EXPECT_EQ(workspace.movableWindow, std::nullopt);
}

TEST(CommandPaletteCapture, theSelectedEmptyWorkAreaStaysActiveOverTheFocusedWindowsWorkArea) {
    PaletteCaptureWorld world;
    // A selection counts here because WorkArea 2 is empty: no window in it could take the focus
    // and make it active that way.
    world.profile->activeLayer()->setSelectedWorkAreaID(2);
    EXPECT_EQ(world.context().activeWorkAreaID, 2);
    world.stack(2, {world.open("Editor", "Draft")});
    // Focus is put on Inbox again after Draft has opened, so the answer 1 reflects the focused
    // window. The selection is still 2 but no longer decides, as that WorkArea now holds Draft.
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    EXPECT_EQ(world.context().activeWorkAreaID, 1) << "a selected WorkArea with windows gives way to the focused window's";
}

TEST(CommandPaletteCapture, desktopManagementSnapshotOfFullScreenAndInvalidKeys) {
    PaletteCaptureWorld world;
    // A full-screen Space belongs to no Desktop, so the capture still succeeds but has no
    // workspace, and its Desktop has neither an ID nor a mode.
    NativeSpaceInfo fullScreen = nativeSpace(9, "FULL", world.displayIdentifier);
    fullScreen.desktopIndex = 0;
    fullScreen.kind = NativeSpaceKind::fullScreen();
    world.spaces->setSnapshot({.allSpaces = {fullScreen}, .currentSpaces = {fullScreen}, .selectedSpace = fullScreen});
    const auto capture = world.palette->commandPaletteCapture();
    EXPECT_FALSE(capture.workspace.has_value());
    EXPECT_EQ(capture.desktop.nativeSpaceID, std::nullopt);
    EXPECT_EQ(capture.desktop.mode, std::nullopt);

    // The name contains the "|" that also separates the parts of a Space key. The Desktop is then
    // reported as unmanaged, which is different from having no mode at all.
    const NativeSpaceInfo oddKey = nativeSpace(3, "SPACE|3", world.displayIdentifier);
    world.spaces->setSnapshot({.allSpaces = {oddKey}, .currentSpaces = {oddKey}, .selectedSpace = oddKey});
    // Without a key the answer is for the selected Space; the call below passes the key of the
    // first Desktop, which has left the snapshot.
    const auto desktop = world.modelRuntime->queue()->syncResult([&] { return world.palette->commandPaletteDesktopManagementSnapshot(std::nullopt); });
    EXPECT_EQ(desktop.mode, DesktopManagementMode::unmanaged);
    const auto gone = world.modelRuntime->queue()->syncResult([&] { return world.palette->commandPaletteDesktopManagementSnapshot(world.space.key()); });
    EXPECT_EQ(gone, DesktopManagementSnapshot{}) << "a Space no longer shown has the empty snapshot";
}

TEST(CommandPaletteCapture, validationChecksInOrderAndOnlyWhatTheCommandNeeds) {
    PaletteCaptureWorld world;
    const auto captured = world.context();
    // Most of these contexts differ from the world in more than one way, so the error that comes
    // back shows which check runs first. This one differs in Desktop and layer and must report the
    // Desktop.
    auto otherDesktop = captured;
    otherDesktop.nativeSpaceID = "display:any|space-uuid:OTHER";
    otherDesktop.activeLayerID = Uuid();
    auto otherLayer = captured;
    otherLayer.activeLayerID = Uuid();
    otherLayer.focusedWindowIdentity.reset();
    auto withoutWindow = captured;
    withoutWindow.focusedWindowIdentity.reset();
    // The wrong WorkArea is there on purpose: the window error must still win, which places the
    // window check before the WorkArea check.
    withoutWindow.activeWorkAreaID = 2;
    // Differs in the WorkArea alone, so the same context fails or passes depending only on
    // requiresActiveWorkArea.
    auto otherWorkArea = captured;
    otherWorkArea.activeWorkAreaID = 2;

    struct Case {
        const char* name;
        CommandPaletteSessionContext context;
        bool requiresActiveWorkArea;
        bool requiresFocusedWindow;
        std::string expected;
    };
    const Case cases[] = {
        {"unchanged", captured, true, true, "ok"},
        {"another Desktop before its layer", otherDesktop, true, true, CommandPaletteSessionError::desktopChanged().what()},
        {"another layer before the window", otherLayer, true, true, CommandPaletteSessionError::activeLayerChanged().what()},
        {"captured without a window", withoutWindow, true, true, CommandPaletteSessionError::focusedWindowChanged().what()},
        {"another WorkArea", otherWorkArea, true, false, CommandPaletteSessionError::activeWorkAreaChanged().what()},
        {"no flags tolerate a moved WorkArea", otherWorkArea, false, false, "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(world.validate(c.context, c.requiresActiveWorkArea, c.requiresFocusedWindow), c.expected) << c.name;

    // Moves both the focus and the active WorkArea away from what was captured. Desktop and layer
    // still match, so only a command that needs the window is refused.
    world.stack(2, {world.open("Editor", "Draft")});
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    EXPECT_EQ(world.validate(captured, false, false), "ok") << "focus moved within the Desktop";
    EXPECT_EQ(world.validate(captured, false, true), CommandPaletteSessionError::focusedWindowChanged().what());

    // With no current Space there is nothing to compare against, so validation fails even with
    // both flags off, and with a different message from the session errors above.
    world.spaces->setSnapshot({});
    EXPECT_EQ(world.validate(captured, false, false), "SkyLight could not resolve the current native Space.");
}

TEST(CommandPaletteSnapshotRefresh, keepsWhatCommandsActOnAndRefusesAnotherLayer) {
    CommandPaletteSnapshot older;
    older.session = CommandPaletteSessionContext{"key", 1, std::nullopt, Uuid()};
    older.movableWindow = CommandPaletteMovableWindow{Uuid(), "Mail - Inbox"};
    older.layers = {CommandPaletteLayer{Uuid(), "Main", true, true, 2}};
    older.isLoading = true;
    // Starts as a copy so that both sessions name the same layer, without which the merge would be
    // refused. Every difference set below is then deliberate.
    auto newer = older;
    newer.movableWindow.reset();
    newer.layers[0].windowCount = 1;
    newer.session->focusedWindowIdentity = NativeWindowIdentity{{}, 7};
    const auto merged = older.refreshing(newer);
    ASSERT_TRUE(merged.has_value());
    // Counts that are only displayed come from the newer snapshot, here 1 instead of 2. The
    // movable window and the session stay as they were, so a command still acts on what the user
    // was shown.
    EXPECT_EQ(merged->layers[0].windowCount, 1);
    EXPECT_EQ(merged->movableWindow, older.movableWindow);
    EXPECT_EQ(merged->session, older.session);
    // Both inputs are still marked as loading, so the merge itself clears the flag.
    EXPECT_FALSE(merged->isLoading);

    Uuid::Bytes otherWindow{};
    otherWindow[0] = 2;
    // Each pair holds the window in the newer snapshot and the one expected after merging. A
    // matching tracking ID lets the new title through; a different ID keeps the older window,
    // title included.
    const std::vector<std::pair<CommandPaletteMovableWindow, CommandPaletteMovableWindow>> windows{
        {{older.movableWindow->trackingID, "Mail - Inbox (3)"}, {older.movableWindow->trackingID, "Mail - Inbox (3)"}},
        {{Uuid(otherWindow), "Notes"}, *older.movableWindow},
    };
    for (const auto& [captured, shown] : windows) {
        newer.movableWindow = captured;
        EXPECT_EQ(older.refreshing(newer)->movableWindow, shown) << "the same window under its new title, never another one";
    }

    Uuid::Bytes bytes{};
    bytes[0] = 1;
    // A different active layer makes the merge return nothing, as the kept window and session
    // would no longer fit the new layers.
    newer.session->activeLayerID = Uuid(bytes);
    EXPECT_FALSE(older.refreshing(newer).has_value());
    // A newer snapshot without a session is refused too, since there is no layer to compare.
    newer.session.reset();
    EXPECT_FALSE(older.refreshing(newer).has_value());
}

}  // namespace
}  // namespace corvane::testing
