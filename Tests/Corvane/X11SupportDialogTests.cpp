// The support dialog as a user reaches it on a real X display: corvane tiles
// three terminals, the palette's Settings row opens the Settings window, its
// About page's "Contact Support…" shows the dialog in a window of its own.
// A build without a support address offers the diagnostics export there,
// which saves the document; a build with one copies it ("Copy Email
// Address", read back through X as any other program reads it). Either way
// Control+Q in the program's window then quits it in order, leaving the
// terminals where they are.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <string_view>

// The address this build's support dialog offers; empty: none.
#ifndef CORVANE_SUPPORT_EMAIL
#define CORVANE_SUPPORT_EMAIL ""
#endif

namespace corvane::testing {
namespace {

// Virtual key codes of the letters and keys typed here.
constexpr std::uint32_t kSupportKeyTab = 0x30;
constexpr std::uint32_t kSupportKeySpace = 0x31;
constexpr std::uint32_t kSupportKeyEnd = 0x77;

// The test display's one WorkArea: the screen inset by the window gap.
const Rect kSupportWorkArea(8, 8, 1264, 784);

xcb_atom_t supportAtom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string supportWindowTitle(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t name = supportAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = supportAtom(connection, "UTF8_STRING");
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, utf8, 0, 1024), nullptr);
    std::string title;
    if (reply != nullptr) title.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

bool supportWindowSkipsTaskbar(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = supportAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = supportAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool skips = false;
    if (reply != nullptr && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int index = 0; index < xcb_get_property_value_length(reply) / 4; ++index) skips = skips || atoms[index] == skip;
    }
    std::free(reply);
    return skips;
}

// Whether the top of `window`, where its message sits, shows dark text on
// its light background as the screen shows it.
bool supportWindowShowsMessage(X11TestDisplay& display, xcb_window_t window) {
    const Rect area = display.clientArea(window);
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    int dark = 0;
    int light = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.minY()) + 40; ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            const X11Pixel pixel = screen.pixel(x, y);
            const int sum = pixel.red + pixel.green + pixel.blue;
            if (sum < 200) ++dark;
            if (sum > 600) ++light;
        }
    }
    return dark > 30 && light > dark;
}

// The window of corvane's titled `title`, or 0.
xcb_window_t supportWindowTitled(X11TestDisplay& display, ProcessID pid, const std::string& title) {
    for (const auto window : display.clientsOfProcess(pid)) {
        if (supportWindowTitle(display.connection(), window) == title) return window;
    }
    return 0;
}

// What the CLIPBOARD selection holds as UTF-8 text, asked for on a
// connection of its own as a pasting program asks; empty when its owner
// does not answer within the deadline.
std::string readClipboardText(const std::string& displayName, double seconds) {
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t requestor = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0,
                      nullptr);
    const xcb_atom_t clipboard = supportAtom(connection, "CLIPBOARD");
    const xcb_atom_t utf8 = supportAtom(connection, "UTF8_STRING");
    const xcb_atom_t property = supportAtom(connection, "CORVANE_TEST_CLIPBOARD");
    xcb_convert_selection(connection, requestor, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                answered = true;
                if (notify->property != XCB_ATOM_NONE) {
                    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 1, requestor, property, utf8, 0, 4096), nullptr);
                    if (reply != nullptr) text.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
                    std::free(reply);
                }
            }
            std::free(event);
        }
    }
    xcb_disconnect(connection);
    return text;
}

bool supportFillsWorkArea(const Rect& frame) {
    return frame.minX() >= kSupportWorkArea.minX() && frame.minY() >= kSupportWorkArea.minY() && frame.maxX() <= kSupportWorkArea.maxX() &&
           frame.maxY() <= kSupportWorkArea.maxY() && kSupportWorkArea.width() - frame.width() < kTerminalCellWidth &&
           kSupportWorkArea.height() - frame.height() < kTerminalCellHeight;
}

