/*
 * Drives a restore run from its first pass to its close. runPass takes a census, has settle_ and
 * the planner turn it into outcomes, publishes the counts, hands the pass to onPass_ and, when the
 * run is resolved or out of time, calls close. start runs it once on the queue and pass repeats
 * it, scheduling the next only after the current one has ended, so passes do not overlap. matches_
 * carries the planner's choices from one pass to the next.
 */
#include "CorvaneCore/restore/RestartRestoreRun.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "CorvaneCore/restore/RestartRestorePlanner.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

// publishedReport_ is built from the pending_ member, because the parameter has been moved from by
// then; this needs pending_ to be declared before it. Nothing is scheduled here, since
// shared_from_this works only once a shared_ptr owns the run.
RestartRestoreRun::RestartRestoreRun(Runtime& runtime, const AppLog& log, RestartRestorePending pending, std::shared_ptr<RestartRestoreJournal> journal,
                                     std::optional<std::filesystem::path> reportURL, double passInterval, RestartRestoreJournal::WallClock now,
                                     InitializedDesktops initializedDesktops, CensusProvider censusProvider, PassHandler onPass)
    : runtime_(runtime),
      log_(log),
      pending_(std::move(pending)),
      journal_(std::move(journal)),
      reportURL_(std::move(reportURL)),
      passInterval_(passInterval),
      now_(std::move(now)),
      initializedDesktops_(std::move(initializedDesktops)),
      censusProvider_(std::move(censusProvider)),
      onPass_(std::move(onPass)),
      queue_(runtime.makeSerialQueue(kQueueLabel, QualityOfService::utility)),
      publishedReport_(RestartRestoreReport{.trigger = pending_.trigger, .slots = static_cast<std::int64_t>(pending_.content.windows.size())},
                       "corvane.restart-restore.report") {}

void RestartRestoreRun::start() {
    log_.trace("restart-restore.started", {},
               {{"trigger", restartRestoreTriggerName(pending_.trigger)}, {"slots", std::to_string(pending_.content.windows.size())}});
    // The caller waits while the census provider and the pass handler run on the queue, so neither
    // may wait for the calling thread.
    const bool closed = queue_->syncResult([&] {
        startUptime_ = runtime_.uptime();
        return runPass();
    });
    if (!closed) scheduleNextPass(kEarlyPassInterval);
}

RestartRestoreReport RestartRestoreRun::publishedReport() const { return publishedReport_.snapshot(); }

void RestartRestoreRun::scheduleNextPass(double delay) {
    queue_->asyncAfter(delay, [self = shared_from_this()] { self->pass(); });
}

void RestartRestoreRun::pass() {
    if (runPass()) return;
    // Elapsed time counts from the pending record, so a run resumed 60 s after its first start
    // goes to passInterval_ after the one early pass that start schedules.
    scheduleNextPass(elapsedSeconds() < kEarlyPhaseSeconds ? kEarlyPassInterval : passInterval_);
}

double RestartRestoreRun::elapsedSeconds() const { return now_().secondsSinceReferenceDate - pending_.startedAt.secondsSinceReferenceDate; }

bool RestartRestoreRun::runPass() {
    // Keeps close, and with it finishRestore, from running twice.
    if (publishedReport_.withLock([](const RestartRestoreReport& report) { return report.isClosed; })) return true;
    const double elapsed = elapsedSeconds();
    // Without a census the previous outcomes, matches and census stay in force, yet the pass is
    // still counted and the time limits still apply.
    if (auto census = censusProvider_()) {
        std::map<std::string, int> expectedCounts;
        for (const auto& slot : pending_.content.windows) ++expectedCounts[slot.bundleIdentifier];
        const auto settled = settle_.observe(census->windows, census->runTimes, expectedCounts, elapsed);
        outcomes_ = RestartRestorePlanner::plan(pending_.content.windows, pending_.content.spaces, census->windows, census->spaces, settled, matches_);
        // plan has already read matches_ as the previous matches, so it can be rebuilt now. A slot
        // that lost its window drops out.
        matches_.clear();
        for (const auto& [index, outcome] : outcomes_) {
            if (const auto* match = std::get_if<RestartRestoreMatch>(&outcome)) matches_.emplace(index, *match);
        }
        latest_ = std::move(census);
    }
    const bool everyMatchInPlace = std::ranges::none_of(matches_, [](const auto& entry) { return entry.second.needsMove; });
    // A window that still has to move blocks this: three slots with three matches, one of them
    // needing a move, are not resolved. With no saved slots the run ends by time only.
    const bool resolved = !pending_.content.windows.empty() && matches_.size() == pending_.content.windows.size() && everyMatchInPlace;
    publish(elapsed, resolved);
    const bool timedOut = elapsed >= kTimeLimitSeconds || runtime_.uptime() - startUptime_ >= kTimeLimitSeconds;
    const bool isClosed = resolved || timedOut;
    // The handler gets the last pass before close asks which Desktops are initialised, so Desktops
    // it sets up during the call can be counted there.
    onPass_(currentPass(isClosed));
    if (!isClosed) return false;
    close();
    return true;
}

