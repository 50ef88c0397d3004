// Choosing an application in the Settings window on the live X11 backend:
// Excluded Apps › Add App… opens its file panel, a plain file the user
// types there (/etc/hostname) is refused in an alert that names it and
// says why it is no application, and nothing is stored; a desktop entry
// chosen next is stored under its window class.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace corvane::testing {
namespace {

constexpr const char* kChooseAppsTitle = "Choose Apps to Exclude";
constexpr const char* kNotAnApplication = "hostname is not an application: it is neither a desktop entry nor an executable program.";

// The window classes the exclusions file lists; empty while there is none.
std::set<std::string> storedExclusions(const CorvaneProcess& corvane) {
    std::ifstream file(corvane.settingsFolder() / "excluded-apps.json");
    const nlohmann::json stored = nlohmann::json::parse(file, nullptr, false);
    std::set<std::string> identifiers;
    if (!stored.is_object() || !stored.contains("exclusions")) return identifiers;
    for (const nlohmann::json& entry : stored["exclusions"]) identifiers.insert(entry.value("bundleIdentifier", ""));
    return identifiers;
}

// With the sidebar focused: the Excluded Apps page (three rows above About,
// the last one) and its "Add App…", two places back from the sidebar past
// "Reset Settings…" ("Remove" is disabled while nothing is selected).
void pressAddApp(X11TestDisplay& display) {
    display.typeKey(settingsDriverKey(kSettingsDriverKeyEnd));
    for (int step = 0; step < 3; ++step) display.typeKey(settingsDriverKey(kSettingsDriverKeyUp));
    for (int step = 0; step < 2; ++step) display.typeKey(settingsDriverKey(kSettingsDriverKeyTab), {settingsDriverKey(kVirtualKeyShift)});
    display.typeKey(settingsDriverKey(kSettingsDriverKeySpace));
}

// In the open panel, with the keyboard in it: `path` typed over the name
// field and confirmed (completion may take a Return first). True once the
// panel closed.
bool chooseInPanel(X11TestDisplay& display, const CorvaneProcess& corvane, const std::filesystem::path& path) {
    xcb_window_t panel = 0;
    if (!display.waitUntil([&] { return (panel = settingsDriverWindowTitled(display, corvane.pid(), kChooseAppsTitle)) != 0; }, 20)) return false;
    if (!display.waitUntil([&] { return display.inputFocusIsIn(panel) && settingsDriverFilePanelShowsText(display, panel, 60); }, 20)) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        display.typeKey(settingsDriverKey(kVirtualKeyA), {settingsDriverKey(kVirtualKeyControl)});
        settingsDriverTypeText(display, path.string());
        for (int press = 0; press < 2; ++press) {
            display.typeKey(settingsDriverKey(kVirtualKeyReturn));
            if (display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), kChooseAppsTitle) == 0; }, 5)) return true;
        }
    }
    return false;
}

TEST(CorvaneOnX11, AddAppRefusesAFileThatIsNoApplicationAndStoresADesktopEntry) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const std::filesystem::path artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    // A desktop entry of the user's own, as an installed program leaves one.
    const std::filesystem::path entry = corvane.home() / "notes.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes %F\nStartupWMClass=CorvaneNotes\n";

    std::string seen;
    const xcb_window_t settings = openSettingsWindowThroughPalette(display, corvane, &seen);
    ASSERT_NE(settings, 0u) << seen << corvane.errorText();
    pressAddApp(display);
    ASSERT_TRUE(chooseInPanel(display, corvane, "/etc/hostname")) << corvane.errorText();

    // The refusal is where the user looks, with the keyboard in it.
    xcb_window_t alert = 0;
    const bool refused = display.waitUntil(
        [&] {
            alert = settingsDriverWindowTitled(display, corvane.pid(), kNotAnApplication);
            return alert != 0 && settingsDriverWindowShowsText(display, alert, 60) && display.inputFocusIsIn(alert);
        },
        20);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-add-app-refused.png");
    ASSERT_TRUE(refused) << corvane.errorText();
    EXPECT_EQ(storedExclusions(corvane), std::set<std::string>{}) << "nothing is stored for a refused file";
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), kNotAnApplication) == 0; }, 10));

    // The keyboard is back on "Add App…": the desktop entry is taken.
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(settings); }, 10)) << corvane.errorText();
    display.typeKey(settingsDriverKey(kSettingsDriverKeySpace));
    ASSERT_TRUE(chooseInPanel(display, corvane, entry)) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return storedExclusions(corvane) == std::set<std::string>{"CorvaneNotes"}; }, 10)) << corvane.errorText();
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-add-app-stored.png");

    display.requestClose(settings);
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing
