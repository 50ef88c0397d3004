// What each WorkArea shows is the window the model keeps in front of its
// stack: after a restart that puts saved stacks back while the window
// manager's stacking was shuffled meanwhile, and after moves of the focused
// window out of a stack. The model's fronts are read from the placement
// memory the program saves; the screen from the window manager's stacking
// order and from the pixels inside each half; the keyboard from the input
// focus.

#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

struct Terminal {
    X11TestWindow window;
    X11Pixel colour;
    std::string name;
};

// A terminal of that background colour whose frame lies in `half`.
X11TestWindowSpec terminalSpec(const std::string& name, const X11Pixel& colour, int half, int offset) {
    char background[8];
    std::snprintf(background, sizeof background, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    const double left = half == 1 ? 60 : 700;
    return {.title = name, .className = "CorvaneFront" + name, .frame = Rect(left + 20 * offset, 80 + 30 * offset, 360, 260), .background = background};
}

std::vector<Terminal> openTerminals(X11TestDisplay& display, const std::vector<std::tuple<std::string, X11Pixel, int>>& wanted) {
    std::vector<X11TestWindowSpec> specs;
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        const auto& [name, colour, half] = wanted[index];
        specs.push_back(terminalSpec(name, colour, half, static_cast<int>(index % 3)));
    }
    const auto windows = display.openTerminals(specs);
    std::vector<Terminal> terminals;
    for (std::size_t index = 0; index < wanted.size(); ++index) terminals.push_back({windows[index], std::get<1>(wanted[index]), std::get<0>(wanted[index])});
    return terminals;
}

// Closes the terminals when the test ends, also after a failed assertion:
// the display is shared with the tests that follow.
class ClosedAtEnd {
public:
    ClosedAtEnd(X11TestDisplay& display, const std::vector<Terminal>& terminals) : display_(display) {
        for (const auto& terminal : terminals) windows_.push_back(terminal.window);
    }
    ~ClosedAtEnd() { display_.closeWindows(windows_); }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

private:
    X11TestDisplay& display_;
    std::vector<X11TestWindow> windows_;
};

// Of the terminals, the one stacked highest; none when none is listed.
const Terminal* topmost(X11TestDisplay& display, const std::vector<const Terminal*>& among) {
    const auto order = display.stackingOrder();
    const Terminal* top = nullptr;
    std::ptrdiff_t topPosition = -1;
    for (const Terminal* terminal : among) {
        const auto found = std::ranges::find(order, terminal->window.id);
        if (found == order.end()) continue;
        if (const auto position = found - order.begin(); position > topPosition) {
            top = terminal;
            topPosition = position;
        }
    }
    return top;
}

