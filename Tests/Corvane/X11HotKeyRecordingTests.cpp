// Changing a shortcut in Settings › Hotkeys on a real X display, all by
// keyboard as a user without a mouse would: the palette's row records the
// chord typed next, the binding is saved, and the chord then opens the
// palette with the keyboard in it; as the palette closes, the keyboard goes
// back to Settings without a click. Escape during a later recording keeps
// the shortcut the row had.

#include "CorvaneCore/commands/HotKeyCommand.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::testing {

namespace {

constexpr std::uint32_t kRecordingKeyP = 0x23;
constexpr std::uint32_t kRecordingKeyO = 0x1F;
constexpr std::uint32_t kRecordingKeyK = 0x28;
constexpr std::uint32_t kRecordingKeyHome = 0x73;

std::uint8_t recordingKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// The saved hot-key settings; empty before any is saved.
std::string savedHotKeys(const CorvaneProcess& corvane) {
    const auto file = corvane.settingsFolder() / "hotkeys.json";
    return std::filesystem::exists(file) ? readText(file) : std::string();
}

// Whether the palette's command is saved on Control+Option and `keyCode`.
bool paletteIsSavedOnControlOption(const CorvaneProcess& corvane, std::uint32_t keyCode) {
    const auto saved = nlohmann::json::parse(savedHotKeys(corvane), nullptr, false);
    const std::string command = std::to_string(static_cast<int>(HotKeyCommand::showCommandPalette));
    if (!saved.is_object() || !saved.contains("value") || !saved["value"].contains("bindings") || !saved["value"]["bindings"].contains(command)) {
        return false;
    }
    const auto& binding = saved["value"]["bindings"][command];
    return binding.value("keyCode", 0u) == keyCode && binding.value("modifiers", 0u) == (hot_key_modifier::kControl | hot_key_modifier::kOption);
}

TEST(HotKeyRecordingOnX11, TheHotkeysPageRecordsAChordThatThenOpensThePaletteAndEscapeKeepsIt) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

    const xcb_window_t settings = openSettingsWindowThroughPalette(display, corvane);
    ASSERT_NE(settings, 0u) << corvane.errorText();
    // The sidebar has the keyboard: Hotkeys is its fifth row. After the
    // sidebar the keyboard goes to the page's scroll area, then to the
    // page's first control, the palette row's shortcut.
    display.typeKey(recordingKey(kRecordingKeyHome));
    for (int row = 0; row < 4; ++row) display.typeKey(recordingKey(kVirtualKeyDownArrow));
    display.typeKey(recordingKey(kSettingsDriverKeyTab));
    display.typeKey(recordingKey(kSettingsDriverKeyTab));
    display.typeKey(recordingKey(kSettingsDriverKeySpace));
    const std::vector<xcb_keycode_t> controlOption{recordingKey(kVirtualKeyControl), recordingKey(kVirtualKeyOption)};
    display.typeKey(recordingKey(kRecordingKeyP), controlOption);

    const bool saved = display.waitUntil([&] { return paletteIsSavedOnControlOption(corvane, kRecordingKeyP); }, 15);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-hotkey-recorded.png");
    ASSERT_TRUE(saved) << "hotkeys.json: " << savedHotKeys(corvane) << "\n" << corvane.errorText();

    // The new chord opens the palette, which takes the keyboard. The chords
    // are registered again a moment after a recording ends or is saved: a
    // press made before that reaches Settings, and the user presses again.
    const auto chordOpensThePalette = [&](std::uint32_t chordKey) {
        xcb_window_t palette = 0;
        const auto shownWithTheKeyboard = [&] { return (palette = settingsDriverShownPalette(display, corvane)) != 0 && display.inputFocusIsIn(palette); };
        bool opened = false;
        for (int press = 0; press < 3 && !opened; ++press) {
            if (settingsDriverShownPalette(display, corvane) == 0) display.typeKey(recordingKey(chordKey), controlOption);
            opened = display.waitUntil(shownWithTheKeyboard, 5);
        }
        if (!opened) return false;
        display.typeKey(recordingKey(kVirtualKeyEscape));
        return display.waitUntil([&] { return settingsDriverShownPalette(display, corvane) == 0; }, 10);
    };
    ASSERT_TRUE(chordOpensThePalette(kRecordingKeyP)) << corvane.errorText();

    // The palette closed over Settings, with no other window around, gives
    // Settings the keyboard back: what is typed next lands in it, its
    // shortcut still the focused control, and records a new chord.
    const auto backInSettings = [&] {
        return display.waitUntil([&] { return display.activeWindow() == settings && display.inputFocusIsIn(settings); }, 10);
    };
    const bool back = backInSettings();
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-hotkey-back-in-settings.png");
    ASSERT_TRUE(back) << "active " << display.activeWindow() << ", Settings " << settings << "\n" << corvane.readAvailableError();
    display.typeKey(recordingKey(kSettingsDriverKeySpace));
    display.typeKey(recordingKey(kRecordingKeyO), controlOption);
    ASSERT_TRUE(display.waitUntil([&] { return paletteIsSavedOnControlOption(corvane, kRecordingKeyO); }, 15))
        << "hotkeys.json: " << savedHotKeys(corvane) << "\n" << corvane.errorText();
    ASSERT_TRUE(chordOpensThePalette(kRecordingKeyO)) << corvane.errorText();

    // A recording that Escape ends leaves the next chord typed unrecorded.
    ASSERT_TRUE(backInSettings()) << corvane.errorText();
    const std::string before = savedHotKeys(corvane);
    // The user presses Escape once the row shows it is recording.
    const auto shown = readX11Screen(display.connection(), display.root()).bytes();
    display.typeKey(recordingKey(kSettingsDriverKeySpace));
    ASSERT_TRUE(display.waitUntil([&] { return readX11Screen(display.connection(), display.root()).bytes() != shown; }, 10))
        << "the row never showed it was recording";
    display.typeKey(recordingKey(kVirtualKeyEscape));
    display.typeKey(recordingKey(kRecordingKeyK), controlOption);
    EXPECT_TRUE(chordOpensThePalette(kRecordingKeyO)) << corvane.errorText();
    EXPECT_EQ(savedHotKeys(corvane), before);
    EXPECT_TRUE(paletteIsSavedOnControlOption(corvane, kRecordingKeyO));
}

}  // namespace
}  // namespace corvane::testing