// One session of corvane over three tiled terminals with the support dialog
// shown, opened from the Settings window's About page.
class SupportDialogOnX11 : public ::testing::Test {
protected:
    // Starts the session and waits until the terminals are tiled.
    void start() {
        display.showDesktop(0);
        std::filesystem::create_directories(artefacts);
        for (int index = 1; index <= 3; ++index) {
            terminals.push_back(display.openTerminal({.title = "support " + std::to_string(index),
                                                      .className = "CorvaneSupport" + std::to_string(index),
                                                      .frame = Rect(60.0 * index, 40.0 * index, 360, 260)}));
        }
        corvane.emplace(std::vector<std::string>{}, stageTraceDumps, std::vector<std::string>{"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
        for (const auto& terminal : terminals) {
            ASSERT_TRUE(display.waitUntil([&] {
                const auto frame = reader.frame(terminal);
                return frame && supportFillsWorkArea(*frame);
            }, 15)) << corvane->errorText();
        }
    }

    // The display outlives the test: its terminals go however the test ends.
    void TearDown() override { display.closeWindows(terminals); }

    static xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

    // The palette (Command+/), its Settings row, the About page (the last
    // row of the sidebar), then its "Contact Support…" button; the dialog's
    // window once it shows its message and has the keyboard.
    void showSupportDialog(const std::string& picture) {
        ASSERT_NO_FATAL_FAILURE(start());
        settings = openSettingsWindowThroughPalette(display, *corvane);
        if (settings == 0) {
            writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-contact-support-no-settings.png");
            std::ofstream(artefacts / "corvane-x11-contact-support-no-settings-traces.txt") << freshTraceDump(*corvane);
        }
        ASSERT_NE(settings, 0u) << corvane->errorText();
        // The sidebar has the focus; the widget before it in the window's
        // focus chain is the one made last, the About page's last button.
        display.typeKey(key(kSupportKeyEnd));
        display.typeKey(key(kSupportKeyTab), {key(kVirtualKeyShift)});
        display.typeKey(key(kSupportKeySpace));
        const bool dialogShown =
            display.waitUntil([&] { return (dialog = supportWindowTitled(display, corvane->pid(), "Contact Corvane Support")) != 0; }, 15);
        const bool messageShown = dialogShown && display.waitUntil([&] { return supportWindowShowsMessage(display, dialog); }, 10);
        writeX11Screenshot(display.connection(), display.root(), artefacts / picture);
        ASSERT_TRUE(dialogShown) << corvane->errorText();
        EXPECT_TRUE(messageShown) << "the dialog draws its message where the user reads it";
        EXPECT_TRUE(supportWindowSkipsTaskbar(display.connection(), dialog)) << "no task-bar entry for the program's alerts";
        EXPECT_TRUE(supportWindowSkipsTaskbar(display.connection(), settings)) << "nor for its Settings window";
        // Its first button has the focus.
        ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(dialog); }, 10));
    }

    // Control+Q in `window`, the program's own, quits; nothing moves.
    void quitInOrderFrom(xcb_window_t window) {
        std::map<xcb_window_t, std::optional<Rect>> before;
        for (const auto& terminal : terminals) before[terminal.id] = reader.frame(terminal);
        ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(window); }, 10));
        display.typeKey(key(kVirtualKeyQ), {key(kVirtualKeyControl)});
        const auto status = corvane->finishWithin(testDeadlineSeconds(30));
        ASSERT_TRUE(status.has_value()) << corvane->errorText();
        EXPECT_EQ(*status, 0) << corvane->errorText();
        EXPECT_NE(corvane->errorText().find("Corvane stopped.\n"), std::string::npos) << corvane->errorText();
        EXPECT_FALSE(std::filesystem::exists(corvane->settingsFolder() / "run-in-progress.json"));
        for (const auto& terminal : terminals) EXPECT_EQ(reader.frame(terminal), before[terminal.id]);
    }

    X11TestDisplay& display = sharedX11TestDisplay();
    X11FrameReader reader{display.displayName()};
    const std::filesystem::path artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::vector<X11TestWindow> terminals;
    std::optional<CorvaneProcess> corvane;
    xcb_window_t settings = 0;
    xcb_window_t dialog = 0;
};

TEST_F(SupportDialogOnX11, WithoutAnAddressContactSupportExportsTheDiagnosticsAndControlQQuitsInOrder) {
    if (!std::string_view(CORVANE_SUPPORT_EMAIL).empty()) GTEST_SKIP() << "this build names a support address";
    ASSERT_NO_FATAL_FAILURE(showSupportDialog("corvane-x11-contact-support-without-address.png"));

    // Its first button, "Export Diagnostics…", opens the export's save panel
    // with the proposed name in the home folder; Return saves there.
    display.typeKey(key(kSupportKeySpace));
    xcb_window_t panel = 0;
    ASSERT_TRUE(
        display.waitUntil([&] { return (panel = supportWindowTitled(display, corvane->pid(), "Export Corvane Diagnostics")) != 0; }, 20))
        << corvane->errorText();
    EXPECT_EQ(supportWindowTitled(display, corvane->pid(), "Contact Corvane Support"), 0u) << "the dialog closed with its answer";
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(panel); }, 10));
    display.typeKey(key(kVirtualKeyReturn));
    ASSERT_TRUE(display.waitUntil([&] { return std::filesystem::exists(corvane->home() / "corvane-diagnostics.json"); }, 20))
        << corvane->errorText();
    ASSERT_TRUE(display.waitUntil([&] { return supportWindowTitled(display, corvane->pid(), "Export Corvane Diagnostics") == 0; }, 10));

    // The panel belongs to no window, so the keyboard goes back to the tiled
    // terminals; the user brings the Settings window forward again.
    display.activate({.id = settings, .pid = corvane->pid()});
    quitInOrderFrom(settings);
}

TEST_F(SupportDialogOnX11, ContactSupportCopiesTheAddressAndControlQQuitsInOrder) {
    if (std::string_view(CORVANE_SUPPORT_EMAIL).empty()) GTEST_SKIP() << "this build names no support address";
    ASSERT_NO_FATAL_FAILURE(showSupportDialog("corvane-x11-contact-support.png"));

    // The next button copies the address.
    display.typeKey(key(kSupportKeyTab));
    display.typeKey(key(kSupportKeySpace));
    xcb_window_t copied = 0;
    ASSERT_TRUE(display.waitUntil([&] { return (copied = supportWindowTitled(display, corvane->pid(), "Support Email Copied")) != 0; }, 15))
        << corvane->errorText();
    EXPECT_EQ(supportWindowTitled(display, corvane->pid(), "Contact Corvane Support"), 0u) << "the dialog closed with its answer";
    EXPECT_EQ(readClipboardText(display.displayName(), 10), CORVANE_SUPPORT_EMAIL);

    quitInOrderFrom(copied);
}

}  // namespace
}  // namespace corvane::testing
