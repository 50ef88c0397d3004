// The callback token registry and the observer handle over the simulated
// Accessibility: tokens, currency of registrations, window listings and
// removal confirmations.

#include "CorvaneCore/events/ManagedWindowAXCallbackDelivery.hpp"
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"
#include "CorvaneCore/events/SystemManagedWindowObserverHandle.hpp"
#include "EventSourceTestWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/system/ManualDispatchQueue.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

using testing::EventSourceWorld;
using testing::traceEvents;

// The context gets an empty weak reference to its source, so a callback that reached it would find
// no source to tell. That is enough for tests of tokens and registrations.
std::shared_ptr<ManagedWindowObserverContext> makeContext(EventSourceWorld& world, ProcessID pid) {
    return std::make_shared<ManagedWindowObserverContext>(std::weak_ptr<ManagedWindowEventSource>(), pid, 1, 1, world.instance(pid),
                                                          world.makeResolver(), world.clock);
}

TEST(ManagedWindowCallbackRegistry, TokensStartAtOneAndAreNeverReused) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const auto context = makeContext(world, world.desktop.pid("Editor"));
    ManagedWindowCallbackRegistry registry;

    EXPECT_EQ(registry.registerContext(context), 1u);
    // Registering the same context again gives a new token; tokens count registrations, not
    // contexts.
    EXPECT_EQ(registry.registerContext(context), 2u);
    registry.retire(2);
    // Token 2 was the highest when it was retired, and the next one is still 3. A late callback
    // carrying 2 can therefore not reach a context registered after it.
    EXPECT_EQ(registry.registerContext(context), 3u);
    // Retiring one token leaves the other token of the same context working.
    EXPECT_EQ(registry.context(1), context);
    EXPECT_EQ(registry.context(2), nullptr);
    // Zero is never handed out, and 99 has not been yet. Both are looked up without an error.
    EXPECT_EQ(registry.context(0), nullptr);
    EXPECT_EQ(registry.context(99), nullptr);
}

TEST(ManagedWindowObserverHandle, CallbacksWithoutACurrentTokenAreDroppedSilently) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes");
    const ProcessID pid = world.desktop.pid("Editor");
    // The token is registered and retired at once, so it was once valid, unlike the 0 used next to
    // it below.
    const auto token = world.registry.registerContext(makeContext(world, pid));
    world.registry.retire(token);

    const AXElement window = world.world().element(world.desktop.windowNumber("Notes"));
    managedWindowAXCallback(world.observerServices, window, "AXWindowCreated", 0);
    managedWindowAXCallback(world.observerServices, window, "AXWindowCreated", token);
    // Runs whatever the two callbacks may have queued, so the empty log covers delayed handling
    // too.
    world.run();

    EXPECT_TRUE(traceEvents(world.systemLog).empty());
}

TEST(ManagedWindowObserverHandle, RegistrationsThatAreNoLongerCurrentFailLaterWithoutASystemCall) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    auto handle = SystemManagedWindowObserverHandle::make(pid, world.observerServices);
    ASSERT_NE(handle, nullptr);
    const auto token = world.registry.registerContext(makeContext(world, pid));
    std::vector<AXError> results;
    const auto record = [&](AXError code) { results.push_back(code); };

    // Retires the token before the handle uses it, while the handle itself stays valid.
    world.registry.retire(token);
    handle->addNotification("AXWindowCreated", AXElement::application(pid), token, record);
    // The failure is not reported from inside addNotification(), so a caller is not called back
    // while it is still registering.
    EXPECT_TRUE(results.empty());
    world.run();
    EXPECT_EQ(results, std::vector<AXError>{AXError::invalidUIElementObserver});
    // The simulated observer has no registrations, which shows that the request was refused before
    // it reached Accessibility.
    EXPECT_TRUE(world.world().snapshot().observers.begin()->second.registrations.empty());

    const auto current = world.registry.registerContext(makeContext(world, pid));
    handle->addNotification("AXWindowCreated", AXElement::application(pid), current, record);
    world.run();
    // The opposite case: the token is still current, but the handle is invalidated. Either
    // condition alone is enough to refuse a registration, with the same error.
    handle->invalidate();
    handle->addNotification("AXFocusedWindowChanged", AXElement::application(pid), current, record);
    EXPECT_EQ(results.size(), 2u);
    world.run();
    EXPECT_EQ(results, (std::vector<AXError>{AXError::invalidUIElementObserver, AXError::success, AXError::invalidUIElementObserver}));
}

