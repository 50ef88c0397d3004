// The command palette and Find Window as the user reads them on X11: opened
// over terminals, in the light and in the dark appearance, the title of a
// row stands out from the row under it by at least 4.5:1, measured on the
// screen's pixels, and the palette's Find Window row shows its key beside
// it. A screenshot of each goes to the test artefacts.

#include "CorvaneCore/palette/CommandPaletteRenderPlan.hpp"
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/ContrastRatio.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

namespace corvane::testing {
namespace {


// The palette's list: inside its 8-point margin, each row's title starts
// after the row's inset, its icon and the gap beside it.
constexpr double kPaletteListMargin = 8;
constexpr double kPaletteTitleOffset = 8 + 22 + 12;
constexpr double kPaletteTitleWidth = 160;
// A root row's key, from the palette's left: at the right of the row, just
// before the "›" of the list it opens, which starts some 715 points in.
constexpr double kPaletteKeyStart = 620;
constexpr double kPaletteKeyWidth = 85;

// A KDE session's colour scheme is what Qt takes its palette from on X11:
// a dark window colour gives the dark appearance, a light one the light.
void stageColourScheme(const std::filesystem::path& home, bool dark) {
    std::filesystem::create_directories(home / "config");
    const std::string window = dark ? "35,38,41" : "239,240,241";
    const std::string text = dark ? "239,240,241" : "35,38,41";
    std::ofstream(home / "config" / "kdeglobals") << "[Colors:Window]\nBackgroundNormal=" << window << "\nForegroundNormal=" << text
                                                  << "\n[Colors:View]\nBackgroundNormal=" << window << "\nForegroundNormal=" << text
                                                  << "\n[Colors:Button]\nBackgroundNormal=" << window << "\nForegroundNormal=" << text << "\n";
}

std::vector<std::string> kdeSession(const std::string& displayName) {
    return {"DISPLAY=" + displayName, "XDG_CURRENT_DESKTOP=KDE", "KDE_SESSION_VERSION=5"};
}

struct RowReading {
    X11Pixel background;
    X11Pixel text{};
    double contrast = 0;
};

// The pixel of `box` that differs most from `background`.
RowReading readRowPixels(const X11ScreenImage& screen, const X11Pixel& background, const Rect& box) {
    RowReading reading{.background = background};
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y) {
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x) {
            const double contrast = contrastRatio(screen.pixel(x, y), background);
            if (contrast > reading.contrast) reading = {background, screen.pixel(x, y), contrast};
        }
    }
    return reading;
}

// The colour most of the row shows is its background; the title's text is
// the pixel of the title's box that differs most from it (the middle of a
// stroke, where anti-aliasing leaves the full colour).
RowReading readRowTitle(const X11ScreenImage& screen, const Rect& row, bool twoLines) {
    std::map<std::uint32_t, int> counts;
    const auto packed = [](const X11Pixel& colour) { return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue; };
    for (int y = static_cast<int>(row.minY()); y < static_cast<int>(row.maxY()); ++y) {
        for (int x = static_cast<int>(row.minX()); x < static_cast<int>(row.maxX()); ++x) ++counts[packed(screen.pixel(x, y))];
    }
    const auto mostSeen = std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first;
    const X11Pixel background{static_cast<std::uint8_t>(mostSeen >> 16), static_cast<std::uint8_t>(mostSeen >> 8), static_cast<std::uint8_t>(mostSeen)};
    const double textBottom = twoLines ? row.minY() + row.height() / 2 + 2 : row.maxY();
    return readRowPixels(screen, background, Rect(row.minX() + kPaletteTitleOffset, row.minY(), kPaletteTitleWidth, textBottom - row.minY()));
}

// A reading is of the panel only where its background is the panel's
// material: blended over the terminal, so never the terminal's own white or
// black, and dark in the dark appearance, light in the light one. Before
// the panel has faded in or settled, the rows read are the terminal's.
bool readsMaterial(const RowReading& reading, bool dark) {
    const X11Pixel white{255, 255, 255};
    const X11Pixel black{0, 0, 0};
    if (reading.background == white || reading.background == black) return false;
    return dark ? relativeLuminance(reading.background) < 0.3 : relativeLuminance(reading.background) > 0.3;
}

