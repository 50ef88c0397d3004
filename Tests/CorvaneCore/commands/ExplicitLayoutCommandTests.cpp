/*
 * Checks the commands that set, delete and apply layouts, each through the world's helpers, which
 * return the text a user would see. Success is judged on three things together: the Desktop's
 * configuration, the window frames and the single undo slot. A refused or failed command must
 * leave all of these as they were, so those tests store an undo step named "Earlier" first and
 * look for it afterwards. Deleting a layout touches the stored layouts and no Desktop.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "ExplicitModelWorld.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

TEST(ExplicitSetLayout, SetsTheLayoutAndOneUndoPutsThePreviousWorkAreasBack) {
    ExplicitModelWorld world;
    // The configuration and both frames are recorded first, because the undo is compared with
    // exactly these values and not with the layout's ideal frames.
    const auto before = world.activeConfiguration();
    const Rect inboxBefore = world.frameOf("Inbox"), draftBefore = world.frameOf("Draft");

    EXPECT_EQ(world.setLayout("full"), "Set Desktop 1 layout to Full.");
    EXPECT_EQ(world.activeConfiguration().workAreas.size(), 1u);
    EXPECT_EQ(world.activeConfiguration().sourcePresetID, "full");
    ASSERT_TRUE(world.explicitController->storedUndo);
    EXPECT_EQ(world.explicitController->storedUndo->name, "Change Layout");

    // The undo step is used up by this call, so the second undo finds an empty slot and says so
    // instead of repeating or redoing the change.
    EXPECT_EQ(world.undo(), "Undid Change Layout.");
    EXPECT_EQ(world.activeConfiguration(), before);
    EXPECT_EQ(world.frameOf("Inbox"), inboxBefore);
    EXPECT_EQ(world.frameOf("Draft"), draftBefore);
    EXPECT_EQ(world.undo(), "There is no window operation to undo.");
}

TEST(ExplicitSetLayout, RefusalsNameTheirCauseAndKeepTheDesktopAndTheUndoStep) {
    const struct Case {
        const char* name;
        std::function<std::string(ExplicitModelWorld&)> command;
        std::string expected;
    } cases[] = {
        {"unknown layout", [](ExplicitModelWorld& w) { return w.setLayout("x"); }, "Unknown layout: x."},
        {"a Desktop no longer shown", [](ExplicitModelWorld& w) { return w.setLayout("full", "display:any|space-uuid:SPACE-2"); },
         "The active Desktop changed while the command palette was open."},
        {"a Desktop key nobody stores", [](ExplicitModelWorld& w) { return w.setLayout("full", "display:any|space-uuid:NOPE"); },
         "The active Desktop changed while the command palette was open."},
        {"paused", [](ExplicitModelWorld& w) {
             // Pausing alters the world itself, which is one reason why the loop below builds a
             // new one for every case.
             w.managementState->setPaused(true);
             return w.setLayout("full");
         },
         "Corvane is paused. Resume management before using window commands."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExplicitModelWorld world;
        // Asking the store for the hidden Desktop's profile up front keeps two refusals apart: a
        // Desktop that is known but not shown, and a key that has no profile. Both end in the same
        // message.
        world.modelRuntime->components().profileStore->profile(world.hidden);
        world.explicitController->storedUndo = testing::namedUndo("Earlier");
        const auto before = world.activeConfiguration();
        EXPECT_EQ(c.command(world), c.expected);
        EXPECT_EQ(world.activeConfiguration(), before);
        // The configuration could be intact while windows had already moved, so frame writes are
        // checked separately.
        EXPECT_EQ(world.frameWrites(), 0);
        // Fatal on purpose: the next line dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(world.explicitController->storedUndo);
        EXPECT_EQ(world.explicitController->storedUndo->name, "Earlier");
    }
}

TEST(ExplicitSetLayout, ADesktopNamedByKeyOnTheSecondDisplayIsTheOneChanged) {
    ExplicitModelWorld world;
    const std::string secondDisplay = "SECOND-DISPLAY";
    world.geometry->fixed = testing::squareDisplay(world.displayIdentifier);
    const NativeSpaceInfo other = testing::nativeSpace(3, "SPACE-3", world.displayIdentifier + "-2");
    // Both Spaces are current but the first one is selected, so the command can reach the second
    // Desktop only through the key it is given.
    world.spaces->setSnapshot(NativeSpaceSnapshot{.allSpaces = {world.space, other}, .currentSpaces = {world.space, other}, .selectedSpace = world.space});
    const auto second = world.modelRuntime->components().profileStore->profile(other);
    testing::shape(*second, testing::halves());
    second->setInitialized(true);

    EXPECT_EQ(world.setLayout("full", second->nativeSpaceID()), "Set Desktop " + std::to_string(second->id()) + " layout to Full.");
    EXPECT_EQ(second->activeLayer()->desktopConfiguration().workAreas.size(), 1u);
    // The active Desktop still has its two WorkAreas while the named one went from two to one.
    EXPECT_EQ(world.activeConfiguration().workAreas.size(), 2u);
}

TEST(ExplicitDeleteLayout, DeletesACustomLayoutOnlyAndLeavesDesktopsAsTheyWere) {
    ExplicitModelWorld world;
    const auto before = world.activeConfiguration();
    const auto remove = [&](const std::string& id) { return world.outcome([&](auto& m, const auto& c) { return m.explicitDeleteLayout(id, c); }); };

    EXPECT_EQ(remove("split-50-50"), "Deleted layout split-50-50. Existing Desktops were unchanged.");
    // Repeating the deletion gives the same answer as an ID that was never stored, which proves
    // that the first call really removed it.
    EXPECT_EQ(remove("split-50-50"), "Unknown layout: split-50-50.");
    EXPECT_EQ(remove("x"), "Unknown layout: x.");
    // The built-in layout is refused with an exception and not with a message, so this call goes
    // through `command`, where the error reaches the test.
    EXPECT_THROW(world.command([](auto& m, const auto& c) { return m.explicitDeleteLayout("full", c); }), LayoutStoreError);
    EXPECT_EQ(world.activeConfiguration(), before);
    EXPECT_EQ(world.frameWrites(), 0);
}

TEST(ExplicitApplyLayout, PutsEveryWindowBackIntoItsWorkAreaAsOneUndoableStep) {
    ExplicitModelWorld world;
    const Rect inboxBefore = world.frameOf("Inbox");

    EXPECT_EQ(world.applyLayout(), "Layout applied for Desktop 1.");
    EXPECT_EQ(world.frameOf("Inbox"), world.workAreaFrame(1));
    EXPECT_EQ(world.frameOf("Draft"), world.workAreaFrame(2));
    ASSERT_TRUE(world.explicitController->storedUndo);
    EXPECT_EQ(world.explicitController->storedUndo->name, "Arrange Windows");

    // Undo returns Inbox to the frame it had before the command, not to its WorkArea's frame.
    EXPECT_EQ(world.undo(), "Undid Arrange Windows.");
    EXPECT_EQ(world.frameOf("Inbox"), inboxBefore);
}

TEST(ExplicitApplyLayout, AFirstVisitImportsTheVisibleWindowsAndEmptiesTheUndoSlot) {
    ExplicitModelWorld world;
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    world.modelRuntime->queue()->sync([&] {
        // With both stacks emptied and the Desktop marked as not initialised, the command has to
        // import what is visible before it can arrange anything.
        world.stack(1, {});
        world.stack(2, {});
        world.profile->setInitialized(false);
    });

    const std::string message = world.applyLayout();

    EXPECT_TRUE(message.starts_with("Initialized Desktop 1 with ")) << message;
    EXPECT_TRUE(message.ends_with(" Layout applied.")) << message;
    // The earlier step is dropped and no "Arrange Windows" step replaces it, unlike on a Desktop
    // that was already initialised.
    EXPECT_FALSE(world.explicitController->storedUndo);
}

TEST(ExplicitApplyLayout, AWindowRefusingItsFrameEndsTheMessageWithTheWarningInItsNumber) {
    // One and two refusing windows cover the singular and the plural wording. With 1 only Inbox is
    // constrained; with 2 both are.
    for (const int refusing : {1, 2}) {
        SCOPED_TRACE(refusing);
        ExplicitModelWorld world;
        const std::vector<std::string> titles = {"Inbox", "Draft"};
        for (int i = 0; i < refusing; ++i) {
            // A clamp area of 50 by 50 is too small for a WorkArea's frame, so the simulated
            // window cannot take the frame it is asked to.
            world.world().configureWindow(world.windowNumbers.at(titles[i]), [](SimWindow& window) { window.clampArea = Rect{0, 0, 50, 50}; });
        }
        // A refusal is not a failure of the command: the message still begins with the usual
        // success text and the warning is added after it.
        const std::string message = world.applyLayout();
        const std::string noun = refusing == 1 ? " window" : " windows";
        EXPECT_EQ(message, "Layout applied for Desktop 1. " + std::to_string(refusing) + noun +
                               " did not accept the requested frame; successful windows were kept and constrained windows were left unchanged.");
    }
}

TEST(ExplicitApplyLayout, AnUnreadableFrameFailsBeforeAnyWindowMoves) {
    ExplicitModelWorld world;
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    const auto revision = world.profile->revision();
    // Draft's position cannot be read, while Inbox is left readable. No frame is written for Inbox
    // either, so the frames must all be captured before the first move.
    world.world().configureWindow(world.windowNumbers.at("Draft"), [](SimWindow& window) { window.attributeOverrides["AXPosition"] = std::unexpected(AXError::cannotComplete); });

    EXPECT_EQ(world.applyLayout(), "A complete window frame snapshot could not be captured.");
    EXPECT_EQ(world.frameWrites(), 0);
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_EQ(world.explicitController->storedUndo->name, "Earlier");
}

}  // namespace
}  // namespace corvane
