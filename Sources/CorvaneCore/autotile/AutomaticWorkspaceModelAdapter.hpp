#pragma once

// How the automatic workspace coordinator reaches the workspace model; the
// window model's automatic facet implements it. Called from the automatic transaction's
// thread, never from the model queue: the operations that need the model
// queue enter it synchronously themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowObservation.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateExecutionResult.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/autotile/SpaceTransferDiscoveryCandidate.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

// Everything the planned update needs from the transaction that runs it.
struct PlannedAutomaticUpdateRequest {
    WorkspaceEvent event{};
    AutomaticWorkspaceCapture capture{};
    AutomaticWindowObservation windowObservation{};
    AutomaticWorkspaceOperationLease operationLease{};
    std::uint64_t expectedKnownIntentRevision = 0;
    DesktopManagementLease desktopManagementLease{};
    // A Desktop resume was passed in, so a pending resume may be reconciled.
    bool permitsPendingReconciliation = false;
    std::optional<std::string> ignoringSafetyPauseSource{};
};

class AutomaticWorkspaceModelAdapter {
public:
    virtual ~AutomaticWorkspaceModelAdapter() = default;

    // Every tracked window of the selected Space's Desktop profile; throws
    // the Desktop-profile error when no Space is selected.
    virtual std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindows() = 0;
    // Those of one process only, in the same order; the same error.
    virtual std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsOfProcess(std::int32_t pid) = 0;
    // A text fingerprint of where every window of the active Desktop sits.
    virtual std::string automaticModelSignature() = 0;
    // Plans, commits and applies one automatic update on the model queue;
    // the committed update's short message, none, or a thrown error.
    virtual std::optional<std::string> executePlannedAutomaticUpdate(const PlannedAutomaticUpdateRequest& request) = 0;
    // Appends one decision to the journal and the trace store; never throws.
    virtual void recordAutomaticDecision(const WorkspaceEvent& event, const std::string& outcome, const std::optional<std::string>& reason,
                                         const std::optional<std::string>& proposedMutation,
                                         const std::optional<std::string>& modelBefore) = 0;
    virtual EffectiveManagementAvailability effectiveManagementAvailability(const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                            const std::optional<DesktopManagementLease>& desktopResumeLease) = 0;
    // Automatic work is held back by a pending Space-ownership decision.
    virtual bool automaticOwnershipRequiresRetry() = 0;

    // Read under their owners' locks.
    virtual bool isFocusTransitionCurrent() = 0;
    // The model's own reading of an operation lease a driver took: a user
    // operation may have begun since the driver admitted its work.
    virtual bool automaticOperationLeaseIsCurrent(const AutomaticWorkspaceOperationLease& lease) = 0;
    virtual std::uint64_t knownIntentRevision() = 0;
    virtual void wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) = 0;
    // The key of the selected Space of a fresh Space snapshot.
    virtual std::optional<std::string> selectedSpaceDescriptor() = 0;
    virtual std::uint64_t automaticSpaceOwnershipGeneration() = 0;
    // Either latch of the geometry authority gate is set.
    virtual bool automaticGeometryIsLatched() = 0;

    // Event-driven enrollment of one window.
    //
    // Decides, confirms, commits and writes the hinted candidate window on
    // the model queue, synchronously; throws a capture, commit or frame
    // error that compensation did not absorb.
    virtual RestrictedCandidateExecutionResult executeRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                                const AutomaticWorkspaceCapture& capture,
                                                                                const AutomaticWorkspaceOperationLease& operationLease,
                                                                                std::uint64_t expectedKnownIntentRevision,
                                                                                const ClaimExactWindow& claimExactWindow) = 0;

    // Space-transfer discovery, each on the model queue: the windows the
    // shown Desktops' models hold, and those a capture of them shows on
    // another shown Desktop (empty when anything it rests on is stale).
    virtual std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsForSpaceTransferDiscovery() = 0;
    virtual std::vector<SpaceTransferDiscoveryCandidate> automaticSpaceTransferDiscoveryCandidates(const AutomaticWorkspaceCapture& capture,
                                                                                                   std::uint64_t expectedSpaceGeneration,
                                                                                                   std::uint64_t expectedOperationGeneration) = 0;

    // Confirmed focused enrollment of a just-activated application's
    // focused window.
    //
    // The candidate as the model builds it now (enters the model queue),
    // its signature, the Space-ownership clock and one observation of it.
    virtual FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) = 0;
    virtual std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation) = 0;
    virtual double automaticOwnershipUptime() = 0;
    virtual std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation,
                                                                             const ConfirmedEnrollmentCandidate& candidate, const std::string& signature,
                                                                             double now, std::optional<std::uint64_t> operationGeneration) = 0;
    // Checks again, commits, writes and focuses the leased candidate on the
    // model queue, synchronously: its message, none when it withheld (and
    // traced why), or a thrown error.
    virtual std::optional<std::string> executeConfirmedFocusedEnrollment(const AutomaticActivationToken& activation, std::int32_t targetPID,
                                                                         const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& candidate,
                                                                         const AutomaticSpaceOwnershipLease& lease,
                                                                         const AutomaticWorkspaceOperationLease& operationLease,
                                                                         std::uint64_t expectedKnownIntentRevision) = 0;
};

}  // namespace corvane
