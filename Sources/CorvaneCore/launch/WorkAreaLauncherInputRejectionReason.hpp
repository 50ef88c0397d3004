/*
 * Each reason exists in three parallel forms: the enumerator, its case name and its raw text. They
 * are tied together only by position, and both conversions at the end index the raw text table.
 */
#pragma once

// Why a launcher input did not become a launch session. The raw value is the
// text written in traces and appended to a superseded destination's reason.

#include <array>
#include <optional>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

// A new reason needs an entry at the same position in both tables, and both array sizes raised.
enum class WorkAreaLauncherInputRejectionReason {
    noCurrentDestination,
    launcherProcessUnregistered,
    launcherProcessEpochMismatch,
    launcherPanelNotOnscreen,
    ambiguousLauncherWindows,
    launcherPanelLayerIneligible,
    keyboardPanelEvidenceInsufficient,
    launcherPanelHitTestMiss,
    destinationRevisionChanged,
    launcherConfigurationChanged,
    interactionProofTimeout,
    destinationSessionValidationFailure,
};

template <>
struct CaseNames<WorkAreaLauncherInputRejectionReason> {
    static constexpr std::array<std::string_view, 12> names{
        "noCurrentDestination",         "launcherProcessUnregistered",  "launcherProcessEpochMismatch",      "launcherPanelNotOnscreen",
        "ambiguousLauncherWindows",     "launcherPanelLayerIneligible", "keyboardPanelEvidenceInsufficient", "launcherPanelHitTestMiss",
        "destinationRevisionChanged",   "launcherConfigurationChanged", "interactionProofTimeout",           "destinationSessionValidationFailure",
    };
};

namespace launcher_rejection {
// Too many entries fail to compile, but a missing one only leaves an empty text at the end.
inline constexpr std::array<std::string_view, 12> kRawValues{
    "no-current-destination",       "launcher-process-unregistered",  "launcher-process-epoch-mismatch",     "launcher-panel-not-onscreen",
    "ambiguous-launcher-windows",   "launcher-panel-layer-ineligible", "keyboard-panel-evidence-insufficient", "launcher-panel-hit-test-miss",
    "destination-revision-changed", "launcher-configuration-changed", "interaction-proof-timeout",           "destination-session-validation-failure",
};
}  // namespace launcher_rejection

// The enumerator's position is the index: interactionProofTimeout is 10 and gives
// "interaction-proof-timeout". There is no range check, so the value must be a declared
// enumerator.
inline std::string_view rawValue(WorkAreaLauncherInputRejectionReason reason) {
    return launcher_rejection::kRawValues[static_cast<std::size_t>(reason)];
}

// Only an exact match counts, so the case name "launcherPanelNotOnscreen" gives none while
// "launcher-panel-not-onscreen" gives the reason.
inline std::optional<WorkAreaLauncherInputRejectionReason> workAreaLauncherInputRejectionReasonFromRawValue(std::string_view text) {
    for (std::size_t index = 0; index < launcher_rejection::kRawValues.size(); ++index) {
        if (launcher_rejection::kRawValues[index] == text) return static_cast<WorkAreaLauncherInputRejectionReason>(index);
    }
    return std::nullopt;
}

}  // namespace corvane