// Find Window closes itself when the Desktop's generation moves while it
// searches, and its own panel taking the keyboard is an activation that
// moves it: the search loses that race when the activation is noted after
// the search began. A slow run (a sanitizer build on a loaded machine) can
// lose it many times in a row, so there it is opened again for as long as
// the wait lasts; elsewhere twice.
bool findWindowMayReopen(int reopenings) { return isSanitizerBuild() || reopenings < 2; }

// The start-up pass says how it ended in the log, which keeps every line;
// its trace event can already have left the bounded trace buffer by the time
// a slow run is asked for a dump. A fresh home always has a Desktop to
// initialise, so a pass that got through names it.
bool waitForStartupBootstrapToEnd(CorvaneProcess& corvane) {
    return corvane.waitForAnyErrorAfter(0, {" visible Desktop(s).", "Startup bootstrap skipped"});
}

struct AppearanceCase {
    const char* name;
    bool dark;
};

class PaletteOnX11 : public ::testing::TestWithParam<AppearanceCase> {};

TEST_P(PaletteOnX11, RowTitlesStandOutFromTheirRowsOverLightAndDarkWindows) {
    const AppearanceCase appearance = GetParam();
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);

    // A compositing manager lets the translucent material show what lies behind it.
    const ScopedCompositingManager compositor(display);
    const auto stage = [&](const std::filesystem::path& home) {
        stageTraceDumps(home);
        stageColourScheme(home, appearance.dark);
    };
    CorvaneProcess corvane({}, stage, kdeSession(display.displayName()));
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // The start-up pass takes in the windows on screen without a word per
    // window; a terminal it meets would never show the enrollment awaited
    // below (a slow run starts the pass after the first terminal opened).
    ASSERT_TRUE(waitForStartupBootstrapToEnd(corvane)) << corvane.errorText();

    std::vector<X11TestWindow> terminals;
    // The display outlives the test: its terminals go however the test ends.
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeTerminals(
        &terminals, [&](std::vector<X11TestWindow>* opened) {
            for (const auto& terminal : *opened) display.closeWindow(terminal);
        });
    for (const char* colour : {"#FFFFFF", "#000000"}) {
        const std::size_t logBefore = corvane.errorText().size();
        // Each terminal opens in front of the last one, filling the screen's WorkArea.
        terminals.push_back(display.openTerminal({.title = std::string("backdrop ") + colour, .className = "CorvaneBackdrop", .frame = Rect(100, 100, 360, 260)},
                                                 paintedTerminalCommand(colour)));
        const std::string backdrop = colour[1] == 'F' ? "white" : "black";
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(terminals.back().id).width() > 1200; }, 10)) << corvane.errorText();
        // Find Window lists the windows the model holds, and the frame is
        // written before the enrollment commits: by the window's own event,
        // by a pass over the whole desktop, or, for a window that maps while
        // the start-up still waits for a settled desktop, by the start-up,
        // which then focuses it.
        ASSERT_TRUE(corvane.waitForAnyErrorAfter(logBefore, {"Committed event-driven enrollment for window " + std::to_string(terminals.back().id) + " ",
                                                             " enrollment(s)", std::string("WorkArea 1: XTerm - backdrop ") + colour + "."}))
            << corvane.errorText();

        struct Level {
            const char* name;
            std::vector<xcb_keycode_t> keys;
            // The palette's commands come in sections with a header above
            // each, on one line (Find Window, then Change Layout); Find
            // Window's results have no headers and a second line.
            double sectionHeader;
            bool twoLines;
            // Find Window lists one row per terminal open.
            bool hasNextRow;
        };
        const Level levels[] = {
            {"find-window", {key(kVirtualKeyF), key(kVirtualKeyOption)}, 0, true, terminals.size() > 1},
            {"palette", {key(kVirtualKeySlash), key(kVirtualKeyCommand)}, kCommandPaletteSectionHeaderHeight, false, true},
        };
        for (const auto& level : levels) {
            SCOPED_TRACE(std::string(level.name) + " over a " + backdrop + " terminal");
            // The palette is corvane's managed window as wide as a palette
            // (narrower than the screen: the empty WorkArea's panel fills its
            // WorkArea).
            const auto shownPalette = [&]() -> xcb_window_t {
                for (const auto window : display.clientsOfProcess(corvane.pid())) {
                    const double width = display.clientArea(window).width();
                    if (width >= kCommandPaletteWidth && width < 1200) return window;
                }
                return 0;
            };
            xcb_window_t palette = 0;
            const auto open = [&] {
                display.typeKey(level.keys[0], {level.keys[1]});
                return display.waitUntil([&] { return (palette = shownPalette()) != 0; }, 20);
            };
            ASSERT_TRUE(open()) << corvane.errorText();
            // When Find Window closes itself, a user opens it again, and so
            // does the test.
            int reopenings = 0;
            // The panel fades in and settles where its list puts it: read
            // its rows where it is now until both titles stand out, or the
            // deadline passes.
            const double rowHeight = level.twoLines ? kCommandPaletteTwoLineRowHeight : kCommandPaletteSingleLineRowHeight;
            RowReading selected;
            RowReading next;
            RowReading selectedKey;
            display.waitUntil([&] {
                if (shownPalette() == 0 && findWindowMayReopen(reopenings)) {
                    ++reopenings;
                    if (!open()) return false;
                }
                const Rect frame = display.clientArea(palette);
                const Rect firstRow(frame.minX() + kPaletteListMargin, frame.minY() + kCommandPaletteHeaderHeight + kPaletteListMargin + level.sectionHeader,
                                    kCommandPaletteWidth - kCommandPaletteContextWidth - 2 * kPaletteListMargin, rowHeight);
                const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
                selected = readRowTitle(screen, firstRow, level.twoLines);
                selectedKey = readRowPixels(screen, selected.background, Rect(frame.minX() + kPaletteKeyStart, firstRow.minY(), kPaletteKeyWidth, rowHeight));
                next = readRowTitle(screen, Rect(firstRow.minX(), firstRow.maxY() + level.sectionHeader, firstRow.width(), firstRow.height()), level.twoLines);
                const bool selectedReads = readsMaterial(selected, appearance.dark) && selected.contrast >= 4.5;
                return selectedReads && (!level.hasNextRow || (readsMaterial(next, appearance.dark) && next.contrast >= 4.5));
            }, 20);
            EXPECT_NE(shownPalette(), 0u) << "closed after " << reopenings << " reopenings";
            writeX11Screenshot(display.connection(), display.root(),
                               artefacts / ("palette-" + std::string(appearance.name) + "-" + level.name + "-over-" + backdrop + ".png"));
            // Both levels open centred on the screen, whichever came first.
            EXPECT_NEAR(display.clientArea(palette).minX() + display.clientArea(palette).width() / 2, kTestScreenWidth / 2, 1) << display.clientArea(palette).minX();
            EXPECT_TRUE(readsMaterial(selected, appearance.dark)) << "selected row on " << describe(selected.background);
            if (level.hasNextRow) {
                EXPECT_TRUE(readsMaterial(next, appearance.dark)) << "next row on " << describe(next.background);
            }
            EXPECT_GE(selected.contrast, 4.5) << "selected row: " << describe(selected.text) << " on " << describe(selected.background);
            if (level.sectionHeader > 0) {
                // Find Window, the palette's first row, opens a list of its
                // own and shows its key (Alt+F) before the list's "›".
                EXPECT_GE(selectedKey.contrast, 3) << "Find Window's key: " << describe(selectedKey.text) << " on " << describe(selectedKey.background);
            }
            if (level.hasNextRow) {
                EXPECT_GE(next.contrast, 4.5) << "next row: " << describe(next.text) << " on " << describe(next.background);
            }
            std::cout << appearance.name << " " << level.name << " over " << backdrop << ": selected " << selected.contrast << " ("
                      << describe(selected.text) << " on " << describe(selected.background) << "), next " << next.contrast << " ("
                      << describe(next.text) << " on " << describe(next.background) << ")\n";
            // Find Window's key closes it again, Escape the palette. Find
            // Window may close itself just before its key arrives, which then
            // opens it anew: the key goes again while it shows.
            for (int attempt = 0; attempt < 3 && shownPalette() != 0; ++attempt) {
                if (level.sectionHeader > 0) {
                    display.typeKey(key(kVirtualKeyEscape));
                } else {
                    display.typeKey(level.keys[0], {level.keys[1]});
                }
                display.waitUntil([&] { return shownPalette() == 0; }, 5);
            }
            ASSERT_TRUE(display.waitUntil([&] { return shownPalette() == 0; }, 20))
                << corvane.errorText();
        }
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

INSTANTIATE_TEST_SUITE_P(Appearances, PaletteOnX11, ::testing::Values(AppearanceCase{"light", false}, AppearanceCase{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
