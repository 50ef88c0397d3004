/*
 * Plays the model and the observation capture that an automatic workspace coordinator drives, with
 * public fields as both script and record. A test sets answers and hooks, points the model at the
 * coordinator under test and lets it call in. Hooks run at fixed places inside the overrides,
 * before the answer is read, so they can change state just in time. Planned updates may run on a
 * queue, so the lists of requests and decisions sit behind StateLocked. The capture fake hands
 * back one scripted picture, stamped with the event it was asked about.
 */
#pragma once

// A workspace model for the automatic coordinator: set answers, a planned
// update the test supplies, and every decision recorded together with the
// coordinator's transaction context at that moment. With a model queue the
// planned update runs on it synchronously, as the layout manager's does.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/autotile/AutomaticWorkspaceModelAdapter.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class FakeAutomaticWorkspaceModel final : public AutomaticWorkspaceModelAdapter {
public:
    struct Decision {
        std::uint64_t eventID = 0;
        std::string outcome;
        std::optional<std::string> reason;
        std::optional<std::string> proposedMutation;
        std::optional<std::string> modelBefore;
        // The coordinator's context had an event while the decision was recorded.
        bool contextSet = false;
    };

    using PlannedUpdate = std::function<std::optional<std::string>(const PlannedAutomaticUpdateRequest&)>;

    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindows() override {
        // Checked before the list is returned, so a set error wins even when windows are set as
        // well.
        if (trackedWindowsError) throw std::runtime_error(*trackedWindowsError);
        return trackedWindows;
    }
    // Filters a copy, so trackedWindows keeps its entries. It goes through
    // automaticTrackedWindows, so a scripted error is thrown here too. Entries must not be null,
    // because each one is asked for its pid.
    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsOfProcess(std::int32_t pid) override {
        auto windows = automaticTrackedWindows();
        std::erase_if(windows, [pid](const auto& window) { return window->pid() != pid; });
        return windows;
    }
    std::string automaticModelSignature() override { return modelSignature; }
    std::optional<std::string> executePlannedAutomaticUpdate(const PlannedAutomaticUpdateRequest& request) override {
        std::optional<std::string> result;
        // Holds references to the request and the local result. That works because the queue is
        // entered with sync, which returns only after the block has run.
        const auto run = [&] {
            // Recorded before the test's update runs, so the request is on the list even when that
            // update throws.
            plannedRequests.withLock([&](auto& requests) { requests.push_back(request); });
            if (plannedUpdate) result = plannedUpdate(request);
        };
        if (modelQueue) {
            modelQueue->sync(run);
        } else {
            run();
        }
        return result;
    }
    void recordAutomaticDecision(const WorkspaceEvent& event, const std::string& outcome, const std::optional<std::string>& reason,
                                 const std::optional<std::string>& proposedMutation, const std::optional<std::string>& modelBefore) override {
        // Read before the hook, so a hook that changes the coordinator's context does not alter
        // what is recorded. Without a coordinator this is false.
        const bool contextSet = coordinator && coordinator->context().eventID.has_value();
        if (onDecision) onDecision();
        // The lock is taken only for the append, after the hook has returned. A hook that calls
        // recordedDecisions therefore sees the earlier decisions but not this one.
        decisions.withLock([&](auto& list) { list.push_back({event.id, outcome, reason, proposedMutation, modelBefore, contextSet}); });
    }
    EffectiveManagementAvailability effectiveManagementAvailability(const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                    const std::optional<DesktopManagementLease>&) override {
        // Runs first, so the hook can start or end a safety pause, or change the availability, for
        // this very call.
        if (onAdmission) onAdmission();
        // Only the exact source is disregarded. With a pause from "a", ignoring "a" gives the set
        // availability, while ignoring "b" or nothing still answers SafetyPaused with "a".
        if (safetyPauseSource && ignoringSafetyPauseSource != safetyPauseSource) {
            return EffectiveManagementAvailability::SafetyPaused{*safetyPauseSource};
        }
        return availability;
    }
    bool automaticOwnershipRequiresRetry() override { return ownershipRequiresRetry; }
    bool isFocusTransitionCurrent() override { return focusTransitionCurrent; }
    // Through the coordinator's arbiter, as the layout manager reads it; the
    // hook runs first, as a user operation beginning just then would.
    bool automaticOperationLeaseIsCurrent(const AutomaticWorkspaceOperationLease& lease) override {
        if (onOperationLeaseRead) onOperationLeaseRead();
        // With no coordinator set, every lease counts as current.
        return !coordinator || coordinator->isCurrent(lease);
    }
    std::function<void()> onOperationLeaseRead;
    std::uint64_t knownIntentRevision() override { return intentRevision; }
    void wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>&) override { ++fullScreenWakes; }
    std::optional<std::string> selectedSpaceDescriptor() override { return selectedSpace; }
    std::uint64_t automaticSpaceOwnershipGeneration() override { return ownershipGeneration; }
    bool automaticGeometryIsLatched() override { return geometryLatched; }

    std::vector<Decision> recordedDecisions() const { return decisions.snapshot(); }

    // Event-driven enrollment: every call recorded, the answer scripted.
    struct RestrictedCall {
        WindowCandidateHint hint;
        AutomaticWorkspaceCapture capture;
        AutomaticWorkspaceOperationLease operationLease;
        std::uint64_t expectedKnownIntentRevision = 0;
    };
    // Only records and answers: the event and the claim callback are not used, so no window is
    // claimed through this fake.
    RestrictedCandidateExecutionResult executeRestrictedWindowCandidate(const WorkspaceEvent&, const WindowCandidateHint& hint,
                                                                        const AutomaticWorkspaceCapture& capture,
                                                                        const AutomaticWorkspaceOperationLease& operationLease,
                                                                        std::uint64_t expectedKnownIntentRevision, const ClaimExactWindow&) override {
        restrictedCalls.withLock([&](auto& calls) { calls.push_back({hint, capture, operationLease, expectedKnownIntentRevision}); });
        return restrictedResult;
    }
    // Superseded unless the test sets another result, so enrollment does not succeed by default.
    RestrictedCandidateExecutionResult restrictedResult{RestrictedCandidateExecutionResult::Superseded{}};
    StateLocked<std::vector<RestrictedCall>> restrictedCalls{{}, "fake-automatic-model-restricted-calls"};

    // Space-transfer discovery: the windows offered and the candidates
    // found; every comparison's generations recorded.
    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsForSpaceTransferDiscovery() override { return trackedWindows; }
    std::vector<SpaceTransferDiscoveryCandidate> automaticSpaceTransferDiscoveryCandidates(const AutomaticWorkspaceCapture&,
                                                                                           std::uint64_t expectedSpaceGeneration,
                                                                                           std::uint64_t expectedOperationGeneration) override {
        // The Space generation comes first in the pair and the operation generation second; both
        // have the same type, so a swap would compile.
        discoveryComparisons.withLock([&](auto& calls) { calls.push_back({expectedSpaceGeneration, expectedOperationGeneration}); });
        return discoveryCandidates;
    }
    std::vector<SpaceTransferDiscoveryCandidate> discoveryCandidates;
    StateLocked<std::vector<std::pair<std::uint64_t, std::uint64_t>>> discoveryComparisons{{}, "fake-automatic-model-discovery-calls"};

    // Confirmed focused enrollment: the candidate, lease and body answer as
    // set; every body call is counted.
    FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken&, std::int32_t) override { return fastCandidate; }
    std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate&, const AutomaticActivationToken&) override { return "signature"; }
    double automaticOwnershipUptime() override { return 1.5; }
    std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken&, const ConfirmedEnrollmentCandidate&,
                                                                     const std::string&, double, std::optional<std::uint64_t>) override {
        return fastLease;
    }
    std::optional<std::string> executeConfirmedFocusedEnrollment(const AutomaticActivationToken&, std::int32_t, const WorkspaceEvent& event,
                                                                 const ConfirmedEnrollmentCandidate&, const AutomaticSpaceOwnershipLease&,
                                                                 const AutomaticWorkspaceOperationLease&, std::uint64_t) override {
        // Counted before the body runs, so a body that throws is counted as well. With no body
        // set, the call counts and answers no message.
        ++fastBodies;
        if (fastBody) return fastBody(event);
        return std::nullopt;
    }
    // By default there is a candidate and also a lease, both default-constructed, so the fast path
    // finds each of them. A test that wants a refusal must set a rejection or empty the lease.
    FastEnrollmentCandidateResult fastCandidate{ConfirmedEnrollmentCandidate{}};
    std::optional<AutomaticSpaceOwnershipLease> fastLease{AutomaticSpaceOwnershipLease{}};
    std::function<std::optional<std::string>(const WorkspaceEvent&)> fastBody;
    int fastBodies = 0;

    // The lease names the same Space descriptor as selectedSpace below. A test that moves one to
    // another Space usually has to move the other too, or the two answers disagree.
    EffectiveManagementAvailability availability{
        EffectiveManagementAvailability::Available{NativeSpaceInfo{}, DesktopManagementLease{1, "display:any|space-uuid:F00D"}}};
    // A safety pause of this source, unless the update disregards it.
    std::optional<std::string> safetyPauseSource;
    bool focusTransitionCurrent = false;
    std::vector<std::shared_ptr<ManagedWindow>> trackedWindows;
    // When set, both tracked-window queries throw it as a runtime_error; the discovery query
    // ignores it and still returns trackedWindows.
    std::optional<std::string> trackedWindowsError;
    std::string modelSignature = "model-before";
    PlannedUpdate plannedUpdate;
    // When null, planned updates run directly on the caller's thread.
    std::shared_ptr<DispatchQueue> modelQueue;
    bool ownershipRequiresRetry = false;
    std::uint64_t intentRevision = 0;
    int fullScreenWakes = 0;
    std::optional<std::string> selectedSpace = "display:any|space-uuid:F00D";
    std::uint64_t ownershipGeneration = 0;
    bool geometryLatched = false;
    // Not owned. The coordinator must outlive its use here, since recording a decision and
    // checking a lease both call it.
    const AutomaticWorkspaceCoordinator* coordinator = nullptr;
    // Called first thing in every transaction and with every decision.
    std::function<void()> onAdmission;
    std::function<void()> onDecision;
    StateLocked<std::vector<PlannedAutomaticUpdateRequest>> plannedRequests{{}, "fake-automatic-model-requests"};
    StateLocked<std::vector<Decision>> decisions{{}, "fake-automatic-model-decisions"};
};

