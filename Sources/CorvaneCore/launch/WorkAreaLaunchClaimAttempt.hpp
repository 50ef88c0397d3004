#pragma once

// What a claim attempt (or the classification of a candidate the handoff
// gave up on) answers: the lease, or why the candidate may not take the
// destination.

#include <variant>

#include "CorvaneCore/autotile/WorkAreaLaunchClaimLease.hpp"

namespace corvane {

struct WorkAreaLaunchClaimAttempt {
    enum class Refusal {
        // A claim is already in flight.
        ownedByOtherClaim,
        // The candidate's own session ran out.
        expired,
        // The destination, session or authority is no longer the staged one.
        staleAuthority,
        // The candidate cannot claim, and nothing else ties its session to a window.
        invalidCandidateNoOwner,
        // The candidate cannot claim, but other evidence still ties its session to a window.
        invalidCandidateStillOwned,
    };

    std::variant<WorkAreaLaunchClaimLease, Refusal> value;

    static WorkAreaLaunchClaimAttempt claimed(WorkAreaLaunchClaimLease lease) { return {std::move(lease)}; }
    static WorkAreaLaunchClaimAttempt refused(Refusal refusal) { return {refusal}; }
    const WorkAreaLaunchClaimLease* lease() const { return std::get_if<WorkAreaLaunchClaimLease>(&value); }
    bool is(Refusal refusal) const {
        const auto* held = std::get_if<Refusal>(&value);
        return held && *held == refusal;
    }

    friend bool operator==(const WorkAreaLaunchClaimAttempt&, const WorkAreaLaunchClaimAttempt&) = default;
};

}  // namespace corvane
