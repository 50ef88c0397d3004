// Callback delivery: resolution off the main thread, one callback at a time,
// the identity cache, the standard-window flag, and stale callbacks.

#include "CorvaneCore/events/ManagedWindowAXCallbackDelivery.hpp"
#include "EventSourceTestWorld.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::EventSourceWorld;
using testing::traceEvents;
using Kind = ManagedWindowEventKind;

// The value of one detail of a trace event line.
std::string detail(const std::string& line, const std::string& key) {
    const auto start = line.find(" " + key + "=");
    if (start == std::string::npos) return {};
    const auto value = start + key.size() + 2;
    return line.substr(value, line.find(' ', value) - value);
}

TEST(CallbackDelivery, ADestroyedWindowsCachedIdentityIsDeliveredOnceAndThenConsumed) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes").window("Draft");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.systemObservers()).start();
    world.run();
    const WindowNumber notes = world.desktop.windowNumber("Notes");
    const AXElement element = world.world().element(notes);
    const auto identity = world.identity(notes);
    world.events.clear();

    world.world().closeWindow(notes);
    world.run();
    // The same destruction reported once more.
    world.world().deliverAXNotification(pid, element, "AXUIElementDestroyed", element);
    world.run();

    const auto destroyed = world.eventsOf(Kind::windowDestroyed);
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0].routingHint->nativeIdentity(), identity);
    EXPECT_EQ(destroyed[0].routingHint->evidence, WindowCandidateRoutingEvidence::axPrivateDirect);
    ASSERT_TRUE(destroyed[1].routingHint);
    EXPECT_EQ(destroyed[1].routingHint->nativeIdentity(), std::nullopt);
    EXPECT_EQ(destroyed[1].routingHint->pid, pid);
}

TEST(CallbackDelivery, AFocusCallbackAboutACachedWindowReadsNoFocusedWindow) {
    struct Case {
        const char* name;
        SimFocusCallbackElement callbackElement;
        std::string resolutionMs;
    };
    // A read of the focused window would wait out the messaging time-out.
    const Case cases[] = {{"window element, cached", SimFocusCallbackElement::window, "0.0"},
                          {"application element", SimFocusCallbackElement::application, "6000.0"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EventSourceWorld world;
        world.desktop.app("Editor").window("Notes").window("Draft");
        const ProcessID pid = world.desktop.pid("Editor");
        world.world().configureApplication(pid, [&](SimApplication& app) { app.focusCallbackElement = entry.callbackElement; });
        world.makeSource(world.systemObservers()).start();
        world.run();
        world.world().injectApplicationFault(pid, SimAXFault{.call = AXCall::read, .name = "AXFocusedWindow", .timesOut = true});
        world.events.clear();
        world.systemLog.clear();

        world.world().focusWindow(world.desktop.windowNumber("Notes"));
        world.run(10);

        const auto delivered = traceEvents(world.systemLog, "autotile.ax.callback-delivered");
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(detail(delivered[0], "resolutionMs"), entry.resolutionMs);
        const auto focused = world.eventsOf(Kind::focusedWindowChanged);
        ASSERT_EQ(focused.size(), 1u);
        const bool cached = entry.callbackElement == SimFocusCallbackElement::window;
        EXPECT_EQ(focused[0].routingHint.has_value() && focused[0].routingHint->nativeIdentity().has_value(), cached);
    }
}

TEST(CallbackDelivery, CallbacksOfAllProcessesAreResolvedOneAtATimeInArrivalOrder) {
    EventSourceWorld world;
    world.desktop.app("Editor").app("Viewer");
    const ProcessID editor = world.desktop.pid("Editor");
    const ProcessID viewer = world.desktop.pid("Viewer");
    world.makeSource(world.systemObservers()).start();
    world.run();

    // The editor's new window answers its number only after the time-out.
    const WindowNumber slow = world.world().openWindow({.pid = editor, .title = "Slow", .focused = false});
    world.world().injectWindowFault(slow, SimAXFault{.call = AXCall::read, .name = "AXWindowNumber", .timesOut = true, .remainingUses = 1});
    world.world().openWindow({.pid = viewer, .title = "Quick", .focused = false});
    world.systemLog.clear();
    world.run(10);

    const auto delivered = traceEvents(world.systemLog, "autotile.ax.callback-delivered");
    ASSERT_GE(delivered.size(), 2u);
    EXPECT_EQ(detail(delivered[0], "pid"), std::to_string(editor));
    EXPECT_EQ(detail(delivered[0], "resolutionMs"), "6000.0");
    EXPECT_EQ(detail(delivered[1], "pid"), std::to_string(viewer));
    EXPECT_EQ(detail(delivered[1], "notification"), "AXWindowCreated");
    EXPECT_EQ(detail(delivered[1], "callbackQueueWaitMs"), "6000.0");
}

// A retitle of a window whose identity is known needs no read: it reaches
// the source at once, even while the resolution queue waits out another
// window's slow read, and names its window exactly.
TEST(CallbackDelivery, AKnownWindowsNewTitleIsDeliveredWithoutWaitingForTheResolutionQueue) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.systemObservers()).start();
    world.run();
    const WindowNumber notes = world.desktop.windowNumber("Notes");
    const WindowNumber slow = world.world().openWindow({.pid = pid, .title = "Slow", .focused = false});
    world.world().injectWindowFault(slow, SimAXFault{.call = AXCall::read, .name = "AXWindowNumber", .timesOut = true, .remainingUses = 1});
    world.events.clear();

    world.world().setWindowTitle(notes, "Renamed");
    world.run(1);

    std::vector<ManagedWindowEvent> retitles = world.eventsOf(Kind::windowVisibilityChanged);
    std::erase_if(retitles, [](const ManagedWindowEvent& event) { return !event.titleChanged; });
    ASSERT_EQ(retitles.size(), 1u);
    ASSERT_TRUE(retitles[0].routingHint);
    EXPECT_EQ(retitles[0].routingHint->nativeIdentity(), world.identity(notes));
    EXPECT_TRUE(world.eventsOf(Kind::windowCreated).empty()) << "the slow window is still being resolved";
}

