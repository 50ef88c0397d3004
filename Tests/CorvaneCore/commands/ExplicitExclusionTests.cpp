/*
 * Runs the command that detaches the windows of excluded applications against a simulated world
 * and checks the count it returns, the placements it leaves behind and its side effects. Every
 * test builds its own world, notes a revision or a stored undo where it matters, and calls the
 * command through one helper that returns the number of windows detached. What the command did is
 * then read from the profiles, the log, the undo slot and the simulated windows. Set-up that
 * touches model stacks or layers runs on the model queue, as the command's own data lives there.
 */
#include <gtest/gtest.h>

#include "ExplicitModelWorld.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// The capture `c` comes from the world and is passed on with the identifiers, so a test supplies
// just the set. The result counts windows, not applications: one bundle with two managed windows
// gives 2.
int applyExclusions(ExplicitModelWorld& world, const std::set<std::string>& bundleIdentifiers) {
    return world.run<int>([&](auto& m, const auto& c) { return m.explicitApplyUserAppExclusions(bundleIdentifiers, c); });
}

// Other log lines are skipped by their prefix, so a test can compare the whole list without
// depending on what else was logged. The prefix stays in the returned text.
std::vector<std::string> settingsLines(ExplicitModelWorld& world) {
    std::vector<std::string> lines;
    for (const auto& entry : world.systemLog.entries()) {
        if (entry.message.starts_with("[settings] ")) lines.push_back(entry.message);
    }
    return lines;
}

TEST(ExplicitExclusions, NothingExcludedChangesNothingAndLogsNothing) {
    ExplicitModelWorld world;
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    const auto revision = world.profile->revision();
    // An empty set and a set that matches no window are separate inputs; both must return 0 and
    // leave the revision and the undo step as they were.
    EXPECT_EQ(applyExclusions(world, {}), 0);
    EXPECT_EQ(applyExclusions(world, {"com.example.none"}), 0);
    EXPECT_TRUE(settingsLines(world).empty());
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_EQ(world.explicitController->storedUndo->name, "Earlier");
}

TEST(ExplicitExclusions, DetachesTheApplicationsWindowsOnEveryDesktopInOneCommitWithoutMovingThem) {
    ExplicitModelWorld world;
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    const auto other = world.modelRuntime->components().profileStore->profile(world.hidden);
    testing::shape(*other, testing::halves());
    const auto mailOnTwo = world.open("Mail", "Archive", Rect(100, 100, 300, 200), 2);
    const auto notesOnTwo = world.open("Notes", "List", Rect(800, 100, 300, 200), 2);
    world.modelRuntime->queue()->sync([&] {
        // Mail goes into WorkArea 1 and Notes into WorkArea 2, mirroring Desktop 1, so on both
        // Desktops one WorkArea should empty while the other keeps its window.
        other->runtimeWindowRegistry()->replaceStack({mailOnTwo}, 0, {}, 1, other->nativeSpaceID());
        other->runtimeWindowRegistry()->replaceStack({notesOnTwo}, 0, {}, 2, other->nativeSpaceID());
        other->setInitialized(true);
    });
    const auto mailBundle = world.inbox->bundleIdentifier();
    const auto revisionOne = world.profile->revision();
    const auto revisionTwo = other->revision();
    // Effects of the set-up are dropped here, so the frame check further down concerns the
    // command.
    world.world().clearEffects();

    // The 2 is Inbox on the shown Desktop plus Archive on the one that is not shown.
    EXPECT_EQ(applyExclusions(world, {mailBundle}), 2);

    EXPECT_TRUE(world.profile->workAreas().at(1)->windows().empty());
    EXPECT_EQ(world.profile->workAreas().at(2)->windows().size(), 1u);
    EXPECT_TRUE(other->workAreas().at(1)->windows().empty());
    EXPECT_NE(world.profile->revision(), revisionOne);
    EXPECT_NE(other->revision(), revisionTwo);
    EXPECT_EQ(world.frameWrites(), 0);
    // Unlike the case where nothing matched, a real detachment empties the undo slot.
    EXPECT_FALSE(world.explicitController->storedUndo);
    EXPECT_EQ(settingsLines(world), (std::vector<std::string>{"[settings] Detached 2 window(s) excluded by management policy."}));
    // Both detached windows sat in WorkArea 1 of their own Desktop, and that is the placement kept
    // for each of them.
    const auto released = world.manager->windowRules().ruleReleasedPlacements();
    ASSERT_EQ(released.size(), 2u);
    for (const auto& [identity, placement] : released) EXPECT_EQ(placement.workAreaID, 1);
}

TEST(ExplicitExclusions, AWindowALayerKeptMinimisedIsShownAndForgottenAsItLeaves) {
    ExplicitModelWorld world;
    const auto defaults = std::make_shared<SimUserDefaults>();
    // The store has to be in place before the layer is hidden, so that the record read from
    // `defaults` at the end covers both windows hidden here.
    world.modelRuntime->setLayerHiddenWindowStore(LayerHiddenWindowStore::userDefaults(defaults, LayerHiddenWindowStore::kDefaultsKey, world.platform.processServices));
    // A parked window behind the front one of its stack, and another
    // application's window hidden the same way.
    const auto parked = world.open("Mail", "Outbox", Rect(10, 40, 300, 200));
    world.stack(1, {world.inbox, parked});
    world.modelRuntime->queue()->sync([&] { static_cast<void>(world.manager->layers().setLayerHidden(true, {parked, world.draft}, "test")); });
    const auto minimized = [&](const std::string& title) { return world.world().snapshot().windows.at(world.windowNumbers.at(title)).minimized; };
    ASSERT_TRUE(minimized("Outbox"));
    ASSERT_TRUE(minimized("Draft"));

    EXPECT_EQ(applyExclusions(world, {world.inbox->bundleIdentifier()}), 2);

    EXPECT_FALSE(minimized("Outbox")) << "nothing would ever show it again";
    EXPECT_FALSE(minimized("Inbox"));
    EXPECT_TRUE(minimized("Draft")) << "still managed, still the layer's";
    // The lambda returns the set by value, so the comparison below works on a copy taken under the
    // lock.
    const auto hidden = world.modelRuntime->lifecycle().withLock([](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerHiddenTrackingIDs; });
    EXPECT_EQ(hidden, std::set<Uuid>{world.draft->trackingID()});
    const auto saved = defaults->stringArrayValue(LayerHiddenWindowStore::kDefaultsKey);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 1u) << "the record keeps only the window still hidden";
}

TEST(ExplicitExclusions, AClosureOwningFocusRefusesTheWholeCommit) {
    ExplicitModelWorld world;
    // While a closure owns focus on this Desktop the command returns 0 as if nothing matched,
    // although Inbox does match; the unchanged revision and the window still in WorkArea 1 show
    // that no part of it was applied.
    world.closure.setFocusOwner(world.profile->nativeSpaceID(), true);
    const auto revision = world.profile->revision();
    EXPECT_EQ(applyExclusions(world, {world.inbox->bundleIdentifier()}), 0);
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_EQ(world.profile->workAreas().at(1)->windows().size(), 1u);
}

}  // namespace
}  // namespace corvane
