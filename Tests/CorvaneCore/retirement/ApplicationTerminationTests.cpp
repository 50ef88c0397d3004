// Every window of a quit application leaves the model at once, each in its
// own arbitrated transaction; what cannot be committed is retried for the
// whole process a second later.

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/retirement/RetirementLayoutWorld.hpp"

#include <gtest/gtest.h>
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

// The pid goes into both the event and its hint, but the process instance goes into the hint
// alone. Passing std::nullopt therefore gives an event that names a pid without saying which
// launch of it ended.
ManagedWindowEvent terminated(std::int32_t pid, std::optional<ProcessInstanceIdentity> process) {
    ManagedWindowEvent event;
    event.kind = ManagedWindowEventKind::applicationTerminated;
    event.pid = pid;
    event.observedAtUptime = 123;
    event.routingHint = WindowCandidateRoutingHint{.pid = pid, .process = process, .address = std::nullopt,
                                                   .evidence = WindowCandidateRoutingEvidence::pidOnly, .layerID = std::nullopt};
    return event;
}

// Windows 1 and 2 on the shown Desktop, 3 on Desktop 2, 4 only a canonical record.
struct TerminationWorld : RetirementLayoutWorld {
    explicit TerminationWorld(std::uint64_t seed = 0) : RetirementLayoutWorld(seed) {
        fill(main(), pool, 1, {1});
        fill(main(), pool, 2, {2});
        fill(*other->activeLayer(), pool, 1, {3});
        // Window 4 is registered without being put in a stack, so it has a record but no Desktop,
        // and its retirement does not depend on any Desktop.
        registerDetached(pool(4));
    }
    std::size_t deferrals() const { return traces("window.retirement.process-cleanup-deferred").size(); }
    // One flag for each window in number order. Windows 1 to 3 are looked for on the Desktops and
    // window 4 in the registry, so {true, true, true, false} means that just the detached record
    // has gone.
    std::vector<bool> held() const { return {anyDesktopHolds(1), anyDesktopHolds(2), anyDesktopHolds(3), registry->record(pool(4)->trackingID()).has_value()}; }
};

TEST(ApplicationTerminationTest, EveryWindowOfTheProcessInstanceIsRetiredOnceEach) {
    TerminationWorld world;
    // One more window, whose number was never learnt; another instance's window stays.
    world.pool.add({.number = 5, .windowID = std::nullopt});
    // The pid is the same but the launch date is 2000 instead of 1000, which makes this another
    // process instance. Matching by pid alone would retire it too.
    world.pool.add({.number = 6, .launchDate = Date{2000}, .windowID = 1006});
    fill(world.main(), world.pool, 2, {2, 5, 6});
    // Windows 1 to 4 and the added window 5 make five, and each gets its own commit and its own
    // completed trace below.
    EXPECT_EQ(world.terminate(), 5);
    EXPECT_EQ(world.held(), (std::vector{false, false, false, false}));
    EXPECT_FALSE(world.anyDesktopHolds(5));
    EXPECT_TRUE(world.anyDesktopHolds(6));
    EXPECT_EQ(world.traces("window.retirement.committed").size(), 5u);
    EXPECT_EQ(world.traces("workspace.window-lifecycle.completed").size(), 5u);
    EXPECT_EQ(world.deferrals(), 0u);
    // A process with nothing left: nothing to do, nothing retried.
    world.systemLog.clear();
    EXPECT_EQ(world.terminate(), 0);
    // Two seconds go past the one-second retry delay, so a retry left pending would show up in the
    // cleared log.
    world.runtime.advance(2);
    EXPECT_TRUE(world.traces("window.retirement").empty());
}

