/*
 * Sets up a Desktop with two filled layers and asks LayoutManagerLayerNotices what it would show
 * for it. The first tests feed Space snapshots in and compare the settings rows and the JSON
 * diagnostics that come out. The later ones check which Desktop may get a flash or an error
 * notice, and that a published flash reaches the presentation's handler. The notices object reads
 * the same manager and runtime as the world, so changes to the world show up in its next answer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CorvaneCore/layers/LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/presentation/RecordingWorkspacePresentationController.hpp"

namespace corvane::testing {
namespace {

// Main holds two windows in WorkArea 1 and the back layer one in WorkArea 2, which is where the
// window counts 2 and 1 in the expectations come from.
struct LayerViewsWorld : LayersWorld {
    LayerViewsWorld() {
        const auto inbox = open("Mail", "Inbox");
        const auto draft = open("Editor", "Draft");
        stack(1, {inbox, draft});
        stackIn(*back, 2, {open("Notes", "Errands")});
    }

    // Member initialisers run after the base class is built, so manager and modelRuntime already
    // exist here.
    LayoutManagerLayerNotices notices{{.layoutManager = manager, .runtime = modelRuntime}};
};

// Desktop 2 has a saved set of two layers, Desktop 3 nothing saved,
// Desktop 4 a loaded model on another display, and a full-screen Space.
TEST(LayerSettingsRows, LoadedDesktopsCountTheirStacksAndOthersShowTheirSavedSetReadOnly) {
    LayerViewsWorld world;
    const NativeSpaceInfo saved = nativeSpace(2, "SPACE-2", world.space.displayIdentifier);
    const NativeSpaceInfo unsaved = nativeSpace(3, "SPACE-3", world.space.displayIdentifier);
    const NativeSpaceInfo elsewhere = nativeSpace(4, "SPACE-4", "OTHER-DISPLAY");
    NativeSpaceInfo fullScreen = nativeSpace(5, "SPACE-5", world.space.displayIdentifier);
    fullScreen.kind = NativeSpaceKind::fullScreen();
    // Five Spaces go in and four rows are expected, because the full-screen one gets no row. Only
    // the first Space is listed as current, which is what makes the other rows read-only.
    world.spaces->setSnapshot({.allSpaces = {world.space, saved, unsaved, elsewhere, fullScreen},
                               .currentSpaces = {world.space},
                               .selectedSpace = world.space});
    // The saved set is taken from the live profile, so the rows of Desktop 2 carry the same layer
    // IDs and names as those of Desktop 1 and differ only in what depends on being loaded.
    DesktopLayerSet savedSet = world.profile->persistedLayers();
    world.modelRuntime->components().profileStore->spaceLayoutStore().setLayers(savedSet, saved.key());
    world.modelRuntime->components().profileStore->profile(elsewhere)->setInitialized(true);

    const auto rows = world.notices.layerSettingsDesktops();

    // Rows follow the order of allSpaces, so the index picks the Desktop. The size is asserted
    // first because the lines below index without a check.
    ASSERT_EQ(rows.size(), 4U);
    const auto& main = world.profile->layers().front();
    EXPECT_EQ(rows[0], (LayerSettingsDesktop{.nativeSpaceID = world.space.key(),
                                             .name = "Desktop 1",
                                             .isCurrent = true,
                                             .isEditable = true,
                                             .layers = {{main->id(), "Main", true, true, 2}, {world.back->id(), "Back", false, false, 1}}}));
    // The key is spelled out to pin its format: it says "display:any" even though the Space was
    // made with a display identifier. The counts are nullopt because no stacks are loaded for this
    // Desktop.
    EXPECT_EQ(rows[1], (LayerSettingsDesktop{.nativeSpaceID = "display:any|space-uuid:SPACE-2",
                                             .name = "Desktop 2",
                                             .isCurrent = false,
                                             .isEditable = false,
                                             .layers = {{main->id(), "Main", true, true, std::nullopt},
                                                        {world.back->id(), "Back", false, false, std::nullopt}}}));
    // A Desktop with nothing saved still lists a single Main layer, with no window count.
    ASSERT_EQ(rows[2].layers.size(), 1U);
    EXPECT_EQ(rows[2].layers[0].name, "Main");
    EXPECT_FALSE(rows[2].layers[0].windowCount);
    EXPECT_FALSE(rows[2].isEditable);
    // Loaded and initialised, but its display shows another Desktop.
    EXPECT_EQ(rows[3].nativeSpaceID, elsewhere.key());
    // Zero and nullopt mean different things: a loaded Desktop with empty stacks counts 0, one
    // that is not loaded has no count at all.
    EXPECT_EQ(rows[3].layers[0].windowCount, 0);
    EXPECT_FALSE(rows[3].isEditable);

    // The diagnostics are keyed by Space key, with an array of layers under each in layer order.
    // An unknown count is left out of the object instead of being written as null.
    const nlohmann::json diagnostics = world.notices.layerDiagnostics();
    EXPECT_EQ(diagnostics.size(), 4U);
    EXPECT_EQ(diagnostics[world.space.key()][1],
              (nlohmann::json{{"id", world.back->id().uuidString()}, {"name", "Back"}, {"isMain", false}, {"isActive", false}, {"windowCount", 1}}));
    EXPECT_FALSE(diagnostics["display:any|space-uuid:SPACE-2"][0].contains("windowCount"));
}

TEST(LayerSettingsRows, NoSelectedSpaceMakesNoRowCurrent) {
    LayerViewsWorld world;
    // isCurrent follows selectedSpace while isEditable follows currentSpaces, so dropping only the
    // selection changes the first and keeps the second.
    world.spaces->setSnapshot({.allSpaces = {world.space}, .currentSpaces = {world.space}, .selectedSpace = std::nullopt});

    const auto rows = world.notices.layerSettingsDesktops();

    ASSERT_EQ(rows.size(), 1U);
    EXPECT_FALSE(rows[0].isCurrent);
    EXPECT_TRUE(rows[0].isEditable);
}

TEST(LayerNoticesOnTheModel, TheFlashCoversTheActiveLayerOfTheActiveDesktopOnly) {
    LayerViewsWorld world;

    const auto flash = world.notices.layerFlash(std::nullopt, std::nullopt);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->notice.message, "Layer · Main");
    EXPECT_EQ(flash->authorization.nativeSpaceID, world.space.key());
    // The expected frame is the union of both work areas in AppKit coordinates, worked out by
    // hand: left edge of WorkArea 1, right edge of WorkArea 2, and the lowest and highest y of the
    // two.
    Rect expected = world.applier().appKitFrameForWorkArea(*world.workArea(1), world.profile->displayIdentifier());
    const Rect right = world.applier().appKitFrameForWorkArea(*world.workArea(2), world.profile->displayIdentifier());
    expected = Rect(expected.minX(), std::min(expected.minY(), right.minY()), right.maxX() - expected.minX(),
                    std::max(expected.maxY(), right.maxY()) - std::min(expected.minY(), right.minY()));
    EXPECT_EQ(flash->notice.frame, expected);

    // The second argument names the Desktop the flash is for. The active Desktop's own key passes;
    // another Desktop's key yields nothing, even with a name given.
    EXPECT_TRUE(world.notices.layerFlash(std::string("Work"), world.space.key()));
    EXPECT_FALSE(world.notices.layerFlash(std::string("Work"), std::string("display:any|space-uuid:SPACE-2")));
}

TEST(LayerNoticesOnTheModel, ASingleLayerDesktopShowsErrorsButNeverItsName) {
    LayerViewsWorld world;
    // Main is the active layer, so its ID remains valid as the active one after the back layer is
    // dropped.
    world.profile->installLayers({world.profile->layers().front()}, world.profile->activeLayerID());

    EXPECT_FALSE(world.notices.layerFlash(std::nullopt, std::nullopt));
    const auto error = world.notices.layerErrorNotice("The Main layer can't be deleted.");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->notice.message, "The Main layer can't be deleted.");
}

TEST(LayerNoticesOnTheModel, APausedDesktopGetsNoNoticeAndAPublishedFlashReachesTheNoticeHandler) {
    LayerViewsWorld world;
    std::vector<std::string> shown;
    world.presentation->setNoticeHandler(
        [&](const WorkspaceNoticeState& notice, const DesktopPresentationAuthorization&) { shown.push_back(notice.message); });

    // Of the three publishes only this one may arrive: the next names a Desktop that is not
    // active, and the last comes after the pause. The single entry in shown proves both were
    // dropped.
    world.notices.publishLayerFlash(world.space.key());
    world.notices.publishLayerFlash(std::string("display:any|space-uuid:SPACE-2"));
    world.managementState->setPaused(true);
    world.notices.publishLayerFlash(world.space.key());
    EXPECT_FALSE(world.notices.layerErrorNotice("The layer switch was superseded."));

    EXPECT_EQ(shown, std::vector<std::string>{"Layer · Main"});
}

}  // namespace
}  // namespace corvane::testing