TEST(CallbackDelivery, AnElementAnsweringForAnotherProcessIsTracedAndStillDelivered) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    world.makeSource(world.systemObservers()).start();
    world.run();
    world.events.clear();

    const WindowNumber window = world.world().openWindow({.pid = pid, .title = "Borrowed", .focused = false});
    world.world().configureWindow(window, [&](SimWindow& record) { record.reportedPID = pid + 50; });
    world.run();

    const auto conflicts = traceEvents(world.systemLog, "autotile.ax.callback-pid-conflict");
    ASSERT_FALSE(conflicts.empty());
    EXPECT_EQ(conflicts[0], "event=autotile.ax.callback-pid-conflict callbackPID=" + std::to_string(pid + 50) + " observerPID=" + std::to_string(pid));
    const auto created = world.eventsOf(Kind::windowCreated);
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created[0].pid, pid);
}

TEST(CallbackDelivery, StandardWindowFlagNeedsRoleSubroleAndAModalFlagThatReadsFalse) {
    struct Case {
        const char* name;
        SimWindowSpec spec;
        std::optional<std::expected<PlistValue, AXError>> modalOverride;
        bool expected;
    };
    const Case cases[] = {
        {"standard window", {.title = "A"}, std::nullopt, true},
        {"modal standard window", {.title = "B", .modal = true}, std::nullopt, false},
        {"dialog", {.title = "C", .subrole = "AXDialog"}, std::nullopt, false},
        {"not a window", {.title = "D", .role = "AXSheet"}, std::nullopt, false},
        {"modal flag unreadable", {.title = "E"}, std::unexpected(AXError::noValue), false},
        {"modal flag not a Boolean", {.title = "F"}, PlistValue(0), false},
    };
    EventSourceWorld world;
    world.desktop.app("Editor");
    for (const auto& entry : cases) {
        auto spec = entry.spec;
        spec.pid = world.desktop.pid("Editor");
        const WindowNumber window = world.world().openWindow(spec);
        if (entry.modalOverride) {
            world.world().configureWindow(window, [&](SimWindow& record) { record.attributeOverrides.insert_or_assign("AXModal", *entry.modalOverride); });
        }
        EXPECT_EQ(ManagedWindowAXCallbackDelivery::isStandardWindow(world.observerServices, world.world().element(window)), entry.expected) << entry.name;
    }
}

TEST(CallbackDelivery, CallbacksOfAnEarlierInstallationOrStartAreDropped) {
    EventSourceWorld world;
    world.desktop.app("Editor");
    const ProcessID pid = world.desktop.pid("Editor");
    auto& source = world.makeSource(world.scriptedObservers());
    source.start();
    world.run();
    world.events.clear();

    struct Case {
        const char* name;
        std::optional<std::uint64_t> observerGeneration;
        std::optional<std::uint64_t> lifecycleGeneration;
        std::int32_t pid;
        bool delivered;
    };
    const Case cases[] = {
        {"current installation and start", 1, 1, pid, true},
        {"made by the source itself", std::nullopt, std::nullopt, pid, true},
        {"earlier installation", 0, 1, pid, false},
        {"earlier start", 1, 0, pid, false},
        {"process never installed", 1, 1, pid + 1, false},
    };
    for (const auto& entry : cases) {
        world.events.clear();
        source.handleAXNotification({.notification = "AXMoved",
                                     .pid = entry.pid,
                                     .callbackGeneration = entry.observerGeneration,
                                     .callbackLifecycleGeneration = entry.lifecycleGeneration});
        EXPECT_EQ(world.events.size(), entry.delivered ? 1u : 0u) << entry.name;
    }
}

TEST(CallbackDelivery, ACallbackResolvedBeforeARestartIsDropped) {
    EventSourceWorld world;
    world.desktop.app("Editor").window("Notes");
    const ProcessID pid = world.desktop.pid("Editor");
    world.world().configureApplication(pid, [](SimApplication& app) { app.notificationDelay = 0.2; });
    auto& source = world.makeSource(world.systemObservers());
    source.start();
    world.run(1);
    world.events.clear();

    world.world().moveWindow(world.desktop.windowNumber("Notes"), {300, 300, 800, 600});
    source.stop();
    source.start();
    world.run(1);

    EXPECT_TRUE(world.eventsOf(Kind::windowMoved).empty());
}

}  // namespace
}  // namespace corvane