TEST(ManagedWindowObserverHandle, ARegistrationTheSchedulerCannotQueueCompletesWithCannotComplete) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    // This queue runs nothing until runAll(), so registrations pile up and the scheduler reaches
    // its limit.
    auto workers = std::make_shared<testing::ManualDispatchQueue>("corvane.ax-registration");
    auto services = std::make_shared<ManagedWindowObserverServices>(world.runtime, world.platform.accessibility,
                                                                    AXRegistrationScheduler::make(workers, 1, 1), world.registry, world.removals, world.log);
    auto handle = SystemManagedWindowObserverHandle::make(pid, services);
    const auto token = world.registry.registerContext(makeContext(world, pid));
    std::vector<AXError> results;

    // Three identical requests against a scheduler built with 1 and 1: two are held and one finds
    // no room.
    for (int index = 0; index < 3; ++index) {
        handle->addNotification("AXWindowCreated", AXElement::application(pid), token, [&](AXError code) { results.push_back(code); });
    }
    world.run();
    // The refused request is answered while the workers have done nothing, so it does not wait for
    // the others.
    EXPECT_EQ(results, std::vector<AXError>{AXError::cannotComplete});
    workers->runAll();
    world.run();
    // Once the workers run, the first held request succeeds. The second asks for the same
    // notification on the same element and is told that it is already registered.
    EXPECT_EQ(results, (std::vector<AXError>{AXError::cannotComplete, AXError::success, AXError::notificationAlreadyRegistered}));
    // The handle's waiting registrations hold it through the scheduler it
    // holds: it is invalidated, as its owner does, before the test ends.
    handle->invalidate();
    workers->runAll();
    world.run();
}

TEST(ManagedWindowObserverHandle, WindowListingsTellAnUnreadableListFromAnEmptyOne) {
    struct Case {
        const char* name;
        // An unset answer leaves the simulated application's own window list in place. Otherwise
        // the attribute is replaced by a value or an error.
        std::optional<std::expected<PlistValue, AXError>> answer;
        // Unset means that the listing has to be reported as unreadable, which differs from a
        // count of 0.
        std::optional<std::size_t> expectedCount;
    };
    // Only the second row may give an empty list. If the unreadable rows did so too, a failed read
    // would look like an application whose windows had all closed.
    const Case cases[] = {
        {"the application's windows", std::nullopt, 2},
        {"an empty list", PlistValue(PlistList{}), 0},
        {"not a list", PlistValue("windows"), std::nullopt},
        {"a list of other values", PlistValue::list({PlistValue(1)}), std::nullopt},
        {"an error", std::unexpected(AXError::cannotComplete), std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EventSourceWorld world;
        world.desktop.app("Editor").window("Notes").window("Draft");
        const ProcessID pid = world.desktop.pid("Editor");
        if (entry.answer) world.world().configureApplication(pid, [&](SimApplication& app) { app.attributeOverrides.insert_or_assign("AXWindows", *entry.answer); });
        auto handle = SystemManagedWindowObserverHandle::make(pid, world.observerServices);
        // The outer optional tells whether the callback ran, the inner one whether the list could
        // be read. One level could not tell an unreadable list from a missing answer.
        std::optional<std::optional<std::vector<AXElement>>> result;

        handle->requestWindows(pid, [&](std::optional<std::vector<AXElement>> windows) { result = std::move(windows); });
        // The answer comes later, through the runtime, and not from inside requestWindows().
        EXPECT_FALSE(result.has_value());
        world.run();

        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->has_value(), entry.expectedCount.has_value());
        if (entry.expectedCount && *result) {
            EXPECT_EQ((*result)->size(), *entry.expectedCount);
        }
        handle->invalidate();
        world.run();
    }
}