// Totals are computed afresh outside the lock and then replace the old ones; only passes adds up.
// Before the first census outcomes_ is empty and the totals are zero.
void RestartRestoreRun::publish(double elapsed, bool resolved) {
    RestartRestoreReport counts;
    for (const auto& [index, match] : matches_) {
        ++counts.matchesByTier[match.tier];
        if (match.needsMove) ++counts.wouldMove;
    }
    for (const auto& [index, outcome] : outcomes_) {
        std::visit(
            [&]<class Outcome>(const Outcome&) {
                if constexpr (std::is_same_v<Outcome, restart_restore_outcome::Ambiguous>) ++counts.ambiguous;
                if constexpr (std::is_same_v<Outcome, restart_restore_outcome::Unmatched>) ++counts.unmatched;
                if constexpr (std::is_same_v<Outcome, restart_restore_outcome::WaitingForApp>) ++counts.waitingForApp;
                if constexpr (std::is_same_v<Outcome, restart_restore_outcome::DisplayAbsent>) ++counts.displayAbsent;
                if constexpr (std::is_same_v<Outcome, restart_restore_outcome::MissingDesktop>) ++counts.missingDesktops;
            },
            outcome);
    }
    publishedReport_.withLock([&](RestartRestoreReport& report) {
        ++report.passes;
        report.matchesByTier = counts.matchesByTier;
        report.wouldMove = counts.wouldMove;
        report.ambiguous = counts.ambiguous;
        report.unmatched = counts.unmatched;
        report.waitingForApp = counts.waitingForApp;
        report.displayAbsent = counts.displayAbsent;
        report.missingDesktops = counts.missingDesktops;
        if (resolved) report.secondsToResolve = elapsed;
    });
}

RestartRestorePass RestartRestoreRun::currentPass(bool isClosed) const {
    std::map<std::int64_t, const RestartRestoreCensusWindow*> byWindow;
    // latest_ is the census that matches_ was planned from, so the process and Desktop details fit
    // the matches even when this pass had no census.
    if (latest_) {
        for (const auto& window : latest_->windows) byWindow.try_emplace(window.windowID, &window);
    }
    RestartRestorePass pass{.isClosed = isClosed};
    for (const auto& [index, match] : matches_) {
        const auto window = byWindow.find(match.windowID);
        if (window == byWindow.end()) continue;
        pass.matches.push_back({pending_.content.windows[index], match.windowID, window->second->pid, match.needsMove, window->second->desktopKey});
    }
    // The closing pass names no held bundles, which releases applications still waiting when time
    // ran out.
    if (isClosed) return pass;
    for (const auto& [index, outcome] : outcomes_) {
        if (std::holds_alternative<restart_restore_outcome::WaitingForApp>(outcome)) pass.heldBundles.insert(pending_.content.windows[index].bundleIdentifier);
    }
    return pass;
}

void RestartRestoreRun::close() {
    const auto initialized = initializedDesktops_();
    // Slots that never matched stop being carried, and so do matched ones
    // whose Desktop the model now holds itself.
    std::vector<RestartRestoreSlot> keeping;
    for (const auto& [index, match] : matches_) {
        const auto& slot = pending_.content.windows[index];
        if (!initialized.contains(slot.desktopKey)) keeping.push_back(slot);
    }
    if (journal_) journal_->finishRestore(std::move(keeping));
    // Folding keeps the sum of the counts: 2 missing Desktops and 1 slot with an absent display
    // become 3 and 0. The lambda returns a copy, so the file is written without holding the lock.
    const auto closed = publishedReport_.withLock([](RestartRestoreReport& report) {
        report.missingDesktops += report.displayAbsent;
        report.displayAbsent = 0;
        report.unmatched += report.waitingForApp;
        report.waitingForApp = 0;
        report.isClosed = true;
        return report;
    });
    writeReportFile(closed);
    log_.trace("restart-restore.closed", {},
               {{"slots", std::to_string(closed.slots)},
                {"matched", std::to_string(matches_.size())},
                {"wouldMove", std::to_string(closed.wouldMove)},
                {"ambiguous", std::to_string(closed.ambiguous)},
                {"unmatched", std::to_string(closed.unmatched)},
                {"missingDesktops", std::to_string(closed.missingDesktops)},
                {"passes", std::to_string(closed.passes)}});
}

}  // namespace corvane
