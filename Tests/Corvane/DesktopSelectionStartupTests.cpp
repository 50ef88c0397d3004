// The selected Desktop in the running program: a switch the keyboard made
// onto the Desktop of another display takes the pointer there once focus
// has followed.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace corvane::testing {
namespace {

constexpr std::uint64_t kDesktopSelectionControl = 1ull << 18;
constexpr std::int64_t kDesktopSelectionRightArrow = 124;

// The selection monitor sees the switch on its own, before any Space
// notice arrives (none does here).
TEST(DesktopSelectionStartup, AKeyboardSwitchToAnotherDisplaysDesktopTakesThePointerThere) {
    StartupHarness app;
    const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
    app.world()->addSpace(left, {.uuid = "SELECTION-LEFT-DESKTOP"});
    app.world()->addSpace(right, {.uuid = "SELECTION-RIGHT-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(100, 100, 600, 500), .focused = true});
    app.world()->openWindow({.pid = editor, .title = "Right", .frame = Rect(1540, 100, 600, 500), .focused = false});
    app.world()->movePointer(Point{300, 300});
    std::optional<Point> pointerBefore;
    app.at(1, [&] {
        pointerBefore = app.platform().windowServer->cursorLocation();
        app.input().keyDown(kDesktopSelectionRightArrow, kDesktopSelectionControl);
        app.world()->setActiveDisplay(right);
    });
    std::optional<Point> pointerAfter;
    app.at(2, [&] { pointerAfter = app.platform().windowServer->cursorLocation(); });
    app.quitAt(3);

    app.run();

    EXPECT_EQ(pointerBefore, (Point{300, 300}));
    ASSERT_TRUE(pointerAfter.has_value());
    EXPECT_GE(pointerAfter->x, 1440) << "the pointer is on the right display";
}

}  // namespace
}  // namespace corvane::testing
