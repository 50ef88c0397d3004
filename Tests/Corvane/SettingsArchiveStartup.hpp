/*
 * Stages a settings folder and simulated windows before the program starts, then gives tests short
 * calls that reach into the running session. The constructor only prepares: what goes through
 * components() or controller() needs a built session, so tests use it in steps scheduled with at()
 * and check the values they copied out after run(). Imports and work queue jobs end in callbacks
 * that store an error and raise a counter in the same ArchiveStartup, which therefore has to stay
 * in place until the run is over. Two free helpers turn a stored exception into text and derive a
 * changed archive from an exported one.
 */
#pragma once

// A small world for the settings export and import in the whole start-up
// routine: one display, one Desktop tiled in two columns, two windows, and
// the program's panels answered by the test.

#include "StartupHarness.hpp"

#include "CorvaneCore/archive/WorkspaceSettingsArchiveController.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "Support/archive/RecordingArchiveFilePanels.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace corvane::testing {

inline const std::string kArchiveSpaceUUID = "6F1C1A2E-0000-4000-8000-00000000C33C";
// The tests look up the Desktop's layers under this key with at(), which throws when the program
// files them under another. It is built from the UUID above, so it has to stay below it to be
// initialized after it.
inline const std::string kArchiveDesktopKey = "display:any|space-uuid:" + kArchiveSpaceUUID;

// The thirds are staged although halves is the default, so that an archive can switch to them by
// ID alone. On the 1440-wide display the halves meet at 720 and the thirds at about 480 and 960;
// the tests' limits of 500, 700 and 1000 tell the two apart.
inline const std::string kArchiveHalvesLayouts =
    R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [)"
    R"({"id": "halves", "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]},)"
    R"({"id": "thirds", "title": "Thirds", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.3333}, {"id": 2, "xRatio": 0.3333, "widthRatio": 0.3333},)"
    R"( {"id": 3, "xRatio": 0.6666, "widthRatio": 0.3334}]}]})";

// Has to describe the same columns and source ID as the halves in the JSON above, with the full
// height spelled out: a reset test compares a stored configuration with it for equality.
inline DesktopWorkAreaConfiguration archiveHalvesConfiguration() {
    return {.primaryWorkAreaID = 1,
            .workAreas = {{.id = 1, .xRatio = 0, .yRatio = 0, .widthRatio = 0.5, .heightRatio = 1},
                          {.id = 2, .xRatio = 0.5, .yRatio = 0, .widthRatio = 0.5, .heightRatio = 1}},
            .sourcePresetID = std::string("halves")};
}

