// A program started from a launcher's panel on the live X11 backend: the
// user adds their launcher (rofi, which ships no desktop entry) in the
// Settings window's Launchers pane by choosing its program file, closes the
// window, and rofi then shows its panel while the second WorkArea's terminal
// has the focus; the Return that starts the program is proven to have landed
// in that panel, and the launch hands the program's window over to that
// WorkArea.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "X11SettingsWindowDriver.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Two halves, trace dumps on, and no launcher yet: the user adds rofi.
void stageLauncherPanelHome(const std::filesystem::path& home) {
    stageTraceDumps(home);
    stageHalvesLayout(home);
    std::ofstream(home / "data" / "Corvane" / "launchers.json") << R"({"schemaVersion": 1, "launchers": []})";
}

// rofi is one of the platform's own launchers; with only dmenu built in, the
// user's choice is what makes it one.
const std::vector<std::string> kOnlyDmenuBuiltIn{"CORVANE_IGNORED_BUNDLE_IDS=dmenu", "CORVANE_IGNORED_APP_NAMES=dmenu"};

// The user's launchers as the launchers file lists them: identity and path.
std::vector<std::pair<std::string, std::string>> storedLaunchers(const CorvaneProcess& corvane) {
    std::ifstream file(corvane.settingsFolder() / "launchers.json");
    const nlohmann::json stored = nlohmann::json::parse(file, nullptr, false);
    std::vector<std::pair<std::string, std::string>> launchers;
    if (!stored.is_object() || !stored.contains("launchers")) return launchers;
    for (const nlohmann::json& entry : stored["launchers"]) {
        launchers.emplace_back(entry.value("bundleIdentifier", ""), entry.value("applicationPath", ""));
    }
    return launchers;
}

// On the Launchers page (two rows above About, the last one) "Add Launcher…"
// is one place back from the sidebar: "Remove" is disabled while nothing is
// selected and "Reset Settings…" shows only while the launchers file needs
// recovering. In the open panel the
// program's path is typed again over whatever the field holds while letters
// are lost on a busy machine, and completion may take a Return first.
bool addLauncherProgramInSettings(X11TestDisplay& display, const CorvaneProcess& corvane, const std::filesystem::path& artefact) {
    const auto key = [](std::uint32_t virtualKeyCode) { return settingsDriverKey(virtualKeyCode); };
    display.typeKey(key(kSettingsDriverKeyEnd));
    for (int step = 0; step < 2; ++step) display.typeKey(key(kSettingsDriverKeyUp));
    display.typeKey(key(kSettingsDriverKeyTab), {key(kVirtualKeyShift)});
    display.typeKey(key(kSettingsDriverKeySpace));
    xcb_window_t panel = 0;
    const bool shown = display.waitUntil([&] { return (panel = settingsDriverWindowTitled(display, corvane.pid(), "Choose Launchers")) != 0; }, 20);
    const bool drawn = shown && display.waitUntil([&] { return settingsDriverFilePanelShowsText(display, panel, 60); }, 30);
    writeX11Screenshot(display.connection(), display.root(), artefact);
    EXPECT_TRUE(drawn) << "the open panel draws where the user reads it";
    if (!shown || !display.waitUntil([&] { return display.inputFocusIsIn(panel); }, 10)) return false;
    constexpr std::uint32_t kPathKeyS = 0x01, kPathKeyB = 0x0B, kPathKeyO = 0x1F, kPathKeyI = 0x22;
    const std::vector<std::uint32_t> path{kVirtualKeySlash, kVirtualKeyU, kPathKeyS, kVirtualKeyR, kVirtualKeySlash, kPathKeyB, kPathKeyI,
                                          kVirtualKeyN,     kVirtualKeySlash, kVirtualKeyR, kPathKeyO, kVirtualKeyF, kPathKeyI};
    for (int attempt = 0; attempt < 3; ++attempt) {
        display.typeKey(key(kVirtualKeyA), {key(kVirtualKeyControl)});
        for (const std::uint32_t letter : path) display.typeKey(key(letter));
        for (int press = 0; press < 2; ++press) {
            display.typeKey(key(kVirtualKeyReturn));
            if (display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), "Choose Launchers") == 0; }, 5)) return true;
        }
    }
    writeX11Screenshot(display.connection(), display.root(), artefact.parent_path() / ("unanswered-" + artefact.filename().string()));
    return false;
}

// Whether the keyboard is in the Settings window with "Add Launcher…" its
// focused control, as the user left it: Space there opens the open panel,
// with the keyboard in it, and Escape closes it again.
bool addLauncherOpensThePanelAgain(X11TestDisplay& display, const CorvaneProcess& corvane, xcb_window_t settings) {
    if (!display.waitUntil([&] { return display.activeWindow() == settings && display.inputFocusIsIn(settings); }, 10)) return false;
    display.typeKey(settingsDriverKey(kSettingsDriverKeySpace));
    xcb_window_t panel = 0;
    if (!display.waitUntil([&] { return (panel = settingsDriverWindowTitled(display, corvane.pid(), "Choose Launchers")) != 0; }, 20)) return false;
    if (!display.waitUntil([&] { return display.inputFocusIsIn(panel); }, 10)) return false;
    display.typeKey(settingsDriverKey(kVirtualKeyEscape));
    return display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), "Choose Launchers") == 0; }, 10);
}

