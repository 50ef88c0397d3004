// Another client asks the window manager to activate a window (a
// _NET_ACTIVE_WINDOW request, as `xdotool windowactivate`, `wmctrl -a` or a
// pager sends) while Find Window or the palette is open: Corvane's window
// closes, as it does for a click outside it, and the activated terminal
// keeps the keyboard; a line typed a second later lands in it.

#include "X11ClosureScene.hpp"
#include "X11PaletteDriver.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace corvane::testing::external_activation {
namespace {

// The source a pager or a script names in its request.
constexpr std::uint32_t kUserActionSource = 2;
// How long the activated terminal must keep the keyboard: past the moment
// a window of Corvane's would take it back.
constexpr double kKeepsTheKeyboardSeconds = 1;

struct OpenCorvaneWindow {
    const char* name;
    // The Corvane window once it has the keyboard, or 0.
    std::function<xcb_window_t(X11TestDisplay&, CorvaneProcess&)> open;
};

class CorvaneExternalActivation : public ::testing::TestWithParam<OpenCorvaneWindow> {};

TEST_P(CorvaneExternalActivation, ClosesCorvanesWindowAndTheActivatedWindowKeepsTheKeyboard) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typed = folder.path() / "activated";
    const X11TestWindow left = display.openTerminal({.title = "left", .className = "CorvaneExternalLeft", .frame = Rect(80, 60, 420, 300)});
    const X11TestWindow activated = display.openTerminal({.title = "activated", .className = "CorvaneExternalActivated", .frame = Rect(760, 60, 420, 300)},
                                                         commandWritingTypedLinesTo(typed));
    display.activate(left);
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - left.")) << corvane.errorText();

    const xcb_window_t palette = GetParam().open(display, corvane);
    ASSERT_NE(palette, 0u) << corvane.errorText();
    // One request, as a script sends it.
    display.sendRootMessage(activated.id, "_NET_ACTIVE_WINDOW", {kUserActionSource, XCB_CURRENT_TIME, 0});
    const auto activatedHasTheKeyboard = [&] { return display.activeWindow() == activated.id && display.inputFocusIsIn(activated.id); };
    ASSERT_TRUE(display.waitUntil(activatedHasTheKeyboard, 10)) << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n"
                                                                << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_TRUE(display.waitUntil([&] { return !display.isViewable(palette); }, 10)) << "Corvane's window stayed open";
    // Watched for a second: nothing of Corvane's takes the keyboard back.
    EXPECT_FALSE(display.waitUntil([&] { return !activatedHasTheKeyboard(); }, kKeepsTheKeyboardSeconds))
        << "active 0x" << std::hex << display.activeWindow() << std::dec << " \""
        << settingsDriverWindowTitle(display.connection(), display.activeWindow()) << "\"\n" << corvane.errorText() << freshTraceDump(corvane);
    for (const std::uint32_t key : {kVirtualKeyT, kVirtualKeyE, kVirtualKeyA, kVirtualKeyReturn}) display.typeKey(x11KeyCode(key).value());
    EXPECT_TRUE(display.waitUntil([&] { return readText(typed) == "tea\n"; }, 10)) << "typed: \"" << readText(typed) << "\"";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({left, activated});
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, CorvaneExternalActivation,
                         ::testing::Values(OpenCorvaneWindow{"find_window", paletteDriverOpenFindWindow},
                                           OpenCorvaneWindow{"palette",
                                                             [](X11TestDisplay& display, CorvaneProcess& corvane) {
                                                                 return paletteDriverType(display, corvane, "") ? paletteDriverShownPalette(display, corvane)
                                                                                                                : xcb_window_t{0};
                                                             }}),
                         [](const ::testing::TestParamInfo<OpenCorvaneWindow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing::external_activation
