// The selected Desktop in the running program: a switch the keyboard made
// onto the Desktop of another display takes the pointer there once focus
// has followed.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace corvane::testing {
namespace {

constexpr std::uint64_t kDesktopSelectionControl = 1ull << 18;
constexpr std::int64_t kDesktopSelectionRightArrow = 124;

// The selection monitor sees the switch on its own, before any Space
// notice arrives (none does here). The pointer follows only once focus
// followed: on a Desktop the user left unmanaged focus is not routed there,
// and the pointer stays where it was.
TEST(DesktopSelectionStartup, AKeyboardSwitchToAnotherDisplaysDesktopTakesThePointerThereOnceFocusFollows) {
    struct Case {
        const char* name;
        bool rightDesktopManaged;
    };
    const Case cases[] = {{"managed", true}, {"unmanaged", false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        StartupHarness app;
        const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
        app.world()->addSpace(left, {.uuid = "SELECTION-LEFT-DESKTOP"});
        app.world()->addSpace(right, {.uuid = "SELECTION-RIGHT-DESKTOP"});
        if (!row.rightDesktopManaged) {
            const std::filesystem::path path = DesktopManagementStore::defaultFileURL(app.platform().applicationSupportDirectory);
            std::filesystem::create_directories(path.parent_path());
            writeFile(path, DesktopManagementStore::encodeEnvelope({{"display:any|space-uuid:SELECTION-RIGHT-DESKTOP", DesktopManagementMode::unmanaged}}, {}));
        }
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
        std::size_t selectionChanges = 0;
        app.at(2, [&] {
            pointerAfter = app.platform().windowServer->cursorLocation();
            selectionChanges = app.traces("workspace.selected-desktop.changed").size();
        });
        app.quitAt(3);

        app.run();

        EXPECT_EQ(pointerBefore, (Point{300, 300}));
        EXPECT_EQ(selectionChanges, 1u) << "the change was routed";
        ASSERT_TRUE(pointerAfter.has_value());
        if (row.rightDesktopManaged) {
            EXPECT_GE(pointerAfter->x, 1440) << "the pointer is on the right display";
        } else {
            EXPECT_EQ(*pointerAfter, (Point{300, 300})) << "the pointer stays where it was";
        }
    }
}

}  // namespace
}  // namespace corvane::testing
