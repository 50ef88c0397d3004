// The event source's lifecycle and publishing, and the road of a window from
// its application's launch to its closing, over the simulated Accessibility.

#include "EventSourceTestWorld.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

#include <unordered_map>

namespace corvane {
namespace {

using testing::EventSourceWorld;
using testing::traceEvents;
using Kind = ManagedWindowEventKind;

// The generation counts changes of state, not calls: the first start makes it 1, the first stop 2
// and the last start 3, while the repeated start and stop leave it alone. The observer count shows
// the same from outside: a second start must not register the three workspace observers twice, and
// a stop has to remove all of them.
TEST(ManagedWindowEventSource, StartingTwiceIsOneStartAndEachStopAndStartAdvancesTheGeneration) {
    EventSourceWorld world;
    auto& source = world.makeSource(world.systemObservers());

    source.start();
    const auto observers = world.centers.workspace->observerCount();
    source.start();
    EXPECT_EQ(source.lifecycleGeneration(), 1u);
    EXPECT_EQ(world.centers.workspace->observerCount(), observers);
    EXPECT_EQ(observers, 3u);

    source.stop();
    source.stop();
    EXPECT_EQ(world.centers.workspace->observerCount(), 0u);
    source.start();
    EXPECT_EQ(source.lifecycleGeneration(), 3u);
    EXPECT_FALSE(source.isStopped());
}

TEST(ManagedWindowEventSource, ANeverStartedSourceObservesAndPublishesNothing) {
    EventSourceWorld world;
    auto& source = world.makeSource(world.systemObservers());
    // Stopping a source that was not started is harmless and does not advance the generation.
    source.stop();
    world.desktop.app("Editor").window("Notes");
    // Hands the source a notification directly, past any observer, so it is the source's own state
    // that has to reject it. Neither an event nor an overlay notice may come of it.
    source.handleAXNotification({.notification = "AXMoved", .pid = world.desktop.pid("Editor")});
    world.run();

    EXPECT_EQ(source.lifecycleGeneration(), 0u);
    EXPECT_TRUE(world.events.empty());
    EXPECT_EQ(world.overlayNotices(), 0u);
    EXPECT_EQ(world.factoryCalls.size(), 0u);
}

TEST(ManagedWindowEventSource, LaunchedApplicationIsObservedAndItsNewWindowAnnouncedOnceWithItsIdentity) {
    EventSourceWorld world;
    world.makeSource(world.systemObservers()).start();
    world.run();

    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.run();
    // Checked before any window exists: the launch alone has to install the observer, because the
    // window opened next is announced through it.
    ASSERT_EQ(world.kinds(), std::vector<Kind>{Kind::applicationLaunched});
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.observer-installed"), std::vector<std::string>{"event=autotile.ax.observer-installed pid=" + std::to_string(pid)});

    world.desktop.window("Notes");
    world.run();

    const auto created = world.eventsOf(Kind::windowCreated);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].pid, pid);
    ASSERT_TRUE(created[0].routingHint);
    EXPECT_EQ(created[0].routingHint->nativeIdentity(), world.identity(world.desktop.windowNumber("Notes")));
    EXPECT_EQ(created[0].standardWindowAtCreation, true);
    EXPECT_EQ(world.eventsOf(Kind::focusedWindowChanged).size(), 1u);
    // Two callbacks stand behind the two events checked above, the creation and the change of
    // focus.
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.callback-delivered").size(), 2u);
}

// A closed window's element can no longer be asked which window it was, so the identity has to
// come from what the source learned while the window was open. The second window, Draft, makes a
// wrong answer possible and so gives the check its meaning.
TEST(ManagedWindowEventSource, ClosingAnObservedWindowNamesTheExactWindowAlthoughItsElementIsGone) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes").window("Draft");
    world.makeSource(world.systemObservers()).start();
    world.run();
    world.events.clear();

    const WindowNumber notes = world.desktop.windowNumber("Notes");
    world.world().closeWindow(notes);
    world.run();

    const auto destroyed = world.eventsOf(Kind::windowDestroyed);
    ASSERT_EQ(destroyed.size(), 1u);
    ASSERT_TRUE(destroyed[0].routingHint);
    EXPECT_EQ(destroyed[0].routingHint->nativeIdentity(), world.identity(notes));
    EXPECT_EQ(destroyed[0].destructionEvidence, std::nullopt);
}

