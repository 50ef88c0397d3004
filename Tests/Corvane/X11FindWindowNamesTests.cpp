// Find Window on a real X display finds a program by what a Linux user
// calls it, though its row shows its desktop entry's name: its window class
// and its instance; and a managed window by the title it took last. Return
// on the row found brings that window forward with the keyboard.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// The shared display on its first desktop, the folder the test's pictures
// go to, and the windows it opened, closed when it ends.
class FindWindowOnX11 : public ::testing::Test {
protected:
    FindWindowOnX11() {
        display.showDesktop(0);
        std::filesystem::create_directories(artefacts);
    }
    ~FindWindowOnX11() override { display.closeWindows(windows); }

    X11TestDisplay& display = sharedX11TestDisplay();
    const std::filesystem::path artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::vector<X11TestWindow> windows;
};

TEST_F(FindWindowOnX11, FindsAWindowByItsWindowClassAndInstanceAndBringsItForward) {
    windows.push_back(display.openTerminal({.title = "Widget Factory", .className = "Gtk3-demo", .frame = Rect(40, 40, 420, 300), .instanceName = "factorywidgets"}));
    windows.push_back(display.openTerminal({.title = "Plain notes", .className = "CorvaneNotes", .frame = Rect(500, 40, 420, 300)}));
    const X11TestWindow& demo = windows[0];
    const X11TestWindow& notes = windows[1];
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

    for (const char* query : {"gtk3", "factorywidgets"}) {
        SCOPED_TRACE(query);
        display.activate(notes);
        ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(notes.id); }, 10));
        const xcb_window_t palette = paletteDriverOpenFindWindow(display, corvane);
        ASSERT_NE(palette, 0u) << corvane.errorText();
        for (const char letter : std::string(query)) display.typeKey(paletteDriverLetterKey(letter));
        paletteDriverSettledPixels(display, display.clientArea(palette));
        writeX11Screenshot(display.connection(), display.root(), artefacts / ("corvane-x11-find-window-" + std::string(query) + ".png"));
        display.typeKey(settingsDriverKey(kVirtualKeyReturn));
        EXPECT_TRUE(display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0 && display.inputFocusIsIn(demo.id); }, 10))
            << "the window found has the keyboard";
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

// A terminal opened while Corvane runs retitles itself many times: Find
// Window lists it under the last title.
TEST_F(FindWindowOnX11, FindsAManagedWindowByTheTitleItTookLast) {
    windows.push_back(display.openTerminal({.title = "Plain notes", .className = "CorvaneNotes", .frame = Rect(500, 40, 420, 300)}));
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // Opened while Corvane runs, and retitled once Corvane has tiled it.
    windows.push_back(display.openTerminal({.title = "Build log", .className = "CorvaneBuild", .frame = Rect(40, 40, 420, 300)}));
    const X11TestWindow& notes = windows[0];
    const X11TestWindow& build = windows[1];
    ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(build.id).size.height > 300; }, testDeadlineSeconds(10))) << corvane.errorText();

    for (int step = 1; step <= 200; ++step) display.setTitle(build, "step " + std::to_string(step) + " of 200");
    display.setTitle(build, "Invoice draft");
    display.activate(notes);
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(notes.id); }, testDeadlineSeconds(10)));
    const xcb_window_t palette = paletteDriverOpenFindWindow(display, corvane);
    ASSERT_NE(palette, 0u) << corvane.errorText();
    for (const char letter : std::string("invoice")) display.typeKey(paletteDriverLetterKey(letter));
    paletteDriverSettledPixels(display, display.clientArea(palette));
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-find-window-new-title.png");
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    EXPECT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(build.id); }, testDeadlineSeconds(10)))
        << "the window found under its last title has the keyboard: " << corvane.errorText();
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-find-window-new-title-chosen.png");

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

// Find Window open on a terminal's row while the terminal retitles itself:
// the row is drawn again under the new title, and Return still brings that
// terminal forward with the keyboard.
TEST_F(FindWindowOnX11, AnOpenFindWindowRedrawsTheRowOfAWindowThatTookANewTitle) {
    windows.push_back(display.openTerminal({.title = "Plain notes", .className = "CorvaneNotes", .frame = Rect(500, 40, 420, 300)}));
    windows.push_back(display.openTerminal({.title = "Invoice draft", .className = "CorvaneInvoice", .frame = Rect(40, 40, 420, 300)}));
    const X11TestWindow& notes = windows[0];
    const X11TestWindow& invoice = windows[1];
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    display.activate(notes);
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(notes.id); }, testDeadlineSeconds(10)));
    const xcb_window_t palette = paletteDriverOpenFindWindow(display, corvane);
    ASSERT_NE(palette, 0u) << corvane.errorText();
    for (const char letter : std::string("invoice")) display.typeKey(paletteDriverLetterKey(letter));
    // The first row of the list, in the left half below the search field:
    // inside the panel, where nothing behind it shows through.
    const Rect panel = display.clientArea(palette);
    const Rect area(panel.minX() + panel.size.width * 0.05, panel.minY() + panel.size.height * 0.12, panel.size.width * 0.4, panel.size.height * 0.13);
    const std::vector<X11Pixel> before = paletteDriverSettledPixels(display, area);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-find-window-before-retitle.png");

    display.setTitle(invoice, "Invoice sent to the customer");
    EXPECT_TRUE(display.waitUntil([&] { return paletteDriverSettledPixels(display, area) != before; }, testDeadlineSeconds(10)))
        << "the row shows the new title: " << corvane.errorText();
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-find-window-after-retitle.png");
    EXPECT_TRUE(display.inputFocusIsIn(palette)) << "the palette keeps the keyboard";
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    EXPECT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(invoice.id); }, testDeadlineSeconds(10)))
        << "the retitled window has the keyboard: " << corvane.errorText();

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing
