// What the layout manager drops after a committed retirement.

#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/retirement/RetirementLayoutWorld.hpp"

#include <gtest/gtest.h>
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"

namespace corvane::testing {
namespace {

// Another record of pooled window `of`, under its own tracking id.
std::shared_ptr<ManagedWindow> copyOf(std::uint32_t of, std::uint32_t number) {
    // The window id and element are those of window `of`, and only the tracking number differs:
    // copyOf(1, 11) has number 11, window id 1001 and element 1.
    return makeWindow(WindowSpec{.number = number, .windowID = 1000 + of, .elementObjectID = of});
}

// Records 11, 12 and 13 all stand for window 1, filed under the profile's desktop, the other
// desktop and a desktop that is gone. Record 14 is window 2 on the profile's desktop. Of the three
// frame rejections, two belong to window 1, one of them through copy 15. Whatever remains after a
// completion therefore shows which desktops and windows it covered.
struct CompletionWorld : RetirementLayoutWorld {
    CompletionWorld() {
        std::map<Uuid, AutomaticWindowPlacementRecord> records;
        const auto record = [&](std::uint32_t number, std::optional<std::string> key) {
            records.insert_or_assign(trackingIDNumber(number), AutomaticWindowPlacementRecord{copyOf(1, number), WindowPlacement::pending(PendingReason::spaceOwnership, 0), std::move(key), 1});
        };
        record(11, profile->nativeSpaceID());
        record(12, other->nativeSpaceID());
        record(13, std::string("display:any|space-uuid:GONE"));
        records.insert_or_assign(trackingIDNumber(14), AutomaticWindowPlacementRecord{pool(2), WindowPlacement::pending(PendingReason::spaceOwnership, 0), profile->nativeSpaceID(), 1});
        retiring->setAutomaticWindowPlacements(records);
        retiring->setAutomaticFrameRejections({{.window = pool(1), .targetFrame = Rect(0, 0, 10, 10)},
                                               {.window = pool(2), .targetFrame = Rect(0, 0, 10, 10)},
                                               {.window = copyOf(1, 15), .targetFrame = Rect(5, 5, 10, 10)}});
    }
    std::set<std::uint32_t> recordNumbers() const {
        std::set<std::uint32_t> numbers;
        for (const auto& [trackingID, record] : enrollmentController().placements()) numbers.insert(numberOf(trackingID));
        return numbers;
    }
    std::size_t rejectionCount() const { return enrollmentController().frameRejections().size(); }
    bool complete(std::uint32_t number, std::optional<std::string> profileID) {
        return onModelQueue([&] { return retiring->windowRetirement().completeWindowRetirement(*pool(number), profileID); });
    }
};

TEST(WindowLifecycleCompletionTest, AWindowStillInAStackOfAConsideredDesktopTouchesNothing) {
    CompletionWorld world;
    // The window sits on the other desktop only. Both calls below consider that desktop, the first
    // because no desktop is named and the second by naming it, so both are refused.
    fill(*world.other->activeLayer(), world.pool, 1, {1});
    EXPECT_FALSE(world.complete(1, std::nullopt));
    EXPECT_FALSE(world.complete(1, world.other->nativeSpaceID()));
    EXPECT_EQ(world.recordNumbers(), (std::set<std::uint32_t>{11, 12, 13, 14}));
    EXPECT_EQ(world.rejectionCount(), 3u);
    // Neither count goes below zero, so a sum of zero means that no callback of either kind ran.
    EXPECT_EQ(world.lifecycleRefreshes + world.logicalFocusChanges, 0);
    EXPECT_TRUE(world.traces("workspace.window-lifecycle.completed").empty());
}

TEST(WindowLifecycleCompletionTest, ANamedDesktopLimitsTheCheckAndTheRecordsToIt) {
    CompletionWorld world;
    fill(*world.other->activeLayer(), world.pool, 1, {1});
    // The window is still stacked on the other desktop, but only the named one is checked, so
    // completion goes ahead. Record 11 is dropped, 12 and 13 stay because they are filed
    // elsewhere, and 14 stays because it is window 2.
    EXPECT_TRUE(world.complete(1, world.profile->nativeSpaceID()));
    EXPECT_EQ(world.recordNumbers(), (std::set<std::uint32_t>{12, 13, 14}));
    // Every rejection of the window goes, whatever its frame.
    EXPECT_EQ(world.rejectionCount(), 1u);
    EXPECT_EQ(world.lifecycleRefreshes, 1);
    EXPECT_EQ(world.logicalFocusChanges, 1);
    EXPECT_EQ(world.traces("workspace.window-lifecycle.completed"), std::vector<std::string>{"event=workspace.window-lifecycle.completed reason=retirement"});
}

TEST(WindowLifecycleCompletionTest, WithoutADesktopEveryCurrentDesktopsRecordsGo) {
    CompletionWorld world;
    EXPECT_TRUE(world.complete(1, std::nullopt));
    // Records 11 and 12 go because their desktops exist. Record 13 survives because its key
    // matches no current desktop, and 14 because it belongs to another window.
    EXPECT_EQ(world.recordNumbers(), (std::set<std::uint32_t>{13, 14}));
}

}  // namespace
}  // namespace corvane::testing
