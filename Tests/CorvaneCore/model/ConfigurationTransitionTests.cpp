/*
 * Checks where windows, selection, focus and restoration states go when a desktop's WorkAreas are
 * replaced by others. Planning yields a new layout state and leaves the profile alone, and
 * restoreLayoutState then applies it, so the table test compares the plan first and the live layer
 * afterwards. Single tests cover merging, refused input and changes of geometry alone. The
 * matching of old to new areas is measured against an exhaustive search, and long random sequences
 * check that no window is lost or doubled. The random tests seed their generator from the loop
 * counter and name the seed in a failure, so a run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/WorkAreaSpatialAssignment.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using Stacks = std::map<std::int64_t, Numbers>;
using States = std::map<std::int64_t, WorkAreaRestorationState>;

constexpr auto verified = WorkAreaRestorationState::verifiedFocused;
constexpr auto emptyState = WorkAreaRestorationState::empty;

// The fields down to destination are the input and the rest is the expected plan. The cases use
// designated initialisers, which must follow declaration order, so moving a field here breaks the
// table. An expectation left out is a check too: no focus, or no restoration state kept.
struct TransitionCase {
    std::string name;
    DesktopWorkAreaConfiguration before;
    Stacks stacks;
    std::int64_t selected = 1;
    std::optional<std::uint32_t> focusedWindow{};
    Numbers unassigned{};
    States restoration{};
    DesktopWorkAreaConfiguration after;
    // With a destination, areas whose ids survive keep their windows and the removed areas'
    // windows go to the named one. Without it, old and new areas are paired by position, even
    // where their ids agree.
    std::optional<std::int64_t> destination{};

    Stacks expectedStacks;
    std::int64_t expectedSelected = 1;
    std::optional<std::int64_t> expectedFocusedWorkArea{};
    std::optional<std::uint32_t> expectedFocusedWindow{};
    // States stay with their id and do not travel with the windows. In the swapped halves, area 1
    // keeps its verified state although its windows move to area 2; when three columns become two
    // halves, the state of area 3 is dropped with its id.
    States expectedRestoration{};
};

// In the case of equally near areas, old area 3 has its centre at 0.5, 0.75. New areas 7 and 8
// have theirs at 0.75, 0.5 and 0.25, 0.5, so both are 0.25 + 0.25 away. Area 8 lies further left
// and takes window 3, although its id is higher.
TEST(ConfigurationTransition, WindowsSelectionFocusAndRestorationFollowTheNewWorkAreas) {
    // Window 9 is another record of window 2 (the same Accessibility element).
    const std::vector<TransitionCase> cases{
        {.name = "swapped halves: stacks follow the geometry, not the ids",
         .before = halves(), .stacks = {{1, {1}}, {2, {3, 2}}}, .selected = 1, .focusedWindow = 2,
         .restoration = {{1, verified}, {2, emptyState}},
         .after = configuration(1, {{1, 0.5, 0, 0.5, 1}, {2, 0, 0, 0.5, 1}}),
         .expectedStacks = {{1, {3, 2}}, {2, {1}}}, .expectedSelected = 2, .expectedFocusedWorkArea = 1, .expectedFocusedWindow = 2,
         .expectedRestoration = {{1, verified}, {2, emptyState}}},
        {.name = "three to two without destination: pairs in reading order, the rest joins the nearest without duplicates",
         .before = columns(), .stacks = {{1, {1}}, {2, {2}}, {3, {3, 9}}}, .selected = 3, .focusedWindow = 3,
         .restoration = {{3, verified}},
         .after = halves(),
         .expectedStacks = {{1, {1}}, {2, {2, 3}}}, .expectedSelected = 2, .expectedFocusedWorkArea = 2, .expectedFocusedWindow = 3},
        {.name = "two to three without destination: the extra WorkArea stays empty",
         .before = halves(), .stacks = {{1, {1}}, {2, {2}}}, .selected = 2,
         .after = columns(),
         .expectedStacks = {{1, {1}}, {2, {2}}, {3, {}}}, .expectedSelected = 2},
        {.name = "removal with a destination: surviving ids keep their windows",
         .before = columns(), .stacks = {{1, {1}}, {2, {2}}, {3, {3}}}, .selected = 2, .restoration = {{2, verified}, {3, emptyState}},
         .after = configuration(1, {{1, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}}), .destination = 3,
         .expectedStacks = {{1, {1}}, {3, {3, 2}}}, .expectedSelected = 3, .expectedRestoration = {{3, emptyState}}},
        {.name = "removal with a vanished destination: the nearest WorkArea takes the windows",
         .before = columns(), .stacks = {{1, {1}}, {2, {2}}, {3, {3}}}, .selected = 2,
         .after = configuration(3, {{1, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}}), .destination = 7,
         .expectedStacks = {{1, {1, 2}}, {3, {3}}}, .expectedSelected = 1},
        {.name = "equally near WorkAreas: the upper, then the left one takes the windows, whatever the ids",
         .before = configuration(1, {{1, 0, 0, 0.5, 0.5}, {2, 0.5, 0, 0.5, 0.5}, {3, 0.25, 0.5, 0.5, 0.5}}),
         .stacks = {{1, {1}}, {2, {2}}, {3, {3}}}, .selected = 3,
         .after = configuration(7, {{7, 0.5, 0, 0.5, 1}, {8, 0, 0, 0.5, 1}}),
         .expectedStacks = {{7, {2}}, {8, {1, 3}}}, .expectedSelected = 8},
        {.name = "all new WorkAreas empty: the primary is selected",
         .before = halves(), .stacks = {}, .selected = 1,
         .after = configuration(4, {{3, 0, 0, 0.5, 1}, {4, 0.5, 0, 0.5, 1}}),
         .expectedStacks = {{3, {}}, {4, {}}}, .expectedSelected = 4},
        {.name = "a selection that names no old WorkArea falls back to the primary",
         .before = halves(), .stacks = {{1, {1}}}, .selected = 8,
         .after = configuration(2, halves().workAreas),
         .expectedStacks = {{1, {1}}, {2, {}}}, .expectedSelected = 2},
        {.name = "a focused window in no WorkArea clears the focus",
         .before = halves(), .stacks = {{1, {1}}}, .selected = 1, .focusedWindow = 5, .unassigned = {5},
         .after = rows(),
         .expectedStacks = {{1, {1}}, {2, {}}}, .expectedSelected = 1},
        {.name = "equal costs take the new WorkArea with the lower id",
         .before = rows(), .stacks = {{1, {1}}, {2, {2}}}, .selected = 2,
         .after = configuration(1, {{1, 0.5, 0, 0.5, 1}, {2, 0, 0, 0.5, 1}}),
         .expectedStacks = {{1, {1}}, {2, {2}}}, .expectedSelected = 2},
        {.name = "a moved WorkArea that overlaps nothing is still matched, the overlapping pair first",
         .before = configuration(1, {{1, 0, 0, 0.5, 0.5}, {2, 0.5, 0.5, 0.5, 0.5}}), .stacks = {{1, {1}}, {2, {2}}}, .selected = 1,
         .after = configuration(1, {{1, 0.5, 0, 0.5, 0.5}, {2, 0, 0, 0.5, 1}}),
         .expectedStacks = {{1, {2}}, {2, {1}}}, .expectedSelected = 2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WindowPool pool;
        // Added before the stacks are filled, so that number 9 stands for this second record. When
        // stack 3, 9 joins the area that already holds window 2, only window 3 is added.
        pool.add({.number = 9, .windowID = 1002, .elementObjectID = 2});
        const auto profile = makeProfile();
        shape(*profile, testCase.before);
        const auto layer = profile->activeLayer();
        for (const auto& [id, numbers] : testCase.stacks) fill(*layer, pool, id, numbers);
        layer->setSelectedWorkAreaID(testCase.selected);
        // Area 1 is set in every case, whatever window has the focus. The plan must work the
        // focused area out from the focused window instead of copying this value, so cases without
        // a focused window expect none.
        layer->setFocusedWorkAreaID(1);
        layer->setRestorationStateByWorkAreaID(testCase.restoration);
        // Windows listed here are known to the registry but sit in no WorkArea. This is how window
        // 5 can have the focus without leading to a focused area.
        layer->runtimeWindowRegistry()->replaceUnassigned(pool.list(testCase.unassigned));
        if (testCase.focusedWindow) profile->setFocusedWindowTrackingID(trackingIDNumber(*testCase.focusedWindow));

        const auto planned = profile->planConfigurationTransition(testCase.after, testCase.destination);
        EXPECT_EQ(stacksOf(planned), testCase.expectedStacks);
        // The selection follows the selected area's windows to their new area. If that area ends
        // up empty, or the selection named no old area, the primary is chosen.
        EXPECT_EQ(planned.selectedWorkAreaID, testCase.expectedSelected);
        EXPECT_EQ(planned.focusedWorkAreaID, testCase.expectedFocusedWorkArea);
        EXPECT_EQ(planned.focusedWindowTrackingID,
                  testCase.expectedFocusedWindow ? std::optional(trackingIDNumber(*testCase.expectedFocusedWindow)) : std::nullopt);
        EXPECT_EQ(planned.restorationStateByWorkAreaID, testCase.expectedRestoration);
        EXPECT_EQ(planned.desktopConfiguration().primaryWorkAreaID, testCase.after.primaryWorkAreaID);
        EXPECT_EQ(planned.sourcePresetID, testCase.after.sourcePresetID);
        // The index has to be worked out again for the new stack. In the swapped case area 1
        // receives windows 3 and 2, so focus on window 2 means index 1. The bound is asserted
        // first because the next line indexes with it.
        if (testCase.expectedFocusedWorkArea) {
            const auto& area = planned.workAreas.at(*testCase.expectedFocusedWorkArea);
            ASSERT_LT(area.focusedIndex, static_cast<int>(area.windows.size()));
            EXPECT_EQ(area.windows[static_cast<std::size_t>(area.focusedIndex)]->trackingID(), *planned.focusedWindowTrackingID);
        }

        // The layer fetched before planning is read again afterwards, so this also checks that
        // restoring updates that layer in place, along with its registry.
        profile->restoreLayoutState(planned);
        EXPECT_EQ(stacksOf(*layer), testCase.expectedStacks);
        EXPECT_EQ(profile->focusedWindowTrackingID(), planned.focusedWindowTrackingID);
        expectRegistryMatchesWorkAreas(*layer);
    }
}

TEST(ConfigurationTransition, MergedWindowsQueueBehindTheDestinationsFrontWindowAndHistory) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, columns());
    const auto layer = profile->activeLayer();
    // The numbers after the stack are the focused index and the activation history: window 2 is in
    // front at index 1, and was active before window 1.
    fill(*layer, pool, 1, {1, 2}, 1, {2, 1});
    fill(*layer, pool, 2, {3, 4}, 0, {4, 3});

    // Area 2 is missing from the new configuration and area 1 is the destination, so windows 3 and
    // 4 move there. Area 3 was empty and merely changes its shape.
    const auto planned = profile->planConfigurationTransition(configuration(1, {{1, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}}), 1);

    const auto& merged = planned.workAreas.at(1);
    EXPECT_EQ(numbersOf(merged.windows), (Numbers{1, 2, 3, 4}));
    // Arriving windows go to the end, so index 1 still means window 2. The history of the removed
    // area, 4 then 3, is not merged in.
    EXPECT_EQ(merged.focusedIndex, 1);
    EXPECT_EQ(numbersOf(merged.activationHistory), (Numbers{2, 1}));
}

TEST(ConfigurationTransition, PlanningLeavesTheProfileUntouched) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, columns());
    const auto layer = profile->activeLayer();
    fill(*layer, pool, 1, {1, 2}, 1, {1, 2});
    fill(*layer, pool, 3, {3});
    layer->runtimeWindowRegistry()->replaceUnassigned(pool.list({4}));
    // The focus is on an unassigned window while area 3 is marked as focused. Planning must leave
    // even such a mismatch as it found it.
    profile->setFocusedWindowTrackingID(trackingIDNumber(4));
    layer->setFocusedWorkAreaID(3);
    layer->setRestorationState(verified, 2);
    // The layer state alone could hide a write that was undone or that touched only bookkeeping,
    // so the registry's fingerprint and the profile's revision are compared as well.
    const auto layersBefore = profile->captureLayersState();
    const auto fingerprintBefore = layer->runtimeWindowRegistry()->mutationFingerprint();
    const auto revisionBefore = profile->revision();
    const auto areasBefore = profile->workAreas();

    // Only the middle round names a destination, so both ways of planning run, and repeating them
    // would expose effects that build up.
    for (int round = 0; round < 3; ++round) {
        (void)profile->planConfigurationTransition(halves(), round == 1 ? std::optional<std::int64_t>(2) : std::nullopt);
        (void)profile->planConfigurationTransition(rows(), std::nullopt);
    }

    EXPECT_EQ(profile->captureLayersState(), layersBefore);
    EXPECT_EQ(layer->runtimeWindowRegistry()->mutationFingerprint(), fingerprintBefore);
    EXPECT_EQ(profile->revision(), revisionBefore);
    EXPECT_EQ(profile->workAreas(), areasBefore);
    EXPECT_EQ(profile->focusedWindowTrackingID(), trackingIDNumber(4));
}

TEST(ConfigurationTransition, AConfigurationWithoutWorkAreasIsRefusedAndChangesNothing) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, halves());
    fill(*profile->activeLayer(), pool, 1, {1, 2});
    const auto before = profile->captureLayersState();

    // Both ways of planning must refuse. Even a destination that exists today does not help,
    // because the new configuration has no area to hold the windows.
    for (const std::optional<std::int64_t> destination : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1}}) {
        EXPECT_THROW((void)profile->planConfigurationTransition(configuration(1, {}), destination), LayoutStoreError);
    }
    EXPECT_EQ(profile->captureLayersState(), before);
}

TEST(ConfigurationTransition, GeometryChangeMovesWorkAreasAndKeepsEverythingElse) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, halves());
    const auto layer = profile->activeLayer();
    fill(*layer, pool, 1, {1, 2}, 1, {2, 1});
    fill(*layer, pool, 2, {3});
    layer->setSelectedWorkAreaID(2);
    layer->setFocusedWorkAreaID(1);
    layer->setRestorationState(verified, 1);
    profile->setFocusedWindowTrackingID(trackingIDNumber(2));
    const auto before = layer->captureLayoutState(trackingIDNumber(2));
    // The areas are listed as 2, then 1, on purpose. The plan gives them back in id order, and the
    // area's position in the list must not decide which windows it gets.
    const auto resized = configuration(2, {{2, 0.7, 0, 0.3, 1}, {1, 0, 0, 0.7, 1}});

    const auto planned = profile->planGeometryTransition(resized);

    EXPECT_EQ(planned.desktopConfiguration(), configuration(2, {{1, 0, 0, 0.7, 1}, {2, 0.7, 0, 0.3, 1}}));
    // Starting from the captured state and editing only what may change turns the final comparison
    // into a check on everything else: stacks, indexes, histories, selection, focus and
    // restoration.
    auto expected = before;
    expected.primaryWorkAreaID = 2;
    expected.sourcePresetID = std::nullopt;
    // Area 1 grows from 0.5 to 0.7 and keeps its left edge at 0. Area 2 therefore starts at 0.7
    // and shrinks to 0.3, so the two still fill the width.
    expected.workAreas.at(1).widthRatio = 0.7;
    expected.workAreas.at(2).xRatio = 0.7;
    expected.workAreas.at(2).widthRatio = 0.3;
    EXPECT_EQ(planned, expected);
}

TEST(ConfigurationTransitionDeathTest, AGeometryChangeWithOtherIDsStopsTheProcess) {
    const auto profile = makeProfile();
    shape(*profile, halves());
    // Three columns bring an id that the two halves do not have. This breaks a precondition and
    // ends the process, unlike a configuration without areas, which throws. The death test runs
    // the statement in a child process and matches the text against its error output.
    EXPECT_DEATH((void)profile->planGeometryTransition(columns()), "keep exactly the current WorkArea ids");
}

// What giving an old WorkArea's windows to a new one costs, compared the
// way the matching compares: overlap first, centre distance second.
std::pair<double, double> pairCost(const WorkAreaDefinition& a, const WorkAreaDefinition& b) {
    // A negative result means there is a gap between the areas. Left half and right half give 0.5
    // - 0.5 = 0, so touching edges do not count as overlap.
    const double horizontal = std::min(a.xRatio + a.widthRatio, b.xRatio + b.widthRatio) - std::max(a.xRatio, b.xRatio);
    const double vertical = std::min(a.yRatio + a.heightRatio, b.yRatio + b.heightRatio) - std::max(a.yRatio, b.yRatio);
    const double distance = std::abs(a.xRatio + a.widthRatio / 2 - b.xRatio - b.widthRatio / 2) +
                            std::abs(a.yRatio + a.heightRatio / 2 - b.yRatio - b.heightRatio / 2);
    // Each extent is clamped before multiplying, because two gaps of -0.25 would otherwise give an
    // overlap of 0.0625. The overlap is negated so that the smaller pair is the better one, with
    // distance deciding only between equal overlaps.
    return {-std::max(0.0, horizontal) * std::max(0.0, vertical), distance};
}

// The least total cost over every one-to-one matching, by trying them all.
std::pair<double, double> cheapestTotalCost(const std::vector<WorkAreaDefinition>& from, const std::vector<WorkAreaDefinition>& to) {
    // std::next_permutation reaches every order only when it starts from the ascending one, and
    // reports false after the last. Five areas mean 120 orders, which keeps the exhaustive search
    // cheap.
    std::vector<std::size_t> permutation(to.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    std::optional<std::pair<double, double>> best;
    do {
        std::pair<double, double> total{0, 0};
        // Old area number row is paired with the new area at that place in the permutation, so
        // there must be at least as many new areas as old ones.
        for (std::size_t row = 0; row < from.size(); ++row) {
            const auto [overlap, distance] = pairCost(from[row], to[permutation[row]]);
            total.first += overlap;
            total.second += distance;
        }
        // Totals compare overlap first, then distance. Several matchings can share the best total,
        // so only the cost is returned and not the pairs.
        if (!best || total < *best) best = total;
    } while (std::next_permutation(permutation.begin(), permutation.end()));
    // The loop body runs at least once, so there is a value here even for empty input.
    return *best;
}

TEST(WorkAreaSpatialAssignment, FindsAOneToOneMatchingOfLeastTotalCost) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Eighths keep every sum exact, so equal totals compare equal.
        auto eighths = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random) / 8.0; };
        const auto count = std::uniform_int_distribution<std::size_t>(1, 5)(random);
        std::vector<WorkAreaDefinition> from, to;
        for (std::size_t index = 0; index < count; ++index) {
            // Positions go up to 6/8 and sizes up to 2/8, so an area never reaches past 1. Areas
            // of one side may overlap each other, which real layouts need not do but the matching
            // has to cope with.
            from.push_back({static_cast<std::int64_t>(index + 1), eighths(0, 6), eighths(0, 6), eighths(1, 2), eighths(1, 2)});
            // The ids start at 20 so that they cannot be mistaken for old ids and lead back to the
            // position by subtracting 20.
            to.push_back({static_cast<std::int64_t>(20 + index), eighths(0, 6), eighths(0, 6), eighths(1, 2), eighths(1, 2)});
        }

        const auto assignments = spatialAssignments(makeWorkAreaMap(from), makeWorkAreaMap(to));

        ASSERT_EQ(assignments.size(), count);
        std::set<std::int64_t> targets;
        std::pair<double, double> total{0, 0};
        for (const auto& area : from) {
            const auto target = assignments.at(area.id);
            // The insertion fails when a new area was already taken, which would make the matching
            // no longer one-to-one.
            EXPECT_TRUE(targets.insert(target).second) << "new WorkArea " << target << " matched twice";
            const auto [overlap, distance] = pairCost(area, to.at(static_cast<std::size_t>(target - 20)));
            total.first += overlap;
            total.second += distance;
        }
        // Exact comparison of doubles works because eighths, their halves and their products are
        // all exact in binary, and so are these short sums in whatever order they are added.
        EXPECT_EQ(total, cheapestTotalCost(from, to));
    }
}

TEST(WorkAreaSpatialAssignment, MapsOfDifferentSizeOrNoWorkAreasMatchNothing) {
    EXPECT_TRUE(spatialAssignments({}, {}).empty());
    // Two areas against three give no matching at all. The cases in the table that change the
    // number of areas without a destination are paired in reading order instead.
    EXPECT_TRUE(spatialAssignments(makeWorkAreaMap(halves().workAreas), makeWorkAreaMap(columns().workAreas)).empty());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Columns or rows of equal size under distinct random ids.
DesktopWorkAreaConfiguration randomConfiguration(std::mt19937& random) {
    const int count = std::uniform_int_distribution<int>(1, 4)(random);
    std::vector<std::int64_t> ids{1, 2, 3, 4, 5, 6};
    // Taking the first ids of a shuffled list keeps them distinct. With only six to draw from,
    // consecutive configurations often share some ids, so both surviving and vanishing areas
    // occur.
    std::shuffle(ids.begin(), ids.end(), random);
    const bool asRows = random() % 2 == 0;
    std::vector<WorkAreaDefinition> areas;
    for (int index = 0; index < count; ++index) {
        // For four areas, index 2 starts at 0.5 and has size 0.25.
        const double start = static_cast<double>(index) / count, size = 1.0 / count;
        const auto id = ids[static_cast<std::size_t>(index)];
        areas.push_back(asRows ? WorkAreaDefinition{id, 0, start, 1, size} : WorkAreaDefinition{id, start, 0, size, 1});
    }
    // The primary is drawn from the areas just made, so it always names an existing one.
    return configuration(areas[std::uniform_int_distribution<std::size_t>(0, areas.size() - 1)(random)].id, areas);
}

TEST(ConfigurationTransition, RandomSequencesOfLayoutChangesNeverLoseOrDuplicateAWindow) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        WindowPool pool;
        const auto profile = makeProfile();
        shape(*profile, randomConfiguration(random));
        const auto layer = profile->activeLayer();
        std::uint32_t next = 1;
        for (const auto& [id, area] : layer->workAreas()) {
            Numbers stack;
            // Between no and three windows are added, so empty areas take part too. The numbers
            // run on across areas, which gives each window its own.
            for (int count = static_cast<int>(random() % 4); count > 0; --count) stack.push_back(next++);
            fill(*layer, pool, id, stack, static_cast<int>(random() % 3));
        }
        // One window belongs to no area. It also guarantees a count of at least one, which the
        // remainder in the focus line below needs.
        layer->runtimeWindowRegistry()->replaceUnassigned(pool.list({next++}));
        const std::uint32_t windowCount = next - 1;
        profile->setFocusedWindowTrackingID(trackingIDNumber(1 + random() % windowCount));

        for (int step = 0; step < 12; ++step) {
            const auto target = randomConfiguration(random);
            // About a third of the steps name no destination. The others draw an id from 1 to 6
            // whether or not the target has it, so a vanished destination is tried as well.
            const std::optional<std::int64_t> destination =
                random() % 3 == 0 ? std::nullopt : std::optional<std::int64_t>(1 + static_cast<std::int64_t>(random() % 6));
            profile->restoreLayoutState(profile->planConfigurationTransition(target, destination));

            ASSERT_EQ(layer->desktopConfiguration().workAreas.size(), target.workAreas.size());
            // The list has to include the unassigned window, since the expected numbers run from 1
            // to the full count. Sorting removes the order, and comparing the whole list catches a
            // loss and a duplicate alike: 1, 2, 2 differs from 1, 2, 3.
            Numbers seen = numbersOf(layer->allWindows());
            std::sort(seen.begin(), seen.end());
            Numbers expected(windowCount);
            std::iota(expected.begin(), expected.end(), 1u);
            ASSERT_EQ(seen, expected) << "step " << step;
            expectRegistryMatchesWorkAreas(*layer);
            ASSERT_TRUE(layer->workAreas().contains(layer->selectedWorkAreaID()));
            // The focus may lie on the unassigned window, in which case there may be no focused
            // area to check. Where there is one, its front window must be the focused window, and
            // at() throws if the index lies outside the stack.
            if (const auto focused = profile->focusedWorkAreaID()) {
                const auto stack = layer->workAreas().at(*focused)->windows();
                ASSERT_TRUE(profile->focusedWindowTrackingID());
                EXPECT_EQ(stack.at(static_cast<std::size_t>(layer->workAreas().at(*focused)->focusedIndex()))->trackingID(),
                          *profile->focusedWindowTrackingID());
            }
        }
    }
}

}  // namespace
}  // namespace corvane
