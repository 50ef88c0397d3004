/*
 * Lets a test script launch decisions and afterwards inspect what was asked; many answers are
 * simply a public field as it stands. Two fields also carry state between calls: the destination,
 * changed by publishing, by a clear with a matching revision and by a successful completion, and
 * the current claim, set by a granted attempt and dropped when it completes either way. A test
 * that follows a claim to its end goes through attemptClaim, armExpectedClaimFocus and then
 * completeSuccess or completeFailure. There is no lock, so calls and field reads must not overlap
 * between threads.
 */
#pragma once

// A launch arbiter that counts its resets (running the test's probe), proves
// the destination a test sets for any context, answers the destination's
// currency a test sets and records the process identities asked about, the
// destinations published and the event contexts asked for; it reserves no
// launcher input and opens no session of its own. And launch presentations
// that count their wakes.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/EnrollmentCommitScope.hpp"
#include "CorvaneCore/launch/LogicalLaunchHandoffPerforming.hpp"
#include "CorvaneCore/launch/LogicalLaunchPostCommitLease.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationObservation.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchClaimAttempt.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherReservationUpgradeResult.hpp"
#include "CorvaneCore/layout/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"

namespace corvane::testing {

class RecordingLaunchArbiter final : public LaunchArbiter {
public:
    // Counts the request and runs the probe. The scripted destination keeps its value, so
    // currentDestination still returns it afterwards unless the probe resets it.
    void clearDestination() override {
        ++destinationClears;
        if (onClear) onClear();
    }
    // Removes the destination only while it still has the given revision, so a request made for an
    // older one leaves its successor alone and returns false. A removal raises the same counter as
    // clearDestination but does not run onClear.
    bool clearDestinationIfRevision(const Uuid& revision) override {
        if (!destination || destination->revision != revision) return false;
        destination.reset();
        ++destinationClears;
        return true;
    }
    WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const override {
        // Only the revision is filled in, and it is empty while no destination is set; the other
        // fields keep their defaults.
        return {.destinationRevision = destination ? std::optional<Uuid>(destination->revision) : std::nullopt};
    }
    std::optional<WorkAreaLaunchAuthorization> currentSessionAuthorization() const override { return sessionAuthorization; }
    // Shares onClear with clearDestination. Each raises its own counter before the probe runs, so
    // the probe can tell from the counters which of the two called it.
    void beginUserAuthoredFocus() override {
        ++userAuthoredFocusBegins;
        if (onClear) onClear();
    }
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext&,
                                                               const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                               double maximumSessionAge) override {
        // The times are recorded but not weighed: a destination is returned however old the
        // session would be, and nullopt only when none is set.
        questions.push_back({processIdentity, now, maximumSessionAge});
        return destination;
    }
    std::optional<WorkAreaLaunchDestination> currentDestination() const override { return destination; }
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination&, const DesktopProfile&, const NativeSpaceInfo&) const override {
        // Does not compare the argument with the stored destination; the flag alone decides, even
        // when no destination is set.
        return destinationIsCurrent;
    }

    struct Question {
        std::optional<ProcessInstanceIdentity> processIdentity;
        double now = 0;
        double maximumSessionAge = 0;
    };

    int destinationClears = 0;
    int userAuthoredFocusBegins = 0;
    std::function<void()> onClear;
    std::optional<WorkAreaLaunchDestination> destination;
    std::optional<WorkAreaLaunchAuthorization> sessionAuthorization;
    bool destinationIsCurrent = true;
    std::vector<Question> questions;

    // Activation intake: the open unproven launcher interaction's deadline.
    std::optional<double> unprovenLauncherInteractionDeadline(double) override { return unprovenDeadline; }
    // Returned whatever time is passed in, so it does not lapse by itself; a test resets it to end
    // the interaction.
    std::optional<double> unprovenDeadline;

    // Destinations: a published one becomes the destination when the test
    // lets the arbiter accept it.
    bool publishDestination(const WorkAreaLaunchDestination& published) override {
        publishedDestinations.push_back(published);
        // A refused publish also drops the destination held before, so currentDestination is empty
        // afterwards. The refused one is still found in publishedDestinations.
        if (!acceptsDestinations) {
            destination.reset();
            return false;
        }
        destination = published;
        return true;
    }
    std::optional<WorkAreaLaunchDestination> rebaseDestinationAfterVerifiedWindowClosure(const Uuid&, const NativeWindowIdentity&, const NativeWindowIdentity&,
                                                                                         const std::string&, double) override {
        return std::nullopt;
    }
    bool clearIdleDestinationAfterVerifiedWindowClosure(const Uuid&, const NativeWindowIdentity&) override { return false; }
    void noteKeyboardTakenFromSource() override {}
    std::optional<WorkAreaLaunchDestination> nonactivatingSourceDestination(const WorkAreaLaunchEventContext&, const std::optional<ProcessInstanceIdentity>&,
                                                                            const std::string&, double, double) override {
        return nonactivatingSource;
    }
    bool acceptsDestinations = true;
    std::vector<WorkAreaLaunchDestination> publishedDestinations;
    // Kept apart from destination, so a test can give the nonactivating path a different answer
    // from the proven one.
    std::optional<WorkAreaLaunchDestination> nonactivatingSource;

    // Launcher input and window creations: nothing is reserved or opened;
    // event contexts are the test's answer, with the times asked.
    std::optional<WorkAreaLauncherInteractionReservation> reserveLauncherInteraction(double, double, WorkAreaLauncherSessionProvenance, std::uint64_t, double,
                                                                                     std::optional<double>) override {
        return std::nullopt;
    }
    WorkAreaLauncherReservationUpgradeResult upgradeLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation&, double, std::uint64_t, double,
                                                                                   double) override {
        // This arbiter hands out no reservation, so an upgrade gets one fixed rejection, whatever
        // reservation and times are passed.
        return WorkAreaLauncherReservationUpgradeResult::rejected(WorkAreaLauncherInputRejectionReason::destinationRevisionChanged);
    }
    bool rejectLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation&, double) override { return false; }
    bool hasLauncherClickAuthority(double) override { return clickAuthority; }
    std::optional<WorkAreaLaunchEventContext> beginDirectWindowCreation(const NativeWindowIdentity&, double, double, const Uuid&) override {
        return std::nullopt;
    }
    std::optional<WorkAreaLaunchEventContext> eventContext(double observedAtUptime, double processedAtUptime, double maximumSessionAge) override {
        // Records the three times in the order they were passed, even when the answer is empty, so
        // a test can check which clock values reached the arbiter.
        eventContextQuestions.push_back({observedAtUptime, processedAtUptime, maximumSessionAge});
        return eventContextAnswer;
    }
    bool recordCreationObservation(const WorkAreaLaunchCreationObservation& observation, double, double) override {
        recordedCreations.push_back(observation);
        // The flag decides only the return value: the observation is stored either way, and
        // creationObservation does not read it back.
        return keepsCreations;
    }
    std::vector<WorkAreaLaunchCreationObservation> recordedCreations;
    bool keepsCreations = false;
    std::optional<WorkAreaLaunchCreationObservation> creationObservation(const NativeWindowIdentity&, double, double, double) override { return std::nullopt; }
    // Destroyed creations: the recovery a test sets is handed out once.
    std::optional<WorkAreaLaunchDestroyedCreationRecovery> consumeDestroyedCreationForFocusRecovery(const NativeWindowIdentity& nativeIdentity,
                                                                                                    double destructionObservedAtUptime, double now,
                                                                                                    double maximumObservationAge,
                                                                                                    double maximumSessionAge) override {
        consumedCreations.push_back({nativeIdentity, destructionObservedAtUptime, now, maximumObservationAge, maximumSessionAge});
        // Returns the recovery and empties the field in one step. A second call is recorded in
        // consumedCreations too, but gets nullopt until the test sets another recovery.
        return std::exchange(destroyedCreationRecovery, std::nullopt);
    }
    struct ConsumedCreation {
        NativeWindowIdentity nativeIdentity;
        double destructionObservedAtUptime = 0;
        double now = 0;
        double maximumObservationAge = 0;
        double maximumSessionAge = 0;
    };
    std::optional<WorkAreaLaunchDestroyedCreationRecovery> destroyedCreationRecovery;
    std::vector<ConsumedCreation> consumedCreations;
    // The handler is only stored. publishTerminalResolution records its resolution without calling
    // it, so a test that wants the handler to run calls terminalHandler itself.
    void setTerminalResolutionHandler(std::function<void(const LaunchTerminalResolution&)> handler) override { terminalHandler = std::move(handler); }

    struct EventContextQuestion {
        double observedAtUptime = 0;
        double processedAtUptime = 0;
        double maximumSessionAge = 0;
    };
    bool clickAuthority = false;
    std::optional<WorkAreaLaunchEventContext> eventContextAnswer;
    std::vector<EventContextQuestion> eventContextQuestions;
    std::function<void(const LaunchTerminalResolution&)> terminalHandler;

    // Observed focus changes: the answers a test sets, and what was asked,
    // ended and published.
    bool consumeExpectedFocus(const NativeWindowIdentity& identity, double, double maximumAge) override {
        // Despite the method's name nothing is used up: the flag stays as set, and repeated
        // questions get the same answer. The identity and maximum age are kept, the time asked is
        // not.
        expectedFocusQuestions.emplace_back(identity, maximumAge);
        return expectsFocus;
    }
    bool shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity&, const std::optional<NativeWindowIdentity>&, double, double,
                                                   double) override {
        return suppressesReconciliation;
    }
    std::optional<LaunchAuthorityKey> endSessionForTrackedWindow(const ProcessInstanceIdentity&, double, double) override {
        // Counts the request even when there is no session to report. The key is not cleared, so
        // ending twice returns it twice.
        ++sessionEnds;
        return endedSession;
    }
    void publishTerminalResolution(const LaunchTerminalResolution& resolution) override { terminalResolutions.push_back(resolution); }
    bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity& source, const NativeWindowIdentity&, double, double,
                                                                      double, double) override {
        // Only the source window is kept; the other window and the times have no effect on the
        // answer.
        retainQuestions.push_back(source);
        return retainsForDestroyedCreation;
    }
    std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double) override { return pendingCreation; }

    // Target authorization, policy, staging, claims and completion: no
    // launch is bound, staged or claimed; every activation is handled
    // generically and leaves directional intent alone.
    bool bindLauncherActivationAtIntake(const Uuid& interactionID, const std::string&, const ProcessInstanceIdentity&, double) override {
        // Recorded before the flag is returned, so a refused binding shows up in the list as well.
        intakeBindings.push_back(interactionID);
        return bindsAtIntake;
    }
    // What the activation intake asked to bind, and whether it may.
    std::vector<Uuid> intakeBindings;
    bool bindsAtIntake = false;
    bool joinProvisionalTargetProcess(const std::string&, const ProcessInstanceIdentity&, double, double) override {
        // Joining is refused each time, so this count is the only trace that the caller tried.
        ++provisionalJoins;
        return false;
    }
    bool authorizeTargetActivation(const std::string&, const ProcessInstanceIdentity& process, const std::optional<NativeWindowIdentity>&, bool, double,
                                   double) override {
        targetAuthorizations.push_back(process);
        // Granted for every process, so a test checks targetAuthorizations to learn whether the
        // caller asked at all.
        return true;
    }
    int provisionalJoins = 0;
    std::vector<ProcessInstanceIdentity> targetAuthorizations;
    bool authorizeStagedCandidateFocus(const WorkAreaLaunchEventContext&, const NativeWindowIdentity&, double, double) override { return false; }
    bool hasPending(const std::optional<std::string>&, const std::optional<std::int32_t>&, double, double) override { return false; }
    bool hasPendingDirectWindowCreation(std::int32_t, const std::string&, double) override { return pendingDirectWindowCreation; }
    WorkAreaLaunchActivationPolicy activationPolicy(const WorkAreaLaunchActivationObservation&, const std::optional<Uuid>&, double, double, double,
                                                    double) override {
        return {RouteAction::handleGenerically(), DirectionalStateAction::preserveLaunchAuthority()};
    }
    void stage(const WorkAreaLaunchCandidateEvidence&, double, double, double) override {}
    bool isStaged(const WorkAreaLaunchCandidateEvidence&) const override { return false; }
    bool hasInFlightClaim(const Uuid&, const Uuid&) const override { return false; }
    // Admits every scope at any time, so enrollment is not held back here even while no claim is
    // current.
    bool admitsEnrollmentCommit(const EnrollmentCommitScope&, double) const override { return true; }
    std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedCandidate(double, double, double, double) override { return std::nullopt; }
    // A scripted claim answer; a granted one becomes the current claim.
    WorkAreaLaunchClaimAttempt attemptClaim(const WorkAreaLaunchCandidateEvidence&, const DesktopManagementLease& source, const DesktopManagementLease& target,
                                            double, double, double) override {
        // The leases are recorded and the hook runs before the answer is read, so onClaim can
        // still set or replace claimAnswer for this same attempt. With no answer set, the attempt
        // is refused as staleAuthority.
        claimLeases.emplace_back(source, target);
        if (onClaim) onClaim();
        if (!claimAnswer) return WorkAreaLaunchClaimAttempt::refused(WorkAreaLaunchClaimAttempt::Refusal::staleAuthority);
        // An answer without a lease is passed on and leaves currentClaim alone, so a claim granted
        // earlier stays current through a later refusal.
        if (const auto* lease = claimAnswer->lease()) currentClaim = *lease;
        return *claimAnswer;
    }
    WorkAreaLaunchClaimAttempt classifyRejectedCandidate(const WorkAreaLaunchCandidateEvidence&, double, double, double) override {
        // Counts the classification without keeping the candidate, and leaves currentClaim as it
        // was.
        ++classifications;
        return rejectedClassification;
    }
    std::optional<WorkAreaLaunchClaimAttempt> claimAnswer;
    // Runs as the claim is asked for: after the candidate was checked, before anything moves.
    std::function<void()> onClaim;
    std::vector<std::pair<DesktopManagementLease, DesktopManagementLease>> claimLeases;
    WorkAreaLaunchClaimAttempt rejectedClassification = WorkAreaLaunchClaimAttempt::refused(WorkAreaLaunchClaimAttempt::Refusal::staleAuthority);
    int classifications = 0;
    // The claim held: a lease is current while it equals it.
    std::optional<WorkAreaLaunchClaimLease> currentClaim;
    bool armsFocus = true;
    std::function<void()> onArm;
    std::vector<NativeWindowIdentity> armedFocus;
    // The lease a success completion answers (its destination replaces the current one).
    std::optional<LogicalLaunchPostCommitLease> successLease;
    std::vector<LogicalLaunchFocusVerification> verifications;
    int failedClaims = 0;
    WorkAreaLaunchParkingStatus parkingStatus(const LaunchAuthorityKey&, double, double, double) override { return WorkAreaLaunchParkingStatus::notOwned(); }
    // An empty optional equals no lease, so nothing is current before a claim is granted or after
    // it completes. The time is ignored, so a claim does not expire here.
    bool isCurrent(const WorkAreaLaunchClaimLease& lease, double) const override { return currentClaim == lease; }
    bool armExpectedClaimFocus(const WorkAreaLaunchClaimLease& lease, const NativeWindowIdentity& identity, double) override {
        armedFocus.push_back(identity);
        // Runs before the claim is compared, so a hook that resets or replaces currentClaim makes
        // this call return false, as when authority is lost midway. The window has been recorded
        // by then in either case.
        if (onArm) onArm();
        return armsFocus && currentClaim == lease;
    }
    std::optional<LogicalLaunchPostCommitLease> completeSuccess(const WorkAreaLaunchClaimLease& lease, const NativeWindowIdentity&, const std::string&,
                                                                const LogicalLaunchFocusVerification& verification, double) override {
        verifications.push_back(verification);
        // Success needs both the current claim and a scripted successLease. If either is missing
        // nothing but the recorded verification changes, and a claim that is still current can be
        // ended with completeFailure.
        if (currentClaim != lease || !successLease) return std::nullopt;
        // Released here, so completing the same lease again returns nullopt. successLease itself
        // is copied rather than used up, and a later claim can complete with it too.
        currentClaim.reset();
        destination = successLease->replacementDestination;
        return successLease;
    }
    bool completeFailure(const WorkAreaLaunchClaimLease& lease) override {
        // A lease that is not current is turned away uncounted, so failedClaims is the number of
        // claims really released. Failing one granted claim twice returns true, then false, and
        // leaves the count at 1.
        if (currentClaim != lease) return false;
        currentClaim.reset();
        ++failedClaims;
        return true;
    }
    bool pendingDirectWindowCreation = false;

    bool expectsFocus = false;
    bool suppressesReconciliation = false;
    std::optional<LaunchAuthorityKey> endedSession;
    bool retainsForDestroyedCreation = false;
    std::optional<NativeWindowIdentity> pendingCreation;
    std::vector<std::pair<NativeWindowIdentity, double>> expectedFocusQuestions;
    int sessionEnds = 0;
    std::vector<LaunchTerminalResolution> terminalResolutions;
    std::vector<NativeWindowIdentity> retainQuestions;
};

