/*
 * Checks how the controller issues, supersedes and completes focus transitions, and when it calls
 * the two functions that tell an executor of a begin or an end. Most tests use ControllerCalls,
 * which writes those calls into a list in the order they arrive; others pass their own callbacks
 * to look at the controller's state during the call. A transition stays current until it is
 * completed or a newer one begins, and an id that is no longer current is refused. The last test
 * joins the controller to the simulated accessibility side and measures how fast a superseded
 * waiter returns.
 */
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/FocusTestWorld.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

// Member order matters: the controller is built last, from the runtime and from callbacks that
// write into the list. Ids count from 1 in each new world, so the texts expected below can name
// them.
struct ControllerCalls {
    DeterministicRuntime runtime{deterministicTestOptions()};
    std::vector<std::string> calls;
    WorkspaceFocusController controller{runtime, [this](FocusTransitionID id) { calls.push_back("onBegin " + id.traceText()); },
                                        [this](FocusTransitionID id) { calls.push_back("onEnd " + id.traceText()); }};

    // Begins without asking whether another transition runs, so a second call supersedes the
    // first.
    FocusTransitionID begin() { return controller.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id; }
};

TEST(WorkspaceFocusController, AnAutomaticBeginWhenIdleTellsNobodyAndIsRefusedWhileAnotherRuns) {
    ControllerCalls world;
    // The one descriptor given becomes both source and destination. This form takes id 1 without
    // calling onBegin.
    const auto automatic = world.controller.beginIfIdle(FocusTransitionCause::systemReconciliation, "display:any|space-uuid:S");
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->phase, FocusTransitionPhase::requested);
    EXPECT_EQ(automatic->sourceDescriptor, "display:any|space-uuid:S");
    EXPECT_EQ(automatic->destinationDescriptor, "display:any|space-uuid:S");
    EXPECT_EQ(automatic->target.descriptor, "unresolved");
    // The first transition is still active, so the result is empty. The refusal uses up no id: the
    // next accepted begin is number 2.
    EXPECT_FALSE(world.controller.beginIfIdle(FocusTransitionCause::systemReconciliation, std::nullopt));
    // Completed silently, so that no onEnd entry gets into the list compared at the end.
    EXPECT_TRUE(world.controller.complete(automatic->id, false));

    const auto told = world.controller.beginIfIdle(FocusTransitionCause::windowClosure, std::nullopt,
                                                   FocusTransitionTarget{.pid = std::nullopt, .trackingID = std::nullopt, .descriptor = "window-closure"});
    ASSERT_TRUE(told);
    EXPECT_EQ(told->target.descriptor, "window-closure");
    EXPECT_EQ(world.calls, std::vector<std::string>{"onBegin 2"}) << "only the form with a target tells the executor";
}

TEST(WorkspaceFocusController, AnIdleBeginTellsTheExecutorOnlyOnceTheCoordinatorsLockIsReleased) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    // The callback needs the controller that is being built with it, so it goes through a pointer.
    // That pointer must be set before the first begin, which is when the callback runs.
    WorkspaceFocusController* controller = nullptr;
    std::optional<FocusTransitionSnapshot> seenByExecutor;
    // The executor may read the coordinator, which takes its lock.
    WorkspaceFocusController owned{runtime, [&](FocusTransitionID) { seenByExecutor = controller->currentSnapshot(); }, {}};
    controller = &owned;
    const auto began = owned.beginIfIdle(FocusTransitionCause::systemReconciliation, std::nullopt,
                                         FocusTransitionTarget{.pid = std::nullopt, .trackingID = std::nullopt, .descriptor = "space-transfer:7"});
    ASSERT_TRUE(began);
    // Filled only if the callback ran and already found a current transition. The id comparison
    // then shows it was the new one.
    ASSERT_TRUE(seenByExecutor);
    EXPECT_EQ(seenByExecutor->id, began->id);
}

TEST(WorkspaceFocusController, CompletingNotifiesTheExecutorBeforeRevocationOnlyWhenAsked) {
    for (const bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notifying" : "silent");
        ControllerCalls world;
        const auto id = world.begin();
        const auto capability = world.controller.coordinator().presentationCapability(id);
        std::vector<std::string> order;
        // The idle callback is registered before the revocation callback, yet revocation must be
        // reported first. The expected order is thus not just the order of registration.
        world.controller.coordinator().registerIdleCallback([&] { order.push_back("idle"); });
        capability->registerRevocationCallback([&] { order.push_back("revoked"); });
        // Removes the entry written by begin, so the list shows only what completing adds.
        world.calls.clear();
        EXPECT_TRUE(world.controller.complete(id, notify));
        if (notify) {
            EXPECT_EQ(world.calls, std::vector<std::string>{"onEnd 1"});
        } else {
            EXPECT_TRUE(world.calls.empty());
        }
        EXPECT_EQ(order, (std::vector<std::string>{"revoked", "idle"}));
        // The first completion made this id stale. Asking for a notification must then have no
        // effect, so the count stays at 1 or 0.
        EXPECT_FALSE(world.controller.complete(id, true)) << "a stale id";
        EXPECT_EQ(world.calls.size(), notify ? 1u : 0u) << "a stale id notifies nobody";
    }
}

