// Moving the pointer to the display of a Desktop switched to, only when
// nothing changed since the switch was planned.

#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::traceEvents;

TEST(ActiveDisplayCursorRelocator, DestinationKeepsTheRelativePositionInsideTheTargetFrame) {
    struct Case {
        const char* name;
        Point point;
        std::optional<Rect> source;
        Rect target;
        Point expected;
    };
    const Case cases[] = {
        {"same relative position", {100, 50}, Rect(0, 0, 1000, 800), Rect(1000, 25, 1200, 900), {1120, 81.25}},
        {"left edge kept a point inside", {0, 400}, Rect(0, 0, 1000, 800), Rect(1000, 25, 1200, 900), {1001, 475}},
        {"outside the source clamps", {-50, 900}, Rect(0, 0, 1000, 800), Rect(1000, 0, 1000, 800), {1001, 799}},
        {"a target one point wide: its centre line", {700, 400}, Rect(0, 0, 1000, 800), Rect(50, 0, 1, 800), {50.5, 400}},
        {"no source frame: the centre", {700, 400}, std::nullopt, Rect(1000, 0, 1000, 800), {1500, 400}},
        {"empty source frame: the centre", {700, 400}, Rect(0, 0, 0, 800), Rect(1000, 0, 1000, 800), {1500, 400}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ActiveDisplayCursorRelocator::destination(entry.point, entry.source, entry.target), entry.expected) << entry.name;
    }
}

// Two displays side by side; the pointer on the left one.
struct RelocationWorld {
    RelocationWorld() {
        left = world->addDisplay({.uuid = "AAAAAAAA-0000-4000-8000-000000000001", .bounds = {0, 0, 1000, 800}});
        right = world->addDisplay({.uuid = "BBBBBBBB-0000-4000-8000-000000000002", .bounds = {1000, 0, 1200, 925}, .visibleFrame = Rect(1000, 25, 1200, 900)});
        world->movePointer({100, 50});
    }

    DisplayGeometry target() const { return *geometry->exactGeometry(std::string("BBBBBBBB-0000-4000-8000-000000000002")); }
    std::vector<SimEffect> warps() const {
        std::vector<SimEffect> result;
        for (const auto& effect : world->effects()) {
            if (effect.kind == SimEffectKind::cursorWarp) result.push_back(effect);
        }
        return result;
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SimDesktop> world = SimDesktop::make(runtime);
    PlatformServices platform = world->services();
    std::shared_ptr<SystemDisplayGeometryProvider> geometry = std::make_shared<SystemDisplayGeometryProvider>(platform.screens, platform.windowServer);
    ActiveDisplayCursorRelocator relocator{log, geometry, ActiveDisplayCursorRelocator::systemProviders(platform.windowServer)};
    DisplayID left = 0;
    DisplayID right = 0;
};

TEST(ActiveDisplayCursorRelocator, MovesThePointerToTheSameRelativePlaceOnTheTargetDisplay) {
    RelocationWorld world;
    const auto from = world.relocator.cursorContext();
    ASSERT_TRUE(from);
    EXPECT_EQ(*from, (CursorDisplayContext{{100, 50}, "AAAAAAAA-0000-4000-8000-000000000001", Rect(0, 0, 1000, 800)}));

    // Identifiers are compared without regard to letter case.
    EXPECT_TRUE(world.relocator.relocateCursor("bbbbbbbb-0000-4000-8000-000000000002", *from, world.target()));

    EXPECT_EQ(world.world->pointerLocation(), (Point{1120, 81.25}));
    EXPECT_EQ(traceEvents(world.systemLog),
              std::vector<std::string>{"event=workspace.cursor.relocation displayIdentifier=bbbbbbbb-0000-4000-8000-000000000002 result=moved"});
}

TEST(ActiveDisplayCursorRelocator, RefusesWhenAnythingChangedSinceThePlan) {
    struct Case {
        const char* name;
        std::function<void(RelocationWorld&)> change;
        std::string target;
    };
    const std::string targetID = "BBBBBBBB-0000-4000-8000-000000000002";
    const Case cases[] = {
        {"the pointer moved by one point", [](RelocationWorld& world) { world.world->movePointer({101, 50}); }, targetID},
        {"the pointer went to the other display", [](RelocationWorld& world) { world.world->movePointer({1100, 50}); }, targetID},
        {"the target's visible frame changed", [](RelocationWorld& world) {
             world.world->setDisplayFrames(world.right, Rect(1000, 0, 1200, 925), Rect(1000, 25, 1200, 850));
         }, targetID},
        {"the target is unknown", [](RelocationWorld&) {}, "CCCCCCCC-0000-4000-8000-000000000003"},
        {"the pointer cannot be read", [](RelocationWorld& world) { world.world->configure([](SimDesktopState& state) { state.cursorUnavailable = true; }); },
         targetID},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RelocationWorld world;
        const auto from = *world.relocator.cursorContext();
        const auto plannedGeometry = world.target();
        entry.change(world);

        EXPECT_FALSE(world.relocator.relocateCursor(entry.target, from, plannedGeometry));
        EXPECT_TRUE(world.warps().empty());
        EXPECT_TRUE(traceEvents(world.systemLog).empty());
    }
}

TEST(ActiveDisplayCursorRelocator, ThePointersOwnDisplayIsNoTarget) {
    RelocationWorld world;
    const std::string leftID = "aaaaaaaa-0000-4000-8000-000000000001";

    EXPECT_FALSE(world.relocator.relocateCursor(leftID, *world.relocator.cursorContext(), *world.geometry->exactGeometry(leftID)));

    EXPECT_TRUE(world.warps().empty());
    EXPECT_TRUE(traceEvents(world.systemLog).empty());
}

TEST(ActiveDisplayCursorRelocator, AWarpTheSystemRefusesIsTracedAsFailed) {
    RelocationWorld world;
    world.world->configure([](SimDesktopState& state) { state.cursorWarpFails = true; });

    EXPECT_FALSE(world.relocator.relocateCursor("BBBBBBBB-0000-4000-8000-000000000002", *world.relocator.cursorContext(), world.target()));

    EXPECT_EQ(world.warps().size(), 1u);
    EXPECT_EQ(traceEvents(world.systemLog),
              std::vector<std::string>{"event=workspace.cursor.relocation displayIdentifier=BBBBBBBB-0000-4000-8000-000000000002 result=failed"});
}

}  // namespace
}  // namespace corvane
