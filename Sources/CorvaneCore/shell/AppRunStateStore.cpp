/*
 * Detects an unclean exit through a small JSON file that exists while a run is in progress.
 * Beginning a run reports whether a marker was left over and then writes its own; completing the
 * run removes it. File errors in either step are logged, not passed on, so a failed marker does
 * not stop the caller.
 */
#include "CorvaneCore/shell/AppRunStateStore.hpp"

#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace corvane {

namespace {

constexpr int kRunMarkerSchemaVersion = 1;

}  // namespace

AppRunStateStore::AppRunStateStore(std::filesystem::path fileURL, Now now, Logger appLog)
    : fileURL_(std::move(fileURL)), now_(std::move(now)), appLog_(std::move(appLog)) {}

AppRunStateStore AppRunStateStore::persisted(const std::filesystem::path& applicationSupportDirectory, const Clock& clock, Logger appLog) {
    // The clock is captured by reference and must outlive the store.
    return AppRunStateStore(markerURL(applicationSupportDirectory), [&clock] { return clock.wallClockSeconds(); }, std::move(appLog));
}

std::filesystem::path AppRunStateStore::markerURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "run-in-progress.json";
}

bool AppRunStateStore::begin(const AppReleaseMetadata& release) {
    std::error_code ignored;
    // Checked before the write, which would otherwise make every run look unclean. The link itself
    // is examined, so even a dangling link counts as a marker.
    const bool previousRunUnclean = std::filesystem::exists(std::filesystem::symlink_status(fileURL_, ignored));
    try {
        write(release);
    } catch (const std::exception& error) {
        // The failure is only logged, since the answer about the previous run is already known and
        // still valid.
        appLog_.error(std::string("[app] Could not persist the local run marker: ") + error.what());
    }
    return previousRunUnclean;
}

void AppRunStateStore::write(const AppReleaseMetadata& release) {
    // The folder has to exist before the writer can place a file in it.
    createPrivateFolder(fileURL_.parent_path());
    const nlohmann::json marker = {
        {"schemaVersion", kRunMarkerSchemaVersion},
        {"startedAt", formatInternetDateTimeWithMilliseconds(now_())},
        {"version", release.version},
        {"build", release.build},
        {"processID", static_cast<std::int32_t>(::getpid())},
    };
    const std::string text = marker.dump(2);
    // The writer makes the marker readable by the user only (0600); no
    // change of mode afterwards, which would follow a link put in its place.
    AtomicFileWriter::write(Bytes(text.begin(), text.end()), fileURL_);
}

void AppRunStateStore::complete() {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(fileURL_, error))) return;
    // Removal returns false without an error when the file vanished after the check above; that is
    // the wanted result and is not logged.
    if (!std::filesystem::remove(fileURL_, error) && error) {
        appLog_.error("[app] Could not clear the local run marker: " + error.message());
    }
}

}  // namespace corvane