TEST(ManagedWindowEventSource, GeometryNotificationsOfObservedWindowsBecomeTheirEvents) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes");
    world.makeSource(world.systemObservers()).start();
    world.run();
    world.events.clear();

    const WindowNumber notes = world.desktop.windowNumber("Notes");
    world.world().moveWindow(notes, {200, 200, 800, 600});
    // Keeps the origin and changes just the size, so the two calls give one windowMoved and one
    // windowResized.
    world.world().moveWindow(notes, {200, 200, 700, 500});
    world.world().setWindowTitle(notes, "Notes 2");
    world.world().setWindowMinimized(notes, true);
    world.run();

    // The known window's new title needs no resolving: it comes first, ahead
    // of the notices still being resolved, which keep their order.
    EXPECT_EQ(world.kinds(), (std::vector<Kind>{Kind::windowVisibilityChanged, Kind::windowMoved, Kind::windowResized, Kind::windowVisibilityChanged,
                                                Kind::focusedWindowChanged}));
    // A new title and a minimized window both arrive as windowVisibilityChanged; titleChanged is
    // what tells the first event from the fourth.
    EXPECT_TRUE(world.events[0].titleChanged);
    EXPECT_FALSE(world.events[3].titleChanged);
    EXPECT_EQ(world.events[0].routingHint->nativeIdentity(), world.identity(notes));
    EXPECT_EQ(world.events[1].routingHint->nativeIdentity(), world.identity(notes));
}

TEST(ManagedWindowEventSource, EveryWindowIsAnnouncedAndReportedGoneOnceUnderEveryInterleaving) {
    // Each seed builds a new world, so the order in which pending work runs can differ from seed
    // to seed. The expectations below therefore speak of counts and not of the sequence of events.
    forEachSeed(12, [](std::uint64_t seed) {
        EventSourceWorld world(seed);
        world.desktop.app("Editor").window("Notes");
        const ProcessID editor = world.desktop.pid("Editor");
        world.makeSource(world.systemObservers()).start();
        // Launched straight after the start, without running the world in between, so the source's
        // own start-up work and the news of this launch are pending together.
        world.desktop.app("Viewer");
        const ProcessID viewer = world.desktop.pid("Viewer");
        world.run(0.5);

        std::vector<WindowNumber> opened;
        for (int index = 0; index < 3; ++index) {
            // Windows 0 and 2 go to the editor, window 1 to the viewer. Closing the first two thus
            // ends one window in an application that was there before the start and one in an
            // application launched after it.
            opened.push_back(world.world().openWindow({.pid = index % 2 == 0 ? editor : viewer, .title = "W" + std::to_string(index)}));
        }
        world.run(0.5);
        world.world().closeWindow(opened[0]);
        world.world().closeWindow(opened[1]);
        world.run(4);

        std::unordered_map<NativeWindowIdentity, int> created;
        std::unordered_map<NativeWindowIdentity, int> destroyed;
        for (const auto& event : world.events) {
            // Events without a hint, or with a hint that names no window, are left out of the
            // counts.
            const auto identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
            if (event.kind == Kind::windowCreated && identity) ++created[*identity];
            if (event.kind == Kind::windowDestroyed && identity) ++destroyed[*identity];
        }
        // A window created while an enumeration of its process runs may be
        // announced by its own notification and again by that enumeration.
        for (const WindowNumber window : opened) EXPECT_GE(created[world.identity(window)], 1) << window;
        // Looking up an identity that was not announced adds it with a count of 0, which fails the
        // check. The destroyed map is not read that way, as such an entry would distort its size.
        // Its size of 2 also shows that the windows left open were not reported gone.
        EXPECT_EQ(created[world.identity(world.desktop.windowNumber("Notes"))], 1);
        EXPECT_EQ(destroyed.size(), 2u);
        for (const auto& [identity, count] : destroyed) EXPECT_EQ(count, 1);
    });
}

