/*
 * Sorts trace events into kinds, keeps totals per kind and a short history, and turns slow work or
 * bursts of failures into incidents. record() classifies before it takes the lock; apply() then
 * updates totals, history and the failure window before it asks whether an incident is due. That
 * order matters, because the incident copies the history and the burst test counts the present
 * failure. The JSON functions at the end convert the results both ways.
 */
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace corvane {

namespace {

// Counters of a long session stop at the largest value instead of wrapping
// to a small, misleading one.
void addSaturating(std::uint64_t& counter, std::uint64_t amount = 1) {
    constexpr auto kMaximum = std::numeric_limits<std::uint64_t>::max();
    // Compared against the room left, since the sum itself would already have wrapped.
    counter = counter > kMaximum - amount ? kMaximum : counter + amount;
}

template <class T>
void dropOldestBeyond(std::vector<T>& list, std::size_t limit) {
    if (list.size() > limit) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - limit));
}

}  // namespace

// Nothing returned means the event adds to the overall total alone. Verification events share one
// kind, while some others keep their own name as the kind. A duration the sample lacks stays
// absent: the event is still counted but cannot be due for slowness.
std::optional<SessionHealthMonitor::Classification> SessionHealthMonitor::classify(std::string_view event, const FocusHealthSample& sample) {
    if (event == "focus.wait.failed-or-timed-out" || event == "autotile.candidate.failed" || event == "automatic-frame-rejection.recorded") {
        return Classification{std::string(event), std::nullopt, 1};
    }
    // The failure count comes from the sample, so a correction without failed responses is counted
    // but adds nothing to the failure window.
    if (event == "focus.correction") return Classification{std::string(event), std::nullopt, sample.correctionAXFailureResponses};
    if (isProvisionalFocusVerificationEvent(event)) return Classification{"closure-verification", sample.closureVerificationMilliseconds, 0};
    if (event == "workspace.window-closure.retirement-capture") return Classification{"retirement-capture", sample.retirementCaptureMilliseconds, 0};
    if (event == "workspace.window-closure.retirement-commit-admitted") {
        return Classification{"retirement-queue-wait", sample.retirementCommitQueueWaitMilliseconds, 0};
    }
    if (event == "workspace.visible-desktop.initialization-withheld" || event == "workspace.window-lifecycle.completed") {
        return Classification{std::string(event), std::nullopt, 0};
    }
    return std::nullopt;
}

bool SessionHealthMonitor::isIncidentDue(const Classification& classification, const FocusHealthSample& sample, const State& state) {
    if (classification.durationMilliseconds) {
        // Verification is allowed more time than the other timed kinds: 600 ms is due for a
        // capture but not for a verification.
        double threshold = classification.kind == "closure-verification" ? kClosureVerificationIncidentMilliseconds : kSlowWorkIncidentMilliseconds;
        if (*classification.durationMilliseconds >= threshold) return true;
    }
    if (sample.focusWaitFailedOrTimedOut) return true;
    // The list is cut to the burst size, so equality means at least that many failures in the
    // window. The present event must be a failure itself, or a harmless one following a burst
    // would be due as well.
    return classification.failureCount > 0 && state.failures.size() == kFailureBurstSize;
}

void SessionHealthMonitor::record(std::string_view event, const TraceDetails& details, double uptime) {
    // Dropped before it is even counted: a NaN time would make the window and suppression
    // comparisons below meaningless.
    if (!std::isfinite(uptime) || uptime < 0) return;
    FocusHealthSample sample(event, details, uptime);
    std::optional<Classification> classification = classify(event, sample);
    state_.withLock([&](State& state) {
        addSaturating(state.events);
        if (classification) apply(state, *classification, sample, uptime);
    });
}

