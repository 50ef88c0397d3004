/*
 * Checks how a WorkArea keeps its window stack, focused index and activation history, first in its
 * own storage and then through a ProfileWindowRegistry. Windows and histories are built from the
 * same small numbers, so an expected ID can be written down directly. The order of calls matters:
 * prepareInitialWindows has to come before attach, which hands the stack over, and from then on
 * the getters answer from the registry.
 */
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

constexpr std::uint32_t kWindowA = 1, kWindowB = 2, kWindowC = 3;

// Keeps the order of the numbers; window n carries trackingIDNumber(n), the pairing that the
// history and registry expectations rely on.
std::vector<std::shared_ptr<ManagedWindow>> windowsNumbered(std::initializer_list<std::uint32_t> numbers) {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (auto number : numbers) windows.push_back(makeWindow(number));
    return windows;
}

std::vector<Uuid> activationIDs(std::initializer_list<std::uint32_t> numbers) {
    std::vector<Uuid> result;
    for (auto number : numbers) result.push_back(trackingIDNumber(number));
    return result;
}

TEST(WorkArea, PreparingPullsTheFocusedIndexBackIntoTheStack) {
    auto area = WorkArea::make(1, 0, 0, 1, 1);
    // Index 7 lies past a stack of three and is pulled back to its last position, 2.
    area->prepareInitialWindows(windowsNumbered({kWindowA, kWindowB, kWindowC}), 7, activationIDs({kWindowA}));
    EXPECT_EQ(area->focusedIndex(), 2);
    EXPECT_EQ(area->windows().size(), 3u);
    EXPECT_EQ(area->activationHistory(), activationIDs({kWindowA}));

    // A second call replaces the stack instead of adding to it; with no windows left, index 4
    // becomes 0, not -1.
    area->prepareInitialWindows({}, 4, {});
    EXPECT_EQ(area->focusedIndex(), 0);
    EXPECT_TRUE(area->windows().empty());
}

// The history runs from the oldest to the latest activation, while candidates are positions in the
// stack.
struct PreferredFocusCase {
    std::string name;
    std::vector<std::uint32_t> stack;
    int focusedIndex;
    std::vector<std::uint32_t> history;
    std::vector<int> candidates;
    std::optional<int> expected;
};

// The front window is the one at focusedIndex. If it is no candidate, the one nearest before its
// entry in the history wins: for A, C, B with front B that is C, hence index 2. Entries after the
// front window's do not count, and candidate order settles what the history leaves open.
TEST(WorkArea, PreferredFocusIndexPrefersTheFrontThenTheLatestEarlierActivation) {
    const std::vector<PreferredFocusCase> cases{
        {"C was activated after A and before the front window B", {kWindowA, kWindowB, kWindowC}, 1, {kWindowA, kWindowC, kWindowB}, {0, 2}, 2},
        {"A was activated last before B", {kWindowA, kWindowB, kWindowC}, 1, {kWindowC, kWindowA, kWindowB}, {0, 2}, 0},
        {"A, activated after the front window, is ignored", {kWindowA, kWindowB, kWindowC}, 1, {kWindowC, kWindowB, kWindowA}, {0, 2}, 2},
        {"without history the first candidate wins", {kWindowA, kWindowB, kWindowC}, 1, {}, {0, 2}, 0},
        {"the front window wins when it qualifies", {kWindowA, kWindowB}, 1, {kWindowB, kWindowA}, {1, 0}, 1},
        {"candidate order decides among unranked windows", {kWindowA, kWindowB, kWindowC}, 1, {}, {2, 0}, 2},
        {"invalid candidates are dropped", {kWindowA, kWindowB}, 0, {}, {5, -1, 1}, 1},
        {"only invalid candidates", {kWindowA, kWindowB}, 0, {}, {5, -1}, std::nullopt},
        {"no candidates", {kWindowA, kWindowB}, 0, {kWindowA}, {}, std::nullopt},
    };
    // Each case runs against both storages, since attaching must not change the answer.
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
    // C stands twice in the history; the registry keeps its latest entry, so C, A, C arrives as A,
    // C.
    area->prepareInitialWindows(windowsNumbered({kWindowA, kWindowB, kWindowC}), 1, activationIDs({kWindowC, kWindowA, kWindowC}));
    auto registry = std::make_shared<ProfileWindowRegistry>();

    area->attach(registry, "profile-1");

    EXPECT_TRUE(area->isAttached());
    // Focus travels as a tracking ID: index 1 of the old stack is window B.
    EXPECT_EQ(registry->focusedTrackingID(4), trackingIDNumber(kWindowB));
    EXPECT_EQ(registry->activationHistory(4), activationIDs({kWindowA, kWindowC}));
    EXPECT_EQ(registry->placementsByID().at(trackingIDNumber(kWindowA)), WindowPlacement::assigned("profile-1", 4));
    EXPECT_EQ(area->windows(), registry->windows(4));
    EXPECT_EQ(area->focusedIndex(), 1);

    // The registry is now the only holder of the stack.
    registry->removeWindow(trackingIDNumber(kWindowB));
    EXPECT_EQ(area->windows().size(), 2u);
}

TEST(WorkArea, AWorkAreaWhoseRegistryIsGoneReadsAnEmptyStack) {
    auto area = WorkArea::make(1, 0, 0, 1, 1);
    area->prepareInitialWindows(windowsNumbered({kWindowA, kWindowB}), 1, activationIDs({kWindowA, kWindowB}));
    auto registry = std::make_shared<ProfileWindowRegistry>();
    area->attach(registry, "profile");
    // Drops the last strong reference. The WorkArea must not own the registry, or the old stack
    // would still be readable below.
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
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so the remaining tests can go on.
    EXPECT_DEATH(area->prepareInitialWindows(windowsNumbered({kWindowA}), 0, {}), "prepareInitialWindows on an attached WorkArea");
}

}  // namespace
}  // namespace corvane
