#pragma once

// Condenses the samples of the buffered trace events into distributions for
// the diagnostics export, and compares a launch destination with the native
// Desktop selection. Pure functions over copies; no state, no lock.

#include "CorvaneCore/shell/FocusHealthSample.hpp"

#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace corvane {

namespace FocusHealthSummary {

// The summary of the samples in buffer order. (`export` is a C++ keyword.)
nlohmann::json exportSummary(const std::vector<FocusHealthSample>& samples);

// "sampleCount", "p50", "p95" and "maximum" of the values; the percentiles
// and the maximum are null when there are no values.
nlohmann::json distribution(std::vector<double> values);

// Whether the launch destination differs from the native selection, from a
// launch diagnostics object holding "destinationDisplay", "destinationSpace",
// "selectedDisplay" and "selectedSpace".
nlohmann::json selectionComparison(const nlohmann::json& launchDiagnostics);

}  // namespace FocusHealthSummary

}  // namespace corvane
