#pragma once

// The automatic transactions the auto-tile controller's attempts run: one
// event-driven enrollment of a hinted candidate window, one Space-transfer
// discovery capture, one confirmed focused enrollment of a just-activated
// application's window. Each runs under the automatic transaction lock of
// the coordinator that answers this.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/autotile/SpaceTransferDiscoveryCaptureResult.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateExecutionResult.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/layout/ClaimExactWindow.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"

namespace corvane {

class AutomaticWorkspaceModelAdapter;

class AutoTileAttemptTransactions {
public:
    virtual ~AutoTileAttemptTransactions() = default;

    // Throws only a model or capture error.
    virtual RestrictedCandidateExecutionResult performRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                                AutomaticWorkspaceModelAdapter& model,
                                                                                const ClaimExactWindow& claimExactWindow) = 0;
    // For an attempt armed at the given generations; throws only a capture error.
    virtual SpaceTransferDiscoveryCaptureResult performSpaceTransferDiscovery(const WorkspaceEvent& event, std::uint64_t expectedSpaceGeneration,
                                                                              std::uint64_t expectedOperationGeneration,
                                                                              AutomaticWorkspaceModelAdapter& model) = 0;
    // The message of the commit, none when withheld, or the model's error thrown.
    virtual std::optional<std::string> performConfirmedFocusedEnrollment(const AutomaticActivationToken& activation, std::int32_t targetPID,
                                                                         const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model) = 0;
};

}  // namespace corvane
