/*
 * Keeps one record of the launch in progress and answers, for the rest of the program, which
 * activation or window belongs to it. Control runs from a captured destination, through a launcher
 * interaction or a window creation, to a live session, which is bound to a target application,
 * joined by its processes, authorised for a window and carried on into a claim and a completion.
 * The destination has a revision, and the reservation, session, staged candidates and claim carry
 * the one they were made for, so work begun for a replaced destination no longer matches. Expired
 * records are dropped inside the operations, by the times and ages callers pass.
 */
#pragma once

// The launch arbiter: all launch state in one record behind one lock, the
// lock a leaf (nothing else is taken or called while it is held). Every
// operation takes the lock, runs one short step on the state and returns;
// new identifiers are drawn before the lock is taken, and the terminal
// resolution handler and the destination-currency test run after it is
// released. The operations never read the clock: callers pass `now`. The
// clock given at construction is there for callers that hold only the
// arbiter.

#include <functional>
#include <memory>

#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchArbiterState.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchDestinationCurrency.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Two kinds of revision meet here. A destination's revision is an identifier that ties a
// reservation, session, candidate or claim to that destination. The state also has a revision of
// its own, which binding and joining step when they change the session and joining also steps when
// it quarantines. Authorising a window does not step it, so an unchanged state revision does not
// prove that the authorization is unchanged.
class WorkAreaLaunchArbiter final : public LaunchArbiter {
public:
    // The generator must be safe to call from any thread (the random one is).
    // The state starts empty, or as given: tests stage claims, candidates
    // and completions that other launch operations make.
    explicit WorkAreaLaunchArbiter(std::shared_ptr<const AutomaticMonotonicClock> clock,
                                   std::shared_ptr<UuidGenerator> uuids = std::make_shared<RandomUuidGenerator>(),
                                   LaunchArbiterState initialState = {});
    // Copying is deleted because a second arbiter would have its own record and lock, and a claim
    // held in one would be invisible to the other. Declaring these also keeps the compiler from
    // generating moves, so the address that other objects hold stays the same for the arbiter's
    // lifetime.
    WorkAreaLaunchArbiter(const WorkAreaLaunchArbiter&) = delete;
    WorkAreaLaunchArbiter& operator=(const WorkAreaLaunchArbiter&) = delete;

    // Dereferences the shared pointer, so the arbiter needs a clock that is not null. The
    // reference is good for as long as the arbiter lives, because the arbiter shares ownership of
    // the clock.
    const AutomaticMonotonicClock& clock() const { return *clock_; }
    // Installed once destination publishing exists; until then no
    // destination is current. Held weakly: the publisher holds the arbiter.
    void setDestinationCurrency(std::shared_ptr<const WorkAreaLaunchDestinationCurrency> currency);
    // A copy of the whole state, for diagnostics and tests.
    LaunchArbiterState stateSnapshot() const { return state_.snapshot(); }

    // Housekeeping.
    void clearDestination() override;
    // The caller names the revision it saw, so that a destination published in the meantime can be
    // told apart from the one it means to clear.
    bool clearDestinationIfRevision(const Uuid& revision) override;
    WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const override;
    // A session can exist without an authorization: binding at intake sets the target and its
    // first process but leaves the window undecided until an activation or a staged window settles
    // it.
    std::optional<WorkAreaLaunchAuthorization> currentSessionAuthorization() const override;
    void beginUserAuthoredFocus() override;
    // The handler runs with the state lock released, so it may call back into the arbiter without
    // meeting a state lock held by its own thread. By then other threads may have moved the state
    // on, so the handler should rely on the resolution it is given and not on the record still
    // matching it.
    void publishTerminalResolution(const LaunchTerminalResolution& resolution) override;
    void setTerminalResolutionHandler(std::function<void(const LaunchTerminalResolution&)> handler) override;

