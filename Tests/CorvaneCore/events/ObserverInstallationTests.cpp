// Observer installation: the burst of attempts, back-off per process
// instance, the application notifications registered in order with retries,
// and terminations resolved to the instance that ended.

#include "EventSourceTestWorld.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using testing::EventSourceWorld;
using testing::ScriptedObserverHandle;
using testing::traceEvents;
using Kind = ManagedWindowEventKind;

// The first attempt of each burst: a burst spans 0.35 s.
std::vector<double> burstStarts(const std::vector<double>& times) {
    std::vector<double> starts;
    // A gap above 0.5 s opens a new burst. The widest gap inside one is 0.2 s, from 0.15 to 0.35,
    // so it cannot split. Each attempt is compared with the one before it, not with the start of
    // its burst, and starts are rounded to milliseconds so that exact comparison works on summed
    // times.
    for (std::size_t index = 0; index < times.size(); ++index) {
        if (index == 0 || times[index] - times[index - 1] > 0.5) starts.push_back(std::round(times[index] * 1000) / 1000);
    }
    return starts;
}

TEST(ObserverInstallation, AttemptsComeInOneBurstAndBackOffPerProcessInstance) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // Far more failures than the 28 attempts this test reaches, so no attempt succeeds and ends
    // the back-off.
    world.failingFactoryCalls = 1'000'000;
    world.makeSource(world.scriptedObservers()).start();

    world.run(0.5);
    // The delays equal the call times, so the four attempts are scheduled together from the start
    // of the burst. Chained one after another, the same delays would give 0, 0.05, 0.2 and 0.55.
    EXPECT_EQ(world.retries.delays(), (std::vector<double>{0, 0.05, 0.15, 0.35}));
    EXPECT_EQ(world.factoryCallTimes[pid], (std::vector<double>{0, 0.05, 0.15, 0.35}));

    // Failure n waits 3, 10, 30, 120 and then 300 s; the watchdog asks every 3 s.
    world.run(800);
    // The numbers fit a wait counted from the last attempt of a burst and rounded up to the next
    // watchdog tick: 0.35 + 3 = 3.35 gives 6, 6.35 + 10 = 16.35 gives 18, 18.35 + 30 = 48.35 gives
    // 51, 51.35 + 120 = 171.35 gives 174. The 300 s wait then repeats, giving 477 and 780.
    EXPECT_EQ(burstStarts(world.factoryCallTimes[pid]), (std::vector<double>{0, 6, 18, 51, 174, 477, 780}));
    EXPECT_EQ(world.factoryCallTimes[pid].size(), 7u * 4u);
}

TEST(ObserverInstallation, ANewProcessUnderTheSamePidIsNotHeldByTheOldOnesBackOff) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // Exactly one burst fails. Its back-off would hold the pid until 3.35 s, while the whole test
    // ends at 1.5 s, so a further attempt within that time can only come from the new instance.
    world.failingFactoryCalls = 4;
    world.makeSource(world.scriptedObservers()).start();
    world.run(1);

    world.world().quitApplication(pid);
    world.world().launchApplication({.pid = pid, .name = "Editor"});
    world.run(0.5);

    // The relaunch happens at 1 s, 0.65 s after the last failed attempt at 0.35, which is enough
    // for burstStarts to count it as a second burst.
    EXPECT_EQ(burstStarts(world.factoryCallTimes[pid]), (std::vector<double>{0, 1}));
    // Asserted rather than expected, because the next line dereferences the entry for this pid.
    ASSERT_TRUE(world.scripted.contains(pid));
    EXPECT_TRUE(world.scripted[pid]->attached);
}

