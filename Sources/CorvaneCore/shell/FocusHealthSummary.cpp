/*
 * Builds the JSON objects of the focus health export from samples already condensed. exportSummary
 * gathers the present values of a duration field, hands them to distribution, and adds counts,
 * sums and the uptime range; a figure without data becomes null instead of zero.
 * selectionComparison is independent of the samples and reads only the launch diagnostics it is
 * given.
 */
#include "CorvaneCore/shell/FocusHealthSummary.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

namespace corvane::FocusHealthSummary {

namespace {

// The value at index (n - 1) * p, rounded half away from zero.
nlohmann::json percentile(const std::vector<double>& sorted, double p) {
    // Needed before the index is computed: size() - 1 on an empty vector would wrap to a huge
    // unsigned number.
    if (sorted.empty()) return nullptr;
    // The result is a value that was really measured, with no interpolation. Four values at p =
    // 0.5 give 1.5, rounded to index 2, the third smallest; ten values at 0.95 give 8.55, rounded
    // to index 9, the largest.
    auto index = static_cast<std::size_t>(std::round(static_cast<double>(sorted.size() - 1) * p));
    return sorted[std::min(index, sorted.size() - 1)];
}

// Samples without the field are left out instead of counted as zero, so a distribution's
// sampleCount may be far below the retained event count.
std::vector<double> presentValues(const std::vector<FocusHealthSample>& samples, std::optional<double> FocusHealthSample::*field) {
    std::vector<double> values;
    for (const FocusHealthSample& sample : samples) {
        if (sample.*field) values.push_back(*(sample.*field));
    }
    return values;
}

// Compares the uptimes themselves and does not rely on the order of the samples. Null results when
// no sample has a finite uptime.
nlohmann::json uptimeBound(const std::vector<FocusHealthSample>& samples, bool newest) {
    std::optional<double> bound;
    for (const FocusHealthSample& sample : samples) {
        // A NaN taken as the first bound would stay there, since comparisons with NaN are false.
        if (!std::isfinite(sample.uptime)) continue;
        if (!bound || (newest ? sample.uptime > *bound : sample.uptime < *bound)) bound = sample.uptime;
    }
    return bound ? nlohmann::json(*bound) : nlohmann::json(nullptr);
}

// A value that is not an object, a missing key, a value of another type and an empty text all give
// nothing, so malformed diagnostics do not throw here.
std::optional<std::string> nonEmptyText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    auto text = found->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

nlohmann::json distribution(std::vector<double> values) {
    // Both percentile and the maximum taken from the back rely on ascending order. The vector is a
    // copy, so the caller's order is untouched.
    std::ranges::sort(values);
    return nlohmann::json{
        {"sampleCount", values.size()},
        {"p50", percentile(values, 0.50)},
        {"p95", percentile(values, 0.95)},
        {"maximum", values.empty() ? nlohmann::json(nullptr) : nlohmann::json(values.back())},
    };
}

nlohmann::json exportSummary(const std::vector<FocusHealthSample>& samples) {
    auto countWhere = [&](auto predicate) { return std::ranges::count_if(samples, predicate); };
    auto sumOf = [&](int FocusHealthSample::*field) {
        // The 64-bit start value keeps the running total from overflowing the int of the single
        // counters.
        return std::accumulate(samples.begin(), samples.end(), std::int64_t{0}, [&](std::int64_t sum, const FocusHealthSample& sample) { return sum + sample.*field; });
    };
    return nlohmann::json{
        {"scope", "retained-trace-events"},
        {"retainedEventCount", samples.size()},
        {"oldestUptime", uptimeBound(samples, false)},
        {"newestUptime", uptimeBound(samples, true)},
        {"closureVerificationMilliseconds", distribution(presentValues(samples, &FocusHealthSample::closureVerificationMilliseconds))},
        {"retirementCaptureMilliseconds", distribution(presentValues(samples, &FocusHealthSample::retirementCaptureMilliseconds))},
        {"retirementCommitQueueWaitMilliseconds", distribution(presentValues(samples, &FocusHealthSample::retirementCommitQueueWaitMilliseconds))},
        {"focusWaitFailedOrTimedOutEvents", countWhere([](const FocusHealthSample& sample) { return sample.focusWaitFailedOrTimedOut; })},
        {"correctionAXFailureResponses", sumOf(&FocusHealthSample::correctionAXFailureResponses)},
        {"correctionAXCannotCompleteResponses", sumOf(&FocusHealthSample::correctionAXCannotCompleteResponses)},
        {"initializationWithheldEvents", countWhere([](const FocusHealthSample& sample) { return sample.initializationWithheld; })},
    };
}

nlohmann::json selectionComparison(const nlohmann::json& launchDiagnostics) {
    auto destinationDisplay = nonEmptyText(launchDiagnostics, "destinationDisplay");
    auto destinationSpace = nonEmptyText(launchDiagnostics, "destinationSpace");
    auto selectedDisplay = nonEmptyText(launchDiagnostics, "selectedDisplay");
    auto selectedSpace = nonEmptyText(launchDiagnostics, "selectedSpace");
    // One missing part makes the comparison unavailable; the answer is then null, so that it
    // cannot be mistaken for "does not differ".
    if (!destinationDisplay || !destinationSpace || !selectedDisplay || !selectedSpace) {
        return nlohmann::json{{"available", false}, {"launchDestinationDiffersFromNativeSelection", nullptr}};
    }
    // Display identifiers are compared without regard to ASCII case, Space identifiers exactly. A
    // difference in either one is enough.
    bool differs = !sameDisplayIdentifier(*destinationDisplay, *selectedDisplay) || *destinationSpace != *selectedSpace;
    return nlohmann::json{{"available", true}, {"launchDestinationDiffersFromNativeSelection", differs}};
}

}  // namespace corvane::FocusHealthSummary
