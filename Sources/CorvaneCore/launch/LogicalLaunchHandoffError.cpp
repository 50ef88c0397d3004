/*
 * Translates handoff error cases and rollback outcomes to text and back by scanning two constant
 * tables, so the two directions cannot disagree on a spelling.
 */
#include "CorvaneCore/launch/LogicalLaunchHandoffError.hpp"

#include <array>
#include <utility>

namespace corvane {

namespace {

using HandoffErrorCase = LogicalLaunchHandoffError::Case;

// The count is written out, so a new case needs an entry here and a larger size. A case left out
// still compiles, but rawValue then finds no name for it.
constexpr std::array<std::pair<HandoffErrorCase, std::string_view>, 8> kLogicalLaunchHandoffErrorNames{{
    {HandoffErrorCase::staleGeneration, "staleGeneration"},
    {HandoffErrorCase::sourceUnavailable, "sourceUnavailable"},
    {HandoffErrorCase::destinationUnavailable, "destinationUnavailable"},
    {HandoffErrorCase::managementUnavailable, "managementUnavailable"},
    {HandoffErrorCase::windowOwnershipMismatch, "windowOwnershipMismatch"},
    {HandoffErrorCase::geometryUnavailable, "geometryUnavailable"},
    {HandoffErrorCase::focusUnconfirmed, "focusUnconfirmed"},
    {HandoffErrorCase::rollbackFailed, "rollbackFailed"},
}};

// These spellings are separate from the enumerator names: "no-mutation" reads back as noMutation,
// while the text "noMutation" matches nothing.
constexpr std::array<std::pair<LogicalLaunchRollbackOutcome, std::string_view>, 4> kLogicalLaunchRollbackOutcomeNames{{
    {LogicalLaunchRollbackOutcome::restored, "restored"},
    {LogicalLaunchRollbackOutcome::noMutation, "no-mutation"},
    {LogicalLaunchRollbackOutcome::withheld, "withheld"},
    {LogicalLaunchRollbackOutcome::failed, "failed"},
}};

}  // namespace

// The exception's constructor calls this to build its base, before kind_ is set, so it must stay
// static and work from the argument alone. The view points at a string literal and never dangles.
std::string_view LogicalLaunchHandoffError::rawValue(Case kind) {
    for (const auto& [value, name] : kLogicalLaunchHandoffErrorNames) {
        if (value == kind) return name;
    }
    return "";
}

std::optional<LogicalLaunchHandoffError::Case> LogicalLaunchHandoffError::fromRawValue(std::string_view text) {
    for (const auto& [value, name] : kLogicalLaunchHandoffErrorNames) {
        if (name == text) return value;
    }
    return std::nullopt;
}

std::string_view logicalLaunchRollbackOutcomeText(LogicalLaunchRollbackOutcome outcome) {
    for (const auto& [value, name] : kLogicalLaunchRollbackOutcomeNames) {
        if (value == outcome) return name;
    }
    return "";
}

std::optional<LogicalLaunchRollbackOutcome> logicalLaunchRollbackOutcome(std::string_view text) {
    for (const auto& [value, name] : kLogicalLaunchRollbackOutcomeNames) {
        if (name == text) return value;
    }
    return std::nullopt;
}

}  // namespace corvane
