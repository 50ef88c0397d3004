#include "CorvaneCore/model/WorkArea.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::trackingIDNumber;

constexpr std::uint32_t A = 1, B = 2, C = 3;

std::vector<std::shared_ptr<ManagedWindow>> windowsNumbered(std::initializer_list<std::uint32_t> numbers) {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (auto number : numbers) windows.push_back(makeWindow(number));
    return windows;
}

std::vector<Uuid> ids(std::initializer_list<std::uint32_t> numbers) {
    std::vector<Uuid> result;
    for (auto number : numbers) result.push_back(trackingIDNumber(number));
    return result;
}

TEST(WorkArea, PreparingPullsTheFocusedIndexBackIntoTheStack) {
    auto area = WorkArea::make(1, 0, 0, 1, 1);
    area->prepareInitialWindows(windowsNumbered({A, B, C}), 7, ids({A}));
    EXPECT_EQ(area->focusedIndex(), 2);
    EXPECT_EQ(area->windows().size(), 3u);
    EXPECT_EQ(area->activationHistory(), ids({A}));

    area->prepareInitialWindows({}, 4, {});
    EXPECT_EQ(area->focusedIndex(), 0);
    EXPECT_TRUE(area->windows().empty());
}

struct PreferredFocusCase {
    std::string name;
    std::vector<std::uint32_t> stack;
    int focusedIndex;
    std::vector<std::uint32_t> history;
    std::vector<int> candidates;
    std::optional<int> expected;
};

TEST(WorkArea, PreferredFocusIndexPrefersTheFrontThenTheLatestEarlierActivation) {
    const std::vector<PreferredFocusCase> cases{
        {"C was activated after A and before the front window B", {A, B, C}, 1, {A, C, B}, {0, 2}, 2},
        {"A was activated last before B", {A, B, C}, 1, {C, A, B}, {0, 2}, 0},
        {"A, activated after the front window, is ignored", {A, B, C}, 1, {C, B, A}, {0, 2}, 2},
        {"without history the first candidate wins", {A, B, C}, 1, {}, {0, 2}, 0},
        {"the front window wins when it qualifies", {A, B}, 1, {B, A}, {1, 0}, 1},
        {"candidate order decides among unranked windows", {A, B, C}, 1, {}, {2, 0}, 2},
        {"invalid candidates are dropped", {A, B}, 0, {}, {5, -1, 1}, 1},
        {"only invalid candidates", {A, B}, 0, {}, {5, -1}, std::nullopt},
        {"no candidates", {A, B}, 0, {A}, {}, std::nullopt},
    };
    for (const bool attached : {false, true}) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(testCase.name + (attached ? " (attached)" : " (detached)"));
            std::vector<std::shared_ptr<ManagedWindow>> stack;
            for (auto number : testCase.stack) stack.push_back(makeWindow(number));
            std::vector<Uuid> history;
            for (auto number : testCase.history) history.push_back(trackingIDNumber(number));
            auto area = WorkArea::make(1, 0, 0, 1, 1);
            area->prepareInitialWindows(stack, testCase.focusedIndex, history);
            auto registry = std::make_shared<ProfileWindowRegistry>();
            if (attached) area->attach(registry, "profile");

            EXPECT_EQ(area->preferredFocusIndex(testCase.candidates), testCase.expected);
        }
    }
}

TEST(WorkArea, AttachingMovesTheFallbackStackIntoTheRegistry) {
    auto area = WorkArea::make(4, 0.5, 0, 0.5, 1);
    area->prepareInitialWindows(windowsNumbered({A, B, C}), 1, ids({C, A, C}));
    auto registry = std::make_shared<ProfileWindowRegistry>();

    area->attach(registry, "profile-1");

    EXPECT_TRUE(area->isAttached());
    EXPECT_EQ(registry->focusedTrackingID(4), trackingIDNumber(B));
    EXPECT_EQ(registry->activationHistory(4), ids({A, C}));
    EXPECT_EQ(registry->placementsByID().at(trackingIDNumber(A)), WindowPlacement::assigned("profile-1", 4));
    EXPECT_EQ(area->windows(), registry->windows(4));
    EXPECT_EQ(area->focusedIndex(), 1);

    // The registry is now the only holder of the stack.
    registry->removeWindow(trackingIDNumber(B));
    EXPECT_EQ(area->windows().size(), 2u);
}

TEST(WorkArea, AWorkAreaWhoseRegistryIsGoneReadsAnEmptyStack) {
    auto area = WorkArea::make(1, 0, 0, 1, 1);
    area->prepareInitialWindows(windowsNumbered({A, B}), 1, ids({A, B}));
    auto registry = std::make_shared<ProfileWindowRegistry>();
    area->attach(registry, "profile");
    registry.reset();

    EXPECT_TRUE(area->windows().empty());
    EXPECT_EQ(area->focusedIndex(), 0);
    EXPECT_TRUE(area->activationHistory().empty());
    EXPECT_EQ(area->preferredFocusIndex({0}), std::nullopt);
}

TEST(WorkAreaDeathTest, PreparingAnAttachedWorkAreaStopsTheProcess) {
    auto area = WorkArea::make(1, 0, 0, 1, 1);
    auto registry = std::make_shared<ProfileWindowRegistry>();
    area->attach(registry, "profile");
    EXPECT_DEATH(area->prepareInitialWindows(windowsNumbered({A}), 0, {}), "prepareInitialWindows on an attached WorkArea");
}

}  // namespace
}  // namespace corvane