// A pid can be given to a later process, so a pid without a launch date does not say whose windows
// are to go. Such a termination is withheld as a whole, and terminate() answers -1, as distinct
// from 0 for a process that has nothing left.
TEST(ApplicationTerminationTest, WithoutAProcessInstanceNothingIsRetired) {
    TerminationWorld world;
    EXPECT_EQ(world.retiring->windowRetirement().closureEventForApplicationTermination(terminated(100, std::nullopt)), std::nullopt);
    EXPECT_EQ(world.terminate(std::nullopt, 100), -1);
    // An instance whose pid, 101, differs from the event's 100 is refused just like a missing one.
    EXPECT_EQ(world.terminate(ProcessInstanceIdentity{101, Date{1000}}, 100), -1);
    EXPECT_EQ(world.traces("window.retirement.withheld"),
              (std::vector<std::string>(2, "event=window.retirement.withheld eventKind=applicationTerminated pid=100 withholdingReason=process-epoch-unavailable")));
    EXPECT_EQ(world.held(), (std::vector{true, true, true, true}));
}

TEST(ApplicationTerminationTest, TheClosureEventComesOnlyWhenTheInstanceOwnedTheFocusedWindow) {
    TerminationWorld world;
    // The baseline records window 2 as the focused one at the profile's current revision. The
    // closure event further down is derived from it, and its hint names that window.
    world.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        state.focusBaseline = WindowClosureFocusBaselineSnapshot{world.profile->nativeSpaceID(), world.profile->revision(), world.pool(2)->trackingID(),
                                                                 world.pool(2)->nativeWindowIdentity(), 2};
    });
    // Pid 100 with launch date 999 is another instance than the one owning window 2, so the
    // matching pid is not enough.
    EXPECT_EQ(world.retiring->windowRetirement().closureEventForApplicationTermination(terminated(100, ProcessInstanceIdentity{100, Date{999}})), std::nullopt);
    auto notTerminated = terminated(100, kPooledProcess);
    // The process instance is now the right one, which leaves the event kind as the sole reason
    // for an empty answer.
    notTerminated.kind = ManagedWindowEventKind::applicationLaunched;
    EXPECT_EQ(world.retiring->windowRetirement().closureEventForApplicationTermination(notTerminated), std::nullopt);

    const auto closure = world.retiring->windowRetirement().closureEventForApplicationTermination(terminated(100, kPooledProcess));
    ASSERT_TRUE(closure.has_value());
    EXPECT_EQ(closure->kind, ManagedWindowEventKind::windowDestroyed);
    EXPECT_EQ(closure->pid, 100);
    EXPECT_EQ(closure->observedAtUptime, 123);
    EXPECT_EQ(closure->destructionEvidence, WindowDestructionEvidence::applicationTermination);
    // The termination event had no address; this one is filled in from the focused window: pid 100
    // and window number 1002 for window 2. The evidence stays pidOnly, as in the source event.
    EXPECT_EQ(closure->routingHint, (WindowCandidateRoutingHint{.pid = 100, .process = kPooledProcess, .address = WindowServerAddress{100, 1002},
                                                               .evidence = WindowCandidateRoutingEvidence::pidOnly, .layerID = std::nullopt}));
    EXPECT_EQ(closure->launchContext, std::nullopt);
}

TEST(ApplicationTerminationTest, AnExplicitOperationAfterPreparationDefersTheWholeProcessOnce) {
    TerminationWorld world;
    // This call prepares the pass and queues it; the commits come when the runtime is run below.
    // That leaves a gap for the explicit operation.
    world.retiring->windowRetirement().enqueueAutomaticApplicationTermination(kPooledProcess, 100);
    const auto token = world.operations.beginExplicitOperation();
    // The operation is already over when the pass commits, yet its having begun after the
    // preparation is enough to hold back the three windows on Desktops.
    world.operations.endExplicitOperation(*token);
    world.runtime.runUntilIdle(0);
    // The detached record needs no Desktop's authority and goes at once.
    EXPECT_EQ(world.held(), (std::vector{true, true, true, false}));
    EXPECT_EQ(world.deferrals(), 1u);

    // The two steps bracket the retry: at 0.99 s nothing more has gone, and at 1.01 s everything
    // has.
    world.runtime.advance(0.99);
    EXPECT_EQ(world.held(), (std::vector{true, true, true, false}));
    world.runtime.advance(0.02);
    EXPECT_EQ(world.held(), (std::vector{false, false, false, false}));
    // The count is still 1, so the three windows held back shared one deferral and the retry had
    // nothing to defer again.
    EXPECT_EQ(world.deferrals(), 1u);
}

