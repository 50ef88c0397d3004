#pragma once

// Native Desktop tracking: fast enrollment of a just-activated
// application's focused window. The model's judgement whether that window
// may be enrolled at once, and if so where, or the one reason it may not;
// the signature a second look must reproduce; the boundaries the
// enrollment re-checks before it binds the identity and writes the frame;
// the focus anchor of an attempt; and the transaction that enrolls the
// window. The "Unlocked" forms run on the model queue; the others enter it.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/automatic/ConfirmedFocusedEnrollmentModel.hpp"
#include "CorvaneCore/autotile/FastEnrollmentFocusChecks.hpp"
#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"

namespace corvane {

class LayoutModelAccess;
class ManagedWindow;
struct AutomaticActivationToken;
struct AutomaticSpaceOwnershipLease;
struct AutomaticWorkspaceOperationLease;
struct ConfirmedFocusedEnrollmentTransaction;
struct LayoutModelCollaborators;
struct WorkspaceEvent;

class LayoutManagerFastEnrollment : public ConfirmedFocusedEnrollmentModel, public FastEnrollmentFocusChecks {
public:
    explicit LayoutManagerFastEnrollment(LayoutModelAccess& model);

    // The focused window of the process as a confirmed candidate, or the one
    // reason it may not be enrolled now. Leaving the activation's Space
    // re-bases Space ownership.
    FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) override;
    FastEnrollmentCandidateResult confirmedEnrollmentCandidateUnlocked(const AutomaticActivationToken& activation, std::int32_t targetPID);
    // Before the enrollment binds the window's identity, and before it writes its frame.
    bool confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(const AutomaticActivationToken& activation, const ConfirmedEnrollmentCandidate& candidate,
                                                              std::int32_t targetPID);
    bool confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(const AutomaticActivationToken& activation, const ConfirmedEnrollmentCandidate& candidate,
                                                              std::int32_t targetPID);
    // The focused window of the process when the attempt starts, and whether
    // focus is still on it, or on the candidate.
    std::shared_ptr<ManagedWindow> automaticFastFocusAnchor(std::int32_t targetPID) override;
    bool automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID) override;
    bool confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) override;
    // Off the model queue: whether the fast path must stop now, and why.
    bool automaticFastPathShouldAbort() const override;
    FastEnrollmentRejection automaticFastPathAbortReason() const override;

    // The model's transaction: on the model queue, the leased candidate of
    // an activation is checked again, committed (bound, placed, framed and
    // focused), its frame written under the Space-ownership lease and the
    // focus published; the message, none when withheld (traced), or the
    // error thrown.
    std::optional<std::string> executeConfirmedFocusedEnrollment(const AutomaticActivationToken& activation, std::int32_t targetPID,
                                                                 const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& observedCandidate,
                                                                 const AutomaticSpaceOwnershipLease& spaceLease,
                                                                 const AutomaticWorkspaceOperationLease& operationLease,
                                                                 std::uint64_t expectedKnownIntentRevision) override;

private:
    // The commit, frame effect and rollback after admission.
    std::optional<std::string> commitConfirmedFocusedEnrollment(ConfirmedFocusedEnrollmentTransaction& transaction);
    std::optional<std::string> rollBackConfirmedFocusedEnrollment(ConfirmedFocusedEnrollmentTransaction& transaction,
                                                                  const std::exception_ptr& failure);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
