// The report file a closed run writes: the closed counts and one row per
// saved slot, with the Desktop numbers it was saved on and is on now.

#include "CorvaneCore/restore/RestartRestoreRun.hpp"

#include <exception>
#include <map>
#include <type_traits>
#include <variant>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"

namespace corvane {

namespace {

// The branches are chosen at compile time, so a variant type without a branch of its own reads as
// "unmatched". An empty outcome reads as "unknown" and must return before the visit, which
// dereferences the optional.
const char* outcomeText(const std::optional<RestartRestoreSlotOutcome>& outcome) {
    if (!outcome) return "unknown";
    return std::visit(
        []<class Outcome>(const Outcome&) -> const char* {
            if constexpr (std::is_same_v<Outcome, RestartRestoreMatch>) return "matched";
            if constexpr (std::is_same_v<Outcome, restart_restore_outcome::Ambiguous>) return "ambiguous";
            if constexpr (std::is_same_v<Outcome, restart_restore_outcome::DisplayAbsent>) return "displayAbsent";
            if constexpr (std::is_same_v<Outcome, restart_restore_outcome::MissingDesktop>) return "missingDesktop";
            // Still waiting at the close counts as never matched.
            return "unmatched";
        },
        *outcome);
}

}  // namespace

// Joins by position: a slot's index in the saved window list is also its key in outcomes_ and
// matches_, so that list must keep its order between matching and reporting. Without a census the
// rows are still built, lacking just the current Desktop number. For example, a slot saved on key
// A with index 3 and matched to window 41, which the census puts on key B with index 1, gets saved
// index 3 and current index 1.
std::vector<RestartRestoreReportRow> RestartRestoreRun::reportRows(const std::optional<Census>& census) const {
    std::map<std::string, std::int64_t> savedIndex;
    // When a key comes twice, try_emplace keeps the first number; the live maps below do the same.
    for (const auto& space : pending_.content.spaces) savedIndex.try_emplace(space.desktopKey, space.desktopIndex);
    std::map<std::string, std::int64_t> liveIndex;
    std::map<std::int64_t, std::optional<std::string>> keyByWindow;
    if (census) {
        for (const auto& space : census->spaces) liveIndex.try_emplace(space.key, space.desktopIndex);
        for (const auto& window : census->windows) keyByWindow.try_emplace(window.windowID, window.desktopKey);
    }
    std::vector<RestartRestoreReportRow> rows;
    for (std::size_t index = 0; index < pending_.content.windows.size(); ++index) {
        const auto& slot = pending_.content.windows[index];
        RestartRestoreReportRow row{.bundleIdentifier = slot.bundleIdentifier};
        if (const auto saved = savedIndex.find(slot.desktopKey); saved != savedIndex.end()) row.savedDesktopIndex = saved->second;
        const auto outcome = outcomes_.find(index);
        row.outcome = outcomeText(outcome == outcomes_.end() ? std::nullopt : std::optional(outcome->second));
        if (const auto match = matches_.find(index); match != matches_.end()) {
            row.tier = match->second.tier;
            const auto key = keyByWindow.find(match->second.windowID);
            // A matched window may have left the census or carry no Desktop key. The row then
            // keeps its tier but has no current number.
            if (key != keyByWindow.end() && key->second) {
                if (const auto live = liveIndex.find(*key->second); live != liveIndex.end()) row.currentDesktopIndex = live->second;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void RestartRestoreRun::writeReportFile(const RestartRestoreReport& report) {
    if (!reportURL_) return;
    // Asks for a fresh census so that the current numbers reflect the close; the last one the run
    // holds stands in when none can be had.
    auto census = censusProvider_();
    if (!census) census = latest_;
    try {
        const auto bytes = restart_restore_report_file::encode({pending_.startedAt, report, reportRows(census)});
        // The folder is not created: the journal made it, and a report is not
        // worth creating a settings folder for.
        AtomicFileWriter::write(bytes, *reportURL_);
    } catch (const std::exception& error) {
        log_.layout().error(std::string("[restart-restore] Could not save the run report: ") + error.what());
    }
}

}  // namespace corvane
