/*
 * Checks the pass that makes window state agree with the shown layer: it brings back the front
 * window of a WorkArea, minimises assigned windows of back layers and corrects the hidden set
 * where the user has acted meanwhile. Its outcome is read from the windows, from the covers raised
 * and from one traced line of counts. Other tests cover what holds a window back (focus, a rule's
 * follow, an application that does not answer) and what holds back the pass itself (a pause, a
 * curtain, an explicit operation, the stop at quit). Deferred and scheduled passes need the main
 * loop to run and the model queue to drain before results can be read.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerHiding.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// The shown layer stacks "Front" and "Parked" in WorkArea 1 (both hidden
// by a layer and minimised) and "Unhidden" in WorkArea 2, which a layer
// hid and the user brought back. The back layer has "Behind" on screen,
// "Asleep" already minimised, and "Loose" unassigned and on screen.
struct PassWorld : LayersWorld {
    // Marking a window hidden and minimising it are separate steps, so the two can be made to
    // disagree. Unhidden is in the hidden set but on screen, and Asleep is minimised but not in
    // the set; a pass has to settle both.
    PassWorld() {
        front = open("Notes", "Front", Rect(100, 100, 300, 200));
        parked = open("Mail", "Parked", Rect(120, 120, 300, 200));
        unhidden = open("Calendar", "Unhidden", Rect(800, 100, 300, 200));
        behind = open("Editor", "Behind", Rect(100, 400, 300, 200));
        asleep = open("Music", "Asleep", Rect(800, 400, 300, 200));
        loose = open("Maps", "Loose", Rect(500, 500, 200, 200));
        stack(1, {front, parked}, 0);
        stack(2, {unhidden});
        stackIn(*back, 1, {behind});
        stackIn(*back, 2, {asleep});
        back->runtimeWindowRegistry()->setPlacement(WindowPlacement::unassigned(UnassignedReason::noDestination), loose);
        installStore();
        for (const auto& window : {front, parked, unhidden}) markHidden(window);
        for (const std::string title : {"Front", "Parked", "Asleep"}) minimize(title);
        recordWindowCovers();
        systemLog.clear();
    }
    std::string reconciled() const {
        const auto lines = traces("layer.hiding.reconciled");
        return lines.empty() ? "<none>" : lines.back();
    }
    // Builds the line as the trace writes it, with the keys in alphabetical order, while the
    // arguments come in another order: hidden, shown, refused, unreadable, followed, keptFocused,
    // unresponsive. One hidden and one shown is counts(1, 1, 0, 0, 0, 0, 0).
    static std::string counts(int hidden, int shown, int refused, int unreadable, int followed, int keptFocused, int unresponsive) {
        return "event=layer.hiding.reconciled followed=" + std::to_string(followed) + " hidden=" + std::to_string(hidden) +
               " keptFocused=" + std::to_string(keptFocused) + " refused=" + std::to_string(refused) + " shown=" + std::to_string(shown) +
               " unreadable=" + std::to_string(unreadable) + " unresponsiveApps=" + std::to_string(unresponsive);
    }
    // Running the main loop fires timers, which may put work on the model queue; the sync waits
    // for that work, so the checks after it see the result.
    void runFor(double seconds) {
        runtime.runMainLoopFor(seconds);
        modelRuntime->queue()->sync([] {});
    }

    std::shared_ptr<ManagedWindow> front, parked, unhidden, behind, asleep, loose;
};

TEST(LayerHidingReconciliation, BringsTheShownLayersFrontsBackBehindCoversAndMinimisesTheBackLayer) {
    PassWorld world;
    // Read before the pass, because the dismissal must name the place where Front is expected to
    // reappear.
    const Rect frontFrame = world.frameOf("Front");

    world.reconcile();

    EXPECT_FALSE(world.isMinimized("Front"));
    EXPECT_TRUE(world.isMinimized("Parked")) << "the rest of the stack stays parked";
    EXPECT_TRUE(world.isMinimized("Behind"));
    EXPECT_FALSE(world.isMinimized("Loose")) << "unassigned windows of back layers are left alone";
    // Unhidden leaves the set because it is on screen, and Asleep joins it because it is already
    // minimised. Neither needs a write to the window, which is why the restore trace below has one
    // line.
    EXPECT_EQ(world.hiddenSet(), (std::set<Uuid>{world.parked->trackingID(), world.behind->trackingID(), world.asleep->trackingID()}))
        << "the window the user brought back left the set without a restore; the minimised back window was adopted";
    const auto restores = world.traces("layer.restore");
    ASSERT_EQ(restores.size(), 1U);
    EXPECT_NE(restores[0].find("cause=reconcile-show"), std::string::npos);
    ASSERT_EQ(world.covers.size(), 1U);
    ASSERT_EQ(world.dismissed.size(), 1U);
    EXPECT_EQ(world.dismissed[0].appearingFrames, (std::map<std::int64_t, Rect>{{*world.front->windowID(), frontFrame}}));
    EXPECT_DOUBLE_EQ(world.dismissed[0].holdAfterSettle, 0.15);
    // The window hidden is Behind and the one shown is Front; adopting Asleep and dropping
    // Unhidden add to no count.
    EXPECT_EQ(world.reconciled(), PassWorld::counts(1, 1, 0, 0, 0, 0, 0));
    EXPECT_FALSE(world.manager->layers().takeLayerHidingKeptFocusedWindow());
}

TEST(LayerHidingReconciliation, AFocusedBackLayerWindowStaysOnlyWhenALayerHadHiddenIt) {
    for (const bool hiddenBefore : {true, false}) {
        PassWorld world;
        if (hiddenBefore) world.markHidden(world.behind);
        // Focus alone does not protect a back-layer window. It is kept if a layer had hidden it
        // before, since its being on screen again means that it was brought back.
        world.world().focusWindow(world.windowNumbers.at("Behind"));

        world.reconcile();

        EXPECT_EQ(world.isMinimized("Behind"), !hiddenBefore) << hiddenBefore;
        // Front is shown in both runs. Behind moves between the columns: kept focused with hidden
        // 0 when marked, hidden 1 with none kept when not.
        EXPECT_EQ(world.reconciled(), PassWorld::counts(hiddenBefore ? 0 : 1, 1, 0, 0, 0, hiddenBefore ? 1 : 0, 0)) << hiddenBefore;
        // Taking the flag also resets it, so a caller gets the answer once for a pass.
        EXPECT_EQ(world.manager->layers().takeLayerHidingKeptFocusedWindow(), hiddenBefore);
        EXPECT_FALSE(world.manager->layers().takeLayerHidingKeptFocusedWindow()) << "reading clears it";
    }
}

TEST(LayerHidingReconciliation, ARuleFollowKeepsItsWindowShownAndAsksForItsLayer) {
    PassWorld world;
    std::vector<CrossLayerActivationRequest> follows;
    world.manager->layers().setRuleLayerFollower([&](const CrossLayerActivationRequest& request) { follows.push_back(request); });
    // The follow is noted by native identity before the pass, which then leaves Behind on screen
    // and hands the request to the follower instead of minimising it.
    world.manager->windowRules().notePendingRuleLayerFollow(*world.behind->nativeWindowIdentity());

    world.reconcile();

    EXPECT_FALSE(world.isMinimized("Behind"));
    ASSERT_EQ(follows.size(), 1U);
    // The request carries the profile revision and the layer being left as well as the target, so
    // the whole state it was made against is compared.
    EXPECT_EQ(follows[0], (CrossLayerActivationRequest{.nativeSpaceID = world.profile->nativeSpaceID(),
                                                       .profileRevision = world.profile->revision(),
                                                       .fromLayerID = world.profile->activeLayerID(),
                                                       .toLayerID = world.back->id(),
                                                       .trackingID = world.behind->trackingID(),
                                                       .nativeIdentity = *world.behind->nativeWindowIdentity()}));
    EXPECT_EQ(world.reconciled(), PassWorld::counts(0, 1, 0, 0, 1, 0, 0));
    EXPECT_FALSE(world.manager->windowRules().hasLivePendingRuleLayerFollows()) << "the follow is taken once";
}

TEST(LayerHidingReconciliation, AnApplicationThatCannotCompleteIsNotAskedAgainInThePass) {
    PassWorld world;
    const auto second = world.open("Editor", "Second", Rect(150, 420, 300, 200));
    // Both windows belong to Editor and share a stack, so a failed read of one bears on whether
    // the other is asked.
    world.stackIn(*world.back, 1, {world.behind, second});
    // "Behind" cannot complete; "Second", of the same application, would read as shown.
    world.world().injectWindowFault(world.windowNumbers.at("Behind"),
                                    SimAXFault{.call = AXCall::read, .name = "AXMinimized", .error = AXError::cannotComplete});

    world.reconcile();

    EXPECT_FALSE(world.isMinimized("Behind"));
    EXPECT_FALSE(world.isMinimized("Second"));
    // Both windows count as unreadable, Behind because its read failed and Second because its
    // application had already failed. The application itself counts once.
    EXPECT_EQ(world.reconciled(), PassWorld::counts(0, 1, 0, 2, 0, 0, 1));
}

TEST(LayerHidingReconciliation, APausedPassOnlyRestoresAndNothingShowingCountsNothing) {
    {
        PassWorld world;
        world.managementState->setPaused(true);
        world.reconcile();
        EXPECT_FALSE(world.isMinimized("Front"));
        // An ordinary pass leaves Parked minimised behind Front, but a paused one gives back the
        // whole stack.
        EXPECT_FALSE(world.isMinimized("Parked"));
        EXPECT_FALSE(world.isMinimized("Behind")) << "nothing is hidden while paused";
        EXPECT_TRUE(world.traces("layer.hiding.reconciled").empty());
        ASSERT_FALSE(world.traces("layer.restore").empty());
        EXPECT_NE(world.traces("layer.restore").front().find("cause=paused-desktop-shown"), std::string::npos);
    }
    {
        PassWorld world;
        // The Space still exists but none is current, so the pass runs, finds nothing to act on
        // and still traces its line of zeros.
        world.spaces->setSnapshot({.allSpaces = {world.space}, .currentSpaces = {}, .selectedSpace = std::nullopt});
        world.reconcile();
        EXPECT_FALSE(world.isMinimized("Behind"));
        EXPECT_EQ(world.reconciled(), PassWorld::counts(0, 0, 0, 0, 0, 0, 0));
    }
}

TEST(LayerHidingReconciliation, ACurtainOrAnExplicitOperationDefersThePassEveryTenthOfASecond) {
    PassWorld world;
    // Setting the flag directly imitates a covering curtain without raising one, so no settle or
    // dismissal is involved.
    world.modelRuntime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) { state.layerCurtainCovering = true; });
    world.reconcile();
    world.runFor(0.25);
    // The pass is put off at once and again at about 0.1 and 0.2 seconds, which gives three lines
    // within 0.25 seconds.
    EXPECT_EQ(world.traces("layer.hiding.deferred"), std::vector<std::string>(3, "event=layer.hiding.deferred reason=layer-change-covered"));

    world.modelRuntime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) { state.layerCurtainCovering = false; });
    const auto token = world.operations.beginExplicitOperation();
    world.systemLog.clear();
    world.runFor(0.1);
    // The retry due at about 0.3 seconds falls inside this run and finds the operation still open.
    // One line shows that a single retry chain is going, with the new reason.
    EXPECT_EQ(world.traces("layer.hiding.deferred"), std::vector<std::string>{"event=layer.hiding.deferred reason=explicit-operation"});
    EXPECT_TRUE(world.isMinimized("Front")) << "nothing changes while deferred";

    world.operations.endExplicitOperation(*token);
    // No new pass is requested here: the retry that was already waiting finds nothing in its way
    // and does the full work.
    world.runFor(0.1);
    EXPECT_EQ(world.reconciled(), PassWorld::counts(1, 1, 0, 0, 0, 0, 0));
}

// The quit stops layer hiding before it shows every hidden window: a pass
// waiting on an application reads no more windows once it goes on and
// hides none, and no pass is queued or armed after the stop.
TEST(LayerHidingReconciliation, StoppedForTheQuitAPassUnderWayHidesNothingAndNoOtherStarts) {
    PassWorld world;
    // The timed-out read keeps the pass waiting on Calendar, leaving a gap in which the stop can
    // arrive after Front was read.
    world.world().injectWindowFault(world.windowNumbers.at("Unhidden"), SimAXFault{.call = AXCall::read, .name = "AXMinimized", .timesOut = true});
    world.manager->layers().reconcileLayerHiding();
    // The pass is waiting on Calendar, between the shown layer's two WorkAreas.
    world.runtime.advance(0.01);
    LayoutManagerLayerHiding(world.manager).stopLayerHiding();
    world.runFor(1);

    EXPECT_FALSE(world.isMinimized("Behind")) << "not read after the stop, so left as it is";
    EXPECT_FALSE(world.isMinimized("Front")) << "a front read before the stop still comes back";
    // Front is the one window shown and nothing is hidden. The one unresponsive application is
    // Calendar, whose read timed out.
    EXPECT_EQ(world.reconciled(), PassWorld::counts(0, 1, 0, 2, 0, 0, 1));

    world.systemLog.clear();
    // Both ways in are tried after the stop, the direct pass and the scheduled one, and one second
    // is ample for a delay of 0.05.
    world.manager->layers().reconcileLayerHiding();
    world.manager->layers().scheduleLayerHidingReconciliation(0.05);
    world.runFor(1);
    EXPECT_TRUE(world.traces("layer.hiding.reconciled").empty());
    EXPECT_TRUE(world.isMinimized("Parked"));
    EXPECT_FALSE(world.isMinimized("Behind"));
}

}  // namespace
}  // namespace corvane
