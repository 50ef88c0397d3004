// A hot key that another X client grabbed before Corvane started: the user
// is told once, in X11's words and key names, which key could not be taken,
// in a notice at the start, in the log and in the palette, which Find
// Window's own chord and a stand-in chord still open; from there Settings is
// reached as from the palette's own chord. Once the other client ends,
// Corvane takes the palette's chord within a second, with no Desktop change.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace corvane::testing::hot_key_refusal {

constexpr const char* kPaletteRefusal = "Could not register 'Show Command Palette': Super+/ is already grabbed by another program.";
constexpr const char* kRefusalNoticeTitle = "A Shortcut Could Not Be Registered";

// Another program holding Super+/ on a connection of its own, which ends
// when the program does.
class OtherClientHoldingPaletteChord {
public:
    explicit OtherClientHoldingPaletteChord(const X11TestDisplay& display) : connection_(xcb_connect(display.displayName().c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_generic_error_t* error = xcb_request_check(connection_, xcb_grab_key_checked(connection_, 0, root, XCB_MOD_MASK_4, settingsDriverKey(kVirtualKeySlash),
                                                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        held_ = error == nullptr;
        free(error);
    }
    ~OtherClientHoldingPaletteChord() { end(); }
    bool held() const { return held_; }
    void end() {
        if (connection_ != nullptr) xcb_disconnect(connection_);
        connection_ = nullptr;
    }

private:
    xcb_connection_t* connection_;
    bool held_ = false;
};

// The notice at the start, once it is drawn; 0 when it never shows.
xcb_window_t shownRefusalNotice(X11TestDisplay& display, const CorvaneProcess& corvane) {
    xcb_window_t notice = 0;
    display.waitUntil([&] { return (notice = settingsDriverWindowTitled(display, corvane.pid(), kRefusalNoticeTitle)) != 0 && settingsDriverWindowShowsText(display, notice, 40); },
                      15);
    return notice;
}

// Return answers the notice's default button once it has the keyboard.
void dismissRefusalNotice(X11TestDisplay& display, const CorvaneProcess& corvane, xcb_window_t notice) {
    display.waitUntil([&] { return display.inputFocusIsIn(notice); }, 10);
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), kRefusalNoticeTitle) == 0; }, 10);
}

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
    const xcb_window_t notice = shownRefusalNotice(display, corvane);
    ASSERT_NE(notice, 0u) << corvane.errorText();
    dismissRefusalNotice(display, corvane, notice);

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

namespace corvane::testing::hot_key_refusal {

TEST(HotKeyRefusalOnX11, ThePaletteOpensFromAStandInWhileItsChordIsHeldAndFromItsOwnChordWithinASecondOfTheHolderEnding) {
    for (const bool withCompositor : {false, true}) {
        SCOPED_TRACE(withCompositor ? "with a compositor" : "without a compositor");
        X11TestDisplay& display = sharedX11TestDisplay();
        display.showDesktop(0);
        if (withCompositor) display.startCompositingManager();
        const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
        std::filesystem::create_directories(artefacts);
        const std::string suffix = withCompositor ? "-composited" : "";
        OtherClientHoldingPaletteChord holder(display);
        ASSERT_TRUE(holder.held()) << "the other client could not grab Super+/";
        CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

        // The notice names the key in X11's words and the stand-in.
        const xcb_window_t notice = shownRefusalNotice(display, corvane);
        writeX11Screenshot(display.connection(), display.root(), artefacts / ("corvane-x11-hotkey-refusal-notice" + suffix + ".png"));
        ASSERT_NE(notice, 0u) << corvane.errorText();
        dismissRefusalNotice(display, corvane, notice);
        const std::string told = corvane.readAvailableError();
        EXPECT_NE(told.find(std::string(kPaletteRefusal) + " Until it is free, Alt+/ opens the command palette."), std::string::npos) << told;

        // Alt+/ opens the palette while Super+/ is held; Alt+/ closes it.
        const auto typeStandIn = [&] { display.typeKey(settingsDriverKey(kVirtualKeySlash), {settingsDriverKey(kVirtualKeyOption)}); };
        typeStandIn();
        xcb_window_t palette = 0;
        ASSERT_TRUE(display.waitUntil([&] { return (palette = paletteDriverShownPalette(display, corvane)) != 0 && display.inputFocusIsIn(palette); }, 15))
            << corvane.errorText();
        EXPECT_TRUE(display.waitUntil([&] { return settingsDriverWindowShowsText(display, palette, 120); }, 10)) << "the palette is drawn";
        writeX11Screenshot(display.connection(), display.root(), artefacts / ("corvane-x11-hotkey-stand-in-palette" + suffix + ".png"));
        typeStandIn();
        ASSERT_TRUE(display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0; }, 10));

        // The holder ends; Super+/ is pressed until the palette answers.
        holder.end();
        const auto ended = std::chrono::steady_clock::now();
        // A second on an idle machine and a plain build.
        const double withinSeconds = testDeadlineSeconds(1.0);
        bool opened = false;
        while (!opened && std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count() < withinSeconds) {
            display.typeKey(settingsDriverKey(kVirtualKeySlash), {settingsDriverKey(kVirtualKeyCommand)});
            opened = display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) != 0; }, 0.15);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();
        EXPECT_TRUE(opened) << "Super+/ did not open the palette within a second of the holder ending";
        EXPECT_LT(seconds, withinSeconds);
        const xcb_window_t freed = paletteDriverShownPalette(display, corvane);
        EXPECT_TRUE(freed != 0 && display.waitUntil([&] { return settingsDriverWindowShowsText(display, freed, 120); }, 10)) << "the palette is drawn";
        writeX11Screenshot(display.connection(), display.root(), artefacts / ("corvane-x11-hotkey-freed-palette" + suffix + ".png"));

        corvane.signal(SIGTERM);
        EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
        if (withCompositor) display.stopCompositingManager();
    }
}

}  // namespace corvane::testing::hot_key_refusal
