#pragma once

// The window model's event-driven enrollment of one window: the decision on
// a capture (the one window of the event's process that may be enrolled or
// repaired now, or the rejection that best explains why none may), the
// boundaries that re-validate that window before and after its frame write,
// and the transaction that claims, confirms, commits, writes and, after a
// failure, compensates. On the model queue. Its services are the manager's,
// handed in after construction (LayoutModelServices.hpp).

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/layout/ClaimExactWindow.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutomaticObservationCapturing;
class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
class WindowSpaceMembershipProviding;
struct AutomaticCandidateCaptureRequest;
struct AutomaticMutation;
struct AutomaticSpaceOwnershipLease;
struct AutomaticWorkspaceCapture;
struct AutomaticWorkspaceOperationLease;
struct LayoutManagerEnrollmentServices;
struct LayoutManagerRestrictedCandidateServices;
struct LayoutModelCollaborators;
struct ManagedWindowEvent;
struct RestrictedCandidateExecutionResult;
struct RestrictedWindowCandidate;
struct RestrictedWindowCandidateResult;
struct WindowCandidateHint;
struct WorkspaceEvent;

class LayoutManagerRestrictedCandidates final {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    using RestrictedCandidateServices = LayoutManagerRestrictedCandidateServices;

    explicit LayoutManagerRestrictedCandidates(LayoutModelAccess& model);
    LayoutManagerRestrictedCandidates(const LayoutManagerRestrictedCandidates&) = delete;
    LayoutManagerRestrictedCandidates& operator=(const LayoutManagerRestrictedCandidates&) = delete;

    // Decides on the caller's capture, claims the window, waits for a stable
    // observation, confirms on a second capture, commits, writes the frame
    // under re-validated leases and compensates a failure after the commit.
    RestrictedCandidateExecutionResult executeRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                        const AutomaticWorkspaceCapture& capture,
                                                                        const AutomaticWorkspaceOperationLease& operationLease,
                                                                        std::uint64_t expectedKnownIntentRevision,
                                                                        const ClaimExactWindow& claimExactWindow);
    // The one window of the event's process that may be enrolled or repaired
    // now, or the rejection that best explains why none may.
    RestrictedWindowCandidateResult restrictedWindowCandidateUnlocked(const ManagedWindowEvent& event, const std::optional<WindowCandidateHint>& hint,
                                                                      const AutomaticWorkspaceCapture& capture);
    // The window server already shows a window of the process on an
    // initialised current Desktop that no tracked window claims.
    bool hasPositiveUnclaimedWindowServerEvidence(const ManagedWindowEvent& event, const std::vector<NativeSpaceInfo>& currentSpaces,
                                                  const AutomaticWorkspaceCapture& capture, const WindowSpaceMembershipProviding& membershipProvider,
                                                  const std::optional<WindowServerAddress>& requiredAddress);
    // Attaches a promoted intent to the one new window; only a window whose
    // destination is the new-window fallback takes the intent's destination.
    RestrictedWindowCandidateResult promoteUniqueNewCandidate(const RestrictedWindowCandidate& candidate, const std::optional<WindowCandidateHint>& hint,
                                                              const DesktopProfile& profile, bool destinationIsNewWindowFallback = true);
    // Records the candidate's observation; its Space-ownership lease once the
    // same signature has been seen stable.
    std::optional<AutomaticSpaceOwnershipLease> observeAutomaticRestrictedCandidate(const RestrictedWindowCandidate& candidate, double now);
    // Re-validations of a candidate's window before and after its frame
    // write; none reports why it failed.
    struct RestrictedNativeBoundaryValidation {
        std::shared_ptr<ManagedWindow> window;
        // The fresh scoped capture's focused window; none from the broad form.
        std::shared_ptr<ManagedWindow> focusedWindow;
    };
    std::optional<RestrictedNativeBoundaryValidation> restrictedNativeIdentityBoundaryIsCurrentUnlocked(
        const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request);
    bool restrictedWindowIdentityBoundaryIsCurrentUnlocked(const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event,
                                                           const AutomaticCandidateCaptureRequest& request);
    std::shared_ptr<ManagedWindow> restrictedWindowAtPreWriteBoundary(const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event,
                                                                      const AutomaticCandidateCaptureRequest& request);
    std::optional<RestrictedNativeBoundaryValidation> restrictedNativeIdentityBoundaryBroad(const RestrictedWindowCandidate& candidate);
    std::shared_ptr<ManagedWindow> restrictedWindowAtPreWriteBoundaryBroad(const RestrictedWindowCandidate& candidate);
    std::optional<NativeSpaceInfo> restrictedCurrentSpaceInfo(const RestrictedWindowCandidate& candidate) const;
    // The frame mover's refusal says the window is back within 2 points of the frame.
    static bool restrictedFrameMoverProvedRollback(const std::exception_ptr& error, const Rect& frame);

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    // The manager's own, which its other concerns read too.
    const LayoutManagerEnrollmentServices& enrollmentServices_;
    StateLocked<RestrictedCandidateServices>& restrictedCandidateServices_;

    // Event-driven enrollment of one window.
    struct RestrictedEligibility;
    struct RestrictedDecisionInputs;
    struct RestrictedTransaction;
    struct RestrictedCandidateRollbackMemento;
    RestrictedWindowCandidateResult restrictedCandidate(const std::shared_ptr<ManagedWindow>& window, const RestrictedDecisionInputs& inputs);
    RestrictedWindowCandidateResult restrictedCandidateDestination(RestrictedEligibility& found, const RestrictedDecisionInputs& inputs);
    bool restrictedScopedCaptureApplies(const AutomaticCandidateCaptureRequest& request) const;
    AutomaticObservationCapturing* restrictedObservationFactory() const;
    // A fresh candidate-scoped capture with the candidate's window tracked; none when it fails or has another scope.
    std::optional<AutomaticWorkspaceCapture> restrictedScopedCapture(const RestrictedWindowCandidate& candidate, const WorkspaceEvent& event,
                                                                     const AutomaticCandidateCaptureRequest& request);
    RestrictedCandidateExecutionResult runRestrictedTransaction(RestrictedTransaction& transaction);
    RestrictedCandidateExecutionResult commitAndWriteRestrictedCandidate(RestrictedTransaction& transaction);
    void writeRestrictedFrames(RestrictedTransaction& transaction, RestrictedCandidateRollbackMemento& memento,
                               const std::vector<AutomaticMutation>& frameEffects);
    bool restrictedLeasesAreCurrent(const RestrictedTransaction& transaction, bool spaceOwnershipUnderLock) const;
    // Undoes a committed enrollment that failed; none when the closure
    // arbiter refused the rollback and the enrollment stands.
    std::optional<RestrictedCandidateExecutionResult> compensateRestrictedCandidate(const RestrictedCandidateRollbackMemento& memento,
                                                                                    const std::exception_ptr& failure);
    RestrictedCandidateExecutionResult compensateOrKeepRestrictedCandidate(const RestrictedTransaction& transaction,
                                                                           const RestrictedCandidateRollbackMemento& memento,
                                                                           const std::exception_ptr& failure);
    RestrictedCandidateExecutionResult completeRestrictedCandidate(const RestrictedTransaction& transaction);
};

}  // namespace corvane