// Listings asked for together share one read; a request made while that read
// runs must start the next one, never be dropped or answered twice, and each
// answer belongs to the application that was asked about.
TEST(ManagedWindowObserverHandle, ListingsAskedTogetherOrDuringAReadAreEachAnsweredOnceWithTheirOwnWindows) {
    // The seed decides how the threads interleave, so thirty seeds try different positions of the
    // second round relative to the read.
    forEachSeed(30, [](std::uint64_t seed) {
        EventSourceWorld world(seed);
        world.desktop.app("Editor").window("Notes").window("Draft");
        world.desktop.app("Viewer").window("Photo");
        world.desktop.app("Player");
        // Player has no windows and still has to get a readable, empty list. The different counts
        // 2, 1 and 0 expose an answer delivered for the wrong application.
        const std::map<ProcessID, std::size_t> windowCounts{
            {world.desktop.pid("Editor"), 2}, {world.desktop.pid("Viewer"), 1}, {world.desktop.pid("Player"), 0}};
        std::vector<std::shared_ptr<SystemManagedWindowObserverHandle>> handles;
        for (const auto& [pid, count] : windowCounts) handles.push_back(SystemManagedWindowObserverHandle::make(pid, world.observerServices));
        std::map<ProcessID, int> answers;
        const auto ask = [&](ProcessID pid) {
            // All requests go through the first handle, also those for other pids, so the answer
            // has to follow the pid asked for and not the handle. The pid is captured by value
            // because it is a parameter of ask and gone when the answer arrives.
            handles.front()->requestWindows(pid, [&, pid](std::optional<std::vector<AXElement>> windows) {
                ++answers[pid];
                ASSERT_TRUE(windows.has_value());
                EXPECT_EQ(windows->size(), windowCounts.at(pid));
            });
        };

        for (const auto& [pid, count] : windowCounts) ask(pid);
        // A second round from the main queue lands before, during or after
        // the first round's read, as the seed orders the threads.
        world.runtime.mainQueue()->async([&] {
            for (const auto& [pid, count] : windowCounts) ask(pid);
        });
        world.run();

        // One answer for each round. A dropped request would leave 1 or less, a request answered
        // twice would give 3 or more.
        for (const auto& [pid, count] : windowCounts) EXPECT_EQ(answers[pid], 2) << "pid " << pid;
        for (const auto& handle : handles) handle->invalidate();
        world.run();
    });
}

