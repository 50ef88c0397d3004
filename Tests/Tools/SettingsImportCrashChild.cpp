// Plays one side of an interrupted settings import in the folder named by its
// argument, until the crash test of archive_tests kills it: without a file
// "recover" there, it begins an import and overwrites every settings file
// and the preferences as an import does, never committing; with one, it runs
// the start-up recovery. Settings live in <folder>/Corvane, the preferences
// in <folder>/prefs/defaults.json.

#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

class CrashChildSystemLog final : public corvane::SystemLog {
public:
    void write(const corvane::LogEntry&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_import_crash_child <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    corvane::ProductionRuntime runtime;
    CrashChildSystemLog systemLog;
    corvane::SessionHealthMonitor sessionHealth;
    corvane::AppLog log(runtime.clock(), systemLog, sessionHealth);
    const auto defaults =
        std::make_shared<corvane::JsonFileUserDefaults>(folder / "prefs" / "defaults.json", corvane::Logger(runtime.clock(), systemLog, "defaults"));
    corvane::RandomUuidGenerator uuids;
    corvane::SettingsImportJournal journal(runtime, folder / "Corvane", defaults, uuids, log);

    if (std::filesystem::exists(folder / "recover")) {
        corvane::ManagementStateController state(defaults, log);
        journal.recoverAtStartup(state);
        return 0;
    }
    journal.begin(false);
    for (const std::string& name : corvane::SettingsImportJournal::snapshotFileNames()) {
        corvane::AtomicFileWriter::write(corvane::bytesOf("imported " + name), folder / "Corvane" / name);
    }
    defaults->setValue(corvane::SettingsImportJournal::kAppearanceKey, corvane::DefaultsData{9, 9});
    defaults->setBool(corvane::SettingsImportJournal::kHotKeysDesiredEnabledKey, true);
    defaults->synchronize();
    return 0;
}
