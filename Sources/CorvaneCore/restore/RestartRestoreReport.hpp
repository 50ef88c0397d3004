#pragma once

// The counts a restore run publishes while it runs and writes when it
// closes, one row per saved slot, and the report file
// "restart-restore-last-run.json" (pretty-printed, keys sorted, dates as
// whole-second UTC text). Reports and rows read back equal.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/restore/RestartRestoreCensus.hpp"
#include "CorvaneCore/restore/RestartRestoreContent.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct RestartRestoreReport {
    RestartRestoreTrigger trigger = RestartRestoreTrigger::sealed;
    std::int64_t slots = 0;
    // A tier without matches has no entry.
    std::map<RestartRestoreMatchTier, std::int64_t> matchesByTier{};
    std::int64_t wouldMove = 0;
    std::int64_t ambiguous = 0;
    // At close, plus the slots still waiting for their application.
    std::int64_t unmatched = 0;
    std::int64_t waitingForApp = 0;
    std::int64_t displayAbsent = 0;
    // At close, plus the slots whose display is absent.
    std::int64_t missingDesktops = 0;
    std::int64_t passes = 0;
    // Elapsed time of the pass that resolved every slot.
    std::optional<double> secondsToResolve{};
    bool isClosed = false;

    friend bool operator==(const RestartRestoreReport&, const RestartRestoreReport&) = default;
};

struct RestartRestoreReportRow {
    std::string bundleIdentifier;
    std::optional<std::int64_t> savedDesktopIndex{};
    // "matched", "unmatched", "ambiguous", "displayAbsent", "missingDesktop" or "unknown".
    std::string outcome{};
    std::optional<RestartRestoreMatchTier> tier{};
    std::optional<std::int64_t> currentDesktopIndex{};

    friend bool operator==(const RestartRestoreReportRow&, const RestartRestoreReportRow&) = default;
};

struct RestartRestoreReportFile {
    Date startedAt{};
    RestartRestoreReport report{};
    std::vector<RestartRestoreReportRow> rows{};

    friend bool operator==(const RestartRestoreReportFile&, const RestartRestoreReportFile&) = default;
};

namespace restart_restore_report_file {

// Throws for a number JSON cannot hold.
Bytes encode(const RestartRestoreReportFile& file);
std::optional<RestartRestoreReportFile> decode(const Bytes& bytes);

}  // namespace restart_restore_report_file

}  // namespace corvane