struct ArchiveStartup {
    // Everything here happens before run(), so the start-up finds the layouts file and the
    // recording panels in place. The panels exist by then because member initializers run before
    // this body.
    explicit ArchiveStartup(std::uint64_t seed = 0) : app(StartupHarness::Options{.seed = seed}) {
        display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        space = app.world()->addSpace(display, {.uuid = kArchiveSpaceUUID});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        // Both windows start inside their own half: this one spans 40 to 640, left of the middle
        // at 720, and the other 800 to 1400, right of it.
        left = app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(40, 60, 600, 700), .focused = true});
        right = app.world()->openWindow({.pid = editor, .title = "Right", .frame = Rect(800, 60, 600, 700)});
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layouts.json", kArchiveHalvesLayouts);
        app.services().archiveFilePanels = panels;
    }

    const CorvaneAppSession::Components& components() const { return app.session()->components(); }
    // Gives the recording twin once there is one, so the same test calls drive either controller.
    // Otherwise the cast yields null if the session's component is of another type.
    std::shared_ptr<WorkspaceSettingsArchiveController> controller() const {
        if (feedbackRecordingController) return feedbackRecordingController;
        return std::dynamic_pointer_cast<WorkspaceSettingsArchiveController>(components().settingsArchive);
    }
    // Call before run(): from the start-up on, controller() is a twin of the
    // program's controller over the same stores, queue, journal and gate,
    // whose feedback presenter only records what it is asked to show.
    void recordImportFeedback() {
        app.whenBuilt([this](CorvaneAppSession& session) {
            const auto wired = std::dynamic_pointer_cast<WorkspaceSettingsArchiveController>(session.components().settingsArchive);
            // A local copy of the collaborators: replacing its presenter leaves the session's own
            // controller showing feedback as before.
            SettingsArchiveCollaborators services = wired->collaborators();
            services.feedback = feedback;
            feedbackRecordingController = std::make_shared<WorkspaceSettingsArchiveController>(std::move(services));
        });
    }
    // How often the import showed the layout.
    std::size_t layoutsShown() const { return static_cast<std::size_t>(std::ranges::count(feedback->shown(), std::string("layout"))); }
    // Returns a copy of the first matching reason, which a test can still compare after the
    // session has quit; no value means that this source holds no pause.
    std::optional<std::string> pause(const std::string& source) const {
        for (const auto& pause : components().managementState->safetyPauses())
            if (pause.source == source) return pause.reason;
        return std::nullopt;
    }
    // Runs blocking work on the settings work queue and keeps its error.
    void onWorkQueue(std::function<void()> work) {
        // Returns before the work has run. Whatever the work captures by reference has to live
        // until run() returns.
        components().settingsWork->run<std::monostate>(
            [work = std::move(work)] {
                work();
                return std::monostate{};
            },
            [this](SettingsWorkResult<std::monostate> result) {
                ++workEnded;
                // A success clears the error of an earlier job, so this tells how the latest one
                // ended and workEnded how many did.
                workError = result ? nullptr : result.error();
            });
    }
    // Like the work queue's error, importError belongs to the latest import: a test with two
    // imports reads the first error before it starts the second.
    void importFile(const std::filesystem::path& path, bool recovering = false) {
        controller()->importArchive(path, recovering, [this](std::exception_ptr error) {
            ++importsEnded;
            importError = error;
        });
    }
    std::filesystem::path record() const { return app.settingsFolder() / "settings-import.pending.json"; }
    // Beside the settings folder, not in it, so the archives never mix with the files the program
    // keeps there.
    std::filesystem::path archivePath(const std::string& name) const { return app.settingsFolder().parent_path() / name; }
    Rect frame(WindowNumber window) const { return app.world()->accessibilityFrame(window); }
    // Compares whole log lines, so the message has to be the alert's full text.
    bool alerted(const std::string& message) const {
        const auto lines = app.messages("app");
        return std::find(lines.begin(), lines.end(), "[alert] Not shown, answered Cancel: " + message) != lines.end();
    }

    // Declared first and so destroyed last: the twin controller and the recorders below go before
    // the harness.
    StartupHarness app;
    std::shared_ptr<RecordingArchiveFilePanels> panels = std::make_shared<RecordingArchiveFilePanels>();
    DisplayID display{};
    SpaceID space{};
    WindowNumber left = 0;
    WindowNumber right = 0;
    std::exception_ptr workError;
    int workEnded = 0;
    std::exception_ptr importError;
    int importsEnded = 0;
    std::shared_ptr<RecordingFeedbackPresenter> feedback = std::make_shared<RecordingFeedbackPresenter>();
    std::shared_ptr<WorkspaceSettingsArchiveController> feedbackRecordingController;
};

// No error gives an empty string, which lets a test compare texts without asking first. Something
// thrown that is no std::exception passes through to the caller.
inline std::string archiveErrorText(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& described) {
        return described.what();
    }
}

// The archive the program exported, turned into one whose default is the
// three columns and that stores no Desktop layouts.
inline void rewriteArchiveAsThreeColumns(const std::filesystem::path& exported, const std::filesystem::path& changed) {
    // Parsing throws if the export has not been written yet, which is why the tests call this a
    // step after exporting.
    nlohmann::json archive = nlohmann::json::parse(readFile(exported));
    archive["defaultLayoutID"] = "thirds";
    // Emptied rather than removed. With nothing stored for the Desktop, the new default decides
    // its columns.
    archive["desktopLayers"] = nlohmann::json::object();
    archive["desktopConfigurations"] = nlohmann::json::object();
    writeFile(changed, archive.dump(2));
}

}  // namespace corvane::testing
