// The user's own key for switching to Desktop 2 (Control+2, bound in the
// window manager's configuration) and a focus key typed right after it:
// the window manager shows Desktop 2, Corvane gives the keyboard to that
// Desktop's WorkArea, and the focus key acts there, from that WorkArea,
// not on the Desktop the user left. The same when a pager (wmctrl) showed
// Desktop 2 and the key is typed the moment it shows: the key's choice
// stands, the Desktop's visit does not bring its saved front back over it. Where the keyboard is comes from a
// marker typed into the terminal and read back from the file it writes;
// what the user sees from the colours the screen shows in each half.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::desktop_shortcut {
namespace {

constexpr std::uint32_t kVirtualKeyDigitTwo = 0x13;
// A quick typist's gap between two chords.
constexpr std::chrono::milliseconds kBetweenTwoChords{50};

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

struct PaintedTerminal {
    std::string title;
    X11Pixel colour;
    std::string colourText;
    Rect frame;
    std::uint32_t desktop;
    X11TestWindow window{};
    std::filesystem::path typed{};
};

enum class Compositing { none, xcompmgr };

// How the user goes to Desktop 2 before typing the focus key.
enum class DesktopSwitch {
    // Control+2, and the focus key at a quick typist's pace.
    desktopKeyThenQuickly,
    // Control+2, and the focus key within the same millisecond: the two
    // chords reach Corvane's two ways of hearing keys in either order.
    desktopKeyAndAtOnce,
    // `wmctrl -s 1`, and the focus key the moment Desktop 2 shows, before
    // Corvane has seen the switch.
    pagerThenAtOnce,
};

std::string rowName(const std::tuple<Compositing, DesktopSwitch>& row) {
    const std::string compositing = std::get<0>(row) == Compositing::xcompmgr ? "WithXcompmgr" : "WithoutCompositor";
    switch (std::get<1>(row)) {
        case DesktopSwitch::desktopKeyThenQuickly: return compositing + "_DesktopKeyThenQuickly";
        case DesktopSwitch::desktopKeyAndAtOnce: return compositing + "_DesktopKeyAndAtOnce";
        case DesktopSwitch::pagerThenAtOnce: return compositing + "_PagerThenAtOnce";
    }
    return compositing;
}

class DesktopShortcutOnX11 : public ::testing::TestWithParam<std::tuple<Compositing, DesktopSwitch>> {
protected:
    Compositing compositing() const { return std::get<0>(GetParam()); }
    DesktopSwitch desktopSwitch() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        display.showDesktop(0);
        if (compositing() == Compositing::xcompmgr) display.startCompositingManager();
    }
    void TearDown() override {
        if (corvane) {
            corvane->signal(SIGTERM);
            EXPECT_EQ(corvane->finish(), 0) << corvane->errorText();
        }
        std::vector<X11TestWindow> windows;
        for (const auto& terminal : terminals) windows.push_back(terminal.window);
        display.closeWindows(windows);
        if (pager) display.stopProgram(*pager);
        if (compositing() == Compositing::xcompmgr) display.stopCompositingManager();
        display.showDesktop(0);
    }

    void openTerminals() {
        for (auto& terminal : terminals) {
            terminal.typed = typedFolder.path() / terminal.title;
            terminal.window = display.openTerminal(
                {.title = terminal.title, .className = "CorvaneDesktopShortcut", .frame = terminal.frame},
                paintedTerminalCommand(terminal.colourText, terminal.typed));
            if (terminal.desktop != 0) display.sendToDesktop(terminal.window, terminal.desktop);
        }
    }

    void goToDesktopTwoAndTypeTheFocusKey() {
        if (desktopSwitch() == DesktopSwitch::pagerThenAtOnce) {
            pager = display.startProgram({"wmctrl", "-s", "1"});
            ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == std::optional<std::uint32_t>(1); }, 10));
        } else {
            display.typeKey(key(kVirtualKeyDigitTwo), {key(kVirtualKeyControl)});
            if (desktopSwitch() == DesktopSwitch::desktopKeyThenQuickly) std::this_thread::sleep_for(kBetweenTwoChords);
        }
        display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    }

    X11Pixel halfColour(int half) { return readX11Screen(display.connection(), display.root()).pixel(half == 1 ? 320 : 960, 400); }

    X11TestDisplay& display = sharedX11TestDisplay();
    ScratchFolder typedFolder;
    std::vector<PaintedTerminal> terminals{
        {.title = "first desktop", .colour = {0x20, 0x60, 0xC0}, .colourText = "#2060C0", .frame = Rect(60, 80, 360, 260), .desktop = 0},
        {.title = "second left", .colour = {0x20, 0xA0, 0x40}, .colourText = "#20A040", .frame = Rect(60, 80, 360, 260), .desktop = 1},
        {.title = "second right", .colour = {0xC0, 0x60, 0x10}, .colourText = "#C06010", .frame = Rect(700, 80, 360, 260), .desktop = 1},
    };
    std::unique_ptr<CorvaneProcess> corvane;
    std::optional<pid_t> pager;
};