TEST(ObserverInstallation, ASuccessfulAttemptDisarmsTheRestOfItsBurst) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // The attempt at 0 fails and the one at 0.05 succeeds, which leaves those at 0.15 and 0.35 to
    // find the observer in place.
    world.failingFactoryCalls = 1;
    world.makeSource(world.scriptedObservers()).start();
    world.run(1);

    // Cancelling does not stop the scheduled attempts; they find an observer.
    EXPECT_EQ(world.retries.cancellations(), 4);
    EXPECT_EQ(world.factoryCallTimes[pid], (std::vector<double>{0, 0.05}));
    // A late attempt that installed again would register this notification a second time.
    EXPECT_EQ(world.scripted[pid]->registrationCount("AXWindowCreated"), 1);
}

TEST(ObserverInstallation, UnsupportedFocusNotificationStillCountsAsInstalled) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.scriptedObservers(), false, [&](ManagedWindowEventSource::Parameters& parameters) {
        auto factory = parameters.observerFactory;
        // The factory is captured by value because the source calls this lambda after the
        // customizing function has returned and its local variable is gone.
        parameters.observerFactory = [factory](ProcessID pid) {
            auto handle = factory(pid);
            // The answer is set before the handle is returned, so it already governs the first
            // registration. The cast is unchecked and holds because scriptedObservers() supplies
            // the wrapped factory; with systemObservers() it would not be valid.
            std::static_pointer_cast<ScriptedObserverHandle>(handle)->registrationResult = [](const ScriptedObserverHandle::Registration& registration) {
                return registration.notification == "AXFocusedWindowChanged" ? AXError::notificationUnsupported : AXError::success;
            };
            return handle;
        };
    }).start();
    world.run(1);

    const auto& handle = world.scripted[pid];
    ASSERT_EQ(handle->registrations.size(), 2u);
    EXPECT_EQ(handle->registrations[0].notification, "AXWindowCreated");
    EXPECT_EQ(handle->registrations[1].notification, "AXFocusedWindowChanged");
    // Both application notifications carry the same refcon, so their callbacks lead back to one
    // observer context.
    EXPECT_EQ(handle->registrations[0].refcon, handle->registrations[1].refcon);
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.observer-installed").size(), 1u);
    EXPECT_EQ(handle->pendingListings.size(), 1u);  // the first enumeration
    EXPECT_EQ(handle->invalidations, 0);
}

TEST(ObserverInstallation, CannotCompleteIsRetriedFourTimesThenTheObserverIsRemoved) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // The fault is tied to the call and the notification name and is not lifted during the test,
    // so the first registration and each retry of it fail alike.
    world.world().injectApplicationFault(pid, SimAXFault{.call = AXCall::addNotification, .name = "AXWindowCreated", .error = AXError::cannotComplete});
    world.makeSource(world.systemObservers()).start();
    // The retries fall at 0.05, 0.2, 0.55 and 1.2 s, each delay counted from the failure before
    // it. Two seconds cover them and still end before the 3 s watchdog could start a new
    // installation.
    world.run(2);

    const std::string prefix = "event=autotile.ax.registration-retry-scheduled ";
    const std::string tail = " notification=AXWindowCreated pid=" + std::to_string(pid);
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.registration-retry-scheduled"),
              (std::vector<std::string>{prefix + "attempt=1 delayMs=50" + tail, prefix + "attempt=2 delayMs=150" + tail,
                                        prefix + "attempt=3 delayMs=350" + tail, prefix + "attempt=4 delayMs=650" + tail}));
    // Five failures are the first try plus four retries; the fifth schedules nothing more and
    // leads to the removal checked below.
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.observer-registration-failed").size(), 5u);
    EXPECT_TRUE(traceEvents(world.systemLog, "autotile.ax.observer-installed").empty());
    const auto observers = world.world().snapshot().observers;
    ASSERT_EQ(observers.size(), 1u);
    EXPECT_TRUE(observers.begin()->second.invalidated);
}

