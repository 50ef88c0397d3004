#pragma once

// The launch handoff transaction as the launch adapters enter it: claim the
// staged candidate, move it into its destination WorkArea and focus it, or
// roll back. The handoff answers with a completion exactly when the launch
// committed, and with the terminal resolution its caller publishes.

#include <cstdint>
#include <optional>

#include "CorvaneCore/autotile/LogicalLaunchHandoffCompletion.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct ExplicitWorkspaceOperationCapability;

struct LogicalLaunchAttemptResult {
    std::optional<LogicalLaunchHandoffCompletion> completion{};
    std::optional<LaunchTerminalResolution> terminalResolution{};
};

class LogicalLaunchHandoffPerforming {
public:
    virtual ~LogicalLaunchHandoffPerforming() = default;

    // Runs inside the explicit-operation gate; never throws.
    virtual LogicalLaunchAttemptResult performLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& candidate,
                                                                                 const ExplicitWorkspaceOperationCapability& capability) = 0;
    // A focus event for the presented window, with a retry scheduled.
    virtual void retryLogicalLaunchPresentation(FocusTransitionID transactionID, std::uint64_t afterAttempt, const NativeWindowIdentity& nativeIdentity) = 0;
};

}  // namespace corvane