TEST_P(DesktopShortcutOnX11, AFocusKeyTypedRightAfterTheUsersDesktopKeyActsOnTheDesktopItShowed) {
    openTerminals();
    corvane = std::make_unique<CorvaneProcess>(std::vector<std::string>{}, stageHalvesLayout,
                                               std::vector<std::string>{"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
    // Desktop 2 is set up by a first visit and its left WorkArea chosen;
    // then the user is back on Desktop 1, typing in its terminal.
    display.showDesktop(1);
    ASSERT_TRUE(corvane->waitForError("Focused Desktop 2, ")) << corvane->errorText();
    display.typeKey(key(kVirtualKeyH), {key(kVirtualKeyOption)});
    // Set up with its left WorkArea chosen already, or chosen by the key.
    ASSERT_TRUE(corvane->waitForError("Desktop 2, WorkArea 1")) << corvane->errorText();
    display.showDesktop(0);
    ASSERT_TRUE(corvane->waitForError("Focused Desktop 1, WorkArea 1: XTerm - first desktop.")) << corvane->errorText();
    display.activate(terminals[0].window);
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(terminals[0].window.id); }, 10)) << corvane->errorText();

    ASSERT_NO_FATAL_FAILURE(goToDesktopTwoAndTypeTheFocusKey());

    const PaintedTerminal& secondRight = terminals[2];
    EXPECT_TRUE(display.waitUntil([&] { return display.currentDesktop() == std::optional<std::uint32_t>(1); }, 10));
    ASSERT_TRUE(corvane->waitForError("[hotkey] Focused Desktop 2, WorkArea 2: ")) << corvane->errorText();
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == secondRight.window.id && display.inputFocusIsIn(secondRight.window.id); }, 10))
        << "active " << display.activeWindow() << "\n" << corvane->errorText();
    display.typeKey(key(kVirtualKeyM));
    display.typeKey(key(kVirtualKeyReturn));
    EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(secondRight.typed) == "m"; }, 10)) << "the marker went elsewhere: " << corvane->errorText();
    for (const auto& other : {terminals[0], terminals[1]}) EXPECT_EQ(lastLineOf(other.typed), "") << other.title;

    X11Pixel seen;
    EXPECT_TRUE(display.waitUntil([&] { return (seen = halfColour(1)) == terminals[1].colour; }, 10)) << "the left half shows " << describe(seen);
    EXPECT_TRUE(display.waitUntil([&] { return (seen = halfColour(2)) == secondRight.colour; }, 10)) << "the right half shows " << describe(seen);
    writeX11Screenshot(display.connection(), display.root(),
                       testArtefactsFolder() / ("desktop-switch-then-focus-key-" + rowName(GetParam()) + ".png"));
    EXPECT_NE(corvane->errorText().find("[hotkey] Focused Desktop 2, WorkArea 2: XTerm - second right."), std::string::npos) << corvane->errorText();
    EXPECT_EQ(corvane->errorText().find("[hotkey] Selected Desktop 1"), std::string::npos) << corvane->errorText();
    EXPECT_EQ(errorLines(corvane->errorText()), "") << corvane->errorText();
}

INSTANTIATE_TEST_SUITE_P(OnX11, DesktopShortcutOnX11,
                         ::testing::Combine(::testing::Values(Compositing::none, Compositing::xcompmgr),
                                            ::testing::Values(DesktopSwitch::desktopKeyThenQuickly, DesktopSwitch::desktopKeyAndAtOnce,
                                                              DesktopSwitch::pagerThenAtOnce)),
                         [](const ::testing::TestParamInfo<std::tuple<Compositing, DesktopSwitch>>& info) { return rowName(info.param); });

}  // namespace
}  // namespace corvane::testing::desktop_shortcut
