/*
 * Drives the return of a stacked window that layer hiding has minimised, over a simulated desktop.
 * The fixture hides the second window of a stack; the tests then compare its minimised state, its
 * hidden record, the covers and the trace lines. A successful restore leaves its cover up until a
 * separate finish call dismisses it, while a restore that fails behind a cover dismisses it by
 * itself. Work posted to the main loop or the model queue has to be drained before its result is
 * checked.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/ParkedClosureSuccessor.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// WorkArea 1 of the shown layer stacks "Front" and "Parked", which a layer hid.
struct ParkedWorld : LayersWorld {
    // The hide comes before covers are recorded and the log is emptied, so it adds nothing to what
    // the tests count. Index 0 keeps Front focused, which leaves Parked at stack index 1.
    ParkedWorld() {
        front = open("Notes", "Front", Rect(100, 100, 300, 200));
        parked = open("Mail", "Parked", Rect(120, 120, 300, 200));
        stack(1, {front, parked}, 0);
        installStore();
        setHidden(true, {parked});
        recordWindowCovers();
        systemLog.clear();
    }
    bool restoreParked() {
        return modelRuntime->queue()->syncResult([&] { return manager->layers().restoreParkedStackWindow(parked, workArea(1), *profile); });
    }
    // Returns the rest of the first matching line after the key, not just the value; std::stoi
    // copes because it stops at the first non-digit. The leading space keeps a key from matching
    // the tail of a longer one, and the 2 skips that space and the equals sign.
    std::string detail(const std::string& event, const std::string& key) const {
        const auto lines = traces(event);
        if (lines.empty()) return "<no event>";
        const auto start = lines.front().find(" " + key + "=");
        if (start == std::string::npos) return "<no key>";
        return lines.front().substr(start + key.size() + 2);
    }

    std::shared_ptr<ManagedWindow> front, parked;
};

TEST(ParkedStackWindows, AParkedWindowComesBackBehindACoverThatLiftsAfterTheFocus) {
    ParkedWorld world;
    EXPECT_EQ(world.manager->layers().parkedStackIndices(*world.workArea(1), *world.profile), std::vector<int>{1});
    // Read while the window is still minimised, because the settle must later name this frame as
    // the place where it reappears.
    const Rect frame = world.frameOf("Parked");

    EXPECT_TRUE(world.restoreParked());

    EXPECT_FALSE(world.isMinimized("Parked"));
    EXPECT_EQ(world.covers.size(), 1u);
    EXPECT_TRUE(world.dismissed.empty()) << "held until the focus has finished";
    EXPECT_EQ(world.traces("layer.stack-window.restored").size(), 1u);
    world.manager->layers().finishParkedStackWindowRestore();
    ASSERT_EQ(world.dismissed.size(), 1u);
    EXPECT_EQ(world.dismissed[0].appearingFrames, (std::map<std::int64_t, Rect>{{*world.parked->windowID(), frame}}));
    EXPECT_EQ(world.dismissed[0].holdAfterSettle, 0.05);
    world.manager->layers().finishParkedStackWindowRestore();
    EXPECT_EQ(world.dismissed.size(), 1u);
}

TEST(ParkedStackWindows, AWindowTheUserBroughtBackOrThatRefusesIsNotRestored) {
    {
        ParkedWorld world;
        // Bringing the window back outside the layer code leaves its hidden record behind. The
        // restore clears that record and returns false, without a cover or a layer trace.
        world.minimize("Parked", false);
        EXPECT_FALSE(world.restoreParked());
        EXPECT_FALSE(world.modelRuntime->isLayerHidden(world.parked->trackingID())) << "the record was out of date";
        EXPECT_TRUE(world.covers.empty());
        EXPECT_TRUE(world.traces("layer.").empty());
    }
    {
        ParkedWorld world;
        // The refused write leaves the window minimised, so its hidden record has to stay. The
        // cover is already up by then and still needs its one dismissal.
        world.world().injectWindowFault(world.windowNumbers.at("Parked"), SimAXFault{.call = AXCall::write, .name = "AXMinimized"});
        EXPECT_FALSE(world.restoreParked());
        EXPECT_TRUE(world.modelRuntime->isLayerHidden(world.parked->trackingID()));
        ASSERT_EQ(world.dismissed.size(), 1u);
        EXPECT_EQ(world.dismissed[0], LayerCurtainSettle{}) << "nothing to wait for: the cover holds 0.15 s and fades";
    }
}

TEST(ParkedStackWindows, AWaitThatRunsOutReportsTheWindowsStillAway) {
    ParkedWorld world;
    world.modelRuntime->queue()->sync([&] {
        world.manager->layers().waitUntilRestored({{world.parked, Rect(0, 24, 720, 876)}}, 0.6);
        // This record has no window number, so the single trace checked below comes from the first
        // wait, where Parked stays minimised for the full 0.6 s.
        world.manager->layers().waitUntilRestored({{testing::recordOf(*world.front, 60), Rect(0, 0, 1, 1)}}, 0.6);
    });
    ASSERT_EQ(world.traces("layer.restore.settled").size(), 1u) << "a wait without window numbers traces nothing";
    EXPECT_GE(std::stoi(world.detail("layer.restore.settled", "waitedMs")), 600);
    EXPECT_NE(world.traces("layer.restore.settled").front().find(std::to_string(*world.parked->windowID()) + ":off-screen->(0, 24, 720, 876)"),
              std::string::npos)
        << world.traces("layer.restore.settled").front();
}

TEST(ParkedStackWindows, TheSuccessorOfAClosedFrontComesBackOnlyOnceTheCloseIsConfirmed) {
    for (const bool closes : {true, false}) {
        ParkedWorld world;
        const ParkedClosureSuccessor successor{.profileID = world.profile->nativeSpaceID(),
                                               .workAreaID = 1,
                                               .successorTrackingID = world.parked->trackingID(),
                                               .destroyedIdentity = *world.front->nativeWindowIdentity()};
        // A close at 0.1 s falls inside the 0.5 s wait; without it the wait runs out and Parked
        // stays minimised.
        if (closes) world.runtime.mainQueue()->asyncAfter(0.1, [&] { world.world().closeWindow(world.windowNumbers.at("Front")); });
        world.manager->layers().restoreParkedSuccessorOnceCloseIsConfirmed(successor, 0.5);
        // 0.8 s outlasts the 0.5 s limit in both cases, and the empty sync lets work already on
        // the model queue finish before the checks.
        world.runtime.runMainLoopFor(0.8);
        world.modelRuntime->queue()->sync([] {});

        EXPECT_EQ(world.isMinimized("Parked"), !closes);
        EXPECT_EQ(world.covers.size(), closes ? 1u : 0u);
        EXPECT_EQ(world.traces("layer.closed-front-successor.unconfirmed").size(), closes ? 0u : 1u);
        if (closes) {
            ASSERT_EQ(world.dismissed.size(), 1u);
            EXPECT_EQ(world.dismissed[0].holdAfterSettle, 0.15);
            EXPECT_FALSE(world.modelRuntime->isLayerHidden(world.parked->trackingID()));
        }
    }
}

TEST(ParkedStackWindows, ParkedFrontsAreAskedForAtMostOnceEveryTwoSeconds) {
    ParkedWorld world;
    const auto pending = [&] {
        return world.modelRuntime->lifecycle().withLock([](const auto& state) { return state.layerHidingReconciliationPending; });
    };
    // A hidden front the pass cannot read: the pass does not bring every
    // front back, so it keeps the time of the last request.
    world.markHidden(world.front);
    world.world().injectWindowFault(world.windowNumbers.at("Front"), SimAXFault{.call = AXCall::read, .name = "AXMinimized"});
    world.manager->layers().scheduleParkedFrontRestoration();
    EXPECT_TRUE(pending());
    world.runtime.runMainLoopFor(0.2);
    world.modelRuntime->queue()->sync([] {});
    ASSERT_FALSE(pending()) << "the pass ran";
    world.manager->layers().scheduleParkedFrontRestoration();
    EXPECT_FALSE(pending()) << "within 2 s of the last request";
    // This brings the clock to 2.2 s after the accepted request, past the 2 s interval.
    world.runtime.runMainLoopFor(2.0);
    world.manager->layers().scheduleParkedFrontRestoration();
    EXPECT_TRUE(pending());
}

}  // namespace
}  // namespace corvane
