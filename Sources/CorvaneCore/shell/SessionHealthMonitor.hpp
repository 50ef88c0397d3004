#pragma once

// Running counters of the whole session, fed by every trace event. When
// focus or closure work gets slow or keeps failing it records an incident
// with the observations that led to it; it never changes what the window
// manager does.

#include "CorvaneCore/shell/FocusHealthSample.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class SessionHealthMonitor {
public:
    struct Observation {
        double uptime = 0;
        std::string kind;
        std::optional<double> durationMilliseconds;
        int failureCount = 0;
        bool operator==(const Observation&) const = default;
    };

    struct Incident {
        std::string trigger;
        double uptime = 0;
        // The recent observations at that moment, the triggering one last.
        std::vector<Observation> observations;
        bool operator==(const Incident&) const = default;
    };

    struct State {
        std::uint64_t events = 0;
        std::map<std::string, std::uint64_t> counts;
        std::map<std::string, double> maxima;
        std::vector<Observation> recent;
        std::vector<Incident> incidents;
        std::vector<double> failures;
        std::optional<double> lastIncidentUptime;
        std::uint64_t suppressed = 0;
    };

    struct Snapshot {
        std::string scope;
        std::uint64_t observedEventCount = 0;
        std::map<std::string, std::uint64_t> counts;
        std::map<std::string, double> maximumMilliseconds;
        std::uint64_t suppressedIncidentCount = 0;
        std::vector<Incident> incidents;
        bool operator==(const Snapshot&) const = default;
    };

    static constexpr int kDefaultIncidentLimit = 8;
    static constexpr std::size_t kRecentObservationLimit = 24;
    static constexpr std::size_t kFailureBurstSize = 3;
    static constexpr double kFailureWindowSeconds = 10;
    static constexpr double kIncidentSuppressionSeconds = 5;
    static constexpr double kClosureVerificationIncidentMilliseconds = 1500;
    static constexpr double kSlowWorkIncidentMilliseconds = 500;

    explicit SessionHealthMonitor(int incidentLimit = kDefaultIncidentLimit) : incidentLimit_(incidentLimit) {}

    // Counts and classifies one event; callable from any thread.
    void record(std::string_view event, const TraceDetails& details, double uptime);

    // The counters for the diagnostics export, copied in one critical section.
    Snapshot snapshot(std::string scope) const;

    State state() const { return state_.snapshot(); }
    int incidentLimit() const { return incidentLimit_; }

private:
    struct Classification {
        std::string kind;
        std::optional<double> durationMilliseconds;
        int failureCount = 0;
    };

    static std::optional<Classification> classify(std::string_view event, const FocusHealthSample& sample);
    static bool isIncidentDue(const Classification& classification, const FocusHealthSample& sample, const State& state);
    void apply(State& state, const Classification& classification, const FocusHealthSample& sample, double uptime) const;

    int incidentLimit_;
    StateLocked<State> state_{{}, "session-health"};
};

void to_json(nlohmann::json& json, const SessionHealthMonitor::Observation& observation);
void from_json(const nlohmann::json& json, SessionHealthMonitor::Observation& observation);
void to_json(nlohmann::json& json, const SessionHealthMonitor::Incident& incident);
void from_json(const nlohmann::json& json, SessionHealthMonitor::Incident& incident);
void to_json(nlohmann::json& json, const SessionHealthMonitor::Snapshot& snapshot);
void from_json(const nlohmann::json& json, SessionHealthMonitor::Snapshot& snapshot);

}  // namespace corvane
