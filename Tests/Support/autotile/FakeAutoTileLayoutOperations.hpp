/*
 * Stands between an auto-tile controller and scripted state: the controller calls the overrides,
 * which note the call, keep its arguments or callbacks, and answer from public fields. Callbacks
 * are mostly held, not run, so a test decides when an intent, a focus presentation or an idle
 * transition completes. Some reads go through a serial model queue, so they wait behind work
 * already queued there. Fast enrollment is the exception to scripting, since activations and
 * leases come from a real ownership coordinator driven by the runtime's clock. The text log in
 * calls gives the order across these areas.
 */
#pragma once

// The auto-tile controller's model as a test sets it: availability, update
// answers and errors, generations, intents recorded on a model queue of its
// own, and every call the controller made, in order.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/autotile/AutoTileLayoutOperations.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane::testing {

class FakeAutoTileLayoutOperations final : public AutoTileLayoutOperations {
public:
    // Members are built in the order they are declared, and ownership comes before runtime_ and
    // modelQueue_. It therefore uses the parameter and the static fastSpace, neither of which
    // depends on a member built later.
    explicit FakeAutoTileLayoutOperations(Runtime& runtime)
        : ownership(runtime, std::make_shared<RandomUuidGenerator>(), fastSpace().key()),
          runtime_(runtime),
          modelQueue_(runtime.makeSerialQueue("corvane.layout")) {}

