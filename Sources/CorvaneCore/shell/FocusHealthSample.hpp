#pragma once

// The timing and failure facts of one trace event that the focus health
// summary condenses. One sample is kept beside each buffered trace line.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using TraceDetails = std::map<std::string, std::string>;

struct FocusHealthSample {
    double uptime = 0;
    std::optional<double> closureVerificationMilliseconds;
    std::optional<double> retirementCaptureMilliseconds;
    std::optional<double> retirementCommitQueueWaitMilliseconds;
    bool focusWaitFailedOrTimedOut = false;
    int correctionAXFailureResponses = 0;
    int correctionAXCannotCompleteResponses = 0;
    bool initializationWithheld = false;

    FocusHealthSample() = default;
    FocusHealthSample(std::string_view event, const TraceDetails& details, double uptime);

    bool operator==(const FocusHealthSample&) const = default;

    // A duration detail in milliseconds: the whole text must be a number, and
    // a negative, infinite or NaN result counts as no duration.
    static std::optional<double> parseDuration(const TraceDetails& details, const std::string& key);
};

// The three events that report the time from a closure to verified focus.
bool isProvisionalFocusVerificationEvent(std::string_view event);

}  // namespace corvane
