#pragma once

// Trace dumps: the recent-trace buffer written to a text file at moments
// after which faults tend to show (a wake, an unlock, an outside activation)
// and on demand from another process, so the lines survive until the user
// reports the problem. Off unless switched on at start-up; once on, it stays
// on for the life of the process.
//
// Files go to "trace-dumps" in the settings folder, one per dump, named
// "traces-" + local yyyyMMdd-HHmmss + "-" + label + ".log"; the newest 30
// such files are kept. Every file is written on one serial queue, so dumps
// never overlap, and at most one dump per label waits to be written, so a
// flood of requests cannot pile up work.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TraceDump : public std::enable_shared_from_this<TraceDump> {
public:
    static constexpr std::string_view kWriteQueueLabel = "corvane.trace-dump";
    static constexpr std::string_view kFolderName = "trace-dumps";
    static constexpr std::string_view kFilePrefix = "traces-";
    static constexpr std::size_t kRetainedFileCount = 30;

    // Labels of the dumps the system raises, with their delays.
    static constexpr std::string_view kManualLabel = "manual";
    static constexpr std::string_view kUnlockShortLabel = "unlock-20s";
    static constexpr double kUnlockShortDelay = 20;
    static constexpr std::string_view kUnlockLongLabel = "unlock-180s";
    static constexpr double kUnlockLongDelay = 180;
    static constexpr std::string_view kWakeLabel = "wake-20s";
    static constexpr double kWakeDelay = 20;
    static constexpr std::string_view kExternalActivationLabel = "external-activation";
    static constexpr double kExternalActivationDelay = 8;

    // `darwin` carries the dump request from other processes, `distributed`
    // the screen lock and unlock.
    static std::shared_ptr<TraceDump> make(Runtime& runtime, const AppLog& log, std::shared_ptr<NamedNotificationCenter> darwin,
                                           std::shared_ptr<NamedNotificationCenter> distributed, std::filesystem::path applicationSupportDirectory);
    ~TraceDump();
    TraceDump(const TraceDump&) = delete;
    TraceDump& operator=(const TraceDump&) = delete;

    // Switches dumps on and observes the dump request and the screen lock
    // and unlock. Once is enough; later calls add nothing.
    void startListening();

    // Writes a dump with the lines current `after` seconds from now; does
    // nothing while dumps are off or a dump of this label is still waiting.
    void schedule(std::string_view label, double after);

    // Writes one dump file and prunes the folder. Nothing when the folder or
    // the file could not be written (logged on the app log).
    std::optional<std::filesystem::path> write(std::string_view label, const std::vector<std::string>& lines, double now, double uptime,
                                               const std::filesystem::path& directory) const;

    std::filesystem::path defaultDirectory() const;
    // The folder the dumps of a user's Application Support folder go to.
    static std::filesystem::path directory(const std::filesystem::path& applicationSupportDirectory);
    bool isSchedulingEnabled() const;

    // Keeps the newest `kRetainedFileCount` "traces-" files (by name, which
    // starts with the time); leaves every other file alone.
    static void prune(const std::filesystem::path& directory);

    // Letters and numbers of any script stay; every other character
    // becomes "-", so a label can never leave the folder or hide the time.
    static std::string cleanedLabel(std::string_view label);
    static std::string fileName(std::string_view cleanedLabel, double secondsSince1970);
    static std::string contents(std::string_view cleanedLabel, const std::vector<std::string>& lines, double secondsSince1970, double uptime);

private:
    struct State {
        bool schedulingEnabled = false;
        bool listening = false;
        // Labels whose dump waits on the write queue.
        std::set<std::string, std::less<>> pendingLabels;
    };

    TraceDump(Runtime& runtime, const AppLog& log, std::shared_ptr<NamedNotificationCenter> darwin,
              std::shared_ptr<NamedNotificationCenter> distributed, std::filesystem::path applicationSupportDirectory);

    // Queues a dump of the label unless dumps are off or one already waits.
    void enqueue(std::string_view label, std::optional<double> delay);
    void writeCurrentLines(const std::string& label);

    Runtime* runtime_;
    const AppLog* log_;
    std::shared_ptr<NamedNotificationCenter> darwin_;
    std::shared_ptr<NamedNotificationCenter> distributed_;
    std::filesystem::path applicationSupportDirectory_;
    std::shared_ptr<DispatchQueue> writeQueue_;
    StateLocked<State> state_{{}, "trace-dump"};
    std::vector<std::pair<NamedNotificationCenter*, NotificationObserverToken>> observers_;
};

}  // namespace corvane