// The window manager restacks the window to the top without focusing it,
// as a pager or another client's request would.
void raiseWithoutFocus(X11TestDisplay& display, const X11TestWindow& window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.id;
    message.type = display.atom("_NET_RESTACK_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_WINDOW_NONE;
    message.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(display.connection(), 0, display.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(display.connection());
}

// Every window the placement memory saved, of every Desktop and layer.
std::vector<SavedWindowPlacement> savedWindows(const std::filesystem::path& placements) {
    std::vector<SavedWindowPlacement> windows;
    const auto desktops = window_placement_file::decode(bytesOf(readText(placements)));
    if (!desktops) return windows;
    for (const auto& [key, desktop] : *desktops) {
        for (const auto& layer : desktop.layers) windows.insert(windows.end(), layer.windows.begin(), layer.windows.end());
    }
    return windows;
}

// The saved front of each WorkArea (by id), as window ids.
std::map<std::int64_t, std::int64_t> savedFronts(const std::filesystem::path& placements) {
    std::map<std::int64_t, std::int64_t> fronts;
    for (const auto& window : savedWindows(placements)) {
        if (window.isFront) fronts[window.workAreaID] = window.identity.windowID;
    }
    return fronts;
}

// The saved WorkArea of each window (by id).
std::map<std::int64_t, std::int64_t> savedWorkAreas(const std::filesystem::path& placements) {
    std::map<std::int64_t, std::int64_t> workAreas;
    for (const auto& window : savedWindows(placements)) workAreas[window.identity.windowID] = window.workAreaID;
    return workAreas;
}

X11Pixel halfColour(X11TestDisplay& display, int half) {
    return readX11Screen(display.connection(), display.root()).pixel(static_cast<int>(kTestScreenWidth / 4 * (2 * half - 1)), 400);
}

std::vector<const Terminal*> inHalf(const std::vector<Terminal>& terminals, X11FrameReader& reader, int half) {
    std::vector<const Terminal*> found;
    for (const auto& terminal : terminals) {
        const auto frame = reader.frame(terminal.window);
        if (frame && fillsTestScreenHalf(*frame, half)) found.push_back(&terminal);
    }
    return found;
}

std::string describeStacking(X11TestDisplay& display, const std::vector<Terminal>& terminals) {
    std::string text = "stacking (bottom first):";
    for (const xcb_window_t window : display.stackingOrder()) {
        const auto terminal = std::ranges::find_if(terminals, [&](const Terminal& candidate) { return candidate.window.id == window; });
        text += " " + (terminal == terminals.end() ? std::to_string(window) : terminal->name);
    }
    return text;
}

// Which terminal the input focus is in, and the active window.
std::string describeKeyboard(X11TestDisplay& display, const std::vector<Terminal>& terminals) {
    const auto focused = std::ranges::find_if(terminals, [&](const Terminal& terminal) { return display.inputFocusIsIn(terminal.window.id); });
    return "keyboard in " + (focused == terminals.end() ? std::string("no terminal") : focused->name) + ", active window " +
           std::to_string(display.activeWindow());
}

// A program started on the settings a previous one left behind.
std::unique_ptr<CorvaneProcess> startAgain(X11TestDisplay& display, const std::filesystem::path& settings) {
    return std::make_unique<CorvaneProcess>(
        std::vector<std::string>{},
        [&](const std::filesystem::path& home) {
            stageTraceDumps(home);
            stageHalvesLayout(home);
            std::filesystem::copy(settings, home / "data" / "Corvane",
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        },
        std::vector<std::string>{"DISPLAY=" + display.displayName()});
}

TEST(CorvaneOnX11, EachWorkAreaShowsItsSavedFrontAfterARestartWhateverTheStackingWasMeanwhile) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    const std::vector<Terminal> terminals = openTerminals(display, {{"L1", {0xC0, 0x60, 0x10}, 1},
                                                                    {"L2", {0x20, 0x60, 0xC0}, 1},
                                                                    {"L3", {0x20, 0xA0, 0x40}, 1},
                                                                    {"R1", {0xA0, 0x20, 0x80}, 2},
                                                                    {"R2", {0xD0, 0xC0, 0x20}, 2},
                                                                    {"R3", {0x30, 0xB0, 0xB0}, 2}});
    const ClosedAtEnd closed(display, terminals);
    const Terminal& l1 = terminals[0];
    const Terminal& l2 = terminals[1];
    const Terminal& r1 = terminals[3];
    const Terminal& r2 = terminals[4];
    const Terminal& r3 = terminals[5];

    auto corvane = std::make_unique<CorvaneProcess>(std::vector<std::string>{}, stageHalvesLayout,
                                                    std::vector<std::string>{"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
    const auto tiled = [&] { return inHalf(terminals, reader, 1).size() == 3 && inHalf(terminals, reader, 2).size() == 3; };
    ASSERT_TRUE(display.waitUntil(tiled, 20)) << corvane->errorText();
    // The chosen fronts: L2 on the left, R2 on the right, the keyboard on R2.
    const std::filesystem::path placements = corvane->settingsFolder() / WindowPlacementStore::kFileName;
    // Each focus is seen, and saved, before the next. Corvane's start
    // focuses its selected WorkArea and may still be confirming that: as a
    // user would, a window is activated again while it is not the active one.
    const auto activated = [&](const Terminal& terminal) {
        if (display.activeWindow() != terminal.window.id) display.activate(terminal.window);
        return true;
    };
    ASSERT_TRUE(display.waitUntil([&] { return activated(l2) && savedFronts(placements)[1] == l2.window.id; }, 15)) << readText(placements);
    const std::map<std::int64_t, std::int64_t> chosen{{1, l2.window.id}, {2, r2.window.id}};
    ASSERT_TRUE(display.waitUntil([&] { return activated(r2) && savedFronts(placements) == chosen; }, 15)) << readText(placements);
    // The keyboard is on R2 when the program quits, not moved by its start.
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(r2.window.id); }, 10))
        << describeKeyboard(display, terminals) << "\n" << corvane->errorText();

    const auto left = inHalf(terminals, reader, 1);
    const auto right = inHalf(terminals, reader, 2);
    const auto showsSavedFronts = [&](const std::string& after, CorvaneProcess& started) {
        std::string seen;
        const bool shown = display.waitUntil(
            [&] {
                const Terminal* leftTop = topmost(display, left);
                const Terminal* rightTop = topmost(display, right);
                seen = describeStacking(display, terminals) + "; left shows " + describe(halfColour(display, 1)) + ", right " +
                       describe(halfColour(display, 2));
                return leftTop == &l2 && rightTop == &r2 && halfColour(display, 1) == l2.colour && halfColour(display, 2) == r2.colour;
            },
            15);
        EXPECT_TRUE(shown) << after << ": " << seen;
        // Nothing took the keyboard away from the window it was on.
        EXPECT_TRUE(display.inputFocusIsIn(r2.window.id)) << after << ": " << describeKeyboard(display, terminals) << "\n"
                                                          << started.errorText() << freshTraceDump(started);
    };

    // Quit, then the stacking is shuffled behind the program's back.
    for (const int signal : {SIGTERM, SIGKILL}) {
        const std::string after = signal == SIGTERM ? "after a quit" : "after a kill";
        corvane->signal(signal);
        corvane->finish();
        raiseWithoutFocus(display, l1.window);
        raiseWithoutFocus(display, r3.window);
        raiseWithoutFocus(display, r1.window);
        ASSERT_TRUE(display.waitUntil([&] { return topmost(display, left) == &l1 && topmost(display, right) == &r1; }, 10))
            << describeStacking(display, terminals);
        const std::filesystem::path settings = corvane->settingsFolder();
        auto again = startAgain(display, settings);
        ASSERT_TRUE(again->waitForError("Corvane started.\n")) << again->errorText();
        showsSavedFronts(after, *again);
        corvane = std::move(again);
    }
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-restart-fronts.png");

    corvane->signal(SIGTERM);
    EXPECT_EQ(corvane->finish(), 0) << corvane->errorText();
}

TEST(CorvaneOnX11, TheWorkAreaAWindowMovesOutOfShowsTheFrontTheNextFocusKeyFocuses) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const std::vector<Terminal> terminals = openTerminals(display, {{"M1", {0xC0, 0x60, 0x10}, 1},
                                                                    {"M2", {0x20, 0x60, 0xC0}, 1},
                                                                    {"M3", {0x20, 0xA0, 0x40}, 1},
                                                                    {"M4", {0xA0, 0x20, 0x80}, 1}});
    const ClosedAtEnd closed(display, terminals);
    CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
        stageTraceDumps(home);
        stageHalvesLayout(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return inHalf(terminals, reader, 1).size() == 4; }, 20)) << corvane.errorText();
    const std::filesystem::path placements = corvane.settingsFolder() / WindowPlacementStore::kFileName;
    // Activated again while it is not the active one: Corvane's start may
    // still be confirming the focus it gives its selected WorkArea.
    ASSERT_TRUE(display.waitUntil(
        [&] {
            if (display.activeWindow() != terminals[0].window.id) display.activate(terminals[0].window);
            return savedFronts(placements)[1] == terminals[0].window.id;
        },
        15))
        << readText(placements);

    // Out of the left half three times, back out of the right twice; the
    // last two with a compositing manager drawing the screen.
    const std::vector<std::pair<int, int>> moves{{1, 2}, {1, 2}, {1, 2}, {2, 1}, {2, 1}};
    std::optional<ScopedCompositingManager> compositing;
    for (std::size_t step = 0; step < moves.size(); ++step) {
        const auto [source, destination] = moves[step];
        if (step == 3) compositing.emplace(display);
        const xcb_keycode_t direction = key(destination == 2 ? kVirtualKeyL : kVirtualKeyH);
        const xcb_keycode_t back = key(source == 1 ? kVirtualKeyH : kVirtualKeyL);
        SCOPED_TRACE("move " + std::to_string(step + 1));
        const auto focusedIn = [&](int half) {
            const auto windows = inHalf(terminals, reader, half);
            const auto found = std::ranges::find_if(windows, [&](const Terminal* terminal) { return display.inputFocusIsIn(terminal->window.id); });
            return found == windows.end() ? nullptr : *found;
        };
        if (!focusedIn(source)) {
            display.typeKey(back, {key(kVirtualKeyOption)});
            ASSERT_TRUE(display.waitUntil([&] { return focusedIn(source) != nullptr; }, 15)) << freshTraceDump(corvane);
        }
        const Terminal* focused = focusedIn(source);
        ASSERT_NE(focused, nullptr);
        const auto stayed = inHalf(terminals, reader, source).size() - 1;
        display.typeKey(direction, {key(kVirtualKeyOption), key(kVirtualKeyShift)});
        std::map<std::int64_t, std::int64_t> saved;
        ASSERT_TRUE(display.waitUntil(
            [&] {
                saved = savedWorkAreas(placements);
                return saved[focused->window.id] == destination && inHalf(terminals, reader, source).size() == stayed;
            },
            15))
            << readText(placements) << corvane.errorText() << freshTraceDump(corvane);
        // The model's front of the source, as saved after the move.
        std::int64_t front = 0;
        ASSERT_TRUE(display.waitUntil([&] { return (front = savedFronts(placements)[source]) != 0 && savedWorkAreas(placements)[front] == source; }, 15));
        const auto sourceWindows = inHalf(terminals, reader, source);
        const Terminal* shown = nullptr;
        EXPECT_TRUE(display.waitUntil(
            [&] {
                shown = topmost(display, sourceWindows);
                return shown && shown->window.id == static_cast<xcb_window_t>(front) && halfColour(display, source) == shown->colour;
            },
            10))
            << describeStacking(display, terminals) << "; model front " << front;
        // The keyboard stayed on the moved window.
        EXPECT_TRUE(display.inputFocusIsIn(focused->window.id));
        // The focus key goes to the window the user sees there.
        display.typeKey(back, {key(kVirtualKeyOption)});
        ASSERT_TRUE(display.waitUntil([&] { return shown && display.inputFocusIsIn(shown->window.id); }, 15))
            << describeStacking(display, terminals) << freshTraceDump(corvane);
        EXPECT_EQ(topmost(display, sourceWindows), shown);
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing
