#pragma once

// Native Desktop tracking: fast enrollment of a just-activated
// application's focused window. The model's judgement whether that window
// may be enrolled at once, and if so where, or the one reason it may not;
// the signature a second look must reproduce; the boundaries the
// enrollment re-checks before it binds the identity and writes the frame;
// and the focus anchor of an attempt. The "Unlocked" forms run on the model
// queue; the others enter it.

#include <cstdint>
#include <memory>
#include <string>

#include "CorvaneCore/automatic/FastEnrollmentRejection.hpp"

namespace corvane {

class LayoutModelAccess;
class ManagedWindow;
struct AutomaticActivationToken;
struct LayoutModelCollaborators;

class LayoutManagerFastEnrollment {
public:
    explicit LayoutManagerFastEnrollment(LayoutModelAccess& model);

    // The focused window of the process as a confirmed candidate, or the one
    // reason it may not be enrolled now. Leaving the activation's Space
    // re-bases Space ownership.
    FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID);
    FastEnrollmentCandidateResult confirmedEnrollmentCandidateUnlocked(const AutomaticActivationToken& activation, std::int32_t targetPID);
    // The text that must come out the same on a second look.
    static std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation);
    // Before the enrollment binds the window's identity, and before it writes its frame.
    bool confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(const AutomaticActivationToken& activation, const ConfirmedEnrollmentCandidate& candidate,
                                                              std::int32_t targetPID);
    bool confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(const AutomaticActivationToken& activation, const ConfirmedEnrollmentCandidate& candidate,
                                                              std::int32_t targetPID);
    // The focused window of the process when the attempt starts, and whether
    // focus is still on it, or on the candidate.
    std::shared_ptr<ManagedWindow> automaticFastFocusAnchor(std::int32_t targetPID);
    bool automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID);
    bool confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID);
    // Off the model queue: whether the fast path must stop now, and why.
    bool automaticFastPathShouldAbort() const;
    FastEnrollmentRejection automaticFastPathAbortReason() const;

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
