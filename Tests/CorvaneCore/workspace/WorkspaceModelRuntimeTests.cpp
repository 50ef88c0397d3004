/*
 * Checks the state that a workspace model keeps between events: a pending back-layer arrival,
 * recent window destructions, layers just left, curtain settling, hidden windows, saved-window
 * adoption and installed callbacks. The fixture gives each model test a new model on a
 * deterministic runtime, so ages change only when a test advances the clock. Tests act through the
 * model's methods and read back through queries or a lifecycle snapshot; where no setter is used,
 * they seed state under the lifecycle lock. Some queries and claims change state themselves, so
 * the order of the expectations matters. The last test covers the separate observer lifecycle,
 * which removes notification tokens on stop.
 */
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Adoption = SavedHiddenWindowAdoption;

// The parse result is dereferenced unchecked while the constants initialise, so these literals
// must stay well-formed UUIDs.
const Uuid kLayer = *Uuid::fromString("AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA");
const Uuid kOtherLayer = *Uuid::fromString("BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB");
const Uuid kWindow = *Uuid::fromString("CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCCC");

// Only the Space and the deadline vary, so two arrivals built with the same arguments compare
// equal and can serve as expected values.
PendingBackLayerArrival arrivalOn(std::string nativeSpaceID, double deadline) { return {std::move(nativeSpaceID), kLayer, kWindow, 88, deadline}; }

struct WorkspaceModelRuntimeTest : ::testing::Test {
    // Declared before the model, which is constructed from it and is therefore also destroyed
    // first.
    DeterministicRuntime runtime{deterministicTestOptions()};
    WorkspaceModelRuntime model{runtime, {}};
};

TEST_F(WorkspaceModelRuntimeTest, OwnsTheModelQueue) {
    EXPECT_EQ(model.queue()->label(), "corvane.layout");
    EXPECT_EQ(model.queue()->width(), 1);
}

TEST_F(WorkspaceModelRuntimeTest, AnExpiredBackLayerArrivalIsDroppedByAnyQuery) {
    model.setPendingBackLayerArrival(arrivalOn("space-1", 10));
    EXPECT_EQ(model.pendingBackLayerArrival("space-1", 10), arrivalOn("space-1", 10)) << "at its deadline it still holds";
    // At 10.5 the deadline of 10 has passed, so this query discards the arrival although it asks
    // about space-2. The next query goes back to time 9, when the arrival would still be valid, to
    // show it was removed and not just filtered out.
    EXPECT_EQ(model.pendingBackLayerArrival("space-2", 10.5), std::nullopt);
    EXPECT_EQ(model.pendingBackLayerArrival("space-1", 9), std::nullopt) << "dropped by the query for another Space";

    model.setPendingBackLayerArrival(arrivalOn("space-1", 10));
    // A take after the deadline returns nothing and also drops the arrival; asking again at time 1
    // proves that it is gone.
    EXPECT_EQ(model.takePendingBackLayerArrival("space-1", 11), std::nullopt);
    EXPECT_EQ(model.pendingBackLayerArrival("space-1", 1), std::nullopt);
}

TEST_F(WorkspaceModelRuntimeTest, TakingAnArrivalForAnotherSpaceLeavesIt) {
    model.setPendingBackLayerArrival(arrivalOn("space-1", 10));
    // Time 5 is before the deadline, so here only the Space mismatch refuses the take. The
    // matching take below returns the arrival and removes it.
    EXPECT_EQ(model.takePendingBackLayerArrival("space-2", 5), std::nullopt);
    EXPECT_EQ(model.pendingBackLayerArrival("space-1", 5), arrivalOn("space-1", 10));
    EXPECT_EQ(model.takePendingBackLayerArrival("space-1", 5), arrivalOn("space-1", 10));
    EXPECT_EQ(model.pendingBackLayerArrival("space-1", 5), std::nullopt);

    model.setPendingBackLayerArrival(arrivalOn("space-1", 10));
    model.setPendingBackLayerArrival(std::nullopt);
    EXPECT_EQ(model.pendingBackLayerArrival("space-1", 5), std::nullopt);
}

