/*
 * Holds each decision as a variant of four small structs, so a disposition has exactly one outcome
 * and only the payload that belongs to it: a whole authorisation, or a reason from that outcome's
 * own enum. Beside each reason enum stands a CaseNames table with the hyphenated text for its
 * cases. Equality is by value all the way down.
 */
#pragma once

// What the retirement coordinator decided for one observed window: removal
// authorised, more evidence awaited, the window recovered, or the evidence
// invalidated. Declared here as the value records its callers receive.

#include <array>
#include <string_view>
#include <variant>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

// The values run from 0 in declaration order and the table below follows the same order:
// captureEmpty is 1 and names[1] is "capture-empty". A case added in the middle needs its text at
// the same position.
enum class WindowRetirementAwaitingReason {
    exactCGStillPresent,
    captureEmpty,
    capturePartial,
    captureUnstable,
    captureSignatureUnavailable,
    targetProcessEvidenceUnavailable,
    axLivenessUnknown,
    firstAbsenceSample,
    additionalTimeSeparatedObservationRequired,
    retirementQuarantine,
};

template <>
struct CaseNames<WindowRetirementAwaitingReason> {
    // The length is written out. Too many names fail to compile, but too few leave empty strings
    // at the end without an error, so the 10 must grow with the enum.
    static constexpr std::array<std::string_view, 10> names{"exact-cg-still-present",
                                                            "capture-empty",
                                                            "capture-partial",
                                                            "capture-unstable",
                                                            "capture-signature-unavailable",
                                                            "target-process-evidence-unavailable",
                                                            "ax-liveness-unknown",
                                                            "first-absence-sample",
                                                            "additional-time-separated-observation-required",
                                                            "retirement-quarantine"};
};

enum class WindowRetirementRecoveryReason { retainedAXWrapperValid, freshExactWrapper, exactCGPresent, exactCGReappearedAfterAbsence };

template <>
struct CaseNames<WindowRetirementRecoveryReason> {
    static constexpr std::array<std::string_view, 4> names{"retained-ax-wrapper-valid", "fresh-exact-wrapper", "exact-cg-present",
                                                           "exact-cg-reappeared-after-absence"};
};

enum class WindowRetirementInvalidationReason {
    nativeIdentityUnavailable,
    processIdentityMismatch,
    destructionEvidenceUnavailable,
    initialCGPresenceDeadlineExpired,
};

template <>
struct CaseNames<WindowRetirementInvalidationReason> {
    static constexpr std::array<std::string_view, 4> names{"native-identity-unavailable", "process-identity-mismatch",
                                                           "destruction-evidence-unavailable", "initial-cg-presence-deadline-expired"};
};

// Default construction picks the first alternative, Authorized, with a default authorisation, so
// code that builds a disposition must set the value itself.
struct WindowRetirementObservationDisposition {
    struct Authorized {
        WindowRetirementAuthorization authorization;
        friend bool operator==(const Authorized&, const Authorized&) = default;
    };
    struct AwaitingCorroboration {
        WindowRetirementAwaitingReason reason;
        friend bool operator==(const AwaitingCorroboration&, const AwaitingCorroboration&) = default;
    };
    struct Recovered {
        WindowRetirementRecoveryReason reason;
        friend bool operator==(const Recovered&, const Recovered&) = default;
    };
    struct Invalidated {
        WindowRetirementInvalidationReason reason;
        friend bool operator==(const Invalidated&, const Invalidated&) = default;
    };
    using Case = std::variant<Authorized, AwaitingCorroboration, Recovered, Invalidated>;

    Case value;

    // The variant compares which alternative is held before its payload. Two Authorized values are
    // equal only if the whole authorisation matches, its id and issue time included.
    friend bool operator==(const WindowRetirementObservationDisposition&, const WindowRetirementObservationDisposition&) = default;
};

}  // namespace corvane