TEST(ApplicationTerminationTest, LiveClosureClaimsHoldTheirWindowsAndTheProcessIsRetriedEverySecondUntilTheyEnd) {
    TerminationWorld world;
    // Closure work owns window 1; window 4 is reserved until 2.5 s from now.
    world.closure.setClosureWork({.focusOwnerProfileIDs = {}, .identitiesBlockingRetirement = {*world.pool(1)->nativeWindowIdentity()}, .withheldFallbacks = {}});
    // The intent revision is copied from the state under the same lock that stores the
    // reservation, so no change can slip in between the two.
    world.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        WindowClosurePreflightReservation token;
        token.nativeIdentity = *world.pool(4)->nativeWindowIdentity();
        token.deadlineUptime = world.now() + 2.5;
        token.knownIntentRevision = state.knownIntentRevision;
        state.reservationsByIdentity[token.nativeIdentity] = {.token = token};
    });
    // Windows 2 and 3 go. Window 1 is blocked by the closure work and window 4 by its reservation.
    EXPECT_EQ(world.terminate(), 2);
    // A second deferring pass while the retry is pending schedules nothing.
    EXPECT_EQ(world.terminate(), 0);
    EXPECT_EQ(world.deferrals(), 1u);
    EXPECT_EQ(world.held(), (std::vector{true, false, false, true}));

    // Window 1 is now free for the first retry, at about 1 s. Window 4 is reserved until 2.5 s, so
    // the retries at about 1 s and 2 s must leave it and the one at about 3 s takes it. The
    // advances stop just past each of them, at 1.01, 2.01 and 3.01 s.
    world.closure.setClosureWork({});
    world.runtime.advance(1.01);
    EXPECT_EQ(world.held(), (std::vector{false, false, false, true}));
    world.runtime.advance(1.0);
    EXPECT_EQ(world.held(), (std::vector{false, false, false, true}));
    world.runtime.advance(1.0);
    EXPECT_EQ(world.held(), (std::vector{false, false, false, false}));
}

// The closure claim of window 1 waits for its disappearance to be
// corroborated; the end of its process is that corroboration.
TEST(ApplicationTerminationTest, AClosureClaimWaitingOnAWindowOfTheProcessIsRetriedAtOnceNotAtItsNextDelay) {
    TerminationWorld world;
    WindowClosurePreflightReservation token;
    token.id = world.pool(1)->trackingID();
    token.nativeIdentity = *world.pool(1)->nativeWindowIdentity();
    // The deadline lies well past the 0.11 s retry delay, so the claim is still live when the
    // process ends.
    token.deadlineUptime = world.now() + 1.5;
    world.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        token.knownIntentRevision = state.knownIntentRevision;
        state.reservationsByIdentity[token.nativeIdentity] = {.token = token};
    });
    int retries = 0;
    // The clock is not advanced between arming this delay and ending the process, and the trace
    // below names process-terminated as the wake source. Together they tell the early retry from
    // the delayed one.
    world.closure.scheduleReservationRetry(token, 0.11, [&] { ++retries; });

    world.terminate();
    EXPECT_EQ(retries, 1) << "retried with the process's end";
    EXPECT_EQ(world.traces("workspace.window-closure.corroboration-retry-woken"),
              (std::vector<std::string>{"event=workspace.window-closure.corroboration-retry-woken claims=1 pid=100 wakeSource=process-terminated"}));
    // Half a second goes past the 0.11 s delay. A timer that still fired its retry would raise the
    // count to 2.
    world.runtime.advance(0.5);
    EXPECT_EQ(retries, 1) << "the delay armed before the end claims nothing more";
}