TEST(WorkspaceFocusController, TheEndNotificationRunsWhileTheCapabilityStillAuthorizes) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<FocusTransitionPresentationCapability> capability;
    // Starts empty, so a callback that never ran is told apart from one that found the capability
    // already revoked.
    std::optional<bool> authorizedAtEnd;
    // The capability does not exist yet when the callback is built. It is captured by reference
    // and must be filled after begin and before complete, where the callback uses it.
    WorkspaceFocusController controller{runtime, {}, [&](FocusTransitionID) { authorizedAtEnd = capability->authorizes(capability->authority()); }};
    const auto id = controller.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id;
    capability = controller.coordinator().presentationCapability(id);
    controller.complete(id, true);
    EXPECT_EQ(authorizedAtEnd, true);
    EXPECT_FALSE(capability->authorizes(capability->authority()));
}

TEST(WorkspaceFocusController, ValidationAndLeasesRefuseASupersededTransition) {
    ControllerCalls world;
    const auto older = world.begin();
    // The second begin makes the first id stale without any completion in between.
    const auto newer = world.begin();
    EXPECT_NO_THROW(world.controller.validate(newer));
    try {
        world.controller.validate(older);
        FAIL() << "a superseded id must not validate";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(std::string(error.what()), "A newer focus transition superseded this operation.");
    }
    bool ran = false;
    // The lease reports refusal by its result, where validate throws, and the operation must not
    // have started.
    EXPECT_FALSE(world.controller.withCurrentLease(older, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    // The exception passes through to the caller and does not end the transition, so the caller
    // has to complete it.
    EXPECT_THROW(world.controller.withCurrentLease(newer, [] { throw std::runtime_error("effect failed"); }), std::runtime_error);
    EXPECT_EQ(world.controller.currentTransitionID(), newer) << "a failed operation leaves the transition current";
}

TEST(WorkspaceFocusController, TheTargetNamesTheWindowsBundleOrElseItsProcess) {
    const struct {
        const char* bundle;
        const char* descriptor;
    } cases[] = {{"com.example.editor", "com.example.editor"}, {"", "pid:412"}};
    // With bundle text present the descriptor is that text; with an empty one it is built from the
    // process number, 412 giving "pid:412".
    for (const auto& testCase : cases) {
        ControllerCalls world;
        const auto id = world.begin();
        const Uuid trackingID = Uuid::fromString("BBBBBBBB-0000-4000-8000-000000000001").value();
        const auto window = ManagedWindow::make({.pid = 412, .bundleIdentifier = testCase.bundle, .trackingID = trackingID});
        EXPECT_TRUE(world.controller.updateTarget(id, *window));
        EXPECT_EQ(world.controller.currentSnapshot()->target, (FocusTransitionTarget{412, trackingID, testCase.descriptor}));
        // A fresh world issued id 1, so 6 belongs to no transition and the update is refused.
        EXPECT_FALSE(world.controller.updateTarget(FocusTransitionID{id.rawValue + 5}, *window));
    }
}

TEST(WorkspaceFocusController, OnTheSimulatedDesktopASupersedingBeginReleasesTheOlderWaiterAtOnce) {
    testing::FocusWorld world;
    // The browser never answers its activation, so the older focus waits.
    world.world().configureApplication(world.browser(), [](SimApplication& app) { app.activationDelay.reset(); });
    auto& accessibility = world.makeFocusController();
    WorkspaceFocusController controller{world.runtime, [&](FocusTransitionID id) { accessibility.beginFocusTransition(id); },
                                        [&](FocusTransitionID id) { accessibility.endFocusTransition(id); }};
    const auto older = controller.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id;
    // The focus is made under the older id and stays open, because the activation it waits for
    // never comes.
    accessibility.focus(world.recordOf("Mail"), {}, WindowFocusRestoration::onApplicationActivation, older);

    // Written on the layout queue and read by the test, hence the lock. It stays empty for as long
    // as the wait has not returned.
    StateLocked<std::optional<testing::FocusVerdict>> waited{std::nullopt, "controller-waited"};
    world.runtime.makeSerialQueue("corvane.layout")->async([&] {
        const bool value = accessibility.waitForFocusTransition(older, 0.5);
        waited.withLock([&](auto& result) { result = testing::FocusVerdict{value, world.runtime.uptime() - world.start}; });
    });
    // Lets the queued wait start while the older id is still current. A begin made before that
    // would test a late waiter, not the release of one already waiting.
    world.pass(0.01);
    controller.begin(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, {}, {});
    world.pass(0.01);

    ASSERT_TRUE(waited.snapshot().has_value());
    EXPECT_FALSE(waited.snapshot()->value);
    // The two passes add up to about 0.02, well below the waiter's own limit of 0.5, so the newer
    // begin released it and not the timeout.
    EXPECT_LT(waited.snapshot()->after, 0.05);
    EXPECT_EQ(world.traces("focus.begin"), (std::vector<std::string>{"event=focus.begin transaction=1", "event=focus.begin transaction=2"}));
}

}  // namespace
}  // namespace corvane
