// Diagnostics and the update check in the whole start-up routine: the
// exporter copies and saves a document built from the live components, the
// launch diagnostics carry the placement latency summary, and a build
// without update settings never checks but says so when asked.

#include "StartupHarness.hpp"

#include "CorvaneCore/archive/ManifestUpdateCoordinator.hpp"
#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "Support/archive/RecordingArchiveFilePanels.hpp"
#include "Support/shell/RecordingPasteboard.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace corvane::testing {
namespace {

// Each test gets its own simulated desktop with one display, one Space and a Terminal with two
// windows. A test queues its steps with `app.at`, calls `run()`, and checks what was recorded once
// `run()` has returned. The live components are reached through `session()` inside those steps.
struct DiagnosticsStartup {
    DiagnosticsStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1280, 800)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D1A6")});
        const ProcessID terminal = app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal", .activates = true});
        // This title is a marker that the copying test searches for. Changing it here alone would
        // let that test pass without proving anything.
        app.world()->openWindow({.pid = terminal, .title = "private-title-42", .frame = Rect(40, 60, 600, 500), .focused = true});
        app.world()->openWindow({.pid = terminal, .title = "Second", .frame = Rect(640, 60, 600, 500)});
        // Recorders stand in for the pasteboard and the file panels before any test calls `run()`.
        // The fixture keeps its own pointers to them, so a test can read them afterwards.
        app.services().pasteboard = pasteboard;
        app.services().archiveFilePanels = panels;
    }

    // Throws if nothing was copied or the text is not JSON, so a caller asserts the number of
    // texts first.
    nlohmann::json copied() const { return nlohmann::json::parse(pasteboard->texts.at(0)); }

    StartupHarness app;
    // Declared after `app`, yet already built when the constructor body hands them over, since
    // default member initialisers run before the body.
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();
    std::shared_ptr<RecordingArchiveFilePanels> panels = std::make_shared<RecordingArchiveFilePanels>();
};

TEST(DiagnosticsStartup, CopyingDiagnosticsPutsTheLiveStateOnThePasteboardWithoutWindowTitles) {
    DiagnosticsStartup startup;
    startup.app.at(2, [&] { startup.app.session()->components().diagnosticsExporter->copyToPasteboard(); });
    startup.app.quitAt(6);
    startup.app.run();

    ASSERT_EQ(startup.pasteboard->texts.size(), 1u);
    // Searches the raw text rather than one field, so the title fails the test wherever in the
    // document it turns up.
    EXPECT_EQ(startup.pasteboard->texts[0].find("private-title-42"), std::string::npos);
    const auto document = startup.copied();
    EXPECT_EQ(document.at("collection").at("partial"), false) << document.at("collection").dump();
    ASSERT_EQ(document.at("displays").size(), 1u);
    // Objects compare whole, so an extra or missing key fails too, while 1280 and 1280.0 count as
    // equal.
    EXPECT_EQ(document.at("displays")[0].at("frame"), nlohmann::json({{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}}));
    EXPECT_EQ(document.at("displays")[0].at("scaleFactor"), 1.0);
    EXPECT_EQ(document.at("macOS").at("version"), "Simulated 15.2");
    EXPECT_EQ(document.at("accessibility").at("trusted"), true);
    // Only the key has to be there; either state of secure input passes.
    EXPECT_TRUE(document.at("secureInput").contains("enabled")) << document.at("secureInput").dump();
    EXPECT_EQ(document.at("focusHealth").at("launchPlacement").at("measurement"), "creation-intake-to-verified-placement");
    EXPECT_EQ(document.at("management").at("safetyPauseReason"), "redacted");
    EXPECT_TRUE(document.contains("trackedWindows"));
    EXPECT_TRUE(document.contains("workspaceTraceReplay"));
    const auto messages = startup.app.messages("app");
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Diagnostics copied to the clipboard."), messages.end());
}

TEST(DiagnosticsStartup, ExportingDiagnosticsWritesTheFileTheUserChose) {
    DiagnosticsStartup startup;
    const auto path = startup.app.settingsFolder().parent_path() / "corvane-diagnostics.json";
    // The export has to come first: `answerLast` replies to the panel that the export has just
    // shown.
    startup.app.at(2, [&] {
        startup.app.session()->components().diagnosticsExporter->exportDocument(nullptr);
        startup.panels->answerLast(path);
    });
    startup.app.quitAt(6);
    startup.app.run();

    ASSERT_EQ(startup.panels->shown.size(), 1u);
    EXPECT_EQ(startup.panels->shown[0].title, "Export Corvane Diagnostics");
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    // A file that was never written also reads as empty text, so this stops the test before the
    // parser would throw.
    ASSERT_FALSE(contents.str().empty());
    EXPECT_EQ(nlohmann::json::parse(contents.str()).at("collection").at("partial"), false);
}

TEST(DiagnosticsStartup, WithoutUpdateSettingsTheCheckIsOffAndTheMenuSaysSo) {
    DiagnosticsStartup startup;
    std::string title;
    bool isManifestCheck = false;
    bool retitlesTheMenu = false;
    // The coordinator is read while the routine runs and the results are kept in locals for the
    // checks after it.
    startup.app.at(2, [&] {
        const auto& components = startup.app.session()->components();
        // The null check comes first because two empty pointers would also compare equal.
        isManifestCheck = components.manifestUpdates && components.updateCoordinator == components.manifestUpdates;
        retitlesTheMenu = static_cast<bool>(components.updateCoordinator->onChange);
        title = components.updateCoordinator->menuItemTitle();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_TRUE(isManifestCheck);
    EXPECT_TRUE(retitlesTheMenu);
    EXPECT_EQ(title, "Update Checks Are Off in This Build…") << "a build without update settings does not offer a check";
    const auto messages = startup.app.messages("app");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Update checks are not part of this build."), 1);
    // The match is on the start of the line and is case-sensitive, so the line counted just above,
    // which goes on with "not part", does not count here.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const std::string& message) { return message.starts_with("Update checks are off"); }), 0);
}

}  // namespace
}  // namespace corvane::testing
