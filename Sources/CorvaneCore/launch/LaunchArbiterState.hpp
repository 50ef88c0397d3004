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
#include <string>
#include <vector>

#include "CorvaneCore/autotile/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchClaimLease.hpp"
#include "CorvaneCore/launch/LaunchCompletion.hpp"
#include "CorvaneCore/launch/LaunchQuarantineReason.hpp"
#include "CorvaneCore/launch/LaunchSession.hpp"
#include "CorvaneCore/launch/PublishedTerminalAuthorities.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchExpectations.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"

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
    // The destination whose source a window of the program's own took the
    // keyboard from.
    std::optional<Uuid> keyboardTakenFromSourceOf{};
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

// Evidence tests the operations share, run inside their locked step.
//
// A newly owned window from a window-created event whose routing hint, key
// and process id all name that same window.
bool hasExactCreationShape(const WorkAreaLaunchCandidateEvidence& candidate);
// That shape, with the event inside the session's start and deadline.
bool hasExactCreationEvidence(const WorkAreaLaunchCandidateEvidence& candidate, const LaunchSession& session);
// Some staged candidate of that bundle was exactly created in the session;
// no further process instance may join it then.
bool hasExactlyCreatedCandidateOfBundle(const LaunchArbiterState& state, const std::string& bundleIdentifier, const LaunchSession& session);
// A reservation, claim, creation or exactly created staged candidate still
// ties the session to a window (of the process, when one is given), the
// excluded candidate aside.
bool hasConcreteLaunchOwner(const LaunchArbiterState& state, const Uuid& sessionID, const Uuid& destinationRevision,
                            const std::optional<ProcessInstanceIdentity>& matchingProcess, const WorkAreaLaunchCandidateEvidence* excluding);
// False when the session holds another launch of that process id.
bool canAddProcessEpoch(const ProcessInstanceIdentity& identity, const LaunchSession& session);
// An authorization may move to another process only without a claim and
// while no staged window of the target bundle (other than the excluded
// window) was exactly created by the authorised process.
bool canTransferProcessCorrelation(const std::optional<WorkAreaLaunchAuthorization>& authorization,
                                   const std::optional<std::string>& targetBundleIdentifier,
                                   const std::vector<WorkAreaLaunchCandidateEvidence>& stagedCandidates, bool claimHeld,
                                   const NativeWindowIdentity* excludingWindow = nullptr);
// The rejected candidate's staged entries and its window's observations go.
void removeRejectedCandidateEvidence(LaunchArbiterState& state, const WorkAreaLaunchCandidateEvidence& candidate);
// The window is the claim's, or without a claim a newly created staged one.
bool isLivePlacementIdentity(const LaunchArbiterState& state, const std::optional<NativeWindowIdentity>& identity);
// The window is the current claim's, within its epoch and session deadline.
bool isSelectedPlacementIdentity(const LaunchArbiterState& state, const NativeWindowIdentity& identity, double now);
// The session's observations of that process that were standard windows.
std::vector<WorkAreaLaunchCreationObservation> standardCreations(const LaunchSession& session, const ProcessInstanceIdentity& process,
                                                                 const LaunchArbiterState& state);
// Drops observations and staged candidates whose age is negative or above
// the maximum.
void pruneAgedEvidence(LaunchArbiterState& state, double now, double maximumAge);
// The creation focus may return to: the session's authorised window, or a
// standard window of one of its target processes; none while a claim or a
// quarantine holds, and none for a launcher's own activation.
std::optional<WorkAreaLaunchCreationObservation> focusRecoveryCreation(const LaunchArbiterState& state, double now,
                                                                       double maximumObservationAge, double maximumSessionAge);
// The lease is the held claim in every field, within the held epoch,
// destination and session, and not older than its candidate's event.
bool claimLeaseIsCurrent(const LaunchArbiterState& state, const WorkAreaLaunchClaimLease& lease, double now);
// The key a session's (or reservation's, or claimed session's) routes and
// resolutions carry: the id twice and the destination revision.
LaunchAuthorityKey authorityKey(const Uuid& id, const Uuid& destinationRevision);

}  // namespace launch_state

}  // namespace corvane