// Whether Corvane noted the panel itself, with its panel level (a note of the
// launcher's start alone names no window).
bool launcherPanelWasObserved(const std::string& traces) {
    std::istringstream lines(traces);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("launcher-panel-observed") != std::string::npos && line.find(" layer=8") != std::string::npos) return true;
    }
    return false;
}

// Whether the launch's handoff came to an end, committed or not.
bool launchHandoffEnded(const std::string& traces) {
    return traces.find("workspace.logical-launch-handoff.committed") != std::string::npos ||
           traces.find("workspace.logical-launch-handoff.failed") != std::string::npos ||
           traces.find("workspace.logical-launch-handoff.rejected") != std::string::npos;
}

// A cardinal of the window (_NET_WM_PID, say); 0 when absent.
std::uint32_t launcherPanelCardinal(const X11TestDisplay& display, xcb_window_t window, const std::string& property) {
    xcb_connection_t* connection = display.connection();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, display.atom(property), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::uint32_t value = 0;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

// The mapped window that no window manager manages and `pid` shows; 0 for none.
xcb_window_t launcherPanelOf(const X11TestDisplay& display, pid_t pid) {
    xcb_connection_t* connection = display.connection();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, display.root()), nullptr);
    if (tree == nullptr) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> windows(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (const xcb_window_t window : windows) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool shown = attributes != nullptr && attributes->override_redirect != 0 && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (shown && launcherPanelCardinal(display, window, "_NET_WM_PID") == static_cast<std::uint32_t>(pid)) return window;
    }
    return 0;
}