TEST(ManagedWindowEventSource, ActivationsAreEventsButInstallNothing) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    auto& source = world.makeSource(world.scriptedObservers());
    source.start();
    world.run();
    // A copy made after the start, to compare with the calls after the activation: the application
    // is already observed, so becoming active must not ask the factory for another observer.
    const auto calls = world.factoryCalls;
    world.events.clear();

    world.world().activateApplication(world.desktop.pid("Editor"));
    world.run(0.1);

    EXPECT_EQ(world.kinds(), std::vector<Kind>{Kind::applicationActivated});
    EXPECT_EQ(world.events[0].routingHint, std::nullopt);
    EXPECT_EQ(world.factoryCalls, calls);
}

TEST(ManagedWindowEventSource, ExactModeDeliversOnlyLifecycleEvidenceButAlwaysPostsTheOverlayNotice) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // The second argument switches on the exact mode. In it the activation, the new window and the
    // move below give no events, while the overlay notice is still posted for them.
    auto& source = world.makeSource(world.systemObservers(), true);
    source.start();
    world.run();

    world.world().activateApplication(pid);
    world.desktop.window("Notes");
    world.run();
    const WindowNumber notes = world.desktop.windowNumber("Notes");
    world.world().moveWindow(notes, {300, 300, 800, 600});
    world.run();
    EXPECT_TRUE(world.events.empty());
    EXPECT_GT(world.overlayNotices(), 0u);

    // Taken while the window is open, to compare with the hint that arrives after it has closed.
    const auto identity = world.identity(notes);
    world.world().closeWindow(notes);
    world.run();
    world.world().quitApplication(pid);
    world.run();

    EXPECT_EQ(world.kinds(), (std::vector<Kind>{Kind::windowDestroyed, Kind::applicationTerminated}));
    EXPECT_EQ(world.events[0].routingHint->nativeIdentity(), identity);
}

TEST(ManagedWindowEventSource, HintsOfAnotherPidOrInvalidHintsAreDroppedButTheEventIsDelivered) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.scriptedObservers()).start();
    world.run();
    world.events.clear();

    const WindowCandidateRoutingHint otherPid{.pid = pid + 1};
    // Carries the right pid, so it is dropped for its own content and not for belonging to another
    // process.
    const WindowCandidateRoutingHint invalid{.pid = pid, .address = WindowServerAddress{pid, 5}, .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
    world.source->handleAXNotification({.notification = "AXMoved", .pid = pid, .routingHint = otherPid, .observedAtUptime = 7});
    world.source->handleAXNotification({.notification = "AXResized", .pid = pid, .routingHint = invalid});

    // Checked without running the world first: the source delivers these events before the call
    // returns. Losing the hint costs the event nothing else, as the uptime of 7 is passed on
    // unchanged.
    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[0].routingHint, std::nullopt);
    EXPECT_EQ(world.events[0].observedAtUptime, 7);
    EXPECT_EQ(world.events[1].routingHint, std::nullopt);
    EXPECT_EQ(world.events[1].kind, Kind::windowResized);
}

TEST(ManagedWindowEventSource, StoppingForgetsEveryObserverAndDropsLateWork) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes");
    auto& source = world.makeSource(world.systemObservers());
    source.start();
    world.run();
    world.events.clear();

    // A callback already on its way when the source stops.
    world.world().moveWindow(world.desktop.windowNumber("Notes"), {10, 10, 800, 600});
    // The world has not run since the move, so its callback is still pending here. The source has
    // to drop it when it arrives, and the second move below checks that no observer reports
    // anything new.
    source.stop();
    world.run();
    world.world().moveWindow(world.desktop.windowNumber("Notes"), {20, 20, 800, 600});
    world.run(4);

    EXPECT_TRUE(world.events.empty());
    // Stopping also has to invalidate the observer itself, not just ignore what it delivers.
    EXPECT_EQ(world.world().snapshot().observers.begin()->second.invalidated, true);
}

}  // namespace
}  // namespace corvane
