/*
 * Checks when a layer change raises a curtain, what the curtain draws, and what is handed over
 * when it is dismissed. The fixture opens three windows and installs handlers that append
 * presented curtains, settles and window covers to vectors, so the tests read results there and
 * nothing is drawn. A present call reports whether a curtain went up; window moves noted while it
 * is up are gathered into one settle, which the dismissal delivers. The settle's own measure of
 * being in place is checked against hand-built window rows. The last test covers single windows,
 * which are refused while a curtain is up.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// Main shows "Left" (focused) and "Other" in WorkArea 1; Back holds "Hidden".
struct CurtainWorld : LayersWorld {
    // The handlers capture this, so the fixture has to outlive any present or dismiss that goes
    // through the model runtime. Left is at focused index 0 of its stack, which decides the title
    // the deletion case expects.
    CurtainWorld() {
        left = open("Notes", "Left", Rect(100, 100, 300, 200));
        other = open("Mail", "Other", Rect(100, 100, 300, 200));
        hidden = open("Calendar", "Hidden", Rect(800, 100, 300, 200));
        stack(1, {left, other}, 0);
        stackIn(*back, 2, {hidden});
        modelRuntime->setLayerCurtainHandlers(LayerCurtainHandlers{
            .present = [this](const LayerCurtain& curtain) { curtains.push_back(curtain); },
            .dismiss = [this](const LayerCurtainSettle& settle) { dismissed.push_back(settle); },
            .presentWindow = [this](const LayerWindowCover& cover) { covers.push_back(cover); },
            .dismissWindow = {},
        });
    }
    // No ID in showing together with a name previews a layer that does not exist yet.
    // requiringActive limits the curtain to the case where that layer is the active one, which is
    // how a deletion is asked for.
    bool present(std::optional<Uuid> showing, std::optional<std::string> named = {}, std::optional<Uuid> requiringActive = {},
                 std::optional<Uuid> focusing = {}, std::optional<std::string> nativeSpaceID = {}) {
        return manager->layers().presentLayerCurtainIfNeeded(showing, named, requiringActive, focusing, nativeSpaceID);
    }
    Uuid mainID() const { return profile->layers().front()->id(); }
    // Reinstalls the same layers with another active ID, so the model changes without a layer
    // switch and without a curtain.
    void activateBack() { profile->installLayers(profile->layers(), back->id()); }

    std::shared_ptr<ManagedWindow> left, other, hidden;
    std::vector<LayerCurtain> curtains;
    std::vector<LayerCurtainSettle> dismissed;
    std::vector<LayerWindowCover> covers;
};

TEST(LayerCurtain, OnlyAChangeOfTheShownLayerOfAnOnScreenDesktopIsCovered) {
    {
        CurtainWorld world;
        EXPECT_FALSE(world.present(world.mainID())) << "activating the active layer";
        // Main is active here, so deleting Back would change nothing on screen and the condition
        // on the active layer fails.
        EXPECT_FALSE(world.present(world.mainID(), {}, world.back->id())) << "deleting a back layer";
        EXPECT_TRUE(world.present(world.back->id(), {}, {}, {}, "display:any|space-uuid:UNKNOWN")) << "an unknown key falls back to the selected Desktop";
        // One curtain after three calls shows that the two refusals returned before reaching the
        // handler.
        EXPECT_EQ(world.curtains.size(), 1u);
    }
    {
        CurtainWorld world;
        world.geometry->unavailable = true;
        EXPECT_FALSE(world.present(world.back->id())) << "no display geometry";
    }
    {
        CurtainWorld world;
        // The store has a profile for this second Space, so the key is known. The refusal
        // therefore comes from the Space not being shown, unlike the unknown key above, which
        // falls back.
        const auto shownElsewhere = world.modelRuntime->components().profileStore->profile(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier));
        EXPECT_FALSE(world.present(world.back->id(), {}, {}, {}, shownElsewhere->nativeSpaceID())) << "a Desktop that is not on screen";
    }
    {
        CurtainWorld world;
        world.modelRuntime->setLayerCurtainHandlers(std::nullopt);
        EXPECT_FALSE(world.present(world.back->id())) << "no handlers";
        // With the handlers removed and no curtain up, a dismissal has to pass quietly.
        world.manager->layers().dismissLayerCurtain();
        EXPECT_TRUE(world.dismissed.empty());
    }
}

TEST(LayerCurtain, TheCurtainDrawsTheLayerThatWillShow) {
    CurtainWorld world;
    ASSERT_TRUE(world.present(world.back->id(), {}, {}, world.hidden->trackingID()));
    ASSERT_EQ(world.curtains.size(), 1u);
    // This reference points into the vector, and the next present appends to it and may move its
    // elements, so the checks on one curtain come before the next is raised.
    const LayerCurtain& activation = world.curtains.back();
    const auto display = *world.geometry->geometry(world.displayIdentifier);
    // AppKit's y axis points up, so the curtain runs from the bottom edge of the display to the
    // top of its visible frame. The strip above that, where the menu bar sits, stays uncovered.
    EXPECT_EQ(activation.frame, Rect(display.appKitFrame.minX(), display.appKitFrame.minY(), display.appKitFrame.width(),
                                     display.appKitVisibleFrame.maxY() - display.appKitFrame.minY()));
    EXPECT_EQ(activation.render.activeLayerName, "Back");
    EXPECT_EQ(activation.render.layerCount, 2);
    ASSERT_EQ(activation.cards.size(), 2u);
    // A WorkArea without windows still gets a card, marked by a missing pid, so the card index
    // matches the WorkArea order.
    EXPECT_EQ(activation.cards[0].pid, std::nullopt) << "an empty WorkArea";
    EXPECT_EQ(activation.cards[1].title, "Hidden");
    EXPECT_EQ(activation.workAreaFrames(), (std::vector<Rect>{activation.cards[0].frame, activation.cards[1].frame}));

    // The first curtain has not been dismissed, so this also shows that a present succeeds while
    // another curtain is up. The count includes the layer to be created: 2 existing plus 1 gives
    // 3.
    ASSERT_TRUE(world.present(std::nullopt, "Fresh"));
    const LayerCurtain& creation = world.curtains.back();
    EXPECT_EQ(creation.render.activeLayerName, "Fresh");
    EXPECT_EQ(creation.render.layerCount, 3);
    for (const auto& card : creation.cards) EXPECT_EQ(card.pid, std::nullopt) << "a new layer has no windows";

    world.activateBack();
    // Back is now the active layer, so the same kind of deletion that was refused in the first
    // test changes what is shown.
    ASSERT_TRUE(world.present(world.mainID(), {}, world.back->id()));
    const LayerCurtain& deletion = world.curtains.back();
    EXPECT_EQ(deletion.render.activeLayerName, "Main");
    EXPECT_EQ(deletion.cards[0].title, "Left") << "the stack's focused window";
}

TEST(LayerCurtain, WhatASwitchMovesIsKeptOnlyUnderACurtainAndTheFirstFrameWins) {
    CurtainWorld world;
    // A settle is keyed by window ID, so the frame noted for this record, which has none, cannot
    // appear in it.
    const auto unnumbered = testing::recordOf(*world.left, 50);
    // Noted before any curtain is up and therefore dropped: Left's frame at (1, 1) is absent from
    // the settle checked below.
    world.manager->layers().noteLayerCurtainSettle({{world.left, Rect(1, 1, 10, 10)}}, {world.other});
    ASSERT_TRUE(world.present(world.back->id()));
    world.manager->layers().noteLayerCurtainSettle({{world.hidden, Rect(0, 24, 720, 876)}, {unnumbered, Rect(5, 5, 5, 5)}}, {world.left});
    // The second frame for Hidden loses to the first, while the disappearing windows add up: Left
    // from the call before and Other from this one.
    world.manager->layers().noteLayerCurtainSettle({{world.hidden, Rect(9, 9, 9, 9)}}, {world.other});
    world.manager->layers().dismissLayerCurtain();
    // A repeated dismissal finds no curtain and delivers no second settle, hence the size of one
    // below.
    world.manager->layers().dismissLayerCurtain();

    ASSERT_EQ(world.dismissed.size(), 1u);
    EXPECT_EQ(world.dismissed[0].appearingFrames, (std::map<std::int64_t, Rect>{{*world.hidden->windowID(), Rect(0, 24, 720, 876)}}));
    EXPECT_EQ(world.dismissed[0].disappearingWindowIDs, (std::set<std::int64_t>{*world.left->windowID(), *world.other->windowID()}));
    EXPECT_EQ(world.dismissed[0].holdAfterSettle, 0.15);
}

TEST(LayerCurtain, ASettleIsReachedWithinFourPointsOfEveryFrame) {
    // Rows differ in window ID, x and layer; y, width and height match the wanted frames, so
    // distance comes from x alone.
    const auto row = [](std::int64_t windowID, std::int64_t x, std::int64_t layer = 0) {
        return DebugWindowSnapshot{.order = 0, .windowID = windowID, .ownerPID = 1, .ownerName = "App", .name = "", .layer = layer,
                                   .bounds = {.x = x, .y = 100, .width = 400, .height = 300}};
    };
    LayerCurtainSettle settle{.appearingFrames = {{1, Rect(100, 100, 400, 300)}, {2, Rect(100, 100, 400, 300)}, {3, Rect(100, 100, 400, 300)}},
                              .disappearingWindowIDs = {4, 5}};
    // Windows 1 and 2 are 4 points right and left of x 100 and count as in place. Window 3 has no
    // row, so it is reported without a frame. Window 4 should be gone but is listed on layer 0,
    // while 5 is listed on layer 3 and counts as gone. The comparison is ordered, with the
    // disappearing window before the appearing one.
    const auto unsettled = settle.unsettled({row(1, 104), row(2, 96), row(4, 0), row(5, 0, 3)});
    EXPECT_EQ(unsettled, (std::vector<LayerCurtainSettle::UnsettledWindow>{{4, Rect(0, 100, 400, 300)}, {3, std::nullopt}}))
        << "4 points off is in place; a window missing is not; a window listed only off layer 0 is gone";

    settle.appearingFrames = {{1, Rect(100, 100, 400, 300)}};
    settle.disappearingWindowIDs = {};
    EXPECT_EQ(settle.unsettled({row(1, 104)}), std::vector<LayerCurtainSettle::UnsettledWindow>{});
    // From 99.5 to 104 is 4.5 points. Rounding the target to 100 first would give 4 and wrongly
    // pass, so the fraction has to survive. The reported frame is where the window is, not where
    // it should be.
    settle.appearingFrames = {{1, Rect(99.5, 100, 400, 300)}};
    EXPECT_EQ(settle.unsettled({row(1, 104)}), (std::vector<LayerCurtainSettle::UnsettledWindow>{{1, Rect(104, 100, 400, 300)}}))
        << "4.5 points off";
}

TEST(LayerCurtain, WindowCoversAreRefusedUnderACurtainAndOffTheSelectedDesktop) {
    CurtainWorld world;
    const auto area = world.profile->workAreas().at(1);
    // An empty list raises no cover, and the call says so by returning false.
    EXPECT_FALSE(world.manager->layers().presentLayerWindowCovers({}, *world.profile));
    ASSERT_TRUE(world.manager->layers().presentLayerWindowCovers({{world.left, area}}, *world.profile));
    ASSERT_EQ(world.covers.size(), 1u);
    // A window cover has to use the same card as a full curtain would for that frame and window,
    // so that both look alike.
    EXPECT_EQ(world.covers[0].card, world.manager->layers().layerCurtainCard(world.applier().appKitFrameForWorkArea(*area, world.displayIdentifier), world.left));
    EXPECT_EQ(world.covers[0].card.title, "Left");

    ASSERT_TRUE(world.present(world.back->id()));
    EXPECT_FALSE(world.manager->layers().presentLayerWindowCovers({{world.left, area}}, *world.profile)) << "under a curtain";
    world.manager->layers().dismissLayerCurtain();

    // The curtain is already dismissed, so the refusal that follows can come from the Desktop
    // alone.
    world.spaces->show(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier));
    EXPECT_FALSE(world.manager->layers().presentLayerWindowCovers({{world.left, area}}, *world.profile)) << "not the selected Desktop";
    EXPECT_EQ(world.covers.size(), 1u);
}

}  // namespace
}  // namespace corvane