TEST(CorvaneOnX11, AProgramStartedFromALaunchersPanelOpensInTheWorkAreaThatHadTheFocus) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const X11TestWindow left = display.openTerminal({.title = "left", .className = "CorvanePanelLeft", .frame = Rect(80, 50, 360, 260)});
    std::vector<std::string> environment = kOnlyDmenuBuiltIn;
    environment.push_back("DISPLAY=" + display.displayName());
    CorvaneProcess corvane({}, stageLauncherPanelHome, environment);
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - left.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(left.id), 1); }, 10)) << corvane.errorText();
    const std::filesystem::path artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);

    // The second WorkArea is selected and a terminal opens in it with the focus.
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { const auto active = display.activeWindow(); return active != 0 && active != left.id; }, 10));
    display.clearFocus();
    const X11TestWindow right = display.openTerminal({.title = "right", .className = "CorvanePanelRight", .frame = Rect(700, 60, 360, 260)});
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(right.id), 2); }, 10))
        << "right at " << display.clientArea(right.id).minX() << "," << display.clientArea(right.id).minY() << " "
        << display.clientArea(right.id).width() << "x" << display.clientArea(right.id).height() << "\n"
        << corvane.errorText() << freshTraceDump(corvane);

    // rofi is added from the Launchers pane by choosing its program, and the
    // Settings window closed as its title bar's close button does.
    const xcb_window_t settings = openSettingsWindowThroughPalette(display, corvane);
    ASSERT_NE(settings, 0u) << corvane.errorText();
    ASSERT_TRUE(addLauncherProgramInSettings(display, corvane, artefacts / "corvane-launchers-choose-panel.png")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return !storedLaunchers(corvane).empty(); }, 10)) << corvane.errorText();
    EXPECT_EQ(storedLaunchers(corvane), (std::vector<std::pair<std::string, std::string>>{{"rofi", "/usr/bin/rofi"}}));
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-launchers-pane.png");
    // As the open panel closes the keyboard goes back to Settings, not to
    // the WorkArea's terminal; the same when the palette closes over it.
    EXPECT_TRUE(addLauncherOpensThePanelAgain(display, corvane, settings)) << "active " << display.activeWindow() << "\n"
                                                                           << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_TRUE(addLauncherOpensThePanelAgain(display, corvane, settings)) << "after Escape: active " << display.activeWindow() << "\n"
                                                                           << corvane.errorText() << freshTraceDump(corvane);
    display.typeKey(key(kVirtualKeySlash), {key(kVirtualKeyCommand)});
    xcb_window_t palette = 0;
    ASSERT_TRUE(display.waitUntil([&] { return (palette = settingsDriverShownPalette(display, corvane)) != 0 && display.inputFocusIsIn(palette); }, 15))
        << corvane.errorText();
    display.typeKey(key(kVirtualKeyEscape));
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverShownPalette(display, corvane) == 0; }, 10)) << corvane.errorText();
    EXPECT_TRUE(addLauncherOpensThePanelAgain(display, corvane, settings)) << "after the palette: active " << display.activeWindow() << "\n"
                                                                           << corvane.errorText() << freshTraceDump(corvane);
    display.requestClose(settings);
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), "Corvane Settings") == 0; }, 10))
        << corvane.errorText();

    // The user moves to the other WorkArea and back, so its terminal has the focus they gave it.
    display.typeKey(key(kVirtualKeyH), {key(kVirtualKeyOption)});
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == left.id; }, 10)) << corvane.errorText();
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == right.id && display.inputFocusIsIn(right.id); }, 10)) << corvane.errorText();
    const Rect leftFrame = display.clientArea(left.id);
    const std::vector<xcb_window_t> before = display.clientList();

    // The launcher's panel, holding the keyboard from the moment it shows;
    // the program it starts takes its colour from the launcher's environment.
    ScratchFolder launcherHome;
    std::ofstream(launcherHome / "resources") << "XTerm*background: #C03060\n";
    const pid_t launcher = display.startProgram({"rofi", "-show", "run", "-no-lazy-grab", "-sort"},
                                                {"HOME=" + launcherHome.path().string(), "XDG_CONFIG_HOME=" + (launcherHome / "config").string(),
                                                 "XDG_CACHE_HOME=" + (launcherHome / "cache").string(),
                                                 "XENVIRONMENT=" + (launcherHome / "resources").string()});
    ASSERT_TRUE(display.waitUntil([&] { return launcherPanelOf(display, launcher) != 0; }, 10)) << "rofi shows its panel";
    // Corvane has seen the panel before the user types into it.
    ASSERT_TRUE(display.waitUntil([&] { return launcherPanelWasObserved(freshTraceDump(corvane)); }, 15))
        << corvane.errorText();

    for (const std::uint32_t letter : {kVirtualKeyX, kVirtualKeyT, kVirtualKeyE, kVirtualKeyR, kVirtualKeyM}) display.typeKey(key(letter));
    display.typeKey(key(kVirtualKeyReturn));
    xcb_window_t launched = 0;
    ASSERT_TRUE(display.waitUntil(
        [&] {
            for (const xcb_window_t window : display.clientList()) {
                if (std::ranges::find(before, window) == before.end()) launched = window;
            }
            return launched != 0;
        },
        15))
        << corvane.errorText();
    const auto launchedPID = static_cast<pid_t>(launcherPanelCardinal(display, launched, "_NET_WM_PID"));
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == launched; }, 10)) << "active " << display.activeWindow() << "\n"
                                                                                           << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(launched), 2); }, 10)) << corvane.errorText();
    EXPECT_EQ(display.clientArea(left.id), leftFrame) << "the other WorkArea's terminal stays where it was";

    // Where the user looks: the new program's colour fills the second WorkArea.
    const Rect area = display.clientArea(launched);
    const X11ScreenImage image = readX11Screen(display.connection(), display.root());
    writeX11Screenshot(image, artefacts / "corvane-launcher-panel.png");
    const X11Pixel seen = image.pixel(static_cast<int>(area.minX() + area.width() / 4), static_cast<int>(area.minY() + area.height() / 2));
    EXPECT_EQ(seen, (X11Pixel{0xC0, 0x30, 0x60})) << describe(seen);

    // The window shows in the WorkArea as soon as enrollment places it; the
    // launch hands it over once its commit is presented, a moment later.
    std::string traces;
    EXPECT_TRUE(display.waitUntil([&] { return launchHandoffEnded(traces = freshTraceDump(corvane)); }, 10)) << traces;
    const auto committed = traces.find("workspace.logical-launch-handoff.committed");
    ASSERT_NE(committed, std::string::npos) << traces;
    const std::string committedLine = traces.substr(committed, traces.find('\n', committed) - committed);
    EXPECT_NE(committedLine.find(" destinationWorkArea=2"), std::string::npos) << committedLine;
    EXPECT_NE(committedLine.find(" windowID=" + std::to_string(launched)), std::string::npos) << committedLine;
    EXPECT_EQ(display.activeWindow(), launched);

    // The Return was taken as one in the launcher's panel, and proven there.
    const auto reserved = traces.find("interaction-reserved");
    ASSERT_NE(reserved, std::string::npos) << traces;
    EXPECT_NE(traces.find("provenance=launcherReturn", reserved), std::string::npos) << traces;
    const auto proven = traces.find("interaction-proven");
    ASSERT_NE(proven, std::string::npos) << traces;
    EXPECT_NE(traces.find("bundleIdentifier=Rofi", proven), std::string::npos) << traces;

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    // The program is no child of this test: it is ended by its process id.
    display.stopProgram(launcher);
    if (launchedPID > 0) ::kill(launchedPID, SIGTERM);
    EXPECT_TRUE(display.waitUntil(
        [&] {
            const std::vector<xcb_window_t> clients = display.clientList();
            return std::ranges::find(clients, launched) == clients.end();
        },
        10));
    display.closeWindows({left, right});
}

}  // namespace
}  // namespace corvane::testing