TEST(ObserverInstallation, RetriesWaitTheirDelaysAndResumeWithTheFailedNotification) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    std::vector<std::pair<std::string, double>> attempts;
    // Three refusals stay below the limit of four retries, so the third retry succeeds and the
    // observer survives.
    int failures = 3;
    world.makeSource(world.scriptedObservers(), false, [&](ManagedWindowEventSource::Parameters& parameters) {
        auto factory = parameters.observerFactory;
        parameters.observerFactory = [&, factory](ProcessID pid) {
            auto handle = factory(pid);
            std::static_pointer_cast<ScriptedObserverHandle>(handle)->registrationResult = [&](const ScriptedObserverHandle::Registration& registration) {
                // Recorded before the answer is chosen, so refused attempts appear in the list as
                // well.
                attempts.emplace_back(registration.notification, world.runtime.uptime());
                if (registration.notification == "AXFocusedWindowChanged" && failures > 0) {
                    --failures;
                    return AXError::cannotComplete;
                }
                return AXError::success;
            };
            return handle;
        };
    }).start();
    world.run(2);

    // AXWindowCreated appears once because a retry resumes at the notification that failed and
    // does not repeat those already accepted. The times add up the delays: 0.05, then 0.05 + 0.15
    // = 0.2, then 0.2 + 0.35 = 0.55.
    const std::vector<std::pair<std::string, double>> expected{
        {"AXWindowCreated", 0}, {"AXFocusedWindowChanged", 0}, {"AXFocusedWindowChanged", 0.05}, {"AXFocusedWindowChanged", 0.2},
        {"AXFocusedWindowChanged", 0.55}};
    ASSERT_EQ(attempts.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(attempts[index].first, expected[index].first);
        EXPECT_NEAR(attempts[index].second, expected[index].second, 1e-9) << index;
    }
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.observer-installed").size(), 1u);
    EXPECT_EQ(world.scripted[pid]->invalidations, 0);
}

TEST(ObserverInstallation, CannotCompleteWithoutAProcessInstanceIsNotRetried) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.scriptedObservers(), false, [&](ManagedWindowEventSource::Parameters& parameters) {
        // This resolver's instance lookup answers nothing, so the source has no process instance
        // to which a retry could be bound.
        parameters.routingHintResolver = AXWindowRoutingHintResolver(*world.platform.accessibility, false, std::nullopt, [](std::int32_t) {
            return std::optional<ProcessInstanceIdentity>();
        });
        auto factory = parameters.observerFactory;
        parameters.observerFactory = [factory](ProcessID pid) {
            auto handle = factory(pid);
            std::static_pointer_cast<ScriptedObserverHandle>(handle)->registrationResult = [](const auto&) { return AXError::cannotComplete; };
            return handle;
        };
    }).start();
    world.run(1);

    EXPECT_TRUE(traceEvents(world.systemLog, "autotile.ax.registration-retry-scheduled").empty());
    // The first cannotComplete removes the observer at once, where a known instance would have
    // been given four retries. The count of one factory call shows that the rest of the burst
    // makes no replacement within this second.
    EXPECT_EQ(world.scripted[pid]->invalidations, 1);
    EXPECT_EQ(world.factoryCalls[pid], 1);
}

TEST(ObserverInstallation, AnotherProcessUnderAnObservedPidGetsAnObserverOfItsOwn) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.scriptedObservers()).start();
    world.run(1);
    // Keeps the first handle itself, since the entry for this pid is replaced when a second
    // observer is made.
    const auto first = world.scripted[pid];

    // The pid now names a process that started later; no notice came.
    world.world().configure([&](SimDesktopState& state) { state.processes[pid].startTime.seconds += 100; });
    // Runs from 1 s to 4 s and so past the watchdog tick at 3 s. With no notice posted, that tick
    // is what discovers the changed start time.
    world.run(3);

    EXPECT_EQ(first->invalidations, 1);
    EXPECT_NE(world.scripted[pid], first);
    EXPECT_TRUE(world.scripted[pid]->attached);
}

TEST(ObserverInstallation, AnApplicationThatNoLongerPassesTheFilterLosesItsObserver) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.scriptedObservers()).start();
    world.run(1);

    world.world().configureApplication(pid, [](SimApplication& app) { app.activationPolicy = ActivationPolicy::prohibited; });
    // The changed policy is noticed at the watchdog tick at 3 s, which removes the observer
    // without asking the factory for another.
    world.run(3);

    EXPECT_EQ(world.scripted[pid]->invalidations, 1);
    EXPECT_EQ(world.factoryCalls[pid], 1);
}

TEST(ObserverInstallation, TerminationNamesTheInstanceThatEnded) {
    struct Case {
        const char* name;
        bool reportsLaunchDate;
        bool relaunchFirst;
        bool expectsInstance;
        bool expectsRecoveryTrace;
    };
    const Case cases[] = {
        {"launch date recorded", true, false, true, false},
        {"pid already reused", true, true, true, false},
        {"no launch date, one instance, pid gone", false, false, true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EventSourceWorld world;
        world.desktop.app("Editor");
        const ProcessID pid = world.desktop.pid("Editor");
        world.world().configureApplication(pid, [&](SimApplication& app) { app.reportsLaunchDate = entry.reportsLaunchDate; });
        // Read while the first instance still runs; after the quit the pid names either nothing or
        // its successor.
        const auto ended = world.instance(pid);
        world.makeSource(world.scriptedObservers()).start();
        world.run(1);
        const auto first = world.scripted[pid];

        if (entry.relaunchFirst) {
            // The notice of the quit arrives after the pid already runs anew.
            world.world().configure([&](SimDesktopState& state) { state.processes[pid].startTime.seconds += 100; });
            auto application = world.world().runningApplication(pid);
            world.world().configure([&](SimDesktopState& state) { state.processes[pid].alive = true; });
            world.events.clear();
            world.centers.workspace->post(std::string(workspace_notification::kApplicationDidTerminate),
                                          {{std::string(workspace_notification::kApplicationKey), application}});
        } else {
            // Cleared before the quit, because quitting is itself what brings the termination
            // notice in this branch.
            world.events.clear();
            world.world().quitApplication(pid);
        }
        // Far too short to reach the watchdog tick at 3 s, so the event and the removal come from
        // the notice alone.
        world.run(0.1);

        const auto terminated = world.eventsOf(Kind::applicationTerminated);
        ASSERT_EQ(terminated.size(), 1u);
        ASSERT_TRUE(terminated[0].routingHint);
        EXPECT_EQ(terminated[0].routingHint->evidence, WindowCandidateRoutingEvidence::pidOnly);
        EXPECT_EQ(terminated[0].routingHint->process, entry.expectsInstance ? ended : std::nullopt);
        EXPECT_EQ(first->invalidations, 1);
        EXPECT_EQ(traceEvents(world.systemLog, "window.lifecycle.termination-epoch-recovered").size(), entry.expectsRecoveryTrace ? 1u : 0u);
    }
}

TEST(ObserverInstallation, TerminationOfAnUnknownGoneProcessIsPublishedWithoutAnInstance) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // A filter that rejects every application keeps the source from observing Editor, so it has no
    // recorded instance to name when the pid ends.
    world.makeSource(world.scriptedObservers(), false, [](ManagedWindowEventSource::Parameters& parameters) {
        parameters.applicationFilter = [](const RunningApplication&) { return false; };
    }).start();
    world.run(1);

    world.world().quitApplication(pid);
    world.run(0.1);

    ASSERT_EQ(world.kinds(), std::vector<Kind>{Kind::applicationTerminated});
    // The whole hint is compared: it holds the pid and leaves process and address empty.
    EXPECT_EQ(world.events[0].routingHint, (WindowCandidateRoutingHint{.pid = pid}));
    EXPECT_EQ(world.factoryCalls.size(), 0u);
}

}  // namespace
}  // namespace corvane
