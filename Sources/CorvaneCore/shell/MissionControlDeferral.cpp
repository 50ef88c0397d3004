/*
 * Runs work at once when nothing holds it back, and otherwise keeps it by key until a repeating
 * timer finds the presentation over or the time limit reached. The key list holds the order and
 * the map holds the latest work, so both must gain and lose keys together. Release empties all of
 * this state before it runs the work.
 */
#include "CorvaneCore/shell/MissionControlDeferral.hpp"

#include <utility>

namespace corvane {

std::shared_ptr<MissionControlDeferral> MissionControlDeferral::make(Runtime& runtime, const AppLog& log, std::function<bool()> isPresented,
                                                                     std::function<double()> uptime, double pollInterval,
                                                                     double maximumDeferral) {
    // The default clock refers to the runtime without owning it, so the runtime must outlive the
    // deferral.
    if (!uptime) uptime = [&runtime] { return runtime.uptime(); };
    return std::shared_ptr<MissionControlDeferral>(
        new MissionControlDeferral(runtime, log, std::move(isPresented), std::move(uptime), pollInterval, maximumDeferral));
}

MissionControlDeferral::MissionControlDeferral(Runtime& runtime, const AppLog& log, std::function<bool()> isPresented,
                                               std::function<double()> uptime, double pollInterval, double maximumDeferral)
    : runtime_(&runtime),
      log_(&log),
      isPresented_(std::move(isPresented)),
      uptime_(std::move(uptime)),
      pollInterval_(pollInterval),
      maximumDeferral_(maximumDeferral) {}

MissionControlDeferral::~MissionControlDeferral() { stopPolling(); }

void MissionControlDeferral::performOrDefer(std::string_view key, Work work) {
    if (pendingKeys_.empty() && !isPresented_()) {
        work();
        return;
    }

    auto existing = pendingWork_.find(key);
    if (existing == pendingWork_.end()) {
        pendingKeys_.emplace_back(key);
        pendingWork_.emplace(std::string(key), std::move(work));
    } else {
        // Replacing the work leaves its key in place: deferring A, B and then A again runs the
        // newer A first, then B.
        existing->second = std::move(work);
    }

    // Only the first deferral sets the start, so later work does not extend the wait: with a limit
    // of 30 s, work added after 29 s goes out with the rest about a second later.
    if (!deferredSinceUptime_) {
        deferredSinceUptime_ = uptime_();
        log_->trace("mission-control.deferral.started", {}, {{"key", std::string(key)}});
    }
    startPolling();
}

void MissionControlDeferral::startPolling() {
    if (timer_) return;
    // The deferral owns the timer, so a strong reference in the handler would form a cycle and
    // keep both alive.
    std::weak_ptr<MissionControlDeferral> weakSelf = weak_from_this();
    timer_ = runtime_->scheduleRepeatingTimer(runtime_->mainQueue(), pollInterval_, pollInterval_, [weakSelf] {
        // The locked reference keeps the object alive through the poll, even if released work
        // drops its last other owner.
        if (auto self = weakSelf.lock()) self->poll();
    });
}

void MissionControlDeferral::stopPolling() {
    if (!timer_) return;
    timer_->cancel();
    timer_.reset();
}

void MissionControlDeferral::poll() {
    if (pendingKeys_.empty()) {
        stopPolling();
        return;
    }
    // A missing start time cannot be measured against the limit, so it is
    // treated as having reached it rather than holding the work forever.
    const bool withinLimit = deferredSinceUptime_ && uptime_() - *deferredSinceUptime_ < maximumDeferral_;
    // The limit is judged first. With a start at 100 and a limit of 30, a poll at 129.9 still asks
    // whether the presentation is up, while one at 130 releases without asking.
    if (withinLimit) {
        if (isPresented_()) return;
        release(false);
    } else {
        release(true);
    }
}

void MissionControlDeferral::release(bool expired) {
    // Back to idle before any work runs: work that defers again starts a
    // new deferral of its own.
    std::vector<std::string> keys = std::exchange(pendingKeys_, {});
    std::map<std::string, Work, std::less<>> work = std::exchange(pendingWork_, {});
    deferredSinceUptime_.reset();
    stopPolling();

    std::string joinedKeys;
    for (const std::string& key : keys) {
        if (!joinedKeys.empty()) joinedKeys += ",";
        joinedKeys += key;
    }
    log_->trace("mission-control.deferral.released", {}, {{"keys", joinedKeys}, {"expired", expired ? "true" : "false"}});

    // Walks the key list because the map would give alphabetical order instead of first-deferred
    // order.
    for (const std::string& key : keys) {
        auto entry = work.find(key);
        if (entry != work.end() && entry->second) entry->second();
    }
}

}  // namespace corvane
