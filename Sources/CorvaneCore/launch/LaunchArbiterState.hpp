#pragma once

// All mutable launch state, held by the arbiter behind one lock, and the
// steps its operations share: the authority advance and the revision step
// that make older evidence stale, the expiry of reservations and sessions,
// ending a session and the full reset. Every step here runs inside the
// arbiter's locked section: none reads a clock, calls out, waits or logs.
//
// Invariants the operations keep: a reservation, a session, a claim and the
// recorded evidence belong to the held destination; a session opened from
// a reservation keeps its id, so evidence recorded under the reservation
// belongs to the session it becomes.

#include <cstdint>
#include <optional>
#include <vector>

#include "CorvaneCore/launch/LaunchCompletion.hpp"
#include "CorvaneCore/launch/LaunchQuarantineReason.hpp"
#include "CorvaneCore/launch/LaunchSession.hpp"
#include "CorvaneCore/launch/PublishedTerminalAuthorities.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchClaimLease.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchCreationObservation.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchExpectations.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"

namespace corvane {

struct LaunchArbiterState {
    // At most 8 creation observations and 8 staged candidates, oldest first.
    static constexpr std::size_t kMaximumCreationObservations = 8;
    static constexpr std::size_t kMaximumStagedCandidates = 8;
    // A session stays live this long past its maximum age, so that a caller
    // reading uptime just after another does not end it early.
    static constexpr double kLiveSessionSlack = 0.1;

    std::optional<WorkAreaLaunchDestination> destination{};
    std::optional<WorkAreaLauncherInteractionReservation> reservation{};
    std::optional<LaunchSession> session{};
    std::vector<WorkAreaLaunchCreationObservation> creationObservations{};
    std::vector<WorkAreaLaunchCandidateEvidence> stagedCandidates{};
    std::optional<WorkAreaLaunchClaimLease> claim{};
    std::optional<LaunchCompletion> completion{};
    std::optional<WorkAreaLaunchExpectedActivation> expectedActivation{};
    std::optional<WorkAreaLaunchExpectedFocus> expectedFocus{};
    PublishedTerminalAuthorities publishedTerminalAuthorities{};
    std::optional<LaunchQuarantineReason> quarantineReason{};
    // Advances whenever authority changes hands; a claim is valid only
    // within its epoch.
    std::uint64_t authorityEpoch = 0;
    // Advances with every authority change and every change of session
    // membership, staging or claiming; it tells claim leases apart.
    std::uint64_t stateRevision = 0;

    friend bool operator==(const LaunchArbiterState&, const LaunchArbiterState&) = default;
};

namespace launch_state {

// 0 <= now - start <= maximumAge + slack, and now <= deadline.
bool isLive(const LaunchSession& session, double now, double maximumAge);
// Same process id and launch date.
bool belongsToProcess(const NativeWindowIdentity& window, const ProcessInstanceIdentity& process);

// Epoch and revision +1 and the quarantine lifted; nothing at all once the
// epoch is at its largest value.
void advanceAuthority(LaunchArbiterState& state);
// Revision +1, unless at its largest value.
void stepRevision(LaunchArbiterState& state);

// Drops the reservation once its proof deadline passed or its destination
// is no longer the held one, with the evidence recorded under its id.
void purgeExpiredReservation(LaunchArbiterState& state, double now);
// Ends a session that is no longer live, keeping its claim for rollback; a
// session with a claim of its own does not expire here.
void purgeExpiredSession(LaunchArbiterState& state, double now, double maximumAge);
// Ends the session with its observations and candidates (and, unless kept
// for rollback, the claim); a revision step.
void invalidateSession(LaunchArbiterState& state, bool preservingClaimForRollback);
// Removes the evidence recorded under a reservation's (or session's) id.
void dropEvidenceRecordedUnder(LaunchArbiterState& state, const Uuid& id);
// Everything but the published keys goes, then an advance.
void resetAll(LaunchArbiterState& state);

}  // namespace launch_state

}  // namespace corvane
