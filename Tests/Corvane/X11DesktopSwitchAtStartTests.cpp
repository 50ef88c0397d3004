// A switch to the second desktop right after Corvane started: the terminals
// that were already there are tiled by where they stood, as on any first
// visit, not taken in as new windows into the selected WorkArea, and focus
// keys reach them. The window manager names the desktop shown before it
// maps that desktop's windows; once with the two steps as close as it makes
// them, once with the window manager busy between them. Where a window is
// comes from the X geometry and the colour the screen shows there, where
// the keyboard is from a line typed into the terminal and read back from
// the file it writes.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::desktop_switch_at_start {
namespace {

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// A terminal in a colour of its own that writes each line typed into it to a file.
struct PaintedTerminal {
    std::string title;
    X11Pixel colour;
    std::string colourText;
    Rect frame;
    X11TestWindow window{};
    std::filesystem::path typed{};
};

// The colour the user sees in the middle of a half of the screen, below any title bar.
X11Pixel halfColour(X11TestDisplay& display, int half) {
    return readX11Screen(display.connection(), display.root()).pixel(half == 1 ? 320 : 960, 400);
}

// The requests to move a window that clients send the window manager
// (_NET_MOVERESIZE_WINDOW), as any client listening on the root hears them.
class MoveRequestWatch {
public:
    explicit MoveRequestWatch(const std::string& displayName) : connection_(xcb_connect(displayName.c_str(), nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        const std::string name = "_NET_MOVERESIZE_WINDOW";
        const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
        auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        moveResize_ = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
    }
    ~MoveRequestWatch() { xcb_disconnect(connection_); }
    MoveRequestWatch(const MoveRequestWatch&) = delete;
    MoveRequestWatch& operator=(const MoveRequestWatch&) = delete;

    // Whether a request to move one of `windows` was heard by now.
    bool askedToMoveAnyOf(const std::set<xcb_window_t>& windows) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == moveResize_) moved_.insert(message->window);
            }
            std::free(event);
        }
        return std::ranges::any_of(windows, [&](xcb_window_t window) { return moved_.contains(window); });
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t moveResize_ = XCB_ATOM_NONE;
    std::set<xcb_window_t> moved_;
};

// Whether the window manager does its two steps of a desktop switch at
// once, or is busy for a while between them.
enum class WindowManagerPace { prompt, busyBetweenItsSteps };

class DesktopSwitchAtStart : public ::testing::TestWithParam<WindowManagerPace> {
protected:
    void TearDown() override {
        display.resumeWindowManager();
        if (corvane) {
            corvane->signal(SIGTERM);
            EXPECT_EQ(corvane->finish(), 0) << corvane->errorText();
        }
        std::vector<X11TestWindow> windows;
        for (const auto& terminal : terminals) windows.push_back(terminal.window);
        display.closeWindows(windows);
        display.showDesktop(0);
    }

    void openOnSecondDesktop() {
        for (auto& terminal : terminals) {
            terminal.typed = typedFolder.path() / terminal.title;
            terminal.window = display.openTerminal(
                {.title = terminal.title, .className = "CorvaneSwitchAtStart", .frame = terminal.frame},
                paintedTerminalCommand(terminal.colourText, terminal.typed));
            display.sendToDesktop(terminal.window, 1);
        }
        ASSERT_TRUE(display.waitUntil([&] { return allTerminalsViewableAre(false); }, 10));
    }

    // As a user does with a pager or a key of the window manager. A busy
    // window manager has named the second desktop shown, but not yet mapped
    // its windows, while Corvane sets that desktop up.
    void showSecondDesktop() {
        if (GetParam() == WindowManagerPace::prompt) {
            display.showDesktop(1);
            return;
        }
        display.pauseWindowManager();
        display.sendRootMessage(display.root(), "_NET_CURRENT_DESKTOP", {1, 0});
        const std::uint32_t second = 1;
        display.setRawProperty(display.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 32, &second, 1);
        // Busy until Corvane has set the desktop up: it asks for the
        // terminals' frames, or says it found none.
        const std::set<xcb_window_t> waiting{terminals[0].window.id, terminals[1].window.id, terminals[2].window.id};
        const auto setUp = [&] {
            return moveRequests.askedToMoveAnyOf(waiting) || corvane->readAvailableError().find("Initialized Desktop 2 with ") != std::string::npos;
        };
        display.waitUntil(setUp, 10);
        display.resumeWindowManager();
        ASSERT_TRUE(display.waitUntil([&] { return allTerminalsViewableAre(true); }, 10));
    }

    bool allTerminalsViewableAre(bool viewable) const {
        return std::ranges::all_of(terminals, [&](const auto& each) { return display.isViewable(each.window.id) == viewable; });
    }

    int halfOf(const PaintedTerminal& terminal) {
        const auto frame = reader.frame(terminal.window);
        if (!frame) return 0;
        if (fillsTestScreenHalf(*frame, 1)) return 1;
        return fillsTestScreenHalf(*frame, 2) ? 2 : 0;
    }
    std::string placesText() {
        std::string text;
        for (const auto& terminal : terminals) {
            const auto frame = reader.frame(terminal.window);
            text += terminal.title + " at " + (frame ? describeFrame(*frame) : std::string("nowhere")) + "; ";
        }
        return text;
    }

