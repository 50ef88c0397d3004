/*
 * Checks how windows hidden by layers are brought back in bulk: at quit, when management is
 * paused, when a Desktop is no longer managed, and after a Desktop has left the list of Spaces.
 * The fixture hides windows on a shown and an unshown Desktop, and the tests compare minimised
 * state, the hidden set and the fields of traced events. For a vanished Desktop the order matters:
 * a reconciliation notes the absence, the clock is advanced, and a sync on the model queue lets
 * the resulting work finish before anything is checked.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// The shown Desktop hides "Left" and "Right" behind its Main layer; a second
// Desktop of the same display, not shown, hides "Far".
struct RestoreWorld : LayersWorld {
    // Far is registered straight in the second Desktop's registry, since that Desktop is not the
    // one shown. The log is cleared last so that the traces of hiding these windows are not taken
    // for results.
    RestoreWorld() {
        installStore();
        left = open("Notes", "Left");
        right = open("Mail", "Right");
        far = open("Editor", "Far");
        stackIn(*back, 1, {left});
        stackIn(*back, 2, {right});
        other = modelRuntime->components().profileStore->profile(otherSpace);
        testing::shape(*other, testing::halves());
        other->runtimeWindowRegistry()->replaceStack({far}, 0, {}, 1, other->nativeSpaceID());
        setHidden(true, {left, right, far});
        systemLog.clear();
    }
    // A Space in all but not in current exists without being shown; one missing from all counts as
    // vanished. The selected Space stays the fixture's own in either case.
    void listSpaces(std::vector<NativeSpaceInfo> all, std::vector<NativeSpaceInfo> current) {
        NativeSpaceSnapshot snapshot;
        snapshot.allSpaces = std::move(all);
        snapshot.currentSpaces = std::move(current);
        snapshot.selectedSpace = space;
        spaces->setSnapshot(snapshot);
    }
    // Looks at the latest event of that name. The leading space in the search keeps a key from
    // matching the tail of a longer one, and the 2 added to the key length skips that space and
    // the equals sign. A value at the end of the line has no space after it, and substr then stops
    // at the end of the line.
    std::string detail(const std::string& event, const std::string& key) const {
        const auto lines = traces(event);
        if (lines.empty()) return "<no event>";
        const auto start = lines.back().find(" " + key + "=");
        if (start == std::string::npos) return "<no key>";
        const auto valueStart = start + key.size() + 2;
        return lines.back().substr(valueStart, lines.back().find(' ', valueStart) - valueStart);
    }

    NativeSpaceInfo otherSpace = testing::nativeSpace(2, "SPACE-2", displayIdentifier);
    std::shared_ptr<DesktopProfile> other;
    std::shared_ptr<ManagedWindow> left, right, far;
};

TEST(LayerHiddenRestore, QuitShowsEveryHiddenWindowOfTheShowingDesktopsAndCountsTheRest) {
    struct Case {
        bool otherShown;
        std::string restored;
        std::string left;
    };
    for (const Case& quit : {Case{false, "2", "1"}, Case{true, "3", "0"}}) {
        RestoreWorld world;
        NativeSpaceInfo secondDisplay = world.otherSpace;
        // A display shows one Space at a time, so the second Space is put on another display
        // before both are listed as current.
        secondDisplay.displayIdentifier = "second-display";
        if (quit.otherShown) world.listSpaces({world.space, secondDisplay}, {world.space, secondDisplay});

        world.manager->layers().restoreHiddenLayerWindows(std::nullopt, 3.0, "quit");

        EXPECT_FALSE(world.isMinimized("Left"));
        EXPECT_FALSE(world.isMinimized("Right"));
        EXPECT_EQ(world.isMinimized("Far"), !quit.otherShown);
        EXPECT_EQ(world.detail("layer.hidden.restored", "cause"), "quit");
        EXPECT_EQ(world.detail("layer.hidden.restored", "windowCount"), quit.restored);
        EXPECT_EQ(world.detail("layer.hidden.restored", "leftOnOtherDesktops"), quit.left);
        EXPECT_EQ(world.hiddenSet().contains(world.far->trackingID()), !quit.otherShown) << "kept for the next launch";
    }
}

TEST(LayerHiddenRestore, AWindowTheUserAlreadyBroughtBackIsSkippedAndAnEmptySelectionRestoresNothing) {
    RestoreWorld world;
    // Left stays in the hidden set but is no longer minimised, which is the state a user leaves by
    // bringing a window back.
    world.minimize("Left", false);

    // An empty set selects no Desktop, whereas nullopt, used below, selects the showing ones.
    world.manager->layers().restoreHiddenLayerWindows(std::set<std::string>{}, 3.0, "desktop-unmanaged");
    EXPECT_EQ(world.detail("layer.hidden.restored", "windowCount"), "0");
    EXPECT_TRUE(world.isMinimized("Right"));

    world.manager->layers().restoreHiddenLayerWindows(std::nullopt, 3.0, "management-paused");
    // Two windows were hidden on this Desktop, but Left is already on screen, so the count is 1.
    EXPECT_EQ(world.detail("layer.hidden.restoring-desktop", "windowCount"), "1");
    EXPECT_EQ(world.detail("layer.hidden.restored", "windowCount"), "1");
    EXPECT_FALSE(world.isMinimized("Right"));
}

TEST(LayerHiddenRestore, AVanishedDesktopIsRestoredOnlyOnceItStayedGoneForThreeSeconds) {
    {
        RestoreWorld world;
        world.listSpaces({world.space}, {world.space});
        world.reconcile();
        EXPECT_TRUE(world.isMinimized("Far")) << "first sighting";

        // Just past the three-second grace that began with the reconciliation above.
        world.runtime.advance(3.1);
        // The empty block is a barrier: sync returns once the work queued before it has run.
        world.modelRuntime->queue()->sync([] {});

        EXPECT_FALSE(world.isMinimized("Far"));
        EXPECT_FALSE(world.hiddenSet().contains(world.far->trackingID()));
        EXPECT_EQ(world.detail("layer.hidden.vanished-desktop-restored", "windowCount"), "1");
        EXPECT_EQ(world.detail("layer.restore", "cause"), "desktop-vanished");
    }
    {
        RestoreWorld world;
        world.listSpaces({world.space}, {world.space});
        world.reconcile();
        world.runtime.advance(2.0);
        world.listSpaces({world.space, world.otherSpace}, {world.space});
        // 2.0 and 1.1 seconds make 3.1, so the grace from the first sighting runs out while the
        // Desktop is listed again. The reconciliation below is then a new first sighting, not the
        // end of the old grace.
        world.runtime.advance(1.1);
        world.modelRuntime->queue()->sync([] {});
        world.listSpaces({world.space}, {world.space});
        world.reconcile();

        EXPECT_TRUE(world.isMinimized("Far")) << "back within the grace: its clock starts again";
        EXPECT_TRUE(world.traces("layer.hidden.vanished-desktop-restored").empty());
    }
    {
        RestoreWorld world;
        // With no Spaces listed at all, absence proves nothing, so no Desktop may be reported as
        // vanished.
        world.listSpaces({}, {world.space});
        EXPECT_TRUE(world.modelRuntime->queue()->syncResult([&] { return world.manager->layers().vanishedLayerDesktopIDs(); }).empty());
    }
}

}  // namespace
}  // namespace corvane