// Counts wakes and continues nothing, so a test compares the count before and after a step to see
// whether that step asked for a wake.
class RecordingLaunchPresentations final : public LaunchPresentationContinuations {
public:
    void wakeLogicalLaunchPresentationContinuations() override { ++wakes; }
    int wakes = 0;
};

// Answers the scripted result to every handoff and records the retries.
class RecordingLogicalLaunchHandoff final : public LogicalLaunchHandoffPerforming {
public:
    LogicalLaunchAttemptResult performLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& candidate,
                                                                         const ExplicitWorkspaceOperationCapability&) override {
        // The candidate is recorded before the scripted result is returned, and the capability is
        // not looked at, so each handoff gets the same result until the test changes it.
        handoffs.push_back(candidate);
        return result;
    }
    void retryLogicalLaunchPresentation(FocusTransitionID transactionID, std::uint64_t afterAttempt, const NativeWindowIdentity&) override {
        // Pairs the transition with the attempt number as passed, without the window. No handoff
        // is started, so a retry does not add to handoffs.
        retries.emplace_back(transactionID, afterAttempt);
    }
    LogicalLaunchAttemptResult result{};
    std::vector<WorkAreaLaunchCandidateEvidence> handoffs;
    std::vector<std::pair<FocusTransitionID, std::uint64_t>> retries;
};

}  // namespace corvane::testing
