#include <gtest/gtest.h>

#include <unordered_set>

#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"

namespace corvane {
namespace {

using testing::FocusModelWorld;

std::unordered_set<NativeWindowIdentity> identities(std::initializer_list<std::uint32_t> numbers) {
    std::unordered_set<NativeWindowIdentity> result;
    for (auto number : numbers) result.insert(FocusModelWorld::identityOf(number));
    return result;
}

// Desktop 1: WorkArea 1 holds 1 (focused, its registry identity is window
// 7001) and 2, WorkArea 2 holds 3; 4 is unassigned; a back layer holds 5.
// Desktop 2 holds 6.
struct BaselineWorld : FocusModelWorld {
    BaselineWorld() {
        auto& main = *profile->activeLayer();
        testing::fill(main, pool, 1, {1, 2});
        testing::fill(main, pool, 2, {3});
        main.runtimeWindowRegistry()->replaceUnassigned({pool(4)});
        const auto back = profile->makeLayer("Back", main);
        profile->installLayers({profile->activeLayer(), back}, profile->activeLayerID());
        back->runtimeWindowRegistry()->replaceUnassigned({pool(5)});
        testing::fill(*secondDesktop()->activeLayer(), pool, 1, {6});
        bindInRegistry(1, 7001);
        focusInModel(1, 1);
    }
    NativeWindowIdentity registryIdentity() const { return {ProcessInstanceIdentity{100, Date{1000}}, 7001}; }
};

TEST(FocusBaseline, NamesRegistryIdentitiesOfThisDesktopAndOwnBindingsOfEveryDesktop) {
    BaselineWorld world;
    const auto evidence = world.evidenceFor(world.space);

    const auto baseline = world.model->focusBaselines().focusBaselineSnapshot(*world.pool(1), *world.profile, evidence);

    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->profileID, world.profile->nativeSpaceID());
    EXPECT_EQ(baseline->profileRevision, world.profile->revision());
    EXPECT_EQ(baseline->workAreaID, 1);
    EXPECT_EQ(baseline->focusedTrackingID, world.pool(1)->trackingID());
    EXPECT_EQ(baseline->focusedNativeIdentity, world.registryIdentity());
    auto canonical = identities({2, 3, 4, 5});
    canonical.insert(world.registryIdentity());
    EXPECT_EQ(baseline->canonicalNativeIdentities, canonical) << "the registry's identity, unassigned and back-layer windows, no other Desktop";
    EXPECT_EQ(baseline->knownCanonicalNativeIdentities, identities({1, 2, 3, 4, 5, 6})) << "own bindings of every Desktop";
    EXPECT_EQ(baseline->focusedWorkAreaTrackingIDs, (std::unordered_set<Uuid>{world.pool(1)->trackingID(), world.pool(2)->trackingID()}));
    EXPECT_EQ(baseline->visibleTarget, evidence);
    ASSERT_EQ(baseline->fallbackRestorationStates.size(), 3u);
    EXPECT_EQ(baseline->fallbackRestorationStates.at(world.registryIdentity()).frontTrackingID, world.pool(1)->trackingID());
    EXPECT_EQ(baseline->fallbackRestorationStates.at(FocusModelWorld::identityOf(2)).workAreaID, 1);
    EXPECT_EQ(baseline->fallbackRestorationStates.at(FocusModelWorld::identityOf(3)).frontTrackingID, world.pool(3)->trackingID());
    EXPECT_FALSE(baseline->fallbackRestorationStates.at(FocusModelWorld::identityOf(3)).profileID) << "the plain map carries no Desktop";
}

TEST(FocusBaseline, IsAbsentUnlessTheWindowHasAnIdentityAndIsTheFocusOfTheFocusedWorkArea) {
    const struct {
        const char* name;
        std::function<void(BaselineWorld&)> change;
        std::uint32_t window;
        std::optional<std::int64_t> workArea;
    } cases[] = {
        {"the focused window", [](auto&) {}, 1, 1},
        {"the layer's focused WorkArea is another one", [](auto& w) { w.profile->setFocusedWorkAreaID(2); }, 1, 2},
        {"no focused WorkArea", [](auto& w) { w.profile->setFocusedWorkAreaID(std::nullopt); }, 1, std::nullopt},
        {"another window of the focused WorkArea", [](auto&) {}, 2, std::nullopt},
        {"no registry binding and no window number",
         [](auto& w) {
             w.pool.add({.number = 8, .windowID = std::nullopt});
             testing::fill(*w.profile->activeLayer(), w.pool, 1, {8, 2});
             w.focusInModel(8, 1);
         },
         8, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BaselineWorld world;
        testCase.change(world);
        const auto baseline = world.model->focusBaselines().focusBaselineSnapshot(*world.pool(testCase.window), *world.profile, std::nullopt);
        EXPECT_EQ(baseline ? std::optional(baseline->workAreaID) : std::nullopt, testCase.workArea);
    }
}

TEST(FocusBaseline, TheCurrentBaselineLooksTheFocusedWindowUpOnTheActiveLayerOnly) {
    BaselineWorld world;
    EXPECT_TRUE(world.model->focusBaselines().currentFocusBaselineSnapshot(*world.profile));
    world.focusInModel(5, 1);
    EXPECT_FALSE(world.model->focusBaselines().currentFocusBaselineSnapshot(*world.profile)) << "5 is registered on the back layer only";
}

TEST(FocusBaseline, RestorationStatesSkipWorkAreasWithoutAFrontAndVisibleOnesNeedARegisteredFront) {
    BaselineWorld world;
    world.evidenceFor(world.space);
    // WorkArea 2 loses its front; WorkArea 1's front is a record the layer does not hold.
    auto snapshot = world.profile->runtimeWindowRegistry()->snapshot();
    snapshot.focusedWindowByArea.erase(2);
    world.profile->runtimeWindowRegistry()->restore(snapshot);

    const auto plain = world.model->focusBaselines().fallbackRestorationStates(*world.profile);
    EXPECT_FALSE(plain.contains(FocusModelWorld::identityOf(3)));
    EXPECT_TRUE(plain.contains(FocusModelWorld::identityOf(2)));
    const auto visible = world.model->focusBaselines().visibleFallbackRestorationStates(*world.profile);
    ASSERT_TRUE(visible.contains(FocusModelWorld::identityOf(2)));
    EXPECT_EQ(visible.at(FocusModelWorld::identityOf(2)).frontNativeIdentity, world.registryIdentity());
    EXPECT_EQ(visible.at(FocusModelWorld::identityOf(2)).profileRevision, world.profile->revision());

    snapshot.focusedWindowByArea[1] = testing::trackingIDs({99})[0];
    world.profile->runtimeWindowRegistry()->restore(snapshot);
    EXPECT_TRUE(world.model->focusBaselines().fallbackRestorationStates(*world.profile).contains(FocusModelWorld::identityOf(2)));
    EXPECT_TRUE(world.model->focusBaselines().visibleFallbackRestorationStates(*world.profile).empty()) << "the front 99 is not registered";
}

TEST(FocusBaseline, VisibleRestorationStatesCoverEveryShownDesktopOnlyWhenTheTopologyIsSound) {
    const NativeSpaceInfo second = testing::nativeSpace(2, "SPACE-2", "D2");
    const struct {
        const char* name;
        std::function<NativeSpaceSnapshot(const FocusModelWorld&)> topology;
        std::size_t entries;
    } cases[] = {
        {"both Desktops shown on their displays", [&](const auto& w) { return NativeSpaceSnapshot{{w.space, second}, {w.space, second}, w.space}; }, 4},
        {"two current Spaces on one display",
         [&](const auto& w) {
             auto sameDisplay = second;
             sameDisplay.displayIdentifier = w.space.displayIdentifier;
             return NativeSpaceSnapshot{{w.space, sameDisplay}, {w.space, sameDisplay}, w.space};
         },
         0},
        {"the Desktop itself not shown", [&](const auto& w) { return NativeSpaceSnapshot{{w.space, second}, {second}, second}; }, 0},
        {"no current Space", [&](const auto& w) { return NativeSpaceSnapshot{{w.space}, {}, std::nullopt}; }, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BaselineWorld world;
        world.evidenceFor(world.space);
        world.evidenceFor(second);
        world.spaces->setSnapshot(testCase.topology(world));
        const auto states = world.model->focusBaselines().visibleFallbackRestorationStates(*world.profile);
        EXPECT_EQ(states.size(), testCase.entries);
        if (testCase.entries) {
            EXPECT_EQ(states.at(FocusModelWorld::identityOf(6)).profileID, second.key());
        }
    }
}

}  // namespace
}  // namespace corvane