TEST_F(WorkspaceModelRuntimeTest, RecentDestructionsAndLeftLayersAgeOut) {
    // Puts the clock at 100, so a destruction noted at 99 is 1 s old: inside a 1.5 s window,
    // outside a 1.0 s one.
    runtime.advance(100);
    model.noteWindowDestroyed(99, std::string("space-1"));
    // Were 90 to replace 99, the age would be 10 s and the 1.5 s query below would fail.
    model.noteWindowDestroyed(90, std::string("space-1"));  // an older report does not move it back
    EXPECT_TRUE(model.windowDestroyedRecently("space-1", 1.5));
    EXPECT_FALSE(model.windowDestroyedRecently("space-2", 1.5));
    EXPECT_FALSE(model.windowDestroyedRecently("space-1", 1.0)) << "exactly 1 s old is not less than 1 s";

    model.noteWindowDestroyed(99.5, std::nullopt);
    EXPECT_TRUE(model.windowDestroyedRecently("space-2", 1.5)) << "a destruction without a Space counts for every Space";
    // The clock is now at 102 and the destruction noted at 99.5 is 2.5 s old, past the 1.5 s
    // window.
    runtime.advance(2);
    EXPECT_FALSE(model.windowDestroyedRecently("space-2", 1.5));

    const NativeWindowIdentity hidden{{41, Date{1}}, 4101};
    // The layer is left at 102, and both the Space and the layer must match for a query to find
    // it. The windows passed here come back from windowsOfLayerJustLeft within the same time
    // window.
    model.noteLayerLeft("space-1", kLayer, {hidden});
    runtime.advance(0.5);
    EXPECT_TRUE(model.justLeftLayer("space-1", kLayer, 0.8));
    EXPECT_FALSE(model.justLeftLayer("space-1", kOtherLayer, 0.8));
    EXPECT_FALSE(model.justLeftLayer("space-2", kLayer, 0.8));
    EXPECT_EQ(model.windowsOfLayerJustLeft(0.8), std::unordered_set<NativeWindowIdentity>{hidden});
    // Brings the age to 0.81 s, just over the 0.8 s limit.
    runtime.advance(0.31);
    EXPECT_FALSE(model.justLeftLayer("space-1", kLayer, 0.8));
    EXPECT_TRUE(model.windowsOfLayerJustLeft(0.8).empty()) << "the windows of a layer left long ago are the user's again";
}

TEST_F(WorkspaceModelRuntimeTest, CurtainSettleGrowsOnlyWhileTheCurtainCovers) {
    // The curtain is not covering yet, so this call must leave the settle at its default value.
    model.addLayerCurtainSettle({{7, Rect(0, 0, 10, 10)}}, {8});
    EXPECT_EQ(model.lifecycle().snapshot().layerCurtainSettle, LayerCurtainSettle{});

    model.lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) { state.layerCurtainCovering = true; });
    model.addLayerCurtainSettle({{7, Rect(0, 0, 10, 10)}, {9, Rect(5, 5, 5, 5)}}, {8});
    // Window 7 is reported a second time with another frame. The first frame, (0, 0, 10, 10), is
    // kept, while the disappearing IDs accumulate: {8} and then {3} give {3, 8}.
    model.addLayerCurtainSettle({{7, Rect(1, 1, 20, 20)}}, {3});
    const auto settle = model.lifecycle().snapshot().layerCurtainSettle;
    EXPECT_EQ(settle.appearingFrames, (std::map<std::int64_t, Rect>{{7, Rect(0, 0, 10, 10)}, {9, Rect(5, 5, 5, 5)}}));
    EXPECT_EQ(settle.disappearingWindowIDs, (std::set<std::int64_t>{3, 8}));
    EXPECT_EQ(settle.holdAfterSettle, 0.15);
}

