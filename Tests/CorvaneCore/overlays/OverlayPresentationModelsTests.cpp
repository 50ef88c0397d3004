/*
 * Checks the plain values that lie between a workspace snapshot and what the overlays draw. A
 * snapshot passes through PresentationStateBuilder into workspace content, and
 * FocusOverlayContent::make ties that content to one WorkArea and an optional window. The
 * remaining tests cover the layer label, the decision to reveal a stack bar and the text form of
 * an intent target. The helpers build windows and WorkAreas from small integers, so values made
 * from the same number compare equal and the case tables can name windows by number.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"

namespace corvane {
namespace {

using WorkAreaState = WorkspacePresentationSnapshot::WorkAreaState;

// Prints n as the last twelve decimal digits, so 9 gives an id ending in 000000000009. The buffer
// holds the 36 characters and the terminator. n must not be negative: a minus sign is no hex
// digit, and the result of fromString is dereferenced unchecked.
Uuid overlayTestID(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::fromString(text);
}

// The same n gives an equal item each time, which lets a test rebuild the expected items instead
// of keeping the originals.
OverlayStackItem window(int n) { return {overlayTestID(n), 100 + n, "com.example.app" + std::to_string(n), "App", "Window " + std::to_string(n)}; }

// Both `visible` and `focusedIndex` are positions in `windows`, not ids, and nothing here checks
// their range, so a case can pass bad ones. The frame starts at x = 10 * id, which shows whether a
// frame stayed with its id after sorting.
WorkAreaState workArea(std::int64_t id, std::vector<OverlayStackItem> windows = {}, std::vector<std::int64_t> visible = {},
                       WorkAreaRestorationState restoration = WorkAreaRestorationState::none, std::int64_t focusedIndex = 0) {
    return {id, Rect(10.0 * static_cast<double>(id), 0, 100, 100), std::move(windows), focusedIndex, std::move(visible), restoration};
}

// Needs at least one WorkArea, because the builder returns nothing for an empty list and the
// result is dereferenced. The reading call has to come first: the second call gives the snapshot
// away, and its windows may be gone afterwards.
WorkspaceOverlayContent contentOf(std::vector<WorkAreaState> workAreas, std::int64_t layerCount = 1) {
    WorkspacePresentationSnapshot snapshot{std::move(workAreas), 2, false, "Main", layerCount, {7, 9}};
    const auto read = PresentationStateBuilder{}.workspaceContent(snapshot);
    // A snapshot handed over, whose windows are moved out of it, gives the
    // same content as one only read.
    EXPECT_EQ(PresentationStateBuilder{}.workspaceContent(std::move(snapshot)), read);
    return *read;
}

// Layers, a selection and a managed window are all present here, so the missing WorkAreas alone
// decide the result.
TEST(PresentationStateBuilder, ASnapshotWithoutWorkAreasHasNoContent) {
    const WorkspacePresentationSnapshot snapshot{{}, 3, false, "Main", 2, {1}};
    EXPECT_EQ(PresentationStateBuilder{}.workspaceContent(snapshot), std::nullopt);
}

// The WorkAreas go in as 3, 1, 2 and must come out as 1, 2, 3. The first frame then starts at x =
// 10, which shows that whole entries were sorted and not just their ids.
TEST(PresentationStateBuilder, CopiesTheDesktopAndSortsWorkAreasByID) {
    const auto content = contentOf({workArea(3), workArea(1), workArea(2)}, 0);
    std::vector<std::int64_t> ids;
    for (const auto& area : content.workAreas) ids.push_back(area.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(content.layerCount, 1) << "no layers still count as one";
    EXPECT_EQ(content.selectedWorkAreaID, 2);
    EXPECT_EQ(content.activeLayerName, "Main");
    EXPECT_EQ(content.managedWindowIDs, (std::set<std::int64_t>{7, 9}));
    EXPECT_EQ(content.workAreas[0].frame, Rect(10, 0, 100, 100));
}

// Three answers are kept apart: whether the WorkArea has something to present, whether its stack
// is empty in the model, and which visible items it lists. A WorkArea with windows but no visible
// ones is not model-empty.
TEST(PresentationStateBuilder, DecidesWhatEachWorkAreaPresents) {
    // `items` and `focused` hold window numbers, turned into items and tracking ids in the loop.
    // No value in `focused` means the content must name no focused window.
    struct Case {
        std::string name;
        WorkAreaState state;
        bool presentable;
        bool modelEmpty;
        std::vector<int> items;
        std::optional<int> focused;
    };
    // Visible indices {2, 0, 0, 7} over three windows give items {0, 2}: stack order wins, the
    // repeat counts once and 7 is dropped. With nothing visible, the unfocused and pending states
    // still count as presentable while verified focus does not. The empty state is not presentable
    // even with a visible window. A focused index counts only if it lies inside the stack and is
    // visible, so index 3 over one window names nothing.
    const std::vector<Case> cases{
        {"no windows", workArea(1), false, true, {}, std::nullopt},
        {"empty restoration with windows", workArea(1, {window(0)}, {0}, WorkAreaRestorationState::empty), false, false, {0}, 0},
        {"selected but unfocused, nothing visible", workArea(1, {window(0), window(1)}, {}, WorkAreaRestorationState::selectedUnfocused), true,
         false, {}, std::nullopt},
        {"successor pending, nothing visible", workArea(1, {window(0)}, {}, WorkAreaRestorationState::canonicalSuccessorPending), true, false, {},
         std::nullopt},
        {"verified focus, nothing visible", workArea(1, {window(0)}, {}, WorkAreaRestorationState::verifiedFocused), false, false, {}, std::nullopt},
        {"indices out of range and repeated", workArea(1, {window(0), window(1), window(2)}, {2, 0, 0, 7}), true, false, {0, 2}, 0},
        {"focused window not visible", workArea(1, {window(0), window(1)}, {0}, WorkAreaRestorationState::none, 1), true, false, {0},
         std::nullopt},
        {"focused index past the stack", workArea(1, {window(0)}, {0, 3}, WorkAreaRestorationState::none, 3), true, false, {0}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto area = contentOf({testCase.state}).workAreas.at(0);
        EXPECT_EQ(area.hasPresentableWindows, testCase.presentable);
        EXPECT_EQ(area.isModelEmpty, testCase.modelEmpty);
        std::vector<OverlayStackItem> expectedItems;
        for (int n : testCase.items) expectedItems.push_back(window(n));
        EXPECT_EQ(area.stackItems, expectedItems);
        // Both sides are optionals, so a missing focus is compared too instead of being skipped.
        EXPECT_EQ(area.focusedTrackingID, testCase.focused ? std::optional(overlayTestID(*testCase.focused)) : std::nullopt);
    }
}

// Window 1 belongs to WorkArea 1 in the model but is not visible, so it never reaches the
// content's stack items and is refused as an override. WorkArea 2 has no windows and is still
// accepted as long as no override is given.
TEST(FocusOverlayContent, IsMadeOnlyForAWorkAreaOfTheContentAndOneOfItsVisibleWindows) {
    const auto content = contentOf({workArea(1, {window(0), window(1)}, {0}), workArea(2)});
    EXPECT_TRUE(FocusOverlayContent::make(content, 1, std::nullopt).has_value());
    EXPECT_TRUE(FocusOverlayContent::make(content, 2, std::nullopt).has_value()) << "no override fits any stack";
    EXPECT_TRUE(FocusOverlayContent::make(content, 1, overlayTestID(0)).has_value());
    EXPECT_FALSE(FocusOverlayContent::make(content, 3, std::nullopt).has_value()) << "not a WorkArea of the content";
    EXPECT_FALSE(FocusOverlayContent::make(content, 1, overlayTestID(1)).has_value()) << "a window that is not shown";
    const auto made = FocusOverlayContent::make(content, 1, overlayTestID(0));
    EXPECT_EQ(made->activeStackTrackingIDOverride(), overlayTestID(0));
    EXPECT_EQ(made->workspace(), content);
}

// A label needs more than one layer and a name that is not blank once trimmed. With two layers, \"
// \\tWork\\n\" gives \"Work\", while three spaces give no label.
TEST(OverlayRenderSnapshot, NamesTheActiveLayerOnlyWhenThereAreSeveral) {
    struct Case {
        std::int64_t layerCount;
        std::optional<std::string> name;
        std::optional<std::string> label;
    };
    const std::vector<Case> cases{
        {1, "Work", std::nullopt},
        {2, std::nullopt, std::nullopt},
        {2, "   ", std::nullopt},
        {2, " \tWork\n", "Work"},
        {3, "Play", "Play"},
    };
    for (const auto& testCase : cases) {
        OverlayRenderSnapshot snapshot;
        snapshot.layerCount = testCase.layerCount;
        snapshot.activeLayerName = testCase.name;
        EXPECT_EQ(snapshot.layerLabel(), testCase.label) << testCase.layerCount << " layers, name " << testCase.name.value_or("(none)");
    }
}

// With no `active`, the comparison with n is false for each window, so the bar has no active item.
// The frame is the same for each bar built here, so a frame difference has to be set by hand.
std::optional<StackHUDState> bar(std::int64_t workAreaID, std::vector<int> windows, std::optional<int> active) {
    std::vector<StackHUDItem> items;
    for (int n : windows) {
        const auto item = window(n);
        items.push_back({item.trackingID, item.pid, item.bundleIdentifier, item.appName, item.title, active == n});
    }
    return StackHUDState{workAreaID, Rect(0, 0, 100, 20), std::move(items)};
}

// The bar is revealed when the current one has an active item and something about its place or
// order is new. Comparing whole states would be wrong, since titles and frames change without a
// reason to show the bar again.
TEST(StackHUDRevealPolicy, RevealsNewBarsMovesAndReordersButNotArrivals) {
    auto retitled = bar(1, {0, 1}, 0);
    std::vector<StackHUDItem> retitledItems = retitled->items;
    retitledItems[1].title = "Renamed";
    retitled->items = std::move(retitledItems);
    retitled->frame = Rect(5, 5, 50, 20);
    struct Case {
        std::string name;
        std::optional<StackHUDState> previous;
        std::optional<StackHUDState> current;
        bool reveals;
    };
    // From {0, 1, 2} to {1, 0, 2} the shared windows change order, so the bar is revealed although
    // window 0 stays active. From {0, 1} to {0, 1, 2} the shared ones keep their order, so the
    // arrival stays quiet. A missing current bar, or one without an active item, gives false; the
    // same lack in the previous bar gives true.
    const std::vector<Case> cases{
        {"first bar", std::nullopt, bar(1, {0}, 0), true},
        {"previous bar without an active item", bar(1, {0}, std::nullopt), bar(1, {0}, 0), true},
        {"current bar without an active item", bar(1, {0}, 0), bar(1, {0}, std::nullopt), false},
        {"no current bar", bar(1, {0}, 0), std::nullopt, false},
        {"another WorkArea", bar(1, {0}, 0), bar(2, {0}, 0), true},
        {"another active window", bar(1, {0, 1}, 0), bar(1, {0, 1}, 1), true},
        {"reordered", bar(1, {0, 1, 2}, 0), bar(1, {1, 0, 2}, 0), true},
        {"a window arrived", bar(1, {0, 1}, 0), bar(1, {0, 1, 2}, 0), false},
        {"the same bar", bar(1, {0, 1}, 0), bar(1, {0, 1}, 0), false},
        {"only titles and frame changed", bar(1, {0, 1}, 0), retitled, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(StackHUDRevealPolicy::shouldReveal(testCase.previous, testCase.current), testCase.reveals) << testCase.name;
    }
}

// The text is compared exactly, labels and spacing included, so renaming a label breaks this test.
// The id built from 9 appears in full.
TEST(FocusVisualIntentTarget, DescribesItselfWithItsLabelledValues) {
    EXPECT_EQ(FocusVisualIntentTarget{FocusVisualIntentTarget::WorkAreaLightBar{2}}.description(), "workAreaLightBar(workAreaID: 2)");
    const FocusVisualIntentTarget chip{FocusVisualIntentTarget::StackHUD{4, overlayTestID(9)}};
    EXPECT_EQ(chip.description(), "stackHUD(workAreaID: 4, trackingID: 00000000-0000-4000-8000-000000000009)");
    EXPECT_EQ(chip.workAreaID(), 4);
}

}  // namespace
}  // namespace corvane
