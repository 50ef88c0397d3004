// The empty-WorkArea panel as a person working with the window manager
// sees it, with and without a compositing manager: it takes the keyboard
// when its WorkArea is selected, yet it is corvane's own window and no task.
// It asks the task bar and the pager to leave it out, the window manager's
// window cycling never lands on it, and when the focus drops to nobody
// while it holds the keyboard it keeps the keyboard, though the window
// manager then hands it to another WorkArea's window.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing::empty_work_area_panel {
namespace {

xcb_keycode_t keyCode(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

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

bool hasState(X11TestDisplay& display, xcb_window_t window, const char* state) {
    const auto states = windowStates(display, window);
    return std::ranges::find(states, display.atom(state)) != states.end();
}

// The activation requests (_NET_ACTIVE_WINDOW client messages) that clients
// send to the window manager through the root window, as a client listening
// on the root window receives them too.
class ActivationRequestWatch {
public:
    explicit ActivationRequestWatch(X11TestDisplay& display)
        : connection_(xcb_connect(display.displayName().c_str(), nullptr)), type_(display.atom("_NET_ACTIVE_WINDOW")) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, display.root(), XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~ActivationRequestWatch() { xcb_disconnect(connection_); }
    ActivationRequestWatch(const ActivationRequestWatch&) = delete;
    ActivationRequestWatch& operator=(const ActivationRequestWatch&) = delete;

    // The requests for `window` received since the last call.
    int takeRequestsFor(xcb_window_t window) {
        // A round trip: every request sent before this call has been received.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        int requests = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == type_ && message->window == window) ++requests;
            }
            std::free(event);
        }
        return requests;
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t type_;
};

struct PanelCase {
    const char* name;
    bool hasCompositingManager;
};

class CorvaneEmptyWorkAreaPanel : public ::testing::TestWithParam<PanelCase> {};

// Whether the program's traces show the focus committed to the left
// WorkArea after the panel last took the keyboard back.
bool focusFollowedToTheLeftWorkArea(CorvaneProcess& corvane) {
    const std::string dump = freshTraceDump(corvane);
    const std::size_t takenBack = dump.rfind("event=workspace.empty-focus.keyboard-taken-back");
    if (takenBack == std::string::npos) return false;
    for (std::size_t line = dump.find("event=model.focus.committed", takenBack); line != std::string::npos;
         line = dump.find("event=model.focus.committed", line + 1)) {
        if (dump.substr(line, dump.find('\n', line) - line).find("workArea=1") != std::string::npos) return true;
    }
    return false;
}

// The window manager's window cycling, as a user works it: Tab pressed
// `presses` times while Alt is held, Alt let go before the last Tab. Every
// press of Tab under Alt goes to the window manager's grab, so the release
// of Alt reaches it too however late it takes the keyboard itself.
void cycleWindows(X11TestDisplay& display, int presses) {
    display.pressKey(keyCode(kVirtualKeyOption));
    for (int press = 1; press <= presses; ++press) {
        display.pressKey(keyCode(kVirtualKeyTab));
        if (press < presses) display.releaseKey(keyCode(kVirtualKeyTab));
    }
    display.releaseKey(keyCode(kVirtualKeyOption));
    display.releaseKey(keyCode(kVirtualKeyTab));
}

TEST_P(CorvaneEmptyWorkAreaPanel, IsNoTaskYetKeepsTheKeyboardWhenTheFocusDropsToNobody) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    std::optional<ScopedCompositingManager> compositor;
    if (GetParam().hasCompositingManager) compositor.emplace(display);
    const auto terminal = display.openTerminal({.title = "left", .className = "CorvanePanelLeft", .frame = Rect(60, 60, 360, 260)});
    // Closed however the test ends: a terminal left on the shared display
    // would be the window manager's pick in the next case.
    const std::shared_ptr<void> closesTerminal(nullptr, [&](void*) { display.closeWindow(terminal); });
    display.activate(terminal);
    CorvaneProcess corvane(
        {},
        [](const std::filesystem::path& home) {
            stageHalvesLayout(home);
            stageTraceDumps(home);
        },
        {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: ")) << corvane.errorText();

    ActivationRequestWatch activationRequests(display);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The right WorkArea is empty: selecting it gives its panel the keyboard.
        const std::size_t before = corvane.errorText().size();
        display.typeKey(keyCode(kVirtualKeyL), {keyCode(kVirtualKeyOption)});
        ASSERT_TRUE(corvane.waitForAnyErrorAfter(before, {"Selected Desktop 1, empty WorkArea 2."})) << corvane.errorText() << freshTraceDump(corvane);
        xcb_window_t panel = 0;
        const auto panelHasTheKeyboard = [&] { return display.activeWindow() == panel && display.inputFocusIsIn(panel); };
        ASSERT_TRUE(display.waitUntil([&] {
            panel = display.activeWindow();
            return panel != 0 && panel != terminal.id && display.inputFocusIsIn(panel);
        }, 10)) << corvane.errorText();
        EXPECT_TRUE(hasState(display, panel, "_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(hasState(display, panel, "_NET_WM_STATE_SKIP_PAGER"));

        // The focus drops to nobody, as when a launcher's window closes: the
        // window manager picks the terminal of the other WorkArea, which the
        // user did not ask for, and the panel takes the keyboard back.
        display.clearFocus();
        ASSERT_TRUE(display.waitUntil(panelHasTheKeyboard, 10))
            << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);

        // Cycling from the panel, with Tab pressed twice: it lands on the
        // terminal, and would land back on the panel were that in the cycle.
        cycleWindows(display, 2);
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10))
            << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);
        // The cycling's pick is the user's choice, which the program follows.
        ASSERT_TRUE(display.waitUntil([&] { return focusFollowedToTheLeftWorkArea(corvane); }, 10)) << corvane.errorText() << freshTraceDump(corvane);
        // The panel takes the keyboard as of the moment it decided to, which
        // the server refuses once the user cycled on; it asks the window
        // manager only where the server refused it before, at most once a
        // take (as it was shown, as it took the keyboard back): a second
        // request of one take reaches the window manager after the first
        // gave the panel the keyboard, and takes it from the window the user
        // cycled to meanwhile.
        EXPECT_LE(activationRequests.takeRequestsFor(panel), 2);
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, CorvaneEmptyWorkAreaPanel,
                         ::testing::Values(PanelCase{"without_compositing", false}, PanelCase{"with_xcompmgr", true}),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing::empty_work_area_panel
