// Qt windows maximised and restored as a user and a program do it, in a
// layout of four quarters: by the window manager's request (what wmctrl -b
// add,maximized_vert,maximized_horz sends), by a double click on openbox's
// title bar, and by the program's own showMaximized() and showNormal(), held
// for a second to ten seconds. Out of the maximise the window is exactly
// where it was: in its WorkArea's frame, in front of its stack, reached by
// the focus keys, and never taken for an empty WorkArea (no panel of
// corvane's mapped over it), though Qt asks for the size it had before it
// was tiled once it is restored.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::qt_maximise_round_trip {
namespace {

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// Where the Qt window is tiled, with its decoration: the upper right quarter.
const Rect kTiled = testTiledFrame(Rect(kTestScreenWidth / 2, 0, kTestScreenWidth / 2, kTestScreenHeight / 2));

// How the window is maximised and restored: `maximise` true maximises.
struct Toggle {
    const char* name;
    std::function<void(X11TestDisplay&, const X11TestWindow&, bool maximise)> toggle;
};

const Toggle kByRequest{"the window manager's request", [](X11TestDisplay& display, const X11TestWindow& window, bool maximise) {
                            display.setMaximized(window, maximise);
                        }};
const Toggle kByTitleBar{"a double click on the title bar", [](X11TestDisplay& display, const X11TestWindow& window, bool) {
                             const Rect client = display.clientArea(window.id);
                             const Rect decorated = display.decoratedFrame(window.id);
                             const Point title{client.minX() + client.width() / 2, (decorated.minY() + client.minY()) / 2};
                             display.click(title, 1);
                             display.click(title, 1);
                         }};
const Toggle kByProgram{"the program's own showMaximized() and showNormal()", [](X11TestDisplay&, const X11TestWindow& window, bool maximise) {
                            ::kill(static_cast<pid_t>(window.pid), maximise ? SIGUSR1 : SIGUSR2);
                        }};

struct Round {
    const Toggle* toggle;
    double seconds;
};

// How long a round keeps the window maximised: a glance, a while, long
// enough for every periodic pass of corvane's to come by.
const std::vector<double> kHolds{1, 4, 10};

struct QtProgram {
    const char* name;
    std::vector<std::string> command;
    // The ways this program can be maximised; FeatherPad has no hook of its
    // own for a test to call its showMaximized().
    std::vector<const Toggle*> toggles;

    // Every way with every hold, the holds growing so that a long one
    // follows short ones.
    std::vector<Round> rounds() const {
        std::vector<Round> all;
        for (const double seconds : kHolds) {
            for (const Toggle* toggle : toggles) all.push_back({toggle, seconds});
        }
        return all;
    }
};

std::vector<QtProgram> programs() {
    return {
        {"featherpad", {"featherpad", "--standalone"}, {&kByRequest, &kByTitleBar}},
        {"a PyQt6 window",
         {"/usr/bin/python3", (corvaneProgram().parent_path() / "pyqt_window.py").string(), "PyQt6 window"},
         {&kByRequest, &kByTitleBar, &kByProgram}},
    };
}

TEST(CorvaneOnX11, AQtWindowMaximisedAndRestoredIsBackInItsWorkAreaInFrontOfItsStackAndReachedByTheFocusKeys) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const xcb_keycode_t alt = key(kVirtualKeyOption);

    for (const auto& program : programs()) {
        SCOPED_TRACE(program.name);
        // A terminal in every quarter, one behind the Qt window in its own.
        const auto terminals = display.openTerminals({
            {.title = "upper left", .className = "CorvaneQtMaximiseUpperLeft", .frame = Rect(60, 40, 300, 200)},
            {.title = "behind", .className = "CorvaneQtMaximiseBehind", .frame = Rect(700, 40, 300, 200)},
            {.title = "lower left", .className = "CorvaneQtMaximiseLowerLeft", .frame = Rect(60, 440, 300, 200)},
            {.title = "lower right", .className = "CorvaneQtMaximiseLowerRight", .frame = Rect(700, 440, 300, 200)},
        });
        const auto opened = firstWindowOf(display, display.startProgram(program.command));
        ASSERT_TRUE(opened.has_value());
        const X11TestWindow qt = *opened;
        display.moveWindow(qt, Rect(720, 80, 420, 300));
        display.activate(qt);
        CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
            stageQuartersLayout(home);
            stageTraceDumps(home);
        }, {"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
        ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 2: ")) << corvane.errorText();
        Rect frame;
        ASSERT_TRUE(display.waitUntil([&] { return isWithin(frame = display.decoratedFrame(qt.id), kTiled, 2); }, 10))
            << describeFrame(frame) << "\n" << corvane.errorText();
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(terminals[0].id).maxX() <= kTestScreenWidth / 2; }, 10));

        const std::vector<Round> rounds = program.rounds();
        for (std::size_t index = 0; index < rounds.size(); ++index) {
            const Round& round = rounds[index];
            SCOPED_TRACE("round " + std::to_string(index + 1) + ": " + round.toggle->name + ", maximised " + std::to_string(round.seconds) + " s");
            ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == qt.id; }, 10)) << corvane.errorText();
            round.toggle->toggle(display, qt, true);
            ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenMaximised(frame = display.clientArea(qt.id)); }, 10))
                << describeFrame(frame) << "\n" << corvane.errorText();
            const auto maximisedAt = std::chrono::steady_clock::now();
            const Rect maximised = frame;

            // Maximised, it is still its WorkArea's front: the keys leave it and reach it.
            display.typeKey(key(kVirtualKeyH), {alt});
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[0].id; }, 5)) << corvane.errorText();
            display.typeKey(key(kVirtualKeyL), {alt});
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == qt.id && display.inputFocusIsIn(qt.id); }, 5))
                << "active " << display.activeWindow() << "\n" << corvane.errorText();
            // Corvane leaves its maximised frame alone for as long as it lasts.
            const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - maximisedAt).count();
            EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(qt.id) != maximised; }, std::max(0.0, round.seconds - held)))
                << describeFrame(display.clientArea(qt.id)) << "\n" << corvane.errorText();

            round.toggle->toggle(display, qt, false);
            EXPECT_TRUE(display.waitUntil([&] { return isWithin(frame = display.decoratedFrame(qt.id), kTiled, 2); }, 3))
                << describeFrame(frame) << " instead of " << describeFrame(kTiled) << "\n" << corvane.errorText();
            // Qt's own restore of the size it had before is taken back for good.
            EXPECT_FALSE(display.waitUntil([&] { return !isWithin(frame = display.decoratedFrame(qt.id), kTiled, 2); }, 1))
                << describeFrame(frame) << " instead of " << describeFrame(kTiled) << "\n" << corvane.errorText();

            // Still in front of its stack: back from the other WorkArea, the
            // focus lands on it, not on the terminal behind it or a panel.
            display.typeKey(key(kVirtualKeyH), {alt});
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[0].id; }, 5)) << corvane.errorText();
            display.typeKey(key(kVirtualKeyL), {alt});
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == qt.id && display.inputFocusIsIn(qt.id); }, 5))
                << "active " << display.activeWindow() << "\n" << corvane.errorText();
            EXPECT_TRUE(showsNoWindowOf(display, corvane.pid()));
            EXPECT_EQ(corvane.errorText().find("empty WorkArea"), std::string::npos) << corvane.errorText();
        }

        EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
        corvane.signal(SIGTERM);
        EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
        display.stopProgram(static_cast<pid_t>(qt.pid));
        display.closeWindows(terminals);
    }
}

}  // namespace
}  // namespace corvane::testing::qt_maximise_round_trip
