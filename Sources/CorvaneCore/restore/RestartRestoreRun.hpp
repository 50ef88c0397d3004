#pragma once

// One time-boxed restore run after a restart. Every pass takes a census of
// the live windows and Spaces, lets the settle tracker and the planner
// decide every saved slot, publishes the counts and hands the pass to the
// model, which places the matched windows. The run closes when every slot is
// matched on its Desktop, or 180 s after the pending record's start (wall
// clock, so a run resumed after a crash keeps counting from its first start),
// or 180 s of uptime after this process started it (so a wall clock set back
// cannot keep it, and the applications it holds, alive longer). Then it tells
// the journal which slots to keep carrying and writes
// "restart-restore-last-run.json".
//
// Every pass, the close and the report run on the serial queue
// "corvane.restart-restore-shadow"; the callbacks are called there. The
// published report is the only state read elsewhere, under its own lock,
// which is never held across a callback or file output.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/restore/RestartRestoreReport.hpp"
#include "CorvaneCore/restore/RestartRestoreSettleTracker.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;

// What the model receives each pass.
struct RestartRestorePass {
    struct Match {
        RestartRestoreSlot slot;
        std::int64_t windowID = 0;
        std::int32_t pid = 0;
        bool needsMove = false;
        std::optional<std::string> currentDesktopKey;
        friend bool operator==(const Match&, const Match&) = default;
    };
    std::vector<Match> matches{};
    // Applications whose windows nothing else may place yet.
    std::set<std::string> heldBundles{};
    // The last pass.
    bool isClosed = false;

    friend bool operator==(const RestartRestorePass&, const RestartRestorePass&) = default;
};

// Built with std::make_shared: a scheduled pass keeps the run alive until it ran.
class RestartRestoreRun : public std::enable_shared_from_this<RestartRestoreRun> {
public:
    static constexpr const char* kQueueLabel = "corvane.restart-restore-shadow";
    static constexpr const char* kReportFileName = "restart-restore-last-run.json";
    static constexpr double kTimeLimitSeconds = 180;
    // Passes come this often in the first seconds, when applications relaunch.
    static constexpr double kEarlyPassInterval = 0.5;
    static constexpr double kEarlyPhaseSeconds = 10;

    struct Census {
        std::vector<RestartRestoreCensusWindow> windows;
        // Seconds since each application launched.
        std::map<std::string, double> runTimes;
        std::vector<RestartRestoreLiveSpace> spaces;
    };
    // None when no census can be taken now.
    using CensusProvider = std::function<std::optional<Census>()>;
    // The Space keys of the Desktops the model has initialised.
    using InitializedDesktops = std::function<std::set<std::string>()>;
    using PassHandler = std::function<void(const RestartRestorePass&)>;

    // No report is written without a report URL.
    RestartRestoreRun(Runtime& runtime, const AppLog& log, RestartRestorePending pending, std::shared_ptr<RestartRestoreJournal> journal,
                      std::optional<std::filesystem::path> reportURL, double passInterval, RestartRestoreJournal::WallClock now,
                      InitializedDesktops initializedDesktops, CensusProvider censusProvider, PassHandler onPass);
    RestartRestoreRun(const RestartRestoreRun&) = delete;
    RestartRestoreRun& operator=(const RestartRestoreRun&) = delete;

    // Traces the start and runs the first pass; returns after it. Called once.
    void start();

    RestartRestoreReport publishedReport() const;
    const RestartRestorePending& pending() const { return pending_; }

private:
    void scheduleNextPass(double delay);
    void pass();
    // True when the run is over.
    bool runPass();
    double elapsedSeconds() const;
    void publish(double elapsed, bool resolved);
    RestartRestorePass currentPass(bool isClosed) const;
    void close();
    void writeReportFile(const RestartRestoreReport& report);
    std::vector<RestartRestoreReportRow> reportRows(const std::optional<Census>& census) const;

    Runtime& runtime_;
    const AppLog& log_;
    const RestartRestorePending pending_;
    const std::shared_ptr<RestartRestoreJournal> journal_;
    const std::optional<std::filesystem::path> reportURL_;
    const double passInterval_;
    const RestartRestoreJournal::WallClock now_;
    const InitializedDesktops initializedDesktops_;
    const CensusProvider censusProvider_;
    const PassHandler onPass_;
    const std::shared_ptr<DispatchQueue> queue_;
    StateLocked<RestartRestoreReport> publishedReport_;

    // The pass state, touched only on the run's queue.
    double startUptime_ = 0;
    RestartRestoreSettleTracker settle_;
    RestartRestoreOutcomes outcomes_;
    RestartRestoreMatches matches_;
    std::optional<Census> latest_;
};

}  // namespace corvane