TEST_F(WorkspaceModelRuntimeTest, LayerHiddenWindowsArePrunedToTheKeptOnes) {
    const Uuid other = *Uuid::fromString("DDDDDDDD-DDDD-4DDD-8DDD-DDDDDDDDDDDD");
    model.lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs = {kWindow, other}; });
    // The result is the intersection: {kWindow, other} pruned to {kWindow, kLayer} leaves kWindow
    // alone.
    model.pruneLayerHidden({kWindow, kLayer});
    EXPECT_TRUE(model.isLayerHidden(kWindow));
    EXPECT_FALSE(model.isLayerHidden(other));
    EXPECT_FALSE(model.isLayerHidden(kLayer)) << "pruning never adds";
}

TEST_F(WorkspaceModelRuntimeTest, SavedHiddenWindowsAreAdoptedOncePerProfile) {
    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-1"), std::nullopt) << "no adoption began";

    // The set mixes two kinds of entry. The prefixed one is stripped to "space-2" and recorded as
    // an owed back-layer adoption; the other two become unresolved window keys.
    model.beginSavedHiddenWindowAdoption(std::set<std::string>{"501:10", "owes-back-layer-adoption|space-2", "502:11"});
    const auto state = model.lifecycle().snapshot();
    EXPECT_EQ(state.owedBackLayerAdoptions, std::set<std::string>{"space-2"});
    EXPECT_EQ(state.unresolvedSavedHiddenWindowKeys, (std::set<std::string>{"501:10", "502:11"}));
    EXPECT_EQ(model.backLayerAdoptionsOwed({"space-3", "space-2", "space-1"}), std::vector<std::string>{"space-2"});

    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-1"), (Adoption{Adoption::Saved{{"501:10", "502:11"}}}));
    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-1"), std::nullopt) << "a second claim";
    // The debt takes precedence: space-2 gets BackLayers even though a saved adoption is in
    // progress. Claiming also settles the debt, so the query below comes back empty.
    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-2"), (Adoption{Adoption::BackLayers{}})) << "owed its back layers";
    EXPECT_TRUE(model.backLayerAdoptionsOwed({"space-2"}).empty());

    // Resolving a key takes it out of the unresolved set but not out of the saved adoption, so
    // space-4 is still handed 501:10 below. An added key joins both sets.
    model.resolveSavedHiddenWindowKeys({"501:10"});
    model.addSavedHiddenWindowKeys({"503:12"});
    EXPECT_EQ(model.lifecycle().snapshot().unresolvedSavedHiddenWindowKeys, (std::set<std::string>{"502:11", "503:12"}));
    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-4"), (Adoption{Adoption::Saved{{"501:10", "502:11", "503:12"}}}));
}

TEST_F(WorkspaceModelRuntimeTest, NothingSavedMeansEveryProfileAdoptsItsBackLayers) {
    // With no saved set at all, a Space owes its back layers until it claims. The answer keeps the
    // order in which the Spaces were asked for, here space-2 before space-1.
    model.beginSavedHiddenWindowAdoption(std::nullopt);
    EXPECT_EQ(model.backLayerAdoptionsOwed({"space-2", "space-1"}), (std::vector<std::string>{"space-2", "space-1"}));
    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-1"), (Adoption{Adoption::BackLayers{}}));
    EXPECT_EQ(model.backLayerAdoptionsOwed({"space-2", "space-1"}), std::vector<std::string>{"space-2"});

    model.addSavedHiddenWindowKeys({"501:10"});
    EXPECT_EQ(model.lifecycle().snapshot().savedHiddenWindowAdoption, (Adoption{Adoption::BackLayers{}})) << "keys never narrow it";
}

