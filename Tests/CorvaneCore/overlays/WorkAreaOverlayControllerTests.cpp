/*
 * Puts focus, structural, notice and hide requests through an overlay controller and checks what
 * its recording hosts were told to do. Requests are only queued at first, and run() carries out
 * the queued work, so checks on drawing and reports come after it. Whatever is asked for before
 * launch() waits in a buffer, so a test that expects drawing has to launch first. Focus requests
 * report through world.outcomes and structural ones through the world.presented count, while
 * evicted, abandoned and slow deliveries leave trace lines.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/OverlayControllerTestWorld.hpp"

namespace corvane {
namespace {

using namespace testing;

bool traceHas(const std::string& line, const std::string& detail) { return line.find(detail) != std::string::npos; }

// The layer name is the tag by which a request is recognised once it is applied. layerCount stays
// 2 even for L9, since only the name is compared.
WorkspaceOverlayContent layeredWorkspace(int n) {
    auto workspace = sceneWorkspace();
    workspace.activeLayerName = "L" + std::to_string(n);
    workspace.layerCount = 2;
    return workspace;
}

TEST(WorkAreaOverlayController, StartupBufferEvictsTheOldestAndAppliesTheRestInOrderAtLaunch) {
    OverlayControllerWorld world;
    // One request more than the buffer holds: with eight places, L9 pushes out L1 and leaves L2 to
    // L9 waiting.
    for (int n = 1; n <= 9; ++n) world.structure(layeredWorkspace(n));
    world.run();
    EXPECT_TRUE(world.hosts.persistent->applied.empty()) << "nothing is drawn before launch";
    const auto evicted = world.traces("overlay.startup-delivery.evicted");
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_TRUE(traceHas(evicted[0], "deliveryKind=structural"));
    EXPECT_EQ(world.presented, 1) << "the evicted request still reports once";

    world.launch();
    // Begins presentation once more on top of launch(). The count of exactly eight below shows
    // that the repeat draws no buffered request twice.
    world.controller->beginPresentationAfterApplicationLaunch();
    world.run();
    ASSERT_EQ(world.hosts.persistent->applied.size(), 8u);
    // With L1 gone, applied[0] holds L2 and applied[7] holds L9, which is why the index is n - 2.
    for (int n = 2; n <= 9; ++n) EXPECT_EQ(world.hosts.persistent->applied[n - 2].render.activeLayerName, "L" + std::to_string(n));
    // One report for the evicted L1 plus eight for the applied requests: losing a place in the
    // buffer does not lose the report.
    EXPECT_EQ(world.presented, 9);
}

TEST(WorkAreaOverlayController, HideDuringStartupAbandonsWhatWaitsAndKeepsBuffering) {
    OverlayControllerWorld world;
    // One request of each kind, so that the traces below can show that all three are abandoned, in
    // the order in which they were made.
    world.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1));
    world.structure(sceneWorkspace());
    world.controller->showNotice({Rect(10, 10, 100, 40), "Layer · Two"}, 2.5, world.authorization(), world.validate());
    world.run();
    world.controller->hide();
    world.run();

    const auto abandoned = world.traces("overlay.startup-delivery.abandoned");
    ASSERT_EQ(abandoned.size(), 3u);
    EXPECT_TRUE(traceHas(abandoned[0], "deliveryKind=focus"));
    EXPECT_TRUE(traceHas(abandoned[1], "deliveryKind=structural"));
    EXPECT_TRUE(traceHas(abandoned[2], "deliveryKind=notice"));
    for (const auto& line : abandoned) EXPECT_TRUE(traceHas(line, "presentationOutcome=abandonedByPresentationHide"));
    // The focus request reports its own outcome here, the structural one adds to the presented
    // count, and the notice shows up in neither.
    EXPECT_EQ(world.outcomes, std::vector{FocusPresentationOutcome::abandonedByPresentationHide});
    EXPECT_EQ(world.presented, 1);
    // The hide itself does not wait for launch: it reaches both hosts at once, while drawing is
    // still held back.
    EXPECT_EQ(world.hosts.persistent->calls, std::vector<std::string>{"hidePersistent"});
    EXPECT_EQ(world.hosts.notice->hides, 1);

    // The hide ends the requests that were waiting, not the buffering, so this later request has
    // to survive until launch.
    world.structure(sceneWorkspace());
    world.run();
    EXPECT_TRUE(world.hosts.persistent->applied.empty()) << "still waiting for launch";
    world.launch();
    // No run() comes between launch() and this check, so the buffered request must be applied by
    // the time launch() returns.
    EXPECT_EQ(world.hosts.persistent->applied.size(), 1u);
}

TEST(WorkAreaOverlayController, ARequestOvertakenByAHideDrawsNothing) {
    OverlayControllerWorld world;
    world.launch();
    // Each hide raises the presentation epoch by one, so the requests below start from epoch 4
    // rather than from the initial value.
    for (int n = 0; n < 4; ++n) world.controller->hide();
    world.run();
    world.hosts.persistent->calls.clear();
    ASSERT_EQ(world.controller->presentationEpoch(), 4u);

    // Both requests are made at epoch 4. The hide moves the epoch to 5 before they are delivered,
    // and the mismatch makes them report without drawing.
    world.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1));
    world.structure(sceneWorkspace());
    world.controller->hide();
    world.run();
    EXPECT_EQ(world.controller->presentationEpoch(), 5u);
    EXPECT_TRUE(world.hosts.persistent->applied.empty());
    EXPECT_EQ(world.outcomes, std::vector{FocusPresentationOutcome::abandonedByPresentationHide});
    EXPECT_EQ(world.presented, 1);
    // An overtaken request must leave no scene behind either, or later state would describe
    // something that was never on screen.
    EXPECT_EQ(world.controller->sceneState(), OverlaySceneState::empty());
}

TEST(WorkAreaOverlayController, AnApplyInProgressFinishesBeforeAConcurrentHide) {
    OverlayControllerWorld world;
    world.launch();
    const auto other = world.runtime.makeSerialQueue("test.hider");
    bool hideReturned = false;
    // The application gets the drawing step as body and decides when to call it, which lets the
    // test start a hide from another queue while the apply is under way. The lambdas hold local
    // variables by reference, so run() has to finish before the test returns.
    FocusPresentationApplication application{sceneReceipt(1, 1, kSceneProfileA, 1), [&](const std::function<void()>& body) {
                                                 other->async([&] {
                                                     world.controller->hide();
                                                     hideReturned = true;
                                                 });
                                                 // Gives the other queue time to enter hide().
                                                 // Without this pause hideReturned could be false
                                                 // merely because the hide had not started.
                                                 world.runtime.sleep(0.01);
                                                 EXPECT_FALSE(hideReturned) << "the hide waits for the epoch lock";
                                                 body();
                                                 return FocusPresentationOutcome::applied;
                                             }};
    world.controller->applyFocusPresentation(sceneFocus(1), world.authorization(), world.validate(), application,
                                             [&](FocusPresentationOutcome outcome) { world.outcomes.push_back(outcome); });
    world.run();
    EXPECT_TRUE(hideReturned);
    EXPECT_EQ(world.outcomes, std::vector{FocusPresentationOutcome::applied});
    // hidePersistent comes last: the blocked hide goes ahead once the apply is done, so the
    // overlay does not stay on screen.
    EXPECT_EQ(world.hosts.persistent->calls, (std::vector<std::string>{"validateBackgrounds", "apply", "hidePersistent"}));
    EXPECT_EQ(world.controller->presentationEpoch(), 1u);
}

TEST(WorkAreaOverlayController, SlowDeliveriesAreTracedFromOneDisplayRefresh) {
    struct Case {
        double seconds;
        bool traced;
    };
    // The limit of 0.016 s is inclusive: 15.9 ms leaves no trace, while exactly 16 ms does.
    for (const Case c : {Case{0.0159, false}, Case{0.016, true}, Case{0.02, true}}) {
        SCOPED_TRACE(c.seconds);
        OverlayControllerWorld world;
        world.launch();
        world.applySeconds = c.seconds;
        world.focus(sceneFocus(1), sceneReceipt(1, 1, kSceneProfileA, 1));
        world.run();
        const auto traces = world.traces("overlay.delivery.applied");
        ASSERT_EQ(traces.size(), c.traced ? 1u : 0u);
        // An untraced case has an empty list, so reading traces[0] below would be out of range.
        if (!c.traced) continue;
        // Preparing takes no time in this world, so the total equals the apply time and one text
        // serves both fields.
        const std::string total = AppLog::millisecondsText(c.seconds);
        EXPECT_TRUE(traceHas(traces[0], "kind=focus")) << traces[0];
        EXPECT_TRUE(traceHas(traces[0], "outcome=applied"));
        EXPECT_TRUE(traceHas(traces[0], "applyMs=" + total));
        EXPECT_TRUE(traceHas(traces[0], "prepareMs=0.00"));
        EXPECT_TRUE(traceHas(traces[0], "totalMs=" + total));
    }
}

TEST(WorkAreaOverlayController, ReadsTheWindowListAtMostOncePerFiftyMilliseconds) {
    OverlayControllerWorld world;
    world.launch();
    for (int n = 0; n < 3; ++n) world.structure(sceneWorkspace());
    world.run();
    // The three structural requests share a single read, as they all fall within one interval.
    EXPECT_EQ(world.windowListReads, 1);
    // Moves time on by the full interval, after which the remembered list no longer counts and the
    // next request reads again.
    world.runtime.runMainLoopFor(0.05);
    world.structure(sceneWorkspace());
    world.run();
    EXPECT_EQ(world.windowListReads, 2);
}

TEST(WorkAreaOverlayController, AHideReadsTheWindowListAnewSoAWindowThatCoveredTheDisplaySinceSuppressesTheOverlay) {
    OverlayControllerWorld world;
    world.launch();
    world.structure(sceneWorkspace());
    world.run();
    ASSERT_EQ(world.hosts.persistent->applied.size(), 1u);
    // Within the memo's interval, the window takes the whole display and the
    // Desktop's overlays are hidden, as a Space change does.
    world.coverDisplay();
    // No time is advanced here, so the second read counted below comes from the hide dropping the
    // remembered list and not from its age.
    world.controller->hideAllOnMain();
    world.structure(sceneWorkspace());
    world.run();
    EXPECT_EQ(world.windowListReads, 2);
    EXPECT_EQ(world.hosts.persistent->applied.size(), 1u) << "nothing is drawn over the covering window";
    EXPECT_EQ(world.hosts.persistent->calls.back(), "hidePersistent");
}

TEST(WorkAreaOverlayController, ForwardsTheStackBarCallbacksToThePersistentHost) {
    OverlayControllerWorld world;
    int selections = 0;
    world.controller->setOnStackBarSelection([&](std::int64_t, const StackHUDItem&) { ++selections; });
    world.controller->setResizing(true);
    // Stops the test if no handler was passed on, since calling an empty std::function throws.
    // Neither launch() nor run() is needed before the handler and the resizing flag arrive.
    ASSERT_TRUE(world.hosts.persistent->onStackBarSelection);
    world.hosts.persistent->onStackBarSelection(1, {});
    EXPECT_EQ(selections, 1);
    EXPECT_TRUE(world.hosts.persistent->isResizing);
}

}  // namespace
}  // namespace corvane
