// An application excluded and taken back as a user does it, on a real X
// display with two columns: six terminals on the first desktop, three in
// each column, two more on the second one. Excluding their application from
// the palette lets all eight go, on both desktops; the layouts set from the
// palette right after are applied, with nothing to tile. Removing the
// exclusion in Settings takes the shown desktop's terminals back within a
// second, each into the WorkArea it had: a layout that makes the first
// WorkArea wide and the second narrow widens the left column's terminals
// and narrows the right one's. The second desktop's terminals are taken
// back together once it is shown, each into its own WorkArea, as the same
// layout set there shows.
// No line of the whole run is an error.

#include "CorvaneCore/shell/StartupTuning.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::exclusion_round_trip {
namespace {

// The layouts the user keeps: two columns by default, the same two
// WorkAreas at other widths (so the width a terminal takes shows which
// WorkArea holds it), and the built-in Full.
void stageColumnsLayouts(const std::filesystem::path& home) {
    const auto folder = home / "data" / "Corvane";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "columns", "layouts": [)"
           R"({"id": "columns", "title": "Columns", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]},)"
           R"({"id": "wide", "title": "Wide", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.7}, {"id": 2, "xRatio": 0.7, "widthRatio": 0.3}]}]})";
}

// Whether the client area fills the part of the screen from `from` of its
// width on, `width` of it wide, short of the gaps, the decoration and whole
// character cells.
bool fillsScreenPart(const Rect& client, double from, double width) {
    const double left = kTestScreenWidth * from;
    const double right = left + kTestScreenWidth * width;
    return client.minX() >= left && client.maxX() <= right && client.width() > right - left - 40 && client.height() > kTestScreenHeight - 80;
}

struct Terminal {
    X11TestWindowSpec spec;
    // The desktop it is on (0 is the first) and the column it is tiled in.
    std::uint32_t desktop;
    int column;
    X11Pixel colour;
};

const std::vector<Terminal>& roundTripTerminals() {
    static const std::vector<Terminal> terminals{
        {{.title = "left one", .className = "CorvaneRoundTrip", .frame = Rect(40, 40, 300, 200), .background = "#2E8B57"}, 0, 1, {0x2E, 0x8B, 0x57}},
        {{.title = "left two", .className = "CorvaneRoundTrip", .frame = Rect(80, 260, 300, 200), .background = "#8B4513"}, 0, 1, {0x8B, 0x45, 0x13}},
        {{.title = "left three", .className = "CorvaneRoundTrip", .frame = Rect(120, 480, 300, 200), .background = "#6A1B9A"}, 0, 1, {0x6A, 0x1B, 0x9A}},
        {{.title = "right one", .className = "CorvaneRoundTrip", .frame = Rect(700, 40, 300, 200), .background = "#1565C0"}, 0, 2, {0x15, 0x65, 0xC0}},
        {{.title = "right two", .className = "CorvaneRoundTrip", .frame = Rect(740, 260, 300, 200), .background = "#00838F"}, 0, 2, {0x00, 0x83, 0x8F}},
        {{.title = "right three", .className = "CorvaneRoundTrip", .frame = Rect(780, 480, 300, 200), .background = "#AD1457"}, 0, 2, {0xAD, 0x14, 0x57}},
        {{.title = "second left", .className = "CorvaneRoundTrip", .frame = Rect(60, 100, 300, 200), .background = "#9E9D24"}, 1, 1, {0x9E, 0x9D, 0x24}},
        {{.title = "second right", .className = "CorvaneRoundTrip", .frame = Rect(760, 100, 300, 200), .background = "#4E342E"}, 1, 2, {0x4E, 0x34, 0x2E}},
    };
    return terminals;
}

// The lines logged at the error level.
std::vector<std::string> errorLevelLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if (line.find(" error: ") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST(ExclusionRoundTripOnX11, TerminalsOnTwoDesktopsLeaveAndComeBackEachToItsColumnWhileLayoutsKeepApplying) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const auto screenshot = [&](const std::string& name) {
        writeX11Screenshot(display.connection(), display.root(), artefacts / ("corvane-x11-exclusion-round-trip-" + name + ".png"));
    };

    // What the screen showed when a step did not come to pass.
    const auto shownIf = [&](bool done, const std::string& step) {
        if (!done) screenshot("failed-" + step);
        return done;
    };

    std::vector<X11TestWindow> terminals;
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeTerminals(
        &terminals, [&](std::vector<X11TestWindow>* opened) {
            display.showDesktop(0);
            display.closeWindows(*opened);
        });
    std::vector<X11TestWindowSpec> specs;
    for (const Terminal& terminal : roundTripTerminals()) specs.push_back(terminal.spec);
    terminals = display.openTerminals(specs);
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        if (roundTripTerminals()[index].desktop != 0) display.sendToDesktop(terminals[index], roundTripTerminals()[index].desktop);
    }
    const auto onDesktop = [&](std::uint32_t desktop) {
        std::vector<std::size_t> indices;
        for (std::size_t index = 0; index < terminals.size(); ++index) {
            if (roundTripTerminals()[index].desktop == desktop) indices.push_back(index);
        }
        return indices;
    };
    const auto eachInItsColumn = [&](std::uint32_t desktop) {
        for (const std::size_t index : onDesktop(desktop)) {
            if (!fillsTestScreenHalf(display.clientArea(terminals[index].id), roundTripTerminals()[index].column)) return false;
        }
        return true;
    };
    const auto frames = [&] {
        std::string text;
        for (std::size_t index = 0; index < terminals.size(); ++index) {
            text += roundTripTerminals()[index].spec.title + " " + describeFrame(display.clientArea(terminals[index].id)) + "; ";
        }
        return text;
    };
    // The screen shows, in the middle of each column, a terminal of that column.
    const auto columnsShowTheirTerminals = [&](std::uint32_t desktop) {
        const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
        for (const int column : {1, 2}) {
            const X11Pixel shown = screen.pixel(static_cast<int>(kTestScreenWidth / 4 * (column * 2 - 1)), static_cast<int>(kTestScreenHeight / 2));
            bool ofTheColumn = false;
            for (const std::size_t index : onDesktop(desktop)) ofTheColumn |= roundTripTerminals()[index].column == column && roundTripTerminals()[index].colour == shown;
            if (!ofTheColumn) return false;
        }
        return true;
    };
    const auto keyboardIsInATerminalOf = [&](std::uint32_t desktop) {
        for (const std::size_t index : onDesktop(desktop)) {
            if (display.activeWindow() == terminals[index].id && display.inputFocusIsIn(terminals[index].id)) return true;
        }
        return false;
    };

    CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
        stageTraceDumps(home);
        stageColumnsLayouts(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return eachInItsColumn(0); }, 20)) << frames() << "\n" << corvane.errorText();
    // The second desktop's terminals are taken in when it is first shown.
    display.showDesktop(1);
    ASSERT_TRUE(display.waitUntil([&] { return eachInItsColumn(1); }, 20)) << frames() << "\n" << corvane.errorText();
    display.showDesktop(0);
    ASSERT_TRUE(display.waitUntil([&] { return keyboardIsInATerminalOf(0); }, 10)) << corvane.errorText();
    const xcb_window_t focusedBefore = display.activeWindow();

    // Excluded from the palette: all eight leave, and the keyboard stays in the terminal.
    ASSERT_TRUE(shownIf(paletteDriverRunRow(display, corvane, "exclude"), "exclude")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("from tiling; 8 window(s) released.")) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == focusedBefore && display.inputFocusIsIn(focusedBefore); }, 10))
        << "the keyboard is back in the terminal it was in";

    // Layouts set now are applied and move none of the released terminals.
    ASSERT_TRUE(shownIf(paletteDriverChangeLayout(display, corvane, "full"), "change-layout-full")) << corvane.errorText();
    EXPECT_TRUE(corvane.waitForError("[palette] Set Desktop 1 layout to Full.")) << corvane.errorText();
    ASSERT_TRUE(shownIf(paletteDriverChangeLayout(display, corvane, "columns"), "change-layout-columns")) << corvane.errorText();
    const auto terminalActivatedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(corvane.waitForError("[palette] Set Desktop 1 layout to Columns.")) << corvane.errorText();
    EXPECT_TRUE(eachInItsColumn(0)) << "released terminals stay where they are: " << frames();
    screenshot("excluded");

    // Removed in Settings: the terminals of this desktop are taken back at
    // once, in one automatic pass; each stays in the column it was in.
    // The user reads the page first, longer than the system lets the
    // terminal's activation (as the palette closed) settle before it tiles.
    const xcb_window_t settings = openSettingsWindowThroughPalette(display, corvane);
    ASSERT_NE(settings, 0u) << corvane.errorText();
    display.waitUntil(
        [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - terminalActivatedAt).count() >
                   startup_tuning::kSpaceOwnershipActivationSettlingInterval;
        },
        5);
    const std::size_t beforeRemoval = corvane.readAvailableError().size();
    ASSERT_TRUE(shownIf(settingsDriverRemoveFirstExclusionIn(display, settings), "remove")) << corvane.errorText();
    const auto removedAt = std::chrono::steady_clock::now();
    const bool readmitted = corvane.waitForAnyErrorAfter(beforeRemoval, {": 6 enrollment(s)"});
    const double readmittedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - removedAt).count();
    screenshot("readmitted");
    ASSERT_TRUE(readmitted) << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_LT(readmittedAfter, testDeadlineSeconds(1)) << corvane.errorText();
    std::printf("readmitted %.2f s after the exclusion was removed\n", readmittedAfter);
    EXPECT_TRUE(eachInItsColumn(0)) << frames();

    // Each is in the WorkArea it had: the first one widened, the second narrowed.
    const auto eachInItsWideColumn = [&](std::uint32_t desktop) {
        for (const std::size_t index : onDesktop(desktop)) {
            const bool left = roundTripTerminals()[index].column == 1;
            if (!fillsScreenPart(display.clientArea(terminals[index].id), left ? 0 : 0.7, left ? 0.7 : 0.3)) return false;
        }
        return true;
    };
    ASSERT_TRUE(shownIf(paletteDriverChangeLayout(display, corvane, "wide"), "change-layout-wide")) << corvane.errorText();
    EXPECT_TRUE(corvane.waitForError("[palette] Set Desktop 1 layout to Wide.")) << corvane.errorText();
    EXPECT_TRUE(shownIf(display.waitUntil([&] { return eachInItsWideColumn(0); }, 10), "wide")) << frames() << "\n" << corvane.errorText();

    // The second desktop's terminals are taken back once it is shown, by
    // the pass that takes all of its released windows together: none is
    // taken in alone, into the WorkArea shown. Their frames do not tell
    // (a released window keeps the frame it had); the layout set there
    // right after does, as it moves each into its own WorkArea.
    const std::size_t beforeVisit = corvane.readAvailableError().size();
    display.showDesktop(1);
    // Taken back by that pass; the keyboard then goes from the empty
    // WorkArea's panel to the terminal now in it, which would close a
    // palette opened before.
    ASSERT_TRUE(corvane.waitForAnyErrorAfter(beforeVisit, {": 2 enrollment(s)"})) << corvane.errorText();
    EXPECT_TRUE(shownIf(display.waitUntil([&] { return columnsShowTheirTerminals(1) && keyboardIsInATerminalOf(1); }, 10), "second-desktop"))
        << frames() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    ASSERT_TRUE(shownIf(paletteDriverChangeLayout(display, corvane, "wide"), "second-change-layout-wide")) << corvane.errorText();
    EXPECT_TRUE(corvane.waitForError("[palette] Set Desktop 2 layout to Wide.")) << corvane.errorText();
    const bool secondSwapped = display.waitUntil([&] { return eachInItsWideColumn(1) && keyboardIsInATerminalOf(1); }, 10);
    screenshot("second-desktop-wide");
    EXPECT_TRUE(secondSwapped) << frames() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_EQ(corvane.errorText().find("Committed event-driven enrollment", beforeVisit), std::string::npos)
        << "no terminal was taken back alone, into the WorkArea shown\n"
        << frames() << "\n" << corvane.errorText() << freshTraceDump(corvane);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    EXPECT_EQ(errorLevelLines(corvane.errorText()), std::vector<std::string>{}) << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing::exclusion_round_trip
