/*
 * Builds the trace text of a decline reason from a table indexed by its kind, plus the
 * sub-reason's name for the two retirement kinds.
 */
#include "CorvaneCore/closure/WindowClosurePreflightDeclineReason.hpp"

#include <array>
#include <string_view>

namespace corvane {

namespace {

// The order must match `Kind`: `reservationExpired` has value 4 and picks "reservation-expired". A
// kind inserted midway shifts every later text. The first two entries end in a hyphen because a
// sub-reason follows.
constexpr std::array<std::string_view, 19> kDeclineReasonTexts{
    "retirement-recovered-",           "retirement-invalidated-",         "invalid-destruction-event",
    "reservation-unavailable",         "reservation-expired",             "operation-generation-changed",
    "explicit-operation-active",       "known-intent-changed",            "management-unavailable",
    "active-profile-unavailable",      "active-space-changed",            "canonical-identity-changed",
    "work-area-placement-changed",     "process-epoch-changed",           "focus-authorization-unavailable",
    "only-parked-successors",          "local-focus-correlation-changed", "fallback-correlation-unreconciled",
    "lease-rejected",
};

}  // namespace

std::string WindowClosurePreflightDeclineReason::diagnosticValue() const {
    // The cast is unchecked, so `kind` must be a declared enumerator.
    std::string text{kDeclineReasonTexts[static_cast<std::size_t>(kind)]};
    if (const auto* recovery = std::get_if<WindowRetirementRecoveryReason>(&retirementReason)) text += caseName(*recovery);
    if (const auto* invalidation = std::get_if<WindowRetirementInvalidationReason>(&retirementReason)) text += caseName(*invalidation);
    return text;
}

}  // namespace corvane