    // Destinations.
    bool publishDestination(const WorkAreaLaunchDestination& destination) override;
    // Returns a copy that can be out of date as soon as the lock is released. Callers hand its
    // revision back to later operations, as activationPolicy expects, and a mismatch there shows
    // that the destination was replaced in between.
    std::optional<WorkAreaLaunchDestination> currentDestination() const override;
    std::optional<WorkAreaLaunchDestination> rebaseDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision,
                                                                                         const NativeWindowIdentity& closedSourceWindowIdentity,
                                                                                         const NativeWindowIdentity& successorSourceWindowIdentity,
                                                                                         const std::string& successorSourceBundleIdentifier,
                                                                                         double now) override;
    bool clearIdleDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision, const NativeWindowIdentity& closedSourceWindowIdentity) override;
    void noteKeyboardTakenFromSource() override;
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext& context,
                                                               const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                               double maximumSessionAge) override;
    std::optional<WorkAreaLaunchDestination> nonactivatingSourceDestination(const WorkAreaLaunchEventContext& context,
                                                                            const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                            const std::string& bundleIdentifier, double now,
                                                                            double maximumSessionAge) override;
    // The currency test runs after the lock is released, so the record can change between the read
    // and the answer. A true result describes a moment and reserves nothing.
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                            const NativeSpaceInfo& space) const override;

    // Launcher interactions.
    std::optional<WorkAreaLauncherInteractionReservation> reserveLauncherInteraction(double interactionObservedAtUptime, double now,
                                                                                     WorkAreaLauncherSessionProvenance provenance,
                                                                                     std::uint64_t launcherConfigurationGeneration, double proofLifetime,
                                                                                     std::optional<double> maximumDestinationAge) override;
    WorkAreaLauncherReservationUpgradeResult upgradeLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation,
                                                                                   double interactionObservedAtUptime,
                                                                                   std::uint64_t launcherConfigurationGeneration, double now,
                                                                                   double provenSessionLifetime) override;
    bool rejectLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation, double now) override;
    std::optional<double> unprovenLauncherInteractionDeadline(double now) override;
    bool hasLauncherClickAuthority(double now) override;

    // Window creations.
    std::optional<WorkAreaLaunchEventContext> beginDirectWindowCreation(const NativeWindowIdentity& nativeIdentity, double observedAtUptime, double now,
                                                                        const Uuid& expectedDestinationRevision) override;
    // Observation and processing times are separate because an event can wait in a queue. The
    // context carries the observation time, and authorizeStagedCandidateFocus compares that with
    // the session's start: an event seen at 9.8 and handled at 10.1 does not belong to a session
    // started at 10.0.
    std::optional<WorkAreaLaunchEventContext> eventContext(double observedAtUptime, double processedAtUptime, double maximumSessionAge) override;
    bool recordCreationObservation(const WorkAreaLaunchCreationObservation& observation, double now, double maximumSessionAge) override;
    std::optional<WorkAreaLaunchCreationObservation> creationObservation(const NativeWindowIdentity& matching, double now, double maximumObservationAge,
                                                                         double maximumSessionAge) override;
    std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double now) override;
    std::optional<WorkAreaLaunchDestroyedCreationRecovery> consumeDestroyedCreationForFocusRecovery(const NativeWindowIdentity& nativeIdentity,
                                                                                                    double destructionObservedAtUptime, double now,
                                                                                                    double maximumObservationAge,
                                                                                                    double maximumSessionAge) override;

    // Takes no session age, unlike hasPending: the fixed intake age is used, so both can be asked
    // at the same moment and differ when the caller's age for hasPending is not that value.
    bool hasPendingDirectWindowCreation(std::int32_t pid, const std::string& bundleIdentifier, double now) override;

    // Target authorization.
    bool bindLauncherActivationAtIntake(const Uuid& interactionID, const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity,
                                        double now) override;
    // For further processes of a target that is already set; the first one comes from
    // bindLauncherActivationAtIntake or from activationPolicy. A false result can still have
    // changed the state, since one process too many puts it in quarantine.
    bool joinProvisionalTargetProcess(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity, double now,
                                      double maximumSessionAge) override;
    // True means the activation fits the session, not that the authorization changed. A second
    // activation of the same process, with an authorization already in place, returns true and
    // usually leaves that authorization and its time alone.
    bool authorizeTargetActivation(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity,
                                   const std::optional<NativeWindowIdentity>& focusedWindowIdentity, bool focusedWindowIsTracked, double now,
                                   double maximumSessionAge) override;
    // Stricter than authorizeTargetActivation: the window must be exactly one staged candidate
    // with exact creation evidence. In return it replaces whatever authorization the same process
    // already has.
    bool authorizeStagedCandidateFocus(const WorkAreaLaunchEventContext& context, const NativeWindowIdentity& nativeIdentity, double now,
                                       double maximumSessionAge) override;
    // An empty argument means no restriction, so with neither a bundle nor a pid this asks whether
    // any live session exists. It is not const, although it reads like a query, because it first
    // removes an expired session.
    bool hasPending(const std::optional<std::string>& bundleIdentifier, const std::optional<std::int32_t>& pid, double now,
                    double maximumSessionAge) override;
    // Asked when focus lands on another window of an application whose newly created window may
    // already be gone. True tells the caller to keep the destination, so that the created window
    // can still be dealt with as part of the launch.
    bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity& sourceWindowIdentity,
                                                                      const NativeWindowIdentity& fallbackNativeIdentity, double observedAtUptime,
                                                                      double now, double maximumObservationAge, double maximumSessionAge) override;

    // Activation policy.
    WorkAreaLaunchActivationPolicy activationPolicy(const WorkAreaLaunchActivationObservation& observation, const std::optional<Uuid>& expectedRevision,
                                                    double maximumSessionAge, double maximumCandidateAge, double maximumCompletionAge,
                                                    double maximumExpectedActivationAge) override;

    // Staging.
    void stage(const WorkAreaLaunchCandidateEvidence& candidate, double now, double maximumCandidateAge, double maximumSessionAge) override;
    bool isStaged(const WorkAreaLaunchCandidateEvidence& candidate) const override;
    bool hasInFlightClaim(const Uuid& sessionID, const Uuid& destinationRevision) const override;
    bool admitsEnrollmentCommit(const EnrollmentCommitScope& scope, double now) const override;
    std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedCandidate(double now, double maximumCandidateAge, double maximumSessionAge,
                                                                             double stabilizationInterval) override;

    // Claims.
    WorkAreaLaunchClaimAttempt attemptClaim(const WorkAreaLaunchCandidateEvidence& candidate, const DesktopManagementLease& sourceManagementLease,
                                            const DesktopManagementLease& targetManagementLease, double now, double maximumSessionAge,
                                            double maximumCandidateAge) override;
    WorkAreaLaunchClaimAttempt classifyRejectedCandidate(const WorkAreaLaunchCandidateEvidence& candidate, double now, double maximumSessionAge,
                                                         double maximumCandidateAge) override;
    // The key pairs an interaction or session identifier with a destination revision, the same
    // pair activationPolicy puts in a withheld route, so a caller that parked an activation can
    // ask about it later.
    WorkAreaLaunchParkingStatus parkingStatus(const LaunchAuthorityKey& key, double now, double maximumCandidateAge, double maximumSessionAge) override;
    // Another thread can end or replace the claim once the lock is released, so the answer is good
    // for the moment of the call and should be asked again before a later step.
    bool isCurrent(const WorkAreaLaunchClaimLease& lease, double now) const override;
    bool armExpectedClaimFocus(const WorkAreaLaunchClaimLease& lease, const NativeWindowIdentity& nativeIdentity, double now) override;

    // Completion and observed focus changes.
    std::optional<LogicalLaunchPostCommitLease> completeSuccess(const WorkAreaLaunchClaimLease& lease, const NativeWindowIdentity& sourceWindowIdentity,
                                                                const std::string& sourceBundleIdentifier,
                                                                const LogicalLaunchFocusVerification& verifiedFocus, double now) override;
    bool completeFailure(const WorkAreaLaunchClaimLease& lease) override;
    bool consumeExpectedFocus(const NativeWindowIdentity& nativeIdentity, double now, double maximumAge) override;
    bool shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity& processIdentity, const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                   double now, double maximumPreSessionCorrelationAge, double maximumSessionAge) override;
    std::optional<LaunchAuthorityKey> endSessionForTrackedWindow(const ProcessInstanceIdentity& processIdentity, double now,
                                                                 double maximumSessionAge) override;

private:
    std::shared_ptr<const AutomaticMonotonicClock> clock_;
    // Because identifiers are drawn before the lock, two threads can be in the generator at once,
    // which is why it must be thread-safe. An identifier drawn for an operation that is then
    // refused is simply dropped, so gaps between draws mean nothing.
    std::shared_ptr<UuidGenerator> uuids_;
    // One lock covers the whole record because the steps read destination, session, candidates and
    // claim together. With a lock for each, the destination could change revision between the
    // check and the write that relies on it.
    StateLocked<LaunchArbiterState> state_;
    // Kept outside the record, so copies made by stateSnapshot do not carry the handler and it can
    // be reached when the state lock is not held.
    LockedCallback<LaunchTerminalResolution> terminalResolutionHandler_;
    // Has its own lock, so installing the test does not touch the launch record. A strong pointer
    // would close a cycle with the publisher, and neither object would ever be destroyed. A weak
    // one has to be locked before use and gives null once the publisher is gone.
    StateLocked<std::weak_ptr<const WorkAreaLaunchDestinationCurrency>> currency_{{}, "launch-arbiter.destination-currency"};
};

}  // namespace corvane
