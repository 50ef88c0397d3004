// "Export Diagnostics…" as a user reaches it on a real X display: corvane
// tiles three terminals, one of them titled with something private, and the
// user types a capital and a Ctrl chord into one; the palette's Settings row
// opens the Settings window, the sidebar goes to "Backup & Diagnostics", its
// last button opens the save panel, and Return saves under the proposed name
// in the home folder. The file describes the one display and the three
// windows, is complete, and holds no title and no key the user typed; it
// names the system in this platform's words.

#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace corvane::testing {
namespace {

const std::string kPrivateTitle = "private-title-42";

std::string diagnosticsFileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(DiagnosticsOnX11, ExportDiagnosticsWritesTheDisplayAndTheWindowsWithoutTheirTitles) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);

    std::vector<X11TestWindow> terminals;
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeTerminals(
        &terminals, [&](std::vector<X11TestWindow>* opened) { display.closeWindows(*opened); });
    for (int index = 1; index <= 3; ++index) {
        terminals.push_back(display.openTerminal({.title = index == 2 ? kPrivateTitle : "diagnostics " + std::to_string(index),
                                                  .className = "CorvaneDiagnostics" + std::to_string(index),
                                                  .frame = Rect(60.0 * index, 40.0 * index, 360, 260)}));
    }
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    display.activate(terminals[0]);
    display.typeKey(settingsDriverKey(kVirtualKeyA), {settingsDriverKey(kVirtualKeyShift)});
    display.typeKey(settingsDriverKey(kVirtualKeyL), {settingsDriverKey(kVirtualKeyControl)});
    const auto exported = corvane.home() / "corvane-diagnostics.json";

    ASSERT_NE(openSettingsWindowThroughPalette(display, corvane), 0u) << corvane.errorText();
    pressBackupPageButton(display, 1);
    xcb_window_t panel = 0;
    const bool panelShown =
        display.waitUntil([&] { return (panel = settingsDriverWindowTitled(display, corvane.pid(), "Export Corvane Diagnostics")) != 0; }, 20);
    const bool panelDrawn = panelShown && display.waitUntil([&] { return settingsDriverFilePanelShowsText(display, panel, 60); }, 10);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-export-diagnostics.png");
    ASSERT_TRUE(panelShown) << corvane.errorText();
    EXPECT_TRUE(panelDrawn) << "the save panel draws where the user reads it";

    // The name field has the focus with the proposed name in the home folder.
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(panel); }, 10));
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    ASSERT_TRUE(display.waitUntil([&] { return std::filesystem::exists(exported); }, 20)) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), "Export Corvane Diagnostics") == 0; }, 10));

    const std::string text = diagnosticsFileText(exported);
    EXPECT_EQ(text.find(kPrivateTitle), std::string::npos) << "no window title leaves the machine";
    for (const char* typed : {"keyCode=", "modifiers=", "modifierFlags="}) EXPECT_EQ(text.find(typed), std::string::npos) << "no typed key leaves the machine: " << typed;
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << text;
    ASSERT_EQ(document["displays"].size(), 1u) << document["displays"].dump();
    EXPECT_EQ(document["displays"][0]["frame"]["width"], kTestScreenWidth) << document["displays"].dump();
    EXPECT_EQ(document["displays"][0]["frame"]["height"], kTestScreenHeight);
    EXPECT_EQ(document["displays"][0]["scaleFactor"], 1.0);
    EXPECT_EQ(document["collection"]["partial"], false) << document["collection"].dump();
    EXPECT_TRUE(document.contains("operatingSystem")) << "the system's version under this platform's word";
    EXPECT_FALSE(document.contains("macOS"));
    for (const char* foreign : {"accessibility", "secureInput"}) EXPECT_FALSE(document.contains(foreign)) << "no permission X11 does not have: " << foreign;
    EXPECT_EQ(text.find("native-macOS"), std::string::npos);
    std::size_t tracked = 0;
    for (const auto& profile : document["trackedWindows"]["profiles"]) tracked += profile["windows"].size();
    EXPECT_EQ(tracked, terminals.size()) << document["trackedWindows"].dump();

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing
