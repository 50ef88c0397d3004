#pragma once

// The launch arbiter as its callers see it: the one owner of the launch
// destination, the unproven launcher-interaction reservation, the live
// launch session and the windows seen during it. Every operation is one
// short step under the arbiter's lock that returns what the caller should
// do next; none reads a clock (callers pass `now` and the age limits),
// waits, traces or calls out while the lock is held. Refusals are absent or
// false answers, never errors. Callers may be on any thread. What the
// window model asks of it is ModelLaunchArbitration's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/autotile/WorkAreaLaunchAuthorization.hpp"
#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationPolicy.hpp"
#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

enum class WorkAreaLauncherSessionProvenance;
struct EnrollmentCommitScope;
struct LogicalLaunchFocusVerification;
struct LogicalLaunchPostCommitLease;
struct WorkAreaLaunchActivationObservation;
struct WorkAreaLaunchCandidateEvidence;
struct WorkAreaLaunchClaimAttempt;
struct WorkAreaLaunchClaimLease;
struct WorkAreaLaunchParkingStatus;
struct WorkAreaLaunchCreationObservation;
struct WorkAreaLauncherInteractionReservation;
struct WorkAreaLauncherReservationUpgradeResult;

class LaunchArbiter : public ModelLaunchArbitration {
public:
    virtual ~LaunchArbiter() = default;

    // Housekeeping.
    //
    // The live session's authorization; none without a session or before
    // the session is authorised.
    virtual std::optional<WorkAreaLaunchAuthorization> currentSessionAuthorization() const = 0;
    // The handler publishTerminalResolution publishes to.
    virtual void setTerminalResolutionHandler(std::function<void(const LaunchTerminalResolution&)> handler) = 0;

    // Destinations.
    //
    // Makes the destination the only one, dropping everything bound to the
    // previous one, and expects the source application's activation and the
    // source window's focus. A destination whose source process is not its
    // window's, without source or bundle, or with foreground evidence not
    // captured within 1.5 s before it, is refused: the full reset runs
    // instead. Whether it was taken.
    virtual bool publishDestination(const WorkAreaLaunchDestination& destination) = 0;
    // After the destination's source window closed and focus verifiably
    // moved to a successor: while nothing but a completion hangs on the
    // destination, it is replaced by one with a new revision and the
    // successor as source. The replacement, or none when nothing changed.
    virtual std::optional<WorkAreaLaunchDestination> rebaseDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision,
                                                                                                 const NativeWindowIdentity& closedSourceWindowIdentity,
                                                                                                 const NativeWindowIdentity& successorSourceWindowIdentity,
                                                                                                 const std::string& successorSourceBundleIdentifier,
                                                                                                 double now) = 0;
    // The same closure without a successor: the destination is dropped
    // while it is idle (not even a completion held); whether it was.
    virtual bool clearIdleDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision, const NativeWindowIdentity& closedSourceWindowIdentity) = 0;
    // A window of the program's own took the keyboard from the held
    // destination's source: a focus its source application shows from now
    // on is the user's choice, neither the echo of the focus change nor,
    // before a launch session, part of a launch. A launched window's
    // expected focus stays.
    virtual void noteKeyboardTakenFromSource() = 0;

    // Launcher interactions.
    //
    // Reserves a Return key or click in a launcher panel aimed at the
    // destination, replacing any earlier reservation; none while a claim is
    // held, without a destination, or for input older than the destination
    // (or than the maximum age after it, when one is given).
    virtual std::optional<WorkAreaLauncherInteractionReservation> reserveLauncherInteraction(double interactionObservedAtUptime, double now,
                                                                                             WorkAreaLauncherSessionProvenance provenance,
                                                                                             std::uint64_t launcherConfigurationGeneration,
                                                                                             double proofLifetime,
                                                                                             std::optional<double> maximumDestinationAge) = 0;
    // The proof arrived: the held reservation becomes a session with its id.
    virtual WorkAreaLauncherReservationUpgradeResult upgradeLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation,
                                                                                           double interactionObservedAtUptime,
                                                                                           std::uint64_t launcherConfigurationGeneration, double now,
                                                                                           double provenSessionLifetime) = 0;
    // The proof failed: drops the held reservation if it is this one.
    virtual bool rejectLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation, double now) = 0;
    // Activation intake: the deadline by which the launcher interaction
    // under way must be proven; none when no unproven interaction is open.
    virtual std::optional<double> unprovenLauncherInteractionDeadline(double now) = 0;
    // A click in a launcher panel, reserved or proven, owns the destination.
    virtual bool hasLauncherClickAuthority(double now) = 0;

    // Window creations.
    //
    // A new window of the destination's source process, observed at most
    // 0.75 s ago and not before the destination, opens a session by itself
    // while no reservation, session or claim is held; its context, or none.
    virtual std::optional<WorkAreaLaunchEventContext> beginDirectWindowCreation(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                                                                double now, const Uuid& expectedDestinationRevision) = 0;
    // Records (or merges into an earlier report of the same window) a
    // window created under the context's session or reservation.
    virtual bool recordCreationObservation(const WorkAreaLaunchCreationObservation& observation, double now, double maximumSessionAge) = 0;
    // The one observation of that window under the live authority; none
    // otherwise. Observations older than the maximum age are pruned.
    virtual std::optional<WorkAreaLaunchCreationObservation> creationObservation(const NativeWindowIdentity& matching, double now,
                                                                                 double maximumObservationAge, double maximumSessionAge) = 0;

    // Target authorization.
    //
    // The activated application becomes the target of the launcher
    // session that carries the interaction id: not the destination's source
    // or foreground application, not for a launcher's own activation, and
    // only once, while the session is live (at most 3.1 s after its start).
    virtual bool bindLauncherActivationAtIntake(const Uuid& interactionID, const std::string& bundleIdentifier,
                                                const ProcessInstanceIdentity& processIdentity, double now) = 0;
    // Another process instance of the target joins the live session, until
    // a window of the target was exactly created; a fifth one quarantines
    // the arbiter.
    virtual bool joinProvisionalTargetProcess(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity, double now,
                                              double maximumSessionAge) = 0;
    // The target activated with that focused window: the session is
    // authorised for it (or for a new window of its process, when the
    // focused window is already tracked).
    virtual bool authorizeTargetActivation(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity,
                                           const std::optional<NativeWindowIdentity>& focusedWindowIdentity, bool focusedWindowIsTracked,
                                           double now, double maximumSessionAge) = 0;
    // The one exactly created staged window of the target took focus: the
    // session is authorised for it.
    virtual bool authorizeStagedCandidateFocus(const WorkAreaLaunchEventContext& context, const NativeWindowIdentity& nativeIdentity, double now,
                                               double maximumSessionAge) = 0;
    // A live session launches that application (when given) in that process
    // (when given).
    virtual bool hasPending(const std::optional<std::string>& bundleIdentifier, const std::optional<std::int32_t>& pid, double now,
                            double maximumSessionAge) = 0;

    // Activation policy: what routing does with an application activation
    // while a launch may own it, and whether directional intent is cleared.
    // An activation of the target joins and authorises the live session.
    virtual WorkAreaLaunchActivationPolicy activationPolicy(const WorkAreaLaunchActivationObservation& observation,
                                                           const std::optional<Uuid>& expectedRevision, double maximumSessionAge,
                                                           double maximumCandidateAge, double maximumCompletionAge,
                                                           double maximumExpectedActivationAge) = 0;

    // Staging.
    //
    // Keeps an exactly created, just enrolled window as a candidate of the
    // reservation or live session it names (and may authorise the session
    // for it); ask `isStaged` whether it was kept.
    virtual void stage(const WorkAreaLaunchCandidateEvidence& candidate, double now, double maximumCandidateAge, double maximumSessionAge) = 0;
    virtual bool isStaged(const WorkAreaLaunchCandidateEvidence& candidate) const = 0;
    // A model commit may go ahead: the launch holds none of its new windows
    // (and a placement is the current claim's).
    virtual bool admitsEnrollmentCommit(const EnrollmentCommitScope& scope, double now) const = 0;
    // The one authorised candidate that may claim now, once it has been
    // stable for the stabilisation interval; ambiguous evidence ends the
    // session.
    virtual std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedCandidate(double now, double maximumCandidateAge, double maximumSessionAge,
                                                                                     double stabilizationInterval) = 0;

    // Claims.
    //
    // The one claim on the destination, or why the candidate may not take it.
    virtual WorkAreaLaunchClaimAttempt attemptClaim(const WorkAreaLaunchCandidateEvidence& candidate,
                                                    const DesktopManagementLease& sourceManagementLease,
                                                    const DesktopManagementLease& targetManagementLease, double now, double maximumSessionAge,
                                                    double maximumCandidateAge) = 0;
    // The same classification for a candidate the handoff gave up on before
    // claiming; never a claim.
    virtual WorkAreaLaunchClaimAttempt classifyRejectedCandidate(const WorkAreaLaunchCandidateEvidence& candidate, double now,
                                                                 double maximumSessionAge, double maximumCandidateAge) = 0;
    // Whether a launch still owns the route withheld under that key.
    virtual WorkAreaLaunchParkingStatus parkingStatus(const LaunchAuthorityKey& key, double now, double maximumCandidateAge,
                                                      double maximumSessionAge) = 0;
    // The lease is still the claim held, within its epoch, destination and session.
    virtual bool isCurrent(const WorkAreaLaunchClaimLease& lease, double now) const = 0;
    // Expects the focus change onto the placed window while the lease is current.
    virtual bool armExpectedClaimFocus(const WorkAreaLaunchClaimLease& lease, const NativeWindowIdentity& nativeIdentity, double now) = 0;

    // Completion.
    //
    // The claimed window was placed and verifiably focused: the launch ends,
    // the destination is re-based on the placed window and authority
    // advances. None for a lease that is no longer current or a verification
    // of another window or from the future.
    virtual std::optional<LogicalLaunchPostCommitLease> completeSuccess(const WorkAreaLaunchClaimLease& lease,
                                                                        const NativeWindowIdentity& sourceWindowIdentity,
                                                                        const std::string& sourceBundleIdentifier,
                                                                        const LogicalLaunchFocusVerification& verifiedFocus, double now) = 0;
    // The handoff failed: the claim and session go, the destination stays;
    // false (nothing to roll back) for a lease that is no longer current.
    virtual bool completeFailure(const WorkAreaLaunchClaimLease& lease) = 0;

};

}  // namespace corvane
