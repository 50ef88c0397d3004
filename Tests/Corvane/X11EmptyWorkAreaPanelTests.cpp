// The empty-WorkArea panel as a person working with the window manager
// sees it: it takes the keyboard when its WorkArea is selected, yet it is
// corvane's own window and no task: it asks the task bar and the pager to
// leave it out.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::empty_work_area_panel {
namespace {

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

std::vector<xcb_atom_t> windowStates(X11TestDisplay& display, xcb_window_t window) {
    std::vector<xcb_atom_t> states;
    const auto cookie = xcb_get_property(display.connection(), 0, window, display.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
    if (auto* reply = xcb_get_property_reply(display.connection(), cookie, nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            states.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return states;
}

TEST(CorvaneOnX11, TheEmptyWorkAreasPanelTakesTheKeyboardButIsNoTaskForTheTaskBarOrPager) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto first = display.openTerminal({.title = "first", .className = "CorvanePanelFirst", .frame = Rect(60, 60, 360, 260)});
    const auto second = display.openTerminal({.title = "second", .className = "CorvanePanelSecond", .frame = Rect(90, 90, 360, 260)});
    display.activate(second);
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: ")) << corvane.errorText();

    // The right WorkArea is empty: selecting it gives its panel the keyboard,
    // each time, though the panel skips the task bar.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("time " + std::to_string(time));
        const std::size_t before = corvane.errorText().size();
        display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
        ASSERT_TRUE(corvane.waitForAnyErrorAfter(before, {"Selected Desktop 1, empty WorkArea 2."})) << corvane.errorText();
        xcb_window_t panel = 0;
        ASSERT_TRUE(display.waitUntil([&] {
            panel = display.activeWindow();
            return panel != 0 && panel != first.id && panel != second.id && display.inputFocusIsIn(panel);
        }, 10)) << corvane.errorText();
        const auto states = windowStates(display, panel);
        EXPECT_NE(std::ranges::find(states, display.atom("_NET_WM_STATE_SKIP_TASKBAR")), states.end());
        EXPECT_NE(std::ranges::find(states, display.atom("_NET_WM_STATE_SKIP_PAGER")), states.end());
        display.typeKey(key(kVirtualKeyH), {key(kVirtualKeyOption)});
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == second.id; }, 10)) << corvane.errorText();
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({first, second});
}

}  // namespace
}  // namespace corvane::testing::empty_work_area_panel
