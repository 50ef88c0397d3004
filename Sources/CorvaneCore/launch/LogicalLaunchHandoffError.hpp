#pragma once

// The launch handoff's own error and the answer of its rollback. The
// error's text is its case name; both are read back from text only in their
// exact spellings (the rollback outcome's being the trace's "no-mutation").

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

class LogicalLaunchHandoffError : public std::runtime_error {
public:
    enum class Case {
        staleGeneration,
        sourceUnavailable,
        destinationUnavailable,
        managementUnavailable,
        windowOwnershipMismatch,
        geometryUnavailable,
        focusUnconfirmed,
        rollbackFailed,
    };

    explicit LogicalLaunchHandoffError(Case kind) : std::runtime_error(std::string(rawValue(kind))), kind_(kind) {}

    Case kind() const { return kind_; }
    static std::string_view rawValue(Case kind);
    static std::optional<Case> fromRawValue(std::string_view text);

private:
    Case kind_;
};

enum class LogicalLaunchRollbackOutcome { restored, noMutation, withheld, failed };

std::string_view logicalLaunchRollbackOutcomeText(LogicalLaunchRollbackOutcome outcome);
std::optional<LogicalLaunchRollbackOutcome> logicalLaunchRollbackOutcome(std::string_view text);
// The claim was failed and whatever the handoff changed is as it was.
constexpr bool rollbackSucceeded(LogicalLaunchRollbackOutcome outcome) {
    return outcome == LogicalLaunchRollbackOutcome::restored || outcome == LogicalLaunchRollbackOutcome::noMutation;
}

}  // namespace corvane