// The source's answers hold their observer, and the observer holds the
// shared services: a read still waiting when the process quits, its batch
// dropped unrun with the main loop, must not keep the services alive.
TEST(ManagedWindowObserverServices, AReadDroppedUnrunAtQuitReleasesTheServices) {
    using Ask = std::function<void(const std::shared_ptr<SystemManagedWindowObserverHandle>&, ProcessID, const NativeWindowIdentity&)>;
    // Each callback captures the handle on purpose. That closes a ring: the services hold the
    // waiting callback, the callback holds the handle, and the handle holds the services.
    const std::vector<std::pair<std::string, Ask>> cases{
        {"a window listing",
         [](const std::shared_ptr<SystemManagedWindowObserverHandle>& handle, ProcessID pid, const NativeWindowIdentity&) {
             handle->requestWindows(pid, [handle](std::optional<std::vector<AXElement>>) {});
         }},
        {"a removal confirmation",
         [](const std::shared_ptr<SystemManagedWindowObserverHandle>& handle, ProcessID pid, const NativeWindowIdentity& window) {
             handle->confirmRemovedWindows({{AXElement::uiObject(pid, 900), window}}, [handle](std::unordered_set<NativeWindowIdentity>) {});
         }},
    };
    for (const auto& [name, ask] : cases) {
        SCOPED_TRACE(name);
        EventSourceWorld world;
        world.desktop.app("Editor").window("Notes");
        const ProcessID pid = world.desktop.pid("Editor");
        // The services' queues belong to a runtime of their own, which ends
        // with their work unrun as the application's does at quit.
        auto quitting = std::make_unique<DeterministicRuntime>(deterministicTestOptions());
        // Only the runtime is the short-lived one; the other parts come from the test world and
        // outlive it.
        auto services = std::make_shared<ManagedWindowObserverServices>(*quitting, world.platform.accessibility, world.registrationScheduler,
                                                                        world.registry, world.removals, world.log);
        // A weak reference does not keep the services alive, so it can show whether something else
        // does.
        const std::weak_ptr<ManagedWindowObserverServices> released = services;
        auto handle = SystemManagedWindowObserverHandle::make(pid, services);
        ASSERT_NE(handle, nullptr);

        // The quitting runtime is never run, so the request stays queued and its callback is not
        // called.
        ask(handle, pid, world.identity(world.desktop.windowNumber("Notes")));
        handle->invalidate();
        // The test gives up its own references first. After that only the queued work can hold the
        // services, and destroying the runtime has to drop that work and break the ring.
        handle.reset();
        services.reset();
        quitting.reset();

        EXPECT_TRUE(released.expired());
    }
}

TEST(ManagedWindowObserverHandle, RemovalConfirmationAnswersOnTheMainThreadAndTracesOnlyConfirmedRemovals) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes").window("Draft");
    const ProcessID pid = world.desktop.pid("Editor");
    auto handle = SystemManagedWindowObserverHandle::make(pid, world.observerServices);
    const auto notes = world.identity(world.desktop.windowNumber("Notes"));
    const auto draft = world.identity(world.desktop.windowNumber("Draft"));
    std::vector<std::unordered_set<NativeWindowIdentity>> answers;
    const auto record = [&](std::unordered_set<NativeWindowIdentity> confirmed) { answers.push_back(std::move(confirmed)); };

    // With nothing to confirm, the callback runs at once, inside the call, and no removal request
    // is made.
    handle->confirmRemovedWindows({}, record);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].empty());
    EXPECT_TRUE(world.removals->requests().empty());

    // Notes has not been declared gone, so the answer is an empty set: a window that cannot be
    // confirmed is left out, not reported as an error.
    handle->confirmRemovedWindows({{AXElement::uiObject(pid, 900), notes}}, record);
    // Still only the answer from the empty request; a real one is answered after the runtime has
    // run.
    EXPECT_EQ(answers.size(), 1u);
    world.run();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].empty());
    EXPECT_TRUE(traceEvents(world.systemLog, "autotile.ax.removal-delivery").empty());

    // From here on Draft counts as gone and Notes does not, so the next request mixes both
    // outcomes.
    world.removals->setGone({draft});
    handle->confirmRemovedWindows({{AXElement::uiObject(pid, 900), notes}, {AXElement::uiObject(pid, 901), draft}}, record);
    world.run();
    ASSERT_EQ(answers.size(), 3u);
    // Only Draft comes back, so one unconfirmed window does not hold up the others in its request.
    EXPECT_EQ(answers[2], std::unordered_set<NativeWindowIdentity>{draft});
    // Exactly one line for the whole test: the earlier request without a confirmed window wrote
    // none. Both durations are part of the text, so simulated time passing during the read or the
    // delivery would change it.
    EXPECT_EQ(traceEvents(world.systemLog, "autotile.ax.removal-delivery"),
              std::vector<std::string>{"event=autotile.ax.removal-delivery deliveryWaitMs=0.0 pid=" + std::to_string(pid) + " readMs=0.0"});
    handle->invalidate();
    world.run();
}

}  // namespace
}  // namespace corvane
