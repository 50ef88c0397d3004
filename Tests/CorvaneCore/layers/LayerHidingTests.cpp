/*
 * Checks the batch operation that minimises or restores windows for layers, and the choice of the
 * window that comes to the front of a WorkArea. A batch returns the tracking IDs of the windows
 * that refused, and the tests compare that answer with the windows themselves, the hidden set, the
 * saved entries and the trace lines, which have to agree. Faults are injected for single windows
 * to show that one refusal or time-out does not spoil the rest of a batch. The last test checks
 * that a delayed reconciliation is armed once.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/system/WindowRule.hpp"
#include "LayersTestWorld.hpp"
#include "Support/enrollment/RecordingWindowRulePolicy.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {
namespace {

using testing::LayersWorld;

// "Left" and "Right" on the back layer, one in each half.
struct HidingWorld : LayersWorld {
    // Without membership there is no provider to ask which Spaces a window is on, so the traces
    // have to manage without that answer. Clearing the log last makes index 0 in detail the first
    // event caused by a test.
    explicit HidingWorld(bool withMembership = true, std::uint64_t seed = 0) : LayersWorld(withMembership, seed) {
        left = open("Notes", "Left", Rect(100, 100, 300, 200));
        right = open("Mail", "Right", Rect(800, 100, 300, 200));
        stackIn(*back, 1, {left});
        stackIn(*back, 2, {right});
        installStore();
        systemLog.clear();
    }
    // Reads the value up to the next space and strips enclosing quotes, so a traced
    // windowSpacesBefore="4,9" is returned as 4,9. An index past the last event gives a marker
    // text rather than reading out of range.
    std::string detail(const std::string& event, std::size_t index, const std::string& key) const {
        const auto lines = traces(event);
        if (index >= lines.size()) return "<no event>";
        const auto start = lines[index].find(" " + key + "=");
        if (start == std::string::npos) return "<no key>";
        const auto valueStart = start + key.size() + 2;
        std::string value = lines[index].substr(valueStart, lines[index].find(' ', valueStart) - valueStart);
        // Values with punctuation are written quoted.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }

    std::shared_ptr<ManagedWindow> left, right;
};

TEST(LayerHiding, AHidingBatchMinimisesEveryWindowSavesThemAndTracesEach) {
    HidingWorld world;
    // Set as 9, 4 but expected in the trace as "4,9", in ascending order.
    world.membership->spacesByWindow[*world.left->windowID()] = {9, 4};
    // An empty answer is still an answer and is traced as "none"; a window without an entry gives
    // "unknown", as a later test shows.
    world.membership->spacesByWindow[*world.right->windowID()] = {};
    world.spaces->setSnapshot([&] {
        NativeSpaceSnapshot snapshot;
        // A showing Space is traced as its ID and Desktop index, so ID 12 with index 1 becomes
        // "12@desktop1".
        snapshot.currentSpaces = {testing::nativeSpace(12, "A", "d1"), testing::nativeSpace(14, "B", "d2")};
        snapshot.currentSpaces[0].desktopIndex = 1;
        snapshot.currentSpaces[1].desktopIndex = 2;
        return snapshot;
    }());

    EXPECT_TRUE(world.setHidden(true, {world.left, world.right}, "reconcile-hide").empty());

    EXPECT_TRUE(world.isMinimized("Left"));
    EXPECT_TRUE(world.isMinimized("Right"));
    EXPECT_EQ(world.hiddenSet(), (std::set<Uuid>{world.left->trackingID(), world.right->trackingID()}));
    std::vector<std::string> expected{LayersWorld::entryOf(*world.left), LayersWorld::entryOf(*world.right)};
    // The stored entries are in text order, not in batch order, so the expected ones are sorted
    // the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(world.saved(), expected);
    ASSERT_EQ(world.traces("layer.minimize").size(), 2u);
    EXPECT_EQ(world.detail("layer.minimize", 0, "cause"), "reconcile-hide");
    EXPECT_EQ(world.detail("layer.minimize", 0, "windowID"), std::to_string(*world.left->windowID()));
    EXPECT_EQ(world.detail("layer.minimize", 0, "windowSpacesBefore"), "4,9");
    EXPECT_EQ(world.detail("layer.minimize", 1, "windowSpacesAfter"), "none");
    EXPECT_EQ(world.detail("layer.minimize", 1, "showingSpaces"), "12@desktop1,14@desktop2");
}

TEST(LayerHiding, AnEmptyBatchTouchesNothing) {
    HidingWorld world;
    world.accessibility->resetCounts();
    EXPECT_TRUE(world.setHidden(true, {}).empty());
    EXPECT_EQ(world.accessibility->callCount(), 0);
    // Nothing saved is stricter than an empty list saved: an empty batch must not write to
    // defaults at all.
    EXPECT_EQ(world.saved(), std::nullopt);
    EXPECT_TRUE(world.traces("layer.").empty());
}

TEST(LayerHiding, AWindowTheRulesKeepOutIsRefusedWithoutAWriteAndLeavesTheSavedSet) {
    HidingWorld world;
    WindowRule rule;
    rule.name = "keep out";
    rule.bundleIdentifier = world.left->bundleIdentifier();
    world.rules->setRules({rule});
    world.policy->answer(WindowRulePolicy::Decision::exclude);
    // Forgets the effects of the set-up, so the loop at the end examines just what this batch did.
    world.world().clearEffects();

    EXPECT_EQ(world.setHidden(true, {world.left}), std::set<Uuid>{world.left->trackingID()});

    EXPECT_FALSE(world.isMinimized("Left"));
    EXPECT_TRUE(world.hiddenSet().empty());
    // An empty list, not a missing value: the set was written even though the only window was
    // refused.
    EXPECT_EQ(world.saved(), std::vector<std::string>{});
    EXPECT_EQ(world.traces("layer.minimize.refused").size(), 1u);
    for (const auto& effect : world.world().effects()) EXPECT_NE(effect.kind, SimEffectKind::attributeWrite);
}

TEST(LayerHiding, ARestoreThatAWindowRefusesKeepsItHidden) {
    HidingWorld world;
    world.setHidden(true, {world.left, world.right});
    // Injected after the hiding, so that the minimising write succeeds and the restoring one
    // fails.
    world.world().injectWindowFault(world.windowNumbers.at("Right"), SimAXFault{.call = AXCall::write, .name = "AXMinimized"});

    EXPECT_EQ(world.setHidden(false, {world.left, world.right}, "reconcile-show"), std::set<Uuid>{world.right->trackingID()});

    EXPECT_FALSE(world.isMinimized("Left"));
    EXPECT_TRUE(world.isMinimized("Right"));
    // Right is still minimised, so it has to stay in the set and in the saved entries; dropping it
    // would lose track of a window that a layer hid.
    EXPECT_EQ(world.hiddenSet(), std::set<Uuid>{world.right->trackingID()});
    EXPECT_EQ(world.saved(), std::vector<std::string>{LayersWorld::entryOf(*world.right)});
    EXPECT_EQ(world.traces("layer.restore").size(), 1u);
    EXPECT_EQ(world.traces("layer.restore.refused").size(), 1u);
}

TEST(LayerHiding, SpaceTextsTellWhatIsKnownOfAWindow) {
    HidingWorld withMembership;
    // A record without a window ID has nothing to look Spaces up by. Its trace says so in words
    // and gives 0 as the ID.
    const auto unnumbered = testing::recordOf(*withMembership.left, 40);
    withMembership.setHidden(false, {unnumbered, withMembership.left});
    EXPECT_EQ(withMembership.detail("layer.restore", 0, "windowSpacesBefore"), "no-window-id");
    EXPECT_EQ(withMembership.detail("layer.restore", 0, "windowID"), "0");
    EXPECT_EQ(withMembership.detail("layer.restore", 1, "windowSpacesBefore"), "unknown") << "the provider has no answer";

    HidingWorld withoutMembership(/*withMembership=*/false);
    withoutMembership.setHidden(false, {withoutMembership.left});
    EXPECT_EQ(withoutMembership.detail("layer.restore", 0, "windowSpacesAfter"), "unknown");
    // The showing Spaces do not depend on the membership provider, so they are traced even without
    // one.
    EXPECT_EQ(withoutMembership.detail("layer.restore", 0, "showingSpaces"), "1@desktop1");
}

