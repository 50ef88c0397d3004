// Fast enrollment on the model queue, up to the commit: the leased
// candidate may have gone stale while the body waited for the queue, so the
// arbiter, the Space, the Space-ownership lease, the candidate, its
// stability and the pre-write boundary are all checked again; then the
// observation and the four-mutation proposal are built and the window that
// will be written is made sure to be the candidate. Every refusal is traced
// "autotile.fast.transaction-withheld" with its reason and ends the call
// with nothing; the model is not touched before the commit.

#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"

#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/automatic/FastEnrollmentWithheldTrace.hpp"
#include "CorvaneCore/desktops/ConfirmedFocusedEnrollmentProposal.hpp"
#include "CorvaneCore/desktops/ConfirmedFocusedEnrollmentTransaction.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/RestrictedFocusedEnrollmentProposalValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"

namespace corvane {

namespace {

bool confirmedEnrollmentSameKey(const AutomaticWindowKey& first, const AutomaticWindowKey& second) {
    return first.pid == second.pid && first.windowID == second.windowID;
}

// The window about to be written is the candidate's: same tracking id, a
// binding that agrees (or none yet where binding is the point), and the
// same process launch and window number.
bool confirmedEnrollmentTargetIsCandidate(const ManagedWindow& window, const ConfirmedEnrollmentCandidate& candidate) {
    if (window.trackingID() != candidate.trackingID) return false;
    const auto binding = window.cgBinding();
    const bool agrees = candidate.key.windowID ? binding && binding->windowID == *candidate.key.windowID : !binding.has_value();
    if (!agrees && !(candidate.requiresIdentityBinding && !binding)) return false;
    if (candidate.nativeIdentity) {
        const auto process = window.processInstanceIdentity();
        if (!process) return false;
        if (NativeWindowIdentity{*process, candidate.key.windowID.value_or(0)} != *candidate.nativeIdentity) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> LayoutManagerFastEnrollment::executeConfirmedFocusedEnrollment(
    const AutomaticActivationToken& activation, std::int32_t targetPID, const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& observedCandidate,
    const AutomaticSpaceOwnershipLease& spaceLease, const AutomaticWorkspaceOperationLease& operationLease, std::uint64_t expectedKnownIntentRevision) {
    const auto withheld = [&](const std::string& reason) -> std::optional<std::string> {
        traceFastTransactionWithheld(collaborators_.log, activation, targetPID, reason);
        return std::nullopt;
    };
    const auto arbiter = collaborators_.operations.stateSnapshot();
    if (arbiter.isShuttingDown || !arbiter.activeExplicitOperations.empty() || arbiter.generation != operationLease.generation) {
        return withheld("operationLeaseBeforeCommit");
    }
    if (!collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) return withheld("explicitOperationActive");

    const std::optional<NativeSpaceInfo> selected = model_.selectedSpace();
    if (!selected) return withheld("profileUninitialized");
    const std::shared_ptr<DesktopProfile> profile = collaborators_.runtime->components().profileStore->profile(*selected);
    if (!profile || !profile->isInitialized()) return withheld("profileUninitialized");
    const EffectiveManagementAvailability availability = model_.effectiveManagementAvailability();
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    if (!available) return withheld("managementUnavailable");
    const std::string descriptor = available->info.key();
    if (descriptor != activation.sourceSpaceDescriptor) return withheld("sourceDescriptorChanged");
    if (!collaborators_.spaceOwnership->isCurrent(spaceLease, descriptor)) return withheld("spaceLease");

    const FastEnrollmentCandidateResult rebuilt = confirmedEnrollmentCandidateUnlocked(activation, targetPID);
    if (const auto* rejection = std::get_if<FastEnrollmentRejection>(&rebuilt)) return withheld("candidate:" + std::string(caseName(*rejection)));
    const auto& candidate = std::get<ConfirmedEnrollmentCandidate>(rebuilt);
    if (!confirmedEnrollmentSameKey(candidate.key, observedCandidate.key)) return withheld("candidateWindowChanged");
    if (!collaborators_.spaceOwnership->isFastCandidateConfirmed(candidate, activation, confirmedEnrollmentSignature(candidate, activation))) {
        return withheld("stability");
    }
    if (!confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(activation, candidate, targetPID)) return withheld("finalBoundary");
    const std::optional<AutomaticGeometryLease> geometryLease = collaborators_.geometryGate.acquireLease(AutomaticGeometryLeaseScope::authoritative);
    if (!geometryLease) return withheld("geometryLease");

    ConfirmedFocusedEnrollmentTransaction t;
    t.activation = activation;
    t.targetPID = targetPID;
    t.event = event;
    t.operationLease = operationLease;
    t.expectedKnownIntentRevision = expectedKnownIntentRevision;
    t.spaceLease = spaceLease;
    t.descriptor = descriptor;
    t.managementLease = available->lease;
    t.profile = profile;
    t.candidate = candidate;
    t.geometryLease = *geometryLease;
    t.observation.event = event;
    t.observation.spaceDescriptor = descriptor;
    t.observation.activationGeneration = collaborators_.spaceOwnership->currentGeneration();
    t.observation.geometryIsAuthoritative = true;
    t.observation.windows = {{candidate.key.pid, candidate.key.windowID, candidate.observedWindowServerFrame, candidate.nativeIdentity}};
    if (const auto display = model_.displayGeometryProvider()->exactGeometry(available->info.displayIdentifier)) {
        t.observation.visibleDisplayFrame = display->accessibilityFrame;
    }
    t.observation.simultaneousGeometryChanges = 0;

    const AutomaticUpdateProposal proposed = confirmedFocusedEnrollmentProposal(event.id, candidate, descriptor);
    if (proposed.withholdingReason) return withheld(*proposed.withholdingReason);
    t.proposal = RestrictedFocusedEnrollmentProposalValidator{}.validate(proposed, candidate, activation, t.observation);
    if (t.proposal.withholdingReason) return withheld("proposalValidation");

    t.sourceRevision = profile->revision();
    t.snapshot = collaborators_.runtime->components().workspaceStateStore->capture(*profile, {});
    // A failing read of the focused window fails the call.
    t.target = candidate.window ? candidate.window : collaborators_.accessibility.focusedWindow();
    if (!t.target || t.target->pid() != targetPID || !confirmedEnrollmentTargetIsCandidate(*t.target, candidate)) {
        return withheld("targetWindowIdentity");
    }
    t.savedBinding = t.target->cgBinding();
    t.savedIdentityMismatch = t.target->cgIdentityMismatch();
    return commitConfirmedFocusedEnrollment(t);
}

}  // namespace corvane
