#pragma once

// What the automatic model asks of the window model for the fast enrollment
// of a just-activated application's focused window: the window as a
// confirmed candidate (or why it may not be enrolled now), and the
// transaction that enrolls it under its leases.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"

namespace corvane {

struct AutomaticActivationToken;
struct AutomaticSpaceOwnershipLease;
struct AutomaticWorkspaceOperationLease;
struct WorkspaceEvent;

class ConfirmedFocusedEnrollmentModel {
public:
    virtual ~ConfirmedFocusedEnrollmentModel() = default;

    virtual FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) = 0;
    // The text that must come out the same on a second look.
    static std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation);
    // The message, none when withheld, or the error thrown.
    virtual std::optional<std::string> executeConfirmedFocusedEnrollment(const AutomaticActivationToken& activation, std::int32_t targetPID,
                                                                         const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& observedCandidate,
                                                                         const AutomaticSpaceOwnershipLease& spaceLease,
                                                                         const AutomaticWorkspaceOperationLease& operationLease,
                                                                         std::uint64_t expectedKnownIntentRevision) = 0;
};

}  // namespace corvane
