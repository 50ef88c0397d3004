// A hot key that another X client grabbed before Corvane started: the user
// is told once, in X11's words and key names, which key could not be taken,
// in the log and in the palette, which Find Window's own chord still opens;
// from there Settings is reached as from the palette's own chord.

#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::testing::hot_key_refusal {

constexpr const char* kPaletteRefusal = "Could not register 'Show Command Palette': Super+/ is already grabbed by another program.";

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The band under the palette's search field, where the notice is shown,
// once the palette is drawn: a screen read before then is settled too.
std::vector<X11Pixel> settledBandUnderSearchField(X11TestDisplay& display, xcb_window_t palette) {
    EXPECT_TRUE(display.waitUntil([&] { return settingsDriverWindowShowsText(display, palette, 120); }, 10)) << "the palette is not drawn";
    const Rect area = display.clientArea(palette);
    return paletteDriverSettledPixels(display, Rect(area.minX() + 16, area.minY() + 60, 484, 30));
}

TEST(HotKeyRefusalOnX11, APaletteChordAnotherClientGrabbedIsToldOnceAndThePaletteAndSettingsStayReachable) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const HeldPaletteChord chord(display);
    ASSERT_TRUE(chord.held()) << "the test could not grab Super+/";
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

    // The first palette shows the notice; the next one does not.
    const xcb_window_t first = paletteDriverOpenFindWindow(display, corvane);
    ASSERT_NE(first, 0u) << corvane.errorText();
    const std::vector<X11Pixel> withNotice = settledBandUnderSearchField(display, first);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-hotkey-refusal-palette.png");
    display.typeKey(settingsDriverKey(kVirtualKeyEscape));
    ASSERT_TRUE(display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0; }, 10));
    const xcb_window_t second = paletteDriverOpenFindWindow(display, corvane);
    ASSERT_NE(second, 0u) << corvane.errorText();
    const std::vector<X11Pixel> withoutNotice = settledBandUnderSearchField(display, second);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-hotkey-refusal-palette-again.png");
    EXPECT_NE(withNotice, withoutNotice) << "the first palette showed no notice, or the second showed it again";

    // Delete in the empty search field leads from Find Window to the
    // palette's commands, and its Settings row opens Settings.
    display.typeKey(settingsDriverKey(kVirtualKeyDelete));
    for (const char letter : std::string("sett")) display.typeKey(paletteDriverLetterKey(letter));
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    xcb_window_t settings = 0;
    ASSERT_TRUE(display.waitUntil([&] { return (settings = settingsDriverWindowTitled(display, corvane.pid(), "Corvane Settings")) != 0; }, 15))
        << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(settings); }, 10));
    showHotkeysPage(display);
    const Rect area = display.clientArea(settings);
    paletteDriverSettledPixels(display, Rect(area.maxX() - 100, area.minY() + 40, 1, 1));
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-hotkey-refusal-settings.png");

    const std::string log = corvane.readAvailableError();
    EXPECT_EQ(occurrences(log, kPaletteRefusal), 1u) << log;
    EXPECT_EQ(log.find("-9878"), std::string::npos) << log;
}

}  // namespace corvane::testing::hot_key_refusal
