#include <gtest/gtest.h>

#include "CorvaneCore/focus/LayoutManagerPreferredWorkAreaVisitFocusing.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {
namespace {

TEST(VisitFocus, FocusesTheSelectedWorkAreaElseThePrimaryOne) {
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
        LayoutManagerPreferredWorkAreaVisitFocusing visitFocus(world.model, world.executor);
        EXPECT_EQ(world.onModelQueue([&] {
            return visitFocus.focusPreferredWorkAreaOnVisit(world.profile, transition, FocusTransitionOwnerMode::ordinaryObservation());
        }),
                  testCase.message);
        EXPECT_EQ(world.executor->focusedWorkAreas, testCase.focused);
    }
}

}  // namespace
}  // namespace corvane
