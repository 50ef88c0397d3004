/*
 * Runs the rename, reorder, create and delete commands against a Desktop with two layers and
 * checks what each one leaves behind. Besides the layers themselves, the tests watch four side
 * channels: the profile's revision, the trace log, the posted notifications and the calls recorded
 * for the undo slot. A refused command must report its reason by throwing, and the refused delete
 * is also checked for leaving those channels and the windows untouched. The world takes its
 * baseline at the end of its setup, so the comparisons cover the commands alone.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/layers/LayerChangeMemento.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "LayersTestWorld.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// Main shows "Left" in WorkArea 1; the back layer, renamed "work", holds
// "Draft" in WorkArea 2, minimised by an earlier switch.
struct CommandWorld : LayersWorld {
    CommandWorld() {
        installStore();
        left = open("Notes", "Left");
        draft = open("Editor", "Draft");
        stack(1, {left});
        stackIn(*back, 2, {draft});
        back->setName("work");
        setHidden(true, {draft});
        // Taken after the rename and the hiding, so neither counts as a change in expectUnchanged.
        before = profile->captureLayersState();
        beforeRevision = profile->revision();
        systemLog.clear();
    }
    std::string attempt(const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    Uuid mainID() const { return profile->layers().front()->id(); }
    std::size_t layerNotices() const {
        std::size_t count = 0;
        // Counts over everything posted since the world was built, so a test with several commands
        // sees a running total.
        for (const auto& note : notices->postedNotifications()) count += note.name == kLayersDidChangeNotification ? 1 : 0;
        return count;
    }
    bool undoEmptied() const {
        // The recording controller keeps its calls as text, so this finds the call at whatever
        // point it was made.
        return std::ranges::find(explicitController->calls, std::string("replaceUndoOperation none")) != explicitController->calls.end();
    }
    void expectUnchanged() {
        EXPECT_EQ(profile->captureLayersState(), before);
        EXPECT_EQ(profile->revision(), beforeRevision);
    }

    // Members are built in declaration order: notices and explicitModel must exist before commands
    // takes them, while manager comes from the base, which is built first.
    std::shared_ptr<SimNotificationCenter> notices = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<LayoutManagerExplicitModel> explicitModel = [this] {
        LayoutManagerExplicitModel::Services services;
        services.layoutManager = manager;
        return std::make_shared<LayoutManagerExplicitModel>(std::move(services));
    }();
    // No focus executor is given, so this world suits commands that get by without one.
    LayoutManagerLayerCommands commands{{.layoutManager = manager,
                                         .explicitModel = explicitModel,
                                         .focusExecutor = nullptr,
                                         .visibleProfileFocusTransactions = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>(),
                                         .launchDestinations = nullptr,
                                         .notifications = notices,
                                         .publishStructure = {},
                                         .noteActiveLayerDidChange = {}}};
    std::shared_ptr<ManagedWindow> left, draft;
    DesktopProfile::LayersState before;
    WorkspaceProfileRevision beforeRevision;
};

TEST(LayerCommands, RenamesChangeOnlyWhatDiffersAndCheckTheName) {
    CommandWorld world;
    // Once trimmed, the name equals the current one, so neither the layers nor the revision may
    // move.
    world.commands.renameLayer(world.back->id(), "  work ", std::nullopt);
    world.expectUnchanged();
    EXPECT_TRUE(world.traces("layer.renamed").empty());
    EXPECT_EQ(world.layerNotices(), 1u) << "notified all the same";

    // Differs from the layer's own name by case alone, which counts as a rename and not as a
    // duplicate of itself.
    world.commands.renameLayer(world.back->id(), "Work", std::nullopt);
    EXPECT_EQ(world.back->name(), "Work");
    EXPECT_EQ(world.traces("layer.renamed").size(), 1u);

    // The back layer is now "Work", and the check against other layers ignores case, so "WORK" is
    // refused for Main.
    EXPECT_EQ(world.attempt([&] { world.commands.renameLayer(world.mainID(), "WORK", std::nullopt); }), "This Desktop already has a layer named “WORK”.");
    // Trimming removes both the space and the line break, so nothing is left to use as a name.
    EXPECT_EQ(world.attempt([&] { world.commands.renameLayer(world.back->id(), " \n", std::nullopt); }), "A layer name can't be empty.");
    EXPECT_FALSE(world.undoEmptied()) << "renames leave the undo slot alone";
}

TEST(LayerCommands, AReorderMustKeepMainFirstAndNameEveryLayerOnce) {
    CommandWorld world;
    const auto third = world.profile->makeLayer("Third", *world.profile->activeLayer());
    world.profile->installLayers({world.profile->layers()[0], world.back, third}, world.mainID());
    const Uuid unknown = Uuid::fromString("00000000-0000-0000-0000-0000000000AB").value();
    // In turn: Main not first, Back twice with Third missing, Third missing, and an ID that no
    // layer has. Three of the four lists have the right length, so comparing counts would not be
    // enough.
    for (const auto& order : std::vector<std::vector<Uuid>>{{world.back->id(), world.mainID(), third->id()},
                                                            {world.mainID(), world.back->id(), world.back->id()},
                                                            {world.mainID(), world.back->id()},
                                                            {world.mainID(), world.back->id(), unknown}}) {
        EXPECT_EQ(world.attempt([&] { world.commands.reorderLayers(order, std::nullopt); }), "The layers changed. Review the list and try again.");
    }
    // Swaps the two layers behind Main. The single trace afterwards also shows that the refused
    // orders wrote none.
    world.commands.reorderLayers({world.mainID(), third->id(), world.back->id()}, std::nullopt);
    EXPECT_EQ(world.profile->layers()[1], third);
    EXPECT_EQ(world.traces("layer.reordered").size(), 1u);
}

TEST(LayerCommands, CreatingALayerActivatesItEmptyHidesTheOldWindowsAndEmptiesUndo) {
    CommandWorld world;
    const Uuid created = world.commands.createLayer(" Research ", std::nullopt);

    EXPECT_EQ(world.profile->activeLayerID(), created);
    EXPECT_EQ(world.profile->activeLayer()->name(), "Research");
    EXPECT_TRUE(world.profile->activeLayer()->allWindows().empty());
    // The new layer holds no window, so a focus kept on "Left" would point outside the active
    // layer.
    EXPECT_FALSE(world.profile->focusedWindowTrackingID().has_value());
    EXPECT_TRUE(world.isMinimized("Left"));
    EXPECT_TRUE(world.undoEmptied());
    EXPECT_EQ(world.traces("layer.created").size(), 1u);
    // Creating and activating the layer together post one notice, not one each.
    EXPECT_EQ(world.layerNotices(), 1u);
}

TEST(LayerCommands, DeletingMergesTheLayersWindowsIntoMainAndCountsThem) {
    {
        CommandWorld world;
        // "Draft" is counted although it is minimised, and a count of one takes the singular.
        EXPECT_EQ(world.commands.deleteLayer(world.back->id(), std::nullopt), "Deleted layer “work”; merged 1 window into “" + world.profile->layers().front()->name() + "”.");
        EXPECT_EQ(world.profile->layers().size(), 1u);
        EXPECT_TRUE(world.undoEmptied());
        EXPECT_EQ(world.traces("layer.deleted").size(), 1u);
    }
    {
        CommandWorld world;
        // Gives the back layer an empty stack in place of the one with "Draft", so the count is 0
        // and takes the plural.
        world.stackIn(*world.back, 2, {});
        EXPECT_EQ(world.commands.deleteLayer(world.back->id(), std::nullopt), "Deleted layer “work”; merged 0 windows into “" + world.profile->layers().front()->name() + "”.");
    }
    {
        CommandWorld world;
        // Drops the effects recorded during setup, so the last check speaks of the refused delete
        // alone.
        world.world().clearEffects();
        EXPECT_EQ(world.attempt([&] { world.commands.deleteLayer(world.mainID(), std::nullopt); }), "The Main layer can't be deleted.");
        world.expectUnchanged();
        EXPECT_EQ(world.layerNotices(), 0u);
        EXPECT_TRUE(world.world().effects().empty()) << "no frame moved";
    }
}

}  // namespace
}  // namespace corvane
