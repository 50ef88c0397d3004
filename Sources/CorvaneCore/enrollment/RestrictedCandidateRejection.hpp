#pragma once

// Why the event-driven enrollment of one candidate window was refused. The
// text of each case is its name; it is what traces, diagnostics and coded
// records carry, so the order and the names are part of the stored form.

#include <array>
#include <optional>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class RestrictedCandidateRejection {
    activeSpaceUnavailable,
    activeSpaceChanged,
    managementUnavailable,
    managementPaused,
    explicitOperation,
    focusTransition,
    shutdown,
    profileUninitialized,
    noCandidate,
    candidateNotFocused,
    windowServerMissing,
    windowServerAmbiguous,
    axFrameUnavailable,
    geometryMismatch,
    membershipUnavailable,
    membershipMismatch,
    membershipAmbiguous,
    unmanageable,
    excluded,
    nativeFullScreen,
    displayUnavailable,
    destinationUnavailable,
    targetFrameInvalid,
    processEpochUnavailable,
    alreadyTracked,
    identityAmbiguous,
    observerNotReady,
    captureScopeMismatch,
    routingHintMissing,
    routingHintContradicted,
    routingProcessRelaunched,
    ruleMetadataPending,
};

template <>
struct CaseNames<RestrictedCandidateRejection> {
    static constexpr std::array<std::string_view, 32> names{
        "activeSpaceUnavailable", "activeSpaceChanged",      "managementUnavailable",    "managementPaused",
        "explicitOperation",      "focusTransition",         "shutdown",                 "profileUninitialized",
        "noCandidate",            "candidateNotFocused",     "windowServerMissing",      "windowServerAmbiguous",
        "axFrameUnavailable",     "geometryMismatch",        "membershipUnavailable",    "membershipMismatch",
        "membershipAmbiguous",    "unmanageable",            "excluded",                 "nativeFullScreen",
        "displayUnavailable",     "destinationUnavailable",  "targetFrameInvalid",       "processEpochUnavailable",
        "alreadyTracked",         "identityAmbiguous",       "observerNotReady",         "captureScopeMismatch",
        "routingHintMissing",     "routingHintContradicted", "routingProcessRelaunched", "ruleMetadataPending"};
};

// The case whose name is exactly `text`; none for any other text.
inline std::optional<RestrictedCandidateRejection> restrictedCandidateRejection(std::string_view text) {
    return caseNamed<RestrictedCandidateRejection>(text);
}

}  // namespace corvane