    EffectiveManagementAvailability effectiveManagementAvailability() override { return availability; }
    std::optional<std::string> refreshActivePlaceholderVisibilityToken() override {
        // Read on the model queue, so the answer comes after captures already queued there have
        // run.
        return modelQueue_->syncResult([this] { return placeholderToken; });
    }
    void refreshNativeSpaceCapability() override {
        note("refreshNativeSpaceCapability");
        // Uptimes are kept apart from the call log, so a test can check the spacing of ticks as
        // well as their order.
        tickUptimes.push_back(runtime_.uptime());
    }
    bool reconcilePendingActiveDesktopResumeIfNeeded() override {
        note("reconcilePendingActiveDesktopResume");
        return resumeReconciles;
    }
    bool shouldDeferAutomaticUpdates() override { return defersUpdates; }
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event) override {
        // The event and its uptime are recorded before the scripted error is rethrown, so failed
        // attempts are listed too. Entry n of updates belongs to entry n of updateUptimes.
        updates.push_back(event);
        updateUptimes.push_back(runtime_.uptime());
        if (updateError) std::rethrow_exception(updateError);
        return updateMessage;
    }
    bool automaticOwnershipRequiresRetry() override { return ownershipRequiresRetry; }
    std::optional<double> automaticSpaceOwnershipRetryDelay() override { return ownershipRetryDelay; }
    void reconcileLayerHiding() override { note("reconcileLayerHiding"); }
    std::optional<std::uint64_t> selectedSpaceID() override { return spaceID; }
    std::uint64_t currentSpaceGeneration() override { return spaceGeneration; }
    std::uint64_t currentOperationGeneration() override { return operationGeneration; }
    bool claimWindowRuleTitlePass(std::int32_t pid) override {
        note("claimWindowRuleTitlePass " + std::to_string(pid));
        return titlePassClaimed;
    }
    TitleChange takeInTitleChange(const ManagedWindowEvent& event) override {
        note("takeInTitleChange " + std::to_string(event.pid));
        return titleChange;
    }
    bool windowRulesTestTitles() override { return rulesTestTitles; }
    std::optional<WorkAreaLaunchEventContext> captureWorkAreaLaunchEventContext(double) override { return launchContext; }
    std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent&) override { return std::nullopt; }
    bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent&) override { return false; }
    std::optional<WorkAreaLaunchEventContext> launchEventContext(double, double) override { return launchContext; }
    // Notes the request at once, but decides and records later in a block on the model queue. The
    // completion is called exactly once when that block runs, with an intent or with nothing.
    void captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                               IntentCompletion completion) override {
        note("captureIntent " + std::string(caseName(event.kind)));
        auto capture = [this, event, expectedSpaceGeneration, completion = std::move(completion)] {
            // Compared when the block runs, not when the capture was asked for. If a capture
            // expects generation 1 and the test sets spaceGeneration to 2 before the block runs,
            // the completion gets nothing and no intent becomes live.
            if (expectedSpaceGeneration != spaceGeneration || !recordsIntents) {
                completion(std::nullopt);
                return;
            }
            completion(recordIntent(event));
        };
        if (holdsIntents) {
            // The completion stays pending until releaseIntents is called; nothing else runs a
            // held block.
            heldIntents.push_back(std::move(capture));
        } else {
            modelQueue_->async(std::move(capture));
        }
    }
    // Makes a fresh id, stamps the intent with the Space generation of this moment and counts it
    // as live. It does not look at recordsIntents, so callers check that first.
    AutomaticEnrollmentIntent recordIntent(const ManagedWindowEvent& event) {
        AutomaticEnrollmentIntent intent;
        intent.id = intentIDs.makeUuid();
        intent.pid = event.pid;
        intent.spaceGeneration = spaceGeneration;
        intent.triggerKind = event.kind;
        liveIntents.push_back(intent.id);
        return intent;
    }
    // Records the held intents now, on the model queue.
    void releaseIntents() {
        // The list is emptied before the loop, so a capture held while this runs goes into the new
        // list and waits for the next release. The blocks are queued in the order they were held,
        // and this returns without waiting for them.
        for (auto& capture : std::exchange(heldIntents, {})) modelQueue_->async(std::move(capture));
    }
    std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntent(const WindowCandidateHint&) override {
        note("rebaseFocusedWindowCreationIntent");
        return rebasedIntent;
    }
    // Drops every live intent whatever its pid; the pid appears only in the log entry.
    void invalidateEnrollmentIntents(std::int32_t pid) override {
        note("invalidateIntents " + std::to_string(pid));
        liveIntents.clear();
    }
    void removeProvisionalIntent(const Uuid& id) override {
        note("removeIntent");
        // An id that is no longer live changes nothing, but the call is still noted.
        std::erase(liveIntents, id);
    }
    // Clears recorded intents only. Held captures stay held and can still add a live intent once
    // released.
    void clearAllIntents() override {
        note("clearAllIntents");
        liveIntents.clear();
    }
    std::optional<ManagedWindowEvent> closureEventForApplicationTermination(const ManagedWindowEvent&) override {
        note("closureEventForApplicationTermination");
        return closureEvent;
    }
    void enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>&, std::int32_t pid) override {
        note("enqueueTermination " + std::to_string(pid));
    }
    void noteFullScreenReturnEvent(const ManagedWindowEvent&) override {}
    AutomaticWorkspaceModelAdapter& automaticModel() override { return model; }
    void forgetRestrictedCandidate(const AutomaticWindowKey& key) override {
        // A key without a window number is logged with 0, so pid 42 alone reads
        // "forgetRestrictedCandidate 42:0".
        note("forgetRestrictedCandidate " + std::to_string(key.pid) + ":" + std::to_string(key.windowID.value_or(0)));
    }
    void invalidateFastPath() override { note("invalidateFastPath"); }
    std::optional<FocusTransitionSnapshot> currentFocusTransition() override { return focusTransition; }

    // Window destruction: the claim answered, the callbacks kept.
    WindowClosureReservationClaim reserveWindowDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                           double destructionObservedAtUptime, std::uint64_t operationGeneration, double now,
                                                           WindowClosureGenericWorkRelease releaseGenericWork,
                                                           WindowClosureTerminalReconciliationStart beginTerminalReconciliation) override {
        // Starts from the test's claim and overwrites only what the caller passed in. The deadline
        // and the claim's other settings remain as the test set them.
        WindowClosureReservationClaim claim = reservationClaim;
        claim.reservation.nativeIdentity = nativeIdentity;
        claim.reservation.destructionObservedAtUptime = destructionObservedAtUptime;
        claim.reservation.operationGeneration = operationGeneration;
        claim.reservation.processTermination = processTermination;
        // Stored before the hook runs, so onReserve already finds this reservation and its
        // callbacks at the end of the list.
        reservations.push_back(Reservation{claim.reservation, now, std::move(releaseGenericWork), std::move(beginTerminalReconciliation)});
        note("reserveDestruction");
        if (onReserve) onReserve();
        // As the arbiter does once nothing holds the window: at once, from
        // the intake's thread.
        if (releasesGenericWorkAtOnce) reservations.back().releaseGenericWork();
        // The generic work may already have been released by now, before the caller has seen the
        // claim. What is returned is the local copy, so edits a hook makes to the stored
        // reservation do not reach the caller.
        return claim;
    }
    void resolveWindowClosureReservation(const WindowClosurePreflightReservation&, WindowClosureReservationResolution resolution) override {
        // Only declined gets its own log text; any other resolution is logged as resolved.
        note(resolution == WindowClosureReservationResolution::declined ? "declineReservation" : "resolveReservation");
    }
    void noteAutomaticWindowDestroyed(const NativeWindowIdentity&, double observedAtUptime, std::optional<double> retainUntil,
                                      WindowDestructionEvidence evidence) override {
        destructionNotes.push_back(DestructionNote{observedAtUptime, retainUntil, evidence});
        note("noteWindowDestroyed");
    }
    bool restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent&, std::uint64_t, const WindowClosurePreflightReservation&) override {
        note("restoreReservedFocus");
        return restoresReservedFocus;
    }
    // The token is dropped and nothing is reconciled; the log text alone tells a broad pass from a
    // narrow one.
    void beginTerminalWindowClosureReconciliation(const WindowClosureTerminalReconciliationToken&, bool broad) override {
        note(broad ? "beginTerminalReconciliation broad" : "beginTerminalReconciliation");
    }
    bool reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) override {
        backgroundRetirementUptimes.push_back(runtime_.uptime());
        // A missing routing hint or address is recorded as 0, which keeps this list in step with
        // the uptimes: both grow by one with each try.
        backgroundRetirementWindows.push_back(event.routingHint && event.routingHint->address ? event.routingHint->address->windowID : 0);
        return backgroundRetirementDone;
    }

    // Focus changes: each reconciliation is recorded; a busy focus calls the
    // busy handler, otherwise the presentation completion is kept.
    bool reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>&, double observedAtUptime,
                                              FocusBusyHandler onBusy, FocusPresentationCompletion onPresentationCompletion) override {
        // Recorded before the busy check, so refused tries count as well.
        focusReconciliations.push_back(FocusReconciliation{pid, observedAtUptime});
        if (focusBusy) {
            // Called before this returns false, on the caller's thread, so the handler must cope
            // with running inside the controller's own call. The presentation completion is
            // dropped in this case, as only an accepted change will be presented.
            onBusy();
            return false;
        }
        // Kept uncalled; the controller sees the presentation as unfinished until the test calls
        // it.
        focusPresentationCompletions.push_back(std::move(onPresentationCompletion));
        return true;
    }
    bool reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, FocusBusyHandler onBusy) override {
        // The pid is recorded as 0, not taken from the evidence, which sets these entries apart
        // from observed focus changes with a real pid. There is no completion to keep on this
        // route.
        focusReconciliations.push_back(FocusReconciliation{0, evidence.observedAtUptime});
        if (focusBusy) onBusy();
        return !focusBusy;
    }
    bool registerFocusTransitionIdleCallback(std::function<void()> callback) override {
        // With no transition running, the callback is neither kept nor called, and false tells the
        // caller so.
        if (!focusTransitionCurrent) return false;
        idleCallbacks.push_back(std::move(callback));
        return true;
    }
    // Runs the idle callbacks registered so far, as the end of the last
    // transition would.
    void endFocusTransitions() {
        // Cleared before the callbacks run, so one that tries to register again is refused instead
        // of being queued for a transition that has ended.
        focusTransitionCurrent = false;
        // Taking the list out first leaves the member empty and lets callbacks touch it without
        // disturbing this loop.
        for (auto& callback : std::exchange(idleCallbacks, {})) callback();
    }

    // Management resume: the focus reconciliation's presentation completion
    // is kept for the test to call.
    bool reconcileCurrentFocusedWindow(std::function<void()> onPresentationCompletion) override {
        note("reconcileCurrentFocusedWindow");
        // False by default, and then the completion is dropped. A test of the resume path must set
        // focusReconciliationStarts before the call and later run the kept completion itself.
        if (!focusReconciliationStarts) return false;
        focusReconciliationCompletions.push_back(std::move(onPresentationCompletion));
        return true;
    }

    // Launch presentation, as the test sets the arbiter.
    std::optional<Uuid> currentLaunchDestinationRevision() override { return launchDestinationRevision; }
    bool hasPendingLogicalWorkAreaLaunchHandoff() override {
        // Counted here and not noted in calls, so polling does not clutter the order of the other
        // entries.
        ++launchHandoffQueries;
        return launchHandoffPending;
    }
    bool hasInFlightLaunchClaim(const Uuid&, const Uuid&) override { return false; }
    bool logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence&) override {
        // Goes through the model queue like the fast-path reads, so a change a test queues there
        // earlier is seen.
        return modelQueue_->syncResult([this] { return normalEnrollmentCurrent; });
    }
    std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedLaunchCandidate() override { return uniqueLaunchCandidate; }
    std::optional<LogicalLaunchHandoffCompletion> applyLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence&) override {
        note("applyLaunchHandoff");
        return launchHandoffCompletion;
    }
    std::optional<WorkAreaLaunchCandidateEvidence> stageLogicalWorkAreaLaunchCandidateIfNeeded(const RestrictedWindowCandidate&,
                                                                                             const ManagedWindowEvent&) override {
        note("stageLaunchCandidate");
        return stagedLaunchCandidate;
    }
    bool authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence&) override { return launchTargetAuthorized; }
    bool authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent&) override { return launchFocusAuthorized; }
    std::string logicalLaunchAuthorizationTraceValue() override { return "provisional-process"; }
    std::optional<WorkAreaLaunchCandidateEvidence> stagedLaunchCandidate;
    bool launchTargetAuthorized = false;
    bool launchFocusAuthorized = false;

    // Fast enrollment: a real Space-ownership coordinator on one Desktop
    // Space; the model's answers as the test sets them.
    std::optional<AutomaticActivationToken> noteAutomaticApplicationActivation() override {
        note("noteAutomaticApplicationActivation");
        // The token is issued by the real coordinator with the runtime's current uptime. The later
        // fast-path calls need a token from here, since the same coordinator judges whether it is
        // current.
        return ownership.noteApplicationActivation(fastSpace(), runtime_.uptime());
    }
    // The synchronous counterpart of the asynchronous capture. It returns the intent itself,
    // compares no Space generation and pays no heed to holdsIntents. Its log text differs and
    // carries the pid, for example "captureIntentNow", the event kind, then 42.
    std::optional<AutomaticEnrollmentIntent> captureAutomaticEnrollmentIntent(const ManagedWindowEvent& event) override {
        return modelQueue_->syncResult([&]() -> std::optional<AutomaticEnrollmentIntent> {
            note("captureIntentNow " + std::string(caseName(event.kind)) + " " + std::to_string(event.pid));
            if (!recordsIntents) return std::nullopt;
            return recordIntent(event);
        });
    }
    // These four read the model on its queue, synchronously, as the layout
    // manager's do.
    std::shared_ptr<ManagedWindow> automaticFastFocusAnchor(std::int32_t) override {
        return modelQueue_->syncResult([this] { return fastAnchor; });
    }
    bool automaticFastFocusAnchorIsCurrent(const ManagedWindow&, std::int32_t) override {
        return modelQueue_->syncResult([this] { return anchorIsCurrent; });
    }
    bool confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate&, std::int32_t) override {
        // Runs on the caller's thread before the queue is entered. Work the hook puts on the model
        // queue therefore runs before the read below and can change its answer.
        if (whileTryWaits) whileTryWaits();
        return modelQueue_->syncResult([this] { return focusMatchesCandidate; });
    }
    FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) override {
        return modelQueue_->syncResult([&]() -> FastEnrollmentCandidateResult {
            // Counted before the rejection is looked at, so rejected queries are included.
            ++candidateQueries;
            if (fastRejection) return *fastRejection;
            ConfirmedEnrollmentCandidate candidate;
            // The pid comes from the caller and the window number from the script, so the
            // candidate always fits the asked process. Its activation id and source Space are
            // copied from the token below, which ties it to that activation.
            candidate.key = AutomaticWindowKey{targetPID, fastWindowID};
            candidate.activationID = activation.id;
            candidate.sourceSpaceDescriptor = activation.sourceSpaceDescriptor;
            candidate.sourceSpaceID = activation.sourceSpaceID;
            candidate.sourceDisplayIdentifier = activation.sourceDisplayIdentifier;
            return candidate;
        });
    }
    // The same text each time unless the test changes fastSignature between observations, which
    // makes the candidate look altered.
    std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate&, const AutomaticActivationToken&) override { return fastSignature; }
    // Both abort answers come from fastAbortReason, so setting that one field is enough to make
    // them agree. The fallback below is given only when a reason is asked for while none is set.
    bool automaticFastPathShouldAbort() override { return fastAbortReason.has_value(); }
    FastEnrollmentRejection automaticFastPathAbortReason() override {
        return fastAbortReason.value_or(FastEnrollmentRejection::managementUnavailable);
    }
    bool armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) override { return ownership.armFastPath(activation, targetPID); }
    bool isActivationCurrent(const AutomaticActivationToken& activation) override { return ownership.isActivationCurrent(activation); }
    // Passed on unchanged, so whether a lease is granted follows from the coordinator's own rules
    // for signature, time and generation, not from a scripted answer.
    std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation, const ConfirmedEnrollmentCandidate& candidate,
                                                                     const std::string& signature, double now,
                                                                     std::optional<std::uint64_t> operationGeneration) override {
        return ownership.observeFastCandidate(activation, candidate, signature, now, operationGeneration);
    }
    AutomaticSpaceOwnershipCoordinator::FastObservationProgress fastObservationProgress() override { return ownership.fastObservationProgress(); }
    void abortFastPath() override { ownership.abortFastPath(); }
    void resetFastObservation() override { ownership.resetFastObservation(); }
    // One fixed Desktop Space, used both for the coordinator's starting key and for every
    // activation, so the two match. It is static because the constructor needs it before the
    // object's members exist.
    static NativeSpaceInfo fastSpace() {
        NativeSpaceInfo space;
        space.id64 = 31;
        space.uuid = "AAAA";
        space.displayIdentifier = "display-1";
        space.kind = NativeSpaceKind::desktop();
        return space;
    }

    // Public, so a test can also drive the coordinator directly, for instance to move its
    // generation on.
    AutomaticSpaceOwnershipCoordinator ownership;
    std::shared_ptr<ManagedWindow> fastAnchor;
    bool anchorIsCurrent = true;
    bool focusMatchesCandidate = true;
    std::optional<FastEnrollmentRejection> fastRejection;
    std::optional<FastEnrollmentRejection> fastAbortReason;
    // Empty gives a candidate whose key has a pid but no window number.
    std::optional<std::int64_t> fastWindowID = 501;
    std::string fastSignature = "stable";
    // Runs as a retry asks whether focus is still on its first candidate.
    std::function<void()> whileTryWaits;
    int candidateQueries = 0;

    // Entries are plain text, with arguments joined on after a space where a method adds them.
    void note(std::string call) { calls.push_back(std::move(call)); }
    // Compares whole entries, so arguments must be included: "invalidateIntents 42" is found,
    // "invalidateIntents" alone is not.
    std::size_t count(const std::string& call) const { return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call)); }

    EffectiveManagementAvailability availability{EffectiveManagementAvailability::Available{}};
    std::optional<std::string> placeholderToken;
    bool resumeReconciles = true;
    bool defersUpdates = false;
    std::optional<std::string> updateMessage;
    std::exception_ptr updateError;
    bool ownershipRequiresRetry = false;
    std::optional<double> ownershipRetryDelay;
    std::optional<std::uint64_t> spaceID = 7;
    // Stamped into each recorded intent and compared with the generation an asynchronous capture
    // expects. Raising it while captures are held makes those captures answer with nothing.
    std::uint64_t spaceGeneration = 1;
    std::uint64_t operationGeneration = 1;
    bool titlePassClaimed = false;
    // What a title read answers, and whether a window rule tests titles.
    TitleChange titleChange{.titleChanged = false, .needsDecision = false};
    bool rulesTestTitles = true;
    // When false, both capture routes still note the call but answer no intent, and liveIntents
    // stays as it was.
    bool recordsIntents = true;
    std::optional<WorkAreaLaunchEventContext> launchContext;
    std::optional<AutomaticEnrollmentIntent> rebasedIntent;
    std::optional<ManagedWindowEvent> closureEvent;
    std::optional<FocusTransitionSnapshot> focusTransition;
    // Has its own availability, retry and focus-transition fields, separate from those of the same
    // name here. A test that changes one side must change the other if both are to agree.
    FakeAutomaticWorkspaceModel model;
    RandomUuidGenerator intentIDs;

    // Owns the two callbacks handed over with a reservation, so the test can call them later, in
    // either order or not at all.
    struct Reservation {
        WindowClosurePreflightReservation reservation;
        double now = 0;
        WindowClosureGenericWorkRelease releaseGenericWork;
        WindowClosureTerminalReconciliationStart beginTerminalReconciliation;
    };
    struct DestructionNote {
        double observedAtUptime = 0;
        std::optional<double> retainUntil;
        WindowDestructionEvidence evidence = WindowDestructionEvidence::accessibilityNotification;
    };
    // The pattern for every claim. Identity, observation time, operation generation and the
    // termination flag are overwritten for each reservation, so setting them here has no effect.
    WindowClosureReservationClaim reservationClaim{WindowClosurePreflightReservation{.deadlineUptime = 11.5}, true};
    bool restoresReservedFocus = true;
    std::function<void()> onReserve;
    // When true, the release callback runs inside reserveWindowDestruction, after onReserve;
    // otherwise the test calls it from reservations.
    bool releasesGenericWorkAtOnce = false;
    bool backgroundRetirementDone = true;
    std::vector<Reservation> reservations;
    std::vector<DestructionNote> destructionNotes;
    std::vector<double> backgroundRetirementUptimes;
    // The window number of each try's event, in order.
    std::vector<std::int64_t> backgroundRetirementWindows;

    struct FocusReconciliation {
        std::int32_t pid = 0;
        double observedAtUptime = 0;
    };
    bool focusBusy = false;
    // Must be true for an idle callback to be accepted. Setting it to false by hand leaves
    // accepted callbacks waiting; endFocusTransitions is what runs them.
    bool focusTransitionCurrent = false;
    std::vector<FocusReconciliation> focusReconciliations;
    std::vector<FocusPresentationCompletion> focusPresentationCompletions;
    std::vector<std::function<void()>> idleCallbacks;

    bool focusReconciliationStarts = false;
    std::vector<std::function<void()>> focusReconciliationCompletions;

    std::optional<Uuid> launchDestinationRevision;
    bool launchHandoffPending = false;
    int launchHandoffQueries = 0;
    bool normalEnrollmentCurrent = true;
    std::optional<WorkAreaLaunchCandidateEvidence> uniqueLaunchCandidate;
    std::optional<LogicalLaunchHandoffCompletion> launchHandoffCompletion;

    // Affects only asynchronous captures made while it is true. Turning it off does not release
    // those already held.
    bool holdsIntents = false;
    std::vector<std::function<void()>> heldIntents;

    // When each tick began.
    std::vector<double> tickUptimes;
    std::vector<WorkspaceEvent> updates;
    std::vector<double> updateUptimes;
    // The ids recorded and not yet removed, so an empty list means that no intent is left
    // outstanding.
    std::vector<Uuid> liveIntents;
    std::vector<std::string> calls;

private:
    // A reference, so the runtime must outlive this object; it is the clock for the recorded
    // uptimes.
    Runtime& runtime_;
    std::shared_ptr<DispatchQueue> modelQueue_;
};

}  // namespace corvane::testing
