#pragma once

// Where the next window of a process should be enrolled, and why: captured
// as provisional (no window key), promoted to an exact intent when its
// window is seen, completed when the window is enrolled.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// Why an intent chose its WorkArea.
struct AutomaticEnrollmentIntentEvidence {
    struct VerifiedTrackedFocus {
        Uuid trackingID{};
        friend bool operator==(const VerifiedTrackedFocus&, const VerifiedTrackedFocus&) = default;
    };
    struct SelectedWorkArea {
        friend bool operator==(const SelectedWorkArea&, const SelectedWorkArea&) = default;
    };
    struct LogicalLaunchDestination {
        friend bool operator==(const LogicalLaunchDestination&, const LogicalLaunchDestination&) = default;
    };

    std::variant<VerifiedTrackedFocus, SelectedWorkArea, LogicalLaunchDestination> value{SelectedWorkArea{}};

    friend bool operator==(const AutomaticEnrollmentIntentEvidence&, const AutomaticEnrollmentIntentEvidence&) = default;

    // One key, the case name, holding the case's payload as an object.
    nlohmann::json toJSON() const;
    static AutomaticEnrollmentIntentEvidence fromJSON(const JSONValueReader& reader);
};

struct AutomaticEnrollmentIntent {
    Uuid id{};
    // The Desktop key of the intent's Desktop.
    std::string profileID{};
    std::uint64_t activeSpaceID = 0;
    std::string displayIdentifier{};
    std::uint64_t spaceGeneration = 0;
    std::int32_t pid = 0;
    // Absent on a provisional intent.
    std::optional<AutomaticWindowKey> windowKey{};
    std::optional<Date> processLaunchDate{};
    std::int64_t destinationWorkAreaID = 0;
    AutomaticEnrollmentIntentEvidence evidence{};
    ManagedWindowEventKind triggerKind{};
    double firstObservedAtUptime = 0;
    bool wasFocusedWhenResolved = false;
    std::optional<Uuid> launchSessionID{};
    std::optional<Uuid> launchDestinationRevision{};

    friend bool operator==(const AutomaticEnrollmentIntent&, const AutomaticEnrollmentIntent&) = default;

    // Keys named after the fields; the four optional ones only when present.
    nlohmann::json toJSON() const;
    static AutomaticEnrollmentIntent fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
