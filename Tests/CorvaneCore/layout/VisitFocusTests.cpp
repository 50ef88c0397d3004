/*
 * Checks which WorkArea gets the focus when a Desktop is visited: the selected one if it exists,
 * else the active layer's primary one. The executor records the WorkAreas it focused, and the
 * logical focus store shows whether an empty WorkArea took the focus instead. Each visit runs on
 * the model queue under a focus transition made current just before.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/focus/LayoutManagerPreferredWorkAreaVisitFocusing.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"

namespace corvane {
namespace {

TEST(VisitFocus, FocusesTheSelectedWorkAreaElseThePrimaryOne) {
    // The world has WorkAreas 1 and 2, so 7 and 4 name nothing. Selected 7 with primary 1 falls
    // back and focuses {1}; selected 7 with primary 4 focuses nothing, and the message names the
    // fallback, 4.
    const struct {
        const char* name;
        std::int64_t selected;
        std::int64_t primary;
        std::string message;
        std::vector<std::int64_t> focused;
    } cases[] = {
        {"the selected WorkArea exists", 2, 1, "Focused WorkArea 2.", {2}},
        {"the selected WorkArea is gone", 7, 1, "Focused WorkArea 1.", {1}},
        {"neither exists", 7, 4, "No focusable window found in WorkArea 4.", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::FocusModelWorld world;
        world.profile->setSelectedWorkAreaID(testCase.selected);
        world.profile->activeLayer()->setPrimaryWorkAreaID(testCase.primary);
        const auto transition = world.makeFocusTransitionCurrent(1);
        LayoutManagerPreferredWorkAreaVisitFocusing visitFocus(world.model, world.executor, world.logicalFocus);
        EXPECT_EQ(world.onModelQueue([&] {
            return visitFocus.focusPreferredWorkAreaOnVisit(world.profile, transition, FocusTransitionOwnerMode::ordinaryObservation());
        }),
                  testCase.message);
        EXPECT_EQ(world.executor->focusedWorkAreas, testCase.focused);
        // This holds for the last row too, where there is no WorkArea that could take the logical
        // focus.
        EXPECT_FALSE(world.logicalFocus->focus()) << "a WorkArea with a window needs no logical focus";
    }
}

// Arriving on a Desktop whose preferred WorkArea is empty, the window
// manager leaves the keyboard with nobody: the WorkArea becomes the logical
// focus, on the visited Desktop, which puts its panel up to take the keys.
TEST(VisitFocus, AnEmptyPreferredWorkAreaBecomesTheLogicalFocus) {
    testing::FocusModelWorld world;
    world.profile->setSelectedWorkAreaID(2);
    // WorkArea 2 exists but the executor finds no window in it. Emptiness does not trigger the
    // fallback: the primary WorkArea is not focused in its place.
    world.executor->emptyWorkAreas.insert(2);
    const auto transition = world.makeFocusTransitionCurrent(1);
    LayoutManagerPreferredWorkAreaVisitFocusing visitFocus(world.model, world.executor, world.logicalFocus);
    EXPECT_EQ(world.onModelQueue([&] {
        return visitFocus.focusPreferredWorkAreaOnVisit(world.profile, transition, FocusTransitionOwnerMode::ordinaryObservation());
    }),
              "Selected empty WorkArea 2.");
    const auto focus = world.logicalFocus->focus();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->nativeSpaceID, world.profile->nativeSpaceID());
    EXPECT_EQ(focus->displayIdentifier, world.profile->displayIdentifier());
    EXPECT_EQ(focus->workAreaID, 2);
    // The focus records the authority's generation at the visit, so it can be told apart from one
    // made under a later generation.
    EXPECT_EQ(focus->spaceGeneration, world.desktopShortcutAuthority->generation());
}

}  // namespace
}  // namespace corvane
