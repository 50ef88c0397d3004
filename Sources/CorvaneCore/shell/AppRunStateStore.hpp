#pragma once

// The run marker "run-in-progress.json": written at launch and removed at an
// orderly quit or power-off, so finding it at launch means the previous run
// ended uncleanly (a crash, a forced quit, a kill).

#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <filesystem>
#include <functional>

namespace corvane {

class AppRunStateStore {
public:
    // Seconds since 1970, for the marker's "startedAt".
    using Now = std::function<double()>;

    AppRunStateStore(std::filesystem::path fileURL, Now now, Logger appLog);

    // The marker in the settings folder, dated by the clock's wall time.
    static AppRunStateStore persisted(const std::filesystem::path& applicationSupportDirectory, const Clock& clock, Logger appLog);
    static std::filesystem::path markerURL(const std::filesystem::path& applicationSupportDirectory);

    // Writes a new marker; true when one was already there. Never throws: a
    // failed write is logged.
    bool begin(const AppReleaseMetadata& release);
    // Removes the marker if present. Never throws: a failure is logged.
    void complete();

    const std::filesystem::path& fileURL() const { return fileURL_; }

private:
    void write(const AppReleaseMetadata& release);

    std::filesystem::path fileURL_;
    Now now_;
    Logger appLog_;
};

}  // namespace corvane
