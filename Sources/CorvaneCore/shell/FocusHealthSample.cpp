/*
 * Reduces one trace event to the few numbers and flags the summary needs. The constructor picks a
 * branch by event name and reads only that event's details through parseDuration; an event it does
 * not know leaves the defaults, with just the uptime set. A detail that is missing or malformed
 * leaves its duration empty instead of failing.
 */
#include "CorvaneCore/shell/FocusHealthSample.hpp"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

// Accessibility results of a focus correction that are not failures.
bool isSuccessfulCorrectionResponse(const std::string& result) { return result == "success" || result == "unchanged"; }

}  // namespace

bool isProvisionalFocusVerificationEvent(std::string_view event) {
    return event == "workspace.window-closure.provisional-focus-verified" ||
           event == "workspace.window-closure.provisional-focus-already-current" ||
           event == "workspace.window-closure.provisional-launch-focus-verified";
}

std::optional<double> FocusHealthSample::parseDuration(const TraceDetails& details, const std::string& key) {
    auto found = details.find(key);
    if (found == details.end()) return std::nullopt;
    std::string_view text = found->second;
    // A leading plus is a valid number; from_chars alone would refuse it.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "12ms" parses as 12 with text left
    // over; the end check turns that into no duration.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan", which would spoil later sorting and percentiles.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

FocusHealthSample::FocusHealthSample(std::string_view event, const TraceDetails& details, double uptime) : uptime(uptime) {
    if (isProvisionalFocusVerificationEvent(event)) {
        closureVerificationMilliseconds = parseDuration(details, "closeToVerificationLatencyMs");
    } else if (event == "workspace.window-closure.retirement-capture") {
        retirementCaptureMilliseconds = parseDuration(details, "elapsedMs");
    } else if (event == "workspace.window-closure.retirement-commit-admitted") {
        retirementCommitQueueWaitMilliseconds = parseDuration(details, "queueWaitMs");
    } else if (event == "focus.wait.failed-or-timed-out") {
        focusWaitFailedOrTimedOut = true;
    } else if (event == "focus.correction") {
        // The two results count separately: "cannotComplete" for both adds 2 to either counter. A
        // result that is absent is no failure.
        for (const char* key : {"focusResult", "raiseResult"}) {
            auto found = details.find(key);
            if (found == details.end() || isSuccessfulCorrectionResponse(found->second)) continue;
            correctionAXFailureResponses += 1;
            if (found->second == "cannotComplete") correctionAXCannotCompleteResponses += 1;
        }
    } else if (event == "workspace.visible-desktop.initialization-withheld") {
        initializationWithheld = true;
    }
}

}  // namespace corvane
