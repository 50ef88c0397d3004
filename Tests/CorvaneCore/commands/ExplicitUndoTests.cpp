/*
 * Runs undo against the record held in the explicit controller's slot and checks when it is
 * carried out, refused with the record kept, or discarded. Most worlds get their record from a
 * real layout change, after which the recorded effects and log are cleared so that later counts
 * belong to the undo alone. The tests then disturb the world and compare the answer with the frame
 * writes, the configuration and the slot. The lease tests call the model's transaction functions
 * directly, on the model's queue.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/LayoutManagerExplicitModel_UndoRollback.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "ExplicitModelWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// A world whose slot holds the undo of "full" set on Desktop 1.
struct UndoWorld : ExplicitModelWorld {
    UndoWorld() {
        EXPECT_EQ(setLayout("full"), "Set Desktop 1 layout to Full.");
        world().clearEffects();
        systemLog.clear();
    }
    // Asks for a transaction on the model's queue. The slot must hold a record, as it is
    // dereferenced unchecked; an empty result means the model declined.
    std::optional<LayoutManagerExplicitModel::UndoTransaction> transaction() {
        return modelRuntime->queue()->syncResult([&] { return model->explicitUndoTransaction(*explicitController->storedUndo); });
    }
};

TEST(ExplicitUndo, DiscardsARecordThatNoLongerFitsTheDesktopsBeforeChangingAnything) {
    const struct Case {
        const char* name;
        std::function<void(UndoWorld&)> arrange;
        std::string expected;
    } cases[] = {
        {"another Desktop selected",
         [](UndoWorld& w) { w.showTopology({w.hidden}); },
         "Undo was discarded because the active Desktop changed."},
        {"the display's frame one point off",
         [](UndoWorld& w) {
             auto geometry = *w.geometry->geometry(w.displayIdentifier);
             // The record must match the geometry closely enough that a visible frame one point
             // shorter already discards it.
             geometry.appKitVisibleFrame.size.height -= 1;
             w.geometry->fixed = geometry;
         },
         "Undo was discarded because the active Desktop changed."},
        {"a recorded window closed",
         [](UndoWorld& w) { w.world().closeWindow(w.windowNumbers.at("Draft")); },
         "Undo was discarded because an affected window is no longer available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoWorld world;
        // Taken before the world is disturbed, so the later comparison covers the disturbance and
        // the undo together.
        const auto configuration = world.activeConfiguration();
        c.arrange(world);
        EXPECT_EQ(world.undo(), c.expected);
        EXPECT_EQ(world.frameWrites(), 0);
        EXPECT_EQ(world.activeConfiguration(), configuration);
        // The second answer shows that the mismatch emptied the slot: the record is gone, not
        // waiting for the old Desktop to return.
        EXPECT_EQ(world.undo(), "There is no window operation to undo.");
    }
}

TEST(ExplicitUndo, APauseRefusesBeforeTheRecordIsTouched) {
    UndoWorld world;
    world.managementState->setPaused(true);
    EXPECT_EQ(world.undo(), "Corvane is paused. Resume management before using window commands.");
    // Unlike a mismatch, a pause leaves the record in the slot.
    EXPECT_TRUE(world.explicitController->storedUndo);
}

TEST(ExplicitUndo, WritesFramesInAscendingTrackingIDTextAndClearsDirectionalIntent) {
    UndoWorld world;
    std::vector<std::string> expected = {world.inbox->trackingID().uuidString(), world.draft->trackingID().uuidString()};
    // The expected order is worked out from the ids, as nothing here fixes which window has the
    // smaller one. If Draft's text sorts first, the titles become Draft, Inbox.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> titles;
    for (const auto& id : expected) titles.push_back(id == world.inbox->trackingID().uuidString() ? "Inbox" : "Draft");

    EXPECT_EQ(world.undo(), "Undid Change Layout.");
    EXPECT_EQ(world.writeOrder(), titles);
    // The saved layers are compared too, since frames written in the right order say nothing about
    // what the store holds for this Desktop.
    EXPECT_EQ(world.spaceLayoutStore.layers(world.profile->nativeSpaceID()), world.profile->persistedLayers());
}

TEST(ExplicitUndoLease, NoTransactionUnlessTheWorldIsTheRecordedOne) {
    const struct Case {
        const char* name;
        std::function<void(UndoWorld&)> arrange;
    } cases[] = {
        {"a pause", [](UndoWorld& w) { w.managementState->setSafetyPause("test", "paused for a test"); }},
        {"display frame one point off",
         [](UndoWorld& w) {
             auto geometry = *w.geometry->geometry(w.displayIdentifier);
             // This moves the accessibility frame, where the discard test above shortens the
             // AppKit visible frame; a change to either one counts.
             geometry.accessibilityFrame.origin.x += 1;
             w.geometry->fixed = geometry;
         }},
        {"a Space generation moved", [](UndoWorld& w) { w.desktopShortcutAuthority->currentGeneration += 1; }},
        {"two current Spaces whose display identifiers differ only in case",
         [](UndoWorld& w) {
             std::string upper = w.displayIdentifier;
             // The lambda takes unsigned char because toupper is undefined for negative char
             // values other than EOF.
             std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
             // An identifier without lowercase letters comes through toupper unchanged and would
             // not differ from the original. Lowering it instead gives the twin another spelling:
             // "ab-1" becomes "AB-1" above, while "AB-1" becomes "ab-1" here.
             if (upper == w.displayIdentifier) std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
             const NativeSpaceInfo twin = testing::nativeSpace(3, "SPACE-3", upper);
             // The selected Space stays the recorded one, so a changed selection cannot be what
             // refuses the transaction.
             w.spaces->setSnapshot(NativeSpaceSnapshot{.allSpaces = {w.space, w.hidden}, .currentSpaces = {w.space, twin}, .selectedSpace = w.space});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoWorld world;
        // A transaction must be available first; otherwise the refusal below could not be put down
        // to the disturbance.
        ASSERT_TRUE(world.transaction());
        c.arrange(world);
        EXPECT_FALSE(world.transaction());
    }
}

TEST(ExplicitUndoLease, ALaterSpaceChangeFailsTheNextValidation) {
    UndoWorld world;
    const auto transaction = world.transaction();
    ASSERT_TRUE(transaction);
    world.showTopology({world.hidden});
    try {
        // Validation reports failure by throwing, and the error has to travel out of the queue's
        // sync call to reach the catch below.
        world.modelRuntime->queue()->sync([&] { world.model->validateExplicitUndoTransaction(transaction->lease); });
        FAIL() << "validation passed";
    } catch (const DesktopProfileError& error) {
        EXPECT_STREQ(error.what(), "The active native Space changed while windows were being observed; the observation was discarded.");
    }
}

TEST(ExplicitUndoRollback, AWithheldFirstWriteFailsWithoutATraceOrAnyWrite) {
    UndoWorld world;
    // Closure work owning focus on the Desktop withholds the explicit effect lease.
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);
    EXPECT_EQ(world.undo(), "Undo was discarded because the active Desktop changed.");
    // No frame was written, so there is nothing to roll back, and the trace for a withheld
    // rollback must be missing as well.
    EXPECT_EQ(world.frameWrites(), 0);
    EXPECT_TRUE(world.traces("workspace.undo.rollback-withheld").empty());
}

// A stack reorder's record: Desktop 1's lease and layout, and the stack of
// WorkArea 1 as it was before and after the reorder.
TEST(ExplicitUndo, AStackReorderIsUndoneByTheStackCommitOnlyWhileTheStackIsAsTheReorderLeftIt) {
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale);
        // The plain world is used because this record is built by hand below, not left behind by a
        // layout change.
        ExplicitModelWorld world;
        auto record = world.modelRuntime->queue()->syncResult([&] { return world.manager->captureUndoSnapshot("Reorder Stack", {world.profile}, {}); });
        ASSERT_TRUE(record);
        const Uuid inbox = world.inbox->trackingID(), draft = world.draft->trackingID();
        // The after list is what must still match the current stack. Both runs restore {inbox};
        // the stale one claims the reorder left {draft}, which is not the stack of WorkArea 1, so
        // it is refused. In the other run before and after are equal, so the evidence is the
        // recorded commit, not a visible change of order.
        record->stackOrder = StackOrderUndo{.workAreaID = 1, .before = {inbox}, .after = stale ? std::vector<Uuid>{draft} : std::vector<Uuid>{inbox}};
        world.explicitController->storedUndo = record;
        world.world().clearEffects();

        const std::string outcome = world.undo();

        EXPECT_EQ(world.frameWrites(), 0);
        if (stale) {
            EXPECT_EQ(outcome, "staleStack");
            EXPECT_TRUE(world.explicitController->storedUndo) << "the record stays for another try";
        } else {
            EXPECT_EQ(outcome, "Undid Reorder Stack.");
            // Exactly one commit is expected, and it carries the before order.
            EXPECT_EQ(world.stackReorder->committed, (std::vector<std::vector<Uuid>>{{inbox}}));
            EXPECT_FALSE(world.explicitController->storedUndo);
        }
    }
}

TEST(ExplicitUndo, SortsTrackingIDsByTheirText) {
    // The first characters decide the order, and digits sort before letters in the text: F, 1, A
    // must come out as 1, A, F.
    const std::vector<Uuid> ids = {Uuid::fromString("F0000000-0000-4000-8000-000000000000").value(), Uuid::fromString("10000000-0000-4000-8000-000000000000").value(),
                                   Uuid::fromString("A0000000-0000-4000-8000-000000000000").value()};
    const auto ordered = undoTrackingIDsInTextOrder(ids);
    ASSERT_EQ(ordered.size(), 3u);
    // Strict comparison of neighbours also rules out an id that was repeated in place of another,
    // which the size check alone would miss.
    EXPECT_TRUE(ordered[0].uuidString() < ordered[1].uuidString() && ordered[1].uuidString() < ordered[2].uuidString());
}

}  // namespace
}  // namespace corvane