    // The one of `among` that has the keyboard, once one has it.
    const PaintedTerminal* withTheKeyboard(const std::vector<const PaintedTerminal*>& among) {
        const PaintedTerminal* found = nullptr;
        display.waitUntil(
            [&] {
                const auto focused = std::ranges::find_if(among, [&](const PaintedTerminal* each) { return display.inputFocusIsIn(each->window.id); });
                found = focused == among.end() ? nullptr : *focused;
                return found != nullptr;
            },
            10);
        return found;
    }

    // A line typed now comes out of `terminal`: the keyboard is really there.
    void expectTypedLineIn(const PaintedTerminal& terminal, std::uint32_t letterKey, const std::string& letter) {
        display.typeKey(key(letterKey));
        display.typeKey(key(kVirtualKeyReturn));
        EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(terminal.typed) == letter; }, 10))
            << terminal.title << " last read \"" << lastLineOf(terminal.typed) << "\"";
    }

    X11TestDisplay& display = sharedX11TestDisplay();
    X11FrameReader reader{display.displayName()};
    MoveRequestWatch moveRequests{display.displayName()};
    ScratchFolder typedFolder;
    std::vector<PaintedTerminal> terminals{
        {.title = "left", .colour = {0x20, 0x60, 0xC0}, .colourText = "#2060C0", .frame = Rect(60, 80, 360, 260)},
        {.title = "right back", .colour = {0x20, 0xA0, 0x40}, .colourText = "#20A040", .frame = Rect(700, 80, 360, 260)},
        {.title = "right front", .colour = {0xC0, 0x60, 0x10}, .colourText = "#C06010", .frame = Rect(730, 120, 360, 260)},
    };
    std::unique_ptr<CorvaneProcess> corvane;
};

TEST_P(DesktopSwitchAtStart, TheSecondDesktopsTerminalsAreTiledWhereTheyStoodAndTheFocusKeysReachThem) {
    display.showDesktop(0);
    openOnSecondDesktop();
    if (HasFatalFailure()) return;
    corvane = std::make_unique<CorvaneProcess>(std::vector<std::string>{}, stageHalvesLayout,
                                               std::vector<std::string>{"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
    showSecondDesktop();
    if (HasFatalFailure()) return;

    const PaintedTerminal& left = terminals[0];
    const PaintedTerminal& rightBack = terminals[1];
    const PaintedTerminal& rightFront = terminals[2];
    ASSERT_TRUE(display.waitUntil([&] { return halfOf(left) == 1 && halfOf(rightBack) == 2 && halfOf(rightFront) == 2; }, 20))
        << placesText() << "\n" << corvane->errorText();

    // What the user sees: each half shows its own terminals.
    X11Pixel seen;
    EXPECT_TRUE(display.waitUntil([&] { return (seen = halfColour(display, 1)) == left.colour; }, 10)) << "the left half shows " << describe(seen);
    EXPECT_TRUE(display.waitUntil([&] { return (seen = halfColour(display, 2)) == rightBack.colour || seen == rightFront.colour; }, 10))
        << "the right half shows " << describe(seen);
    const std::string pace = GetParam() == WindowManagerPace::prompt ? "prompt" : "busy";
    writeX11Screenshot(display.connection(), display.root(), testArtefactsFolder() / ("desktop-switch-at-start-" + pace + "-window-manager.png"));

    // The focus keys step between the two WorkAreas the terminals were set
    // up in: the right one's front has the keyboard and shows, then the left.
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    const PaintedTerminal* rightFocused = withTheKeyboard({&rightBack, &rightFront});
    ASSERT_NE(rightFocused, nullptr) << "active " << display.activeWindow() << "\n" << corvane->errorText();
    expectTypedLineIn(*rightFocused, kVirtualKeyR, "r");
    EXPECT_TRUE(display.waitUntil([&] { return (seen = halfColour(display, 2)) == rightFocused->colour; }, 10))
        << "the right half shows " << describe(seen) << ", not " << rightFocused->title;
    display.typeKey(key(kVirtualKeyH), {key(kVirtualKeyOption)});
    ASSERT_EQ(withTheKeyboard({&left}), &left) << "active " << display.activeWindow() << "\n" << corvane->errorText();
    expectTypedLineIn(left, kVirtualKeyL, "l");
    EXPECT_EQ(halfOf(left), 1) << placesText();
    EXPECT_EQ(halfOf(rightBack), 2) << placesText();
    EXPECT_EQ(halfOf(rightFront), 2) << placesText();
}

INSTANTIATE_TEST_SUITE_P(OnX11, DesktopSwitchAtStart, ::testing::Values(WindowManagerPace::prompt, WindowManagerPace::busyBetweenItsSteps),
                         [](const ::testing::TestParamInfo<WindowManagerPace>& info) {
                             return info.param == WindowManagerPace::prompt ? std::string("PromptWindowManager") : std::string("BusyWindowManager");
                         });

}  // namespace
}  // namespace corvane::testing::desktop_switch_at_start