// Answers every capture with a set picture and can act while capturing.
class FakeAutomaticObservationCapturing final : public AutomaticObservationCapturing {
public:
    AutomaticWorkspaceCapture captureBroad(const WorkspaceEvent& event, const std::vector<std::shared_ptr<ManagedWindow>>&) override {
        // Counted before the scripted error is thrown, so failed captures are included.
        ++broadCaptures;
        if (captureError) throw std::runtime_error(*captureError);
        // Runs before the picture is copied, so a change the hook makes to picture shows up in
        // this capture.
        if (duringCapture) duringCapture();
        auto capture = picture;
        // Replaces whatever event the picture holds, so one picture serves many events.
        capture.event = event;
        return capture;
    }
    AutomaticWorkspaceCapture captureCandidate(const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request,
                                               const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) override {
        // Takes the broad path, with its count, error and hook; only the scope differs in the
        // result.
        auto capture = captureBroad(event, trackedWindows);
        capture.scope = AutomaticCaptureScope::candidate(request);
        return capture;
    }

    AutomaticWorkspaceCapture picture;
    std::optional<std::string> captureError;
    std::function<void()> duringCapture;
    // Includes candidate captures, since they go through captureBroad. One broad and one candidate
    // capture make 2.
    int broadCaptures = 0;
};

}  // namespace corvane::testing