void SessionHealthMonitor::apply(State& state, const Classification& classification, const FocusHealthSample& sample, double uptime) const {
    addSaturating(state.counts[classification.kind]);
    if (classification.durationMilliseconds) {
        double& maximum = state.maxima[classification.kind];
        maximum = std::max(maximum, *classification.durationMilliseconds);
    }

    state.recent.push_back(Observation{uptime, classification.kind, classification.durationMilliseconds, classification.failureCount});
    dropOldestBeyond(state.recent, kRecentObservationLimit);

    // Times later than the present one can appear when events arrive out of order, and they go
    // too. At uptime 20 a failure from 10 stays and one from 9.9 is dropped.
    std::erase_if(state.failures, [&](double failure) { return failure > uptime || uptime - failure > kFailureWindowSeconds; });
    if (classification.failureCount > 0) {
        // One entry per event, whatever its failure count: a correction with five failed responses
        // is still one step towards the burst of three.
        state.failures.push_back(uptime);
        dropOldestBeyond(state.failures, kFailureBurstSize);
    }

    if (!isIncidentDue(classification, sample, state)) return;
    // Measured from the last recorded incident; suppressed ones do not extend the pause. After an
    // incident at 100, one due at 104 is only counted and one at 105 is recorded.
    if (state.lastIncidentUptime && uptime - *state.lastIncidentUptime < kIncidentSuppressionSeconds) {
        addSaturating(state.suppressed);
        return;
    }
    state.lastIncidentUptime = uptime;
    state.incidents.push_back(Incident{classification.kind, uptime, state.recent});
    // A negative limit becomes zero first; cast directly it would turn into a huge size and
    // nothing would ever be dropped. With zero no incident is kept, yet suppression still runs.
    dropOldestBeyond(state.incidents, static_cast<std::size_t>(std::max(incidentLimit_, 0)));
}

SessionHealthMonitor::Snapshot SessionHealthMonitor::snapshot(std::string scope) const {
    Snapshot snapshot;
    snapshot.scope = std::move(scope);
    state_.withLock([&](const State& state) {
        snapshot.observedEventCount = state.events;
        snapshot.counts = state.counts;
        snapshot.maximumMilliseconds = state.maxima;
        snapshot.suppressedIncidentCount = state.suppressed;
        snapshot.incidents = state.incidents;
    });
    return snapshot;
}

void to_json(nlohmann::json& json, const SessionHealthMonitor::Observation& observation) {
    json = nlohmann::json{{"uptime", observation.uptime}, {"kind", observation.kind}, {"failureCount", observation.failureCount}};
    if (observation.durationMilliseconds) json["durationMilliseconds"] = *observation.durationMilliseconds;
}

void from_json(const nlohmann::json& json, SessionHealthMonitor::Observation& observation) {
    json.at("uptime").get_to(observation.uptime);
    json.at("kind").get_to(observation.kind);
    json.at("failureCount").get_to(observation.failureCount);
    // The target may hold an earlier value, so a missing or null key has to clear it.
    observation.durationMilliseconds.reset();
    if (auto found = json.find("durationMilliseconds"); found != json.end() && !found->is_null()) observation.durationMilliseconds = found->get<double>();
}

void to_json(nlohmann::json& json, const SessionHealthMonitor::Incident& incident) {
    json = nlohmann::json{{"trigger", incident.trigger}, {"uptime", incident.uptime}, {"observations", incident.observations}};
}

void from_json(const nlohmann::json& json, SessionHealthMonitor::Incident& incident) {
    json.at("trigger").get_to(incident.trigger);
    json.at("uptime").get_to(incident.uptime);
    json.at("observations").get_to(incident.observations);
}

void to_json(nlohmann::json& json, const SessionHealthMonitor::Snapshot& snapshot) {
    json = nlohmann::json{
        {"scope", snapshot.scope},
        {"observedEventCount", snapshot.observedEventCount},
        {"counts", snapshot.counts},
        {"maximumMilliseconds", snapshot.maximumMilliseconds},
        {"suppressedIncidentCount", snapshot.suppressedIncidentCount},
        {"incidents", snapshot.incidents},
    };
}

// Every key is required: at() throws on a missing one, and the fields read before it keep their
// new values.
void from_json(const nlohmann::json& json, SessionHealthMonitor::Snapshot& snapshot) {
    json.at("scope").get_to(snapshot.scope);
    json.at("observedEventCount").get_to(snapshot.observedEventCount);
    json.at("counts").get_to(snapshot.counts);
    json.at("maximumMilliseconds").get_to(snapshot.maximumMilliseconds);
    json.at("suppressedIncidentCount").get_to(snapshot.suppressedIncidentCount);
    json.at("incidents").get_to(snapshot.incidents);
}

}  // namespace corvane
