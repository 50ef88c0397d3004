// Runs the whole start-up routine over a small simulated world with its
// settings in the folder named by its argument, until the crash test of
// app_tests kills it or it ends. The file "mode" in that folder says what
// it does: "import" imports <folder>/archive.json at the fourth second,
// "start" only starts and quits. Preferences live in
// <folder>/prefs/defaults.json.
//
//   settings_archive_crash_child <folder>

#include "StartupHarness.hpp"
#include "Support/ScratchFolder.hpp"

#include "CorvaneCore/archive/WorkspaceSettingsArchiveController.hpp"
#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"

#include <cstdio>

namespace corvane::testing {
namespace {

int runSettingsArchiveChild(const std::filesystem::path& home) {
    const std::string mode = readFile(home / "mode");
    keepScratchFoldersIn(home);
    StartupHarness app;
    app.platform().applicationSupportDirectory = home;
    app.platform().userDefaults = std::make_shared<JsonFileUserDefaults>(home / "prefs" / "defaults.json", Logger(app.runtime(), "storage"));
    app.platform().userDefaults->setInteger("onboardingCompletedVersion", 4);
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D44D")});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(40, 60, 600, 700), .focused = true});
    app.world()->openWindow({.pid = editor, .title = "Right", .frame = Rect(800, 60, 600, 700)});
    int status = 0;
    // The gate may refuse the import's first step while other work records
    // a newer intent; nothing has changed then, and the user tries again.
    int attemptsLeft = 20;
    std::function<void()> importOnce = [&] {
        const auto controller = std::dynamic_pointer_cast<WorkspaceSettingsArchiveController>(app.session()->components().settingsArchive);
        controller->importArchive(home / "archive.json", false, [&](std::exception_ptr error) {
            if (!error) return;
            try {
                std::rethrow_exception(error);
            } catch (const ExplicitLayoutAdmissionError&) {
                if (--attemptsLeft > 0) {
                    app.runtime().mainQueue()->asyncAfter(0.05, importOnce);
                    return;
                }
            } catch (...) {
            }
            status = 4;  // the crash test tells this end from a crash by it
            std::fprintf(stderr, "settings_archive_crash_child: the import failed: %s\n", SettingsRollback::describe(error).c_str());
        });
    };
    if (mode == "import") app.at(4, importOnce);
    app.quitAt(8);
    app.run();
    return status;
}

}  // namespace
}  // namespace corvane::testing

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_archive_crash_child <folder>\n");
        return 2;
    }
    try {
        return corvane::testing::runSettingsArchiveChild(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "settings_archive_crash_child: %s\n", error.what());
        return 1;
    }
}
