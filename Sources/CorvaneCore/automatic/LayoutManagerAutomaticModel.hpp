#pragma once

// How an automatic transaction reaches the workspace model through the
// engine's model access: the reads it admits and explains itself with, and
// the planned update it hands its capture to, which runs on the model queue.
// Called on the transaction's thread, never on the model queue; the reads
// that need the model queue enter it themselves. A facet of the engine,
// which asks it for its automatic updates.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticDecisionRecorder.hpp"
#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/automatic/RememberedModelSignature.hpp"
#include "CorvaneCore/autotile/AutomaticWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/AutomaticUpdatePerforming.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerAutomaticModel final : public AutomaticWorkspaceModelAdapter, public AutomaticUpdatePerforming {
public:
    explicit LayoutManagerAutomaticModel(LayoutModelAccess& model);

    // One serialized automatic update, run by the automatic coordinator
    // against this model; none when it withheld its observation.
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event, const std::optional<std::string>& ignoringSafetyPauseSource,
                                                      const std::optional<DesktopManagementLease>& desktopResumeLease) override;

    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindows() override;
    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsOfProcess(std::int32_t pid) override;
    std::string automaticModelSignature() override;
    std::optional<std::string> executePlannedAutomaticUpdate(const PlannedAutomaticUpdateRequest& request) override;
    void recordAutomaticDecision(const WorkspaceEvent& event, const std::string& outcome, const std::optional<std::string>& reason,
                                 const std::optional<std::string>& proposedMutation, const std::optional<std::string>& modelBefore) override;
    EffectiveManagementAvailability effectiveManagementAvailability(const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                    const std::optional<DesktopManagementLease>& desktopResumeLease) override;
    bool automaticOwnershipRequiresRetry() override;
    bool isFocusTransitionCurrent() override;
    bool automaticOperationLeaseIsCurrent(const AutomaticWorkspaceOperationLease& lease) override;
    std::uint64_t knownIntentRevision() override;
    void wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) override;
    std::optional<std::string> selectedSpaceDescriptor() override;
    std::uint64_t automaticSpaceOwnershipGeneration() override;
    bool automaticGeometryIsLatched() override;
    // Event-driven enrollment of one window.
    RestrictedCandidateExecutionResult executeRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                        const AutomaticWorkspaceCapture& capture,
                                                                        const AutomaticWorkspaceOperationLease& operationLease,
                                                                        std::uint64_t expectedKnownIntentRevision,
                                                                        const ClaimExactWindow& claimExactWindow) override;
    // Space-transfer discovery.
    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsForSpaceTransferDiscovery() override;
    std::vector<SpaceTransferDiscoveryCandidate> automaticSpaceTransferDiscoveryCandidates(const AutomaticWorkspaceCapture& capture,
                                                                                           std::uint64_t expectedSpaceGeneration,
                                                                                           std::uint64_t expectedOperationGeneration) override;
    // Confirmed focused enrollment.
    FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) override;
    std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation) override;
    double automaticOwnershipUptime() override;
    std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation,
                                                                     const ConfirmedEnrollmentCandidate& candidate, const std::string& signature, double now,
                                                                     std::optional<std::uint64_t> operationGeneration) override;
    std::optional<std::string> executeConfirmedFocusedEnrollment(const AutomaticActivationToken& activation, std::int32_t targetPID,
                                                                 const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& candidate,
                                                                 const AutomaticSpaceOwnershipLease& lease,
                                                                 const AutomaticWorkspaceOperationLease& operationLease,
                                                                 std::uint64_t expectedKnownIntentRevision) override;

private:
    LayoutModelAccess& model_;
    AutomaticModelQueries queries_;
    AutomaticDecisionRecorder recorder_;
    // Read and rebuilt on the model queue only.
    RememberedModelSignature modelSignature_;
};

}  // namespace corvane