TEST_F(WorkspaceModelRuntimeTest, AddingKeysBeforeAnyAdoptionStartsASavedOne) {
    // No begin call comes first; the added key itself creates a Saved adoption, which can then be
    // claimed as usual.
    model.addSavedHiddenWindowKeys({"501:10"});
    EXPECT_EQ(model.claimSavedHiddenWindowAdoption("space-1"), (Adoption{Adoption::Saved{{"501:10"}}}));
}

TEST_F(WorkspaceModelRuntimeTest, ShutdownDropsTheUpdateHandlerAndRefusesANewOne) {
    std::vector<WorkspaceEventKind> requested;
    model.setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { requested.push_back(kind); });
    model.automaticUpdateRequestHandler()(WorkspaceEventKind::timer);
    EXPECT_EQ(requested, std::vector<WorkspaceEventKind>{WorkspaceEventKind::timer});

    model.beginShutdown();
    EXPECT_TRUE(model.isShuttingDown());
    EXPECT_FALSE(model.automaticUpdateRequestHandler());
    // Setting a handler after shutdown has begun is silently ignored, so the getter stays empty.
    model.setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { requested.push_back(kind); });
    EXPECT_FALSE(model.automaticUpdateRequestHandler());
}

TEST_F(WorkspaceModelRuntimeTest, InstalledCallbacksAreHandedBackToBeCalledOutsideTheLock) {
    EXPECT_FALSE(model.layerCurtainHandlers().has_value());
    EXPECT_FALSE(model.layerHiddenWindowStore().has_value());
    std::set<std::string> saved;
    model.setLayerHiddenWindowStore(LayerHiddenWindowStore{[] { return std::optional<std::set<std::string>>{{"501:10"}}; },
                                                           [&](const std::set<std::string>& entries) { saved = entries; }});
    const auto store = model.layerHiddenWindowStore();
    ASSERT_TRUE(store.has_value());
    // Runs both callbacks through the returned store: load yields {"501:10"}, and save writes it
    // into the local set that its lambda captured.
    store->save(*store->load());
    EXPECT_EQ(saved, std::set<std::string>{"501:10"});

    int dismissed = 0;
    // Two callbacks are supplied here; presentWindow is left out and stays empty, so a caller has
    // to test it before calling.
    model.setLayerCurtainHandlers(LayerCurtainHandlers{[](const LayerCurtain&) {}, [&](const LayerCurtainSettle&) { ++dismissed; }});
    model.layerCurtainHandlers()->dismiss(LayerCurtainSettle{});
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(model.layerCurtainHandlers()->presentWindow);
}

TEST(WorkspaceObserverLifecycle, StopRemovesEveryObserverOnceAndASecondStopIsHarmless) {
    DeterministicRuntime runtime(deterministicTestOptions());
    auto workspace = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    auto application = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    WorkspaceObserverLifecycle lifecycle(workspace, application);
    int delivered = 0;
    lifecycle.addWorkspaceToken(workspace->addObserver("didWake", [&](const Notification&) { ++delivered; }));
    lifecycle.addWorkspaceToken(workspace->addObserver("activeSpaceDidChange", [&](const Notification&) { ++delivered; }));
    lifecycle.addApplicationToken(application->addObserver("corvane.layers-did-change", [&](const Notification&) { ++delivered; }));
    // This token is never given to the lifecycle, so it must survive both stops and the test
    // removes it itself at the end.
    const auto unrelated = application->addObserver("corvane.launchers-did-change", [](const Notification&) {});

    lifecycle.stop();
    EXPECT_EQ(workspace->observerCount(), 0u);
    EXPECT_EQ(application->observerCount(), 1u) << "only the tokens it holds";
    lifecycle.stop();
    EXPECT_EQ(application->observerCount(), 1u);

    workspace->post("didWake");
    application->post("corvane.layers-did-change");
    // Drains the runtime before the count is read, so that a delivery still waiting on the main
    // queue could not be missed.
    runtime.runUntilIdle();
    EXPECT_EQ(delivered, 0);
    application->removeObserver(unrelated);
}

}  // namespace
}  // namespace corvane
