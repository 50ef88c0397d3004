// The settings import journal in the whole start-up routine: an import a
// previous run left unfinished is undone before the stores read their files,
// so the Desktop tiles with the settings from before the import; a damaged
// record holds management in a pause that names it.

#include "StartupHarness.hpp"

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Runs the complete start-up in a simulated world whose settings folder is prepared beforehand,
// then checks the session, the folder and the user defaults. The fixture puts one-column layouts
// on disk; the first test adds a pending record holding two-column ones, the second a record that
// cannot be decoded. Live values are read in callbacks scheduled before `run`, while the session
// exists, and compared once `run` has returned. The two layout texts differ in default ID and
// column count, so the file, the layout settings and the window frames each tell which one was in
// effect.
const std::string kOneColumnLayouts =
    R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "whole", "layouts": [{"id": "whole", "title": "Whole",)"
    R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 1}]}]})";
const std::string kTwoColumnLayouts =
    R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
    R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";

// One display, two windows, and the settings folder as an import left it:
// its own one-column default layout in place of the two columns before.
struct InterruptedImportStartup {
    InterruptedImportStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000B22B")});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        left = app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(40, 60, 600, 700), .focused = true});
        right = app.world()->openWindow({.pid = editor, .title = "Right", .frame = Rect(800, 60, 600, 700)});
        // The layouts file is written before the program runs, so the folder has to be made here
        // first.
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layouts.json", kOneColumnLayouts);
    }

    // Uses the journal's own encoder, so the record follows its format; the fixed seed gives the
    // same record ID in each run.
    void leavePendingRecord() {
        SettingsImportJournal::Snapshot snapshot;
        snapshot.id = SeededUuidGenerator(5).makeUuid();
        // Each name the journal knows gets an entry. Only the layouts have contents; the other
        // files do not exist in this fixture and are recorded without bytes.
        for (const std::string& name : SettingsImportJournal::snapshotFileNames()) {
            snapshot.files.push_back({name, name == "layouts.json" ? std::optional<Bytes>(bytesOf(kTwoColumnLayouts)) : std::nullopt});
        }
        writeFile(record(), SettingsImportJournal::encodeRecord(snapshot));
        app.userDefaults().setString(ManagementStateController::kSettingsImportRecoveryReasonKey, "Recovering an interrupted settings import");
    }

    // The name is written out, so it has to match the one the journal looks for at start-up.
    std::filesystem::path record() const { return app.settingsFolder() / "settings-import.pending.json"; }

    // An empty result means only that no pause comes from the rollback; pauses from other sources
    // are passed over.
    std::optional<std::string> recoveryPause() const {
        for (const auto& pause : app.session()->components().managementState->safetyPauses()) {
            if (pause.source == safety_pause_source::kSettingsImportRollback) return pause.reason;
        }
        return std::nullopt;
    }

    StartupHarness app;
    WindowNumber left = 0;
    WindowNumber right = 0;
};

TEST(SettingsImportRecoveryStartup, AnInterruptedImportIsUndoneBeforeTheStoresReadTheirFiles) {
    InterruptedImportStartup startup;
    startup.leavePendingRecord();
    std::optional<Rect> left;
    std::optional<Rect> right;
    // The placeholder tells a callback that never ran from a start-up without a pause, which
    // leaves the optional empty.
    std::optional<std::string> pause = "not read";
    std::optional<WorkspaceLayoutSettingsSnapshot> layoutSettings;
    startup.app.at(2, [&] {
        left = startup.app.world()->accessibilityFrame(startup.left);
        right = startup.app.world()->accessibilityFrame(startup.right);
        pause = startup.recoveryPause();
        layoutSettings = startup.app.session()->components().layoutSettings->workspaceLayoutSettingsSnapshot();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_EQ(readFile(startup.app.settingsFolder() / "layouts.json"), kTwoColumnLayouts);
    EXPECT_FALSE(std::filesystem::exists(startup.record()));
    EXPECT_FALSE(pause);
    // Recovery has to clear the stored reason as well as the file.
    EXPECT_FALSE(startup.app.userDefaults().value(ManagementStateController::kSettingsImportRecoveryReasonKey));
    const auto messages = startup.app.messages("app");
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Recovered the original settings after an interrupted import."), messages.end());
    ASSERT_TRUE(layoutSettings);
    EXPECT_EQ(layoutSettings->defaultLayoutID, "halves") << "the layout settings read the recovered stores";
    ASSERT_TRUE(left && right);
    // Each area is half of the 1440-point display, so they meet at 720. The bounds are
    // inequalities to leave room for gaps.
    EXPECT_LE(left->maxX(), 720) << "tiled in the two columns from before the import";
    EXPECT_GE(right->minX(), 720);
}

TEST(SettingsImportRecoveryStartup, ADamagedRecordIsKeptAndHoldsManagementPaused) {
    InterruptedImportStartup startup;
    writeFile(startup.record(), "{\"schemaVersion\": 1}");
    std::optional<std::string> pause;
    // No placeholder is needed: a text is expected, so an unread value fails.
    startup.app.at(1, [&] { pause = startup.recoveryPause(); });
    startup.app.quitAt(2);
    startup.app.run();

    EXPECT_EQ(pause, "An interrupted settings import could not be recovered. "
                     "The settings recovery record is unreadable or damaged; it has been preserved. It stays at " +
                         startup.record().string() + ", and management stays paused until settings are restored from a backup.");
    EXPECT_EQ(readFile(startup.record()), "{\"schemaVersion\": 1}");
}

}  // namespace
}  // namespace corvane::testing