TEST(LayerHiding, HungWindowsCostOnlyTheirOwnTimeOut) {
    // Repeats the batch under twelve seeds, so that the result does not rest on one particular
    // run; the seed is printed on failure.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        HidingWorld world(true, seed);
        const auto third = world.open("Calendar", "Third", Rect(500, 500, 200, 200));
        // Third shares a WorkArea with the hung Left but belongs to another application, so it has
        // to be minimised regardless.
        world.stackIn(*world.back, 1, {world.left, third});
        for (const std::string title : {"Left", "Right"}) {
            world.world().injectWindowFault(world.windowNumbers.at(title), SimAXFault{.call = AXCall::write, .name = "AXMinimized", .timesOut = true});
        }
        const double start = world.now();
        const auto refused = world.setHidden(true, {world.left, world.right, third});
        const double elapsed = world.now() - start;

        EXPECT_EQ(refused, (std::set<Uuid>{world.left->trackingID(), world.right->trackingID()})) << "seed " << seed;
        EXPECT_TRUE(world.isMinimized("Third")) << "seed " << seed;
        // The bound is on the whole batch, with two windows timing out in it, so waiting must not
        // pile up without limit.
        EXPECT_LT(elapsed, 0.15) << "seed " << seed;
        // The hung windows did not confirm the write, so they are left out of the set as well as
        // returned as refused.
        EXPECT_EQ(world.hiddenSet(), std::set<Uuid>{third->trackingID()}) << "seed " << seed;
    }
}

TEST(LayerHiding, TheFrontOfAWorkAreaPassesOverWindowsTheUserMinimised) {
    HidingWorld world;
    const auto a = world.open("Notes", "A");
    const auto b = world.open("Mail", "B");
    const auto c = world.open("Calendar", "C");
    // The stack is A, B, C with B focused, so B is considered first, then the others in stack
    // order.
    world.stackIn(*world.profile->activeLayer(), 1, {a, b, c}, /*focusedIndex=*/1);
    const auto workArea = world.profile->activeLayer()->workAreas().at(1);
    // The reader answers true, false or nothing for a window that cannot be read. With no window
    // marked as hidden by a layer yet, a minimised one counts as the user's doing.
    std::map<Uuid, std::optional<bool>> minimized{{a->trackingID(), false}, {b->trackingID(), true}, {c->trackingID(), true}};
    const auto reader = [&](const ManagedWindow& window) { return minimized.at(window.trackingID()); };
    // The front is worked out on the model queue, and the reader is called there too; syncResult
    // waits, so the captured locals stay valid.
    const auto front = [&] { return world.modelRuntime->queue()->syncResult([&] { return world.manager->layers().layerSwitchFront(*workArea, reader); }); };

    EXPECT_EQ(front(), a) << "the focused window is minimised by the user";
    world.markHidden(c);
    // C may now be shown, since a layer hid it, but A comes earlier in the stack and is on screen.
    EXPECT_EQ(front(), a) << "stack order after the focused window";
    world.markHidden(b);
    EXPECT_EQ(front(), b) << "the focused window was hidden by a layer";
    minimized = {{a->trackingID(), true}, {b->trackingID(), true}, {c->trackingID(), std::nullopt}};
    // Empties the hidden set, so B and C no longer count as hidden by a layer and minimised
    // windows are passed over again.
    world.modelRuntime->pruneLayerHidden({});
    EXPECT_EQ(front(), c) << "an unreadable window may be shown";
    minimized[c->trackingID()] = true;
    // All three are minimised by the user, so there is no front, and the caller has to expect
    // null.
    EXPECT_EQ(front(), nullptr);
}

TEST(LayerHiding, AScheduledPassIsArmedOnceWhateverTheDelay) {
    HidingWorld world;
    world.manager->layers().scheduleLayerHidingReconciliation(0.5);
    world.manager->layers().scheduleLayerHidingReconciliation(0.05);
    // At 0.2 seconds a request armed for 0.05 would have run and cleared the flag, so a flag still
    // set means the first delay of 0.5 stands.
    world.runtime.runMainLoopFor(0.2);
    EXPECT_TRUE(world.modelRuntime->lifecycle().withLock([](const auto& state) { return state.layerHidingReconciliationPending; }))
        << "the shorter request was dropped";
    // This brings the total to 0.6 seconds, past the first delay. The sync then waits for the pass
    // on the model queue before the flag is read.
    world.runtime.runMainLoopFor(0.4);
    world.modelRuntime->queue()->sync([] {});
    EXPECT_FALSE(world.modelRuntime->lifecycle().withLock([](const auto& state) { return state.layerHidingReconciliationPending; }));
}

}  // namespace
}  // namespace corvane