TEST(ApplicationTerminationTest, AThrowingCommitRestoresTheModelAndRevisionReportsItAndRetries) {
    TerminationWorld world;
    // Taken before the pass, so that a commit that raised the revision and was then undone without
    // restoring it would be noticed.
    const auto revision = world.other->revision();
    // A sleep between the arbiter's checks and the commit makes the authorisation stale under the judge's lock.
    int checks = 0;
    // Counting to three lets windows 1 and 2 commit and puts the judge to sleep when it is window
    // 3's turn, after its check and before its commit.
    world.closure.onRetirementCheck = [&] {
        if (++checks == 3) world.judge->enterSleepingQuarantine();
    };
    world.terminate();
    // The sleep also makes the detached record's authorisation stale: refused, not thrown.
    EXPECT_EQ(world.held(), (std::vector{false, false, true, true}));
    EXPECT_EQ(world.other->revision(), revision);
    EXPECT_EQ(stackOf(*world.other->activeLayer(), 1), (Numbers{3}));
    const auto rejected = world.traces("window.retirement.withheld");
    // Just one trace is expected: window 3's thrown commit is reported as withheld, while the
    // refusal of window 4 leaves no such trace.
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_NE(rejected[0].find("trackingID=" + world.pool(3)->trackingID().uuidString()), std::string::npos) << rejected[0];
    EXPECT_NE(rejected[0].find("withholdingReason=commit-rejected"), std::string::npos) << rejected[0];
    // The space after the number keeps pid=100 from matching a longer pid such as 1001; the next
    // check is closed off the same way.
    EXPECT_NE(rejected[0].find("pid=100 "), std::string::npos) << rejected[0];
    EXPECT_NE(rejected[0].find(" transitionGeneration=0 "), std::string::npos) << rejected[0];
    EXPECT_EQ(world.deferrals(), 1u);

    world.closure.onRetirementCheck = {};
    // The test does not wake the judge. The retry succeeds because it is authorised afresh, after
    // the sleep that made the earlier authorisations stale.
    world.runtime.advance(1.01);
    EXPECT_EQ(world.held(), (std::vector{false, false, false, false}));
}

TEST(ApplicationTerminationTest, NoRetryWhileShuttingDownOrOnceTheLayoutManagerIsGone) {
    {
        TerminationWorld world;
        // After shutdown the pass retires nothing and still logs its deferral, but arms no retry:
        // three seconds would have been enough for several.
        world.closure.shutdown();
        world.terminate();
        EXPECT_EQ(world.deferrals(), 1u);
        world.runtime.advance(3);
        EXPECT_EQ(world.held(), (std::vector{true, true, true, true}));
    }
    {
        TerminationWorld world;
        world.closure.setClosureWork({.focusOwnerProfileIDs = {}, .identitiesBlockingRetirement = {*world.pool(1)->nativeWindowIdentity()}, .withheldFallbacks = {}});
        world.terminate();
        // The block is lifted before the manager goes, so window 1 can stay for one reason alone:
        // the pending retry finds no layout manager to work with. The retry must neither keep the
        // manager alive nor touch it afterwards.
        world.closure.setClosureWork({});
        world.retiring.reset();
        world.runtime.advance(3);
        EXPECT_TRUE(world.anyDesktopHolds(1));
    }
}

TEST(ApplicationTerminationTest, SleepWakeNotesAndQuitsInterleaveWithoutDeadlockAndEveryWindowEndsRetired) {
    // The runtime handed to the callback is not used. The world builds its own from the seed, so
    // each seed gives one repeatable interleaving of the three actors.
    forEachSeed(32, [](DeterministicRuntime&, std::uint64_t seed) {
        TerminationWorld world(seed);
        const auto actors = world.runtime.makeConcurrentQueue("retirement-actors", 3);
        actors->async([&] {
            world.retiring->windowRetirement().noteAutomaticSystemWillSleep();
            world.judge->reinforceWakeRecovery(std::nullopt, {});
        });
        actors->async([&] { world.retiring->windowRetirement().enqueueAutomaticApplicationTermination(kPooledProcess, 100); });
        actors->async([&] {
            // Window 1 is also reported destroyed on its own, so this note and the quit race to
            // retire it. The end state has to be the same whichever comes first.
            world.retiring->windowRetirement().noteAutomaticWindowDestroyed(*world.pool(1)->nativeWindowIdentity(), world.now(), std::nullopt,
                                                         WindowDestructionEvidence::applicationTermination);
        });
        // A sleep or wake that overtakes the pass stales its authorisations; the retries finish the job.
        ASSERT_TRUE(world.runtime.runUntilIdle(30));
        EXPECT_EQ(world.held(), (std::vector{false, false, false, false}));
    });
}

}  // namespace
}  // namespace corvane::testing
