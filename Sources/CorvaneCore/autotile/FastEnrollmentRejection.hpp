#pragma once

// Why the focused window of an activated application cannot be enrolled by
// the fast path; the text of each case is its name.

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/workspace/ConfirmedEnrollmentCandidate.hpp"

namespace corvane {

enum class FastEnrollmentRejection {
    staleActivation,
    managementUnavailable,
    profileUninitialized,
    explicitOperationActive,
    focusTransitionActive,
    focusChanged,
    focusedWindowUnavailable,
    targetPIDMismatch,
    windowServerWindowMissing,
    windowServerWindowAmbiguous,
    identityAmbiguous,
    invalidLiveness,
    axFrameUnavailable,
    axWindowServerMismatch,
    processEpochUnavailable,
    alreadyTracked,
    unmanageable,
    displayUnavailable,
    notVisible,
    membershipUnavailable,
    membershipAmbiguous,
    membershipMismatch,
    destinationUnavailable,
    targetFrameInvalid,
};

template <>
struct CaseNames<FastEnrollmentRejection> {
    static constexpr std::array<std::string_view, 24> names{
        "staleActivation",         "managementUnavailable",      "profileUninitialized",        "explicitOperationActive",
        "focusTransitionActive",   "focusChanged",               "focusedWindowUnavailable",    "targetPIDMismatch",
        "windowServerWindowMissing", "windowServerWindowAmbiguous", "identityAmbiguous",         "invalidLiveness",
        "axFrameUnavailable",      "axWindowServerMismatch",     "processEpochUnavailable",     "alreadyTracked",
        "unmanageable",            "displayUnavailable",         "notVisible",                  "membershipUnavailable",
        "membershipAmbiguous",     "membershipMismatch",         "destinationUnavailable",      "targetFrameInvalid"};
};

// The case whose name is `text`; none for any other text.
inline std::optional<FastEnrollmentRejection> fastEnrollmentRejection(std::string_view text) {
    return caseNamed<FastEnrollmentRejection>(text);
}

// Either a window the fast path may enrol or why not.
using FastEnrollmentCandidateResult = std::variant<ConfirmedEnrollmentCandidate, FastEnrollmentRejection>;

}  // namespace corvane
