/*
 * Wires a real preflight claim to collaborators that record what reaches them, so a test can check
 * both its answer and its side effects. A test scripts the hooks and fields, calls `makeClaim`,
 * then `enter` or `claimOnce`, which post the entry to the auto-tile queue and drain the runtime
 * before returning. The stages note which queue they ran on, and restorations pile up in the
 * world's vectors and counters. Operation generation 4 ties the parts together: the constructor
 * brings the operations there, the default context carries it, and both helpers pass it unless
 * told otherwise.
 */
#pragma once

// The closure entry over the closure coordinator world: the operation
// coordinator and management state it gates on, a scripted model side
// (preparation, read request, read, observe-and-claim) that records where
// it ran, and recorded restorations, parked-successor restores and focus
// callbacks.

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClosureDestructionEvent.hpp"
#include "ClosureCoordinatorWorld.hpp"
#include "CorvaneCore/closure/WindowClosureClaimStages.hpp"
#include "CorvaneCore/focus/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {

using ClaimResult = WindowClosurePreflightClaimResult;
using DeclineKind = WindowClosurePreflightDeclineReason::Kind;

// Preparation, read request and observation ask their hook first and fall back to a default when
// it is empty; the read has no hook and answers an empty result. With no hooks set, the defaults
// are a context, an empty request, an empty read and a background retirement, so a test scripts
// just the stage it is about.
struct ScriptedClaimStages final : WindowClosureClaimStages {
    explicit ScriptedClaimStages(DispatchQueue& modelQueue) : modelQueue(modelQueue) {}

    WindowClosurePreflightPreparation prepareWindowClosurePreflight(const ManagedWindowEvent&, const NativeWindowIdentity& destroyed, std::uint64_t,
                                                                    const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                    bool retirementOnly) override {
        // A call on the wrong queue is counted instead of failing here, so a test can let the
        // whole claim run and then expect `offModelQueueCalls` to be 0.
        offModelQueueCalls += modelQueue.isCurrent() ? 0 : 1;
        ++preparations;
        if (preparation) return preparation(destroyed, reservation, retirementOnly);
        return {context(destroyed, reservation, retirementOnly)};
    }
    std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason> windowClosureRetirementReadRequest(
        const WindowClosurePendingContext& context) override {
        // This stage checks its queue but keeps no run count; a test that needs one has to count
        // inside `validation`.
        offModelQueueCalls += modelQueue.isCurrent() ? 0 : 1;
        if (validation) return validation(context);
        return WindowClosureRetirementReadRequest{};
    }
    WindowClosureRetirementReadResult readWindowClosureRetirementEvidence(const WindowClosurePendingContext&,
                                                                          const WindowClosureRetirementReadRequest&) override {
        // The check is inverted for the read: here a call on the model queue is the one counted,
        // since the read is expected to run elsewhere.
        readsOnModelQueue += modelQueue.isCurrent() ? 1 : 0;
        ++reads;
        return {};
    }
    ClaimResult observeAndClaimWindowClosure(const WindowClosurePendingContext& context, const WindowClosureRetirementReadResult&) override {
        offModelQueueCalls += modelQueue.isCurrent() ? 0 : 1;
        ++observations;
        if (observe) return observe(context);
        return {ClaimResult::RetiredBackground{}};
    }

    // The context carries operation generation 4 whatever number the caller passed, so a test of a
    // differing generation has to supply its own `preparation`. Without a reservation, the known
    // intent revision and the destruction time are both 0; with one, both are copied from it.
    static WindowClosurePendingContext context(const NativeWindowIdentity& destroyed, const std::optional<WindowClosurePreflightReservation>& reservation,
                                               bool retirementOnly) {
        WindowClosurePendingContext pending;
        pending.retirementOnly = retirementOnly;
        pending.reservation = reservation;
        pending.profileID = kDesktopA;
        pending.profileRevision = revision(3);
        pending.workAreaID = 1;
        pending.operationGeneration = 4;
        pending.knownIntentRevision = reservation ? reservation->knownIntentRevision : 0;
        pending.destroyedTrackingID = tracking(destroyed.windowID);
        pending.destroyedNativeIdentity = destroyed;
        pending.destructionObservedAtUptime = reservation ? reservation->destructionObservedAtUptime : 0;
        return pending;
    }

    // Borrowed, so the queue must outlive the stages. In the world it does: `modelQueue` is
    // declared before `stages` and is therefore destroyed after it.
    DispatchQueue& modelQueue;
    std::function<WindowClosurePreflightPreparation(const NativeWindowIdentity&, const std::optional<WindowClosurePreflightReservation>&, bool)>
        preparation;
    std::function<std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason>(const WindowClosurePendingContext&)> validation;
    std::function<ClaimResult(const WindowClosurePendingContext&)> observe;
    int preparations = 0;
    int reads = 0;
    int observations = 0;
    int offModelQueueCalls = 0;
    int readsOnModelQueue = 0;
};

// Records the identity given to the plain callback, which must hold a value, and answers the
// scripted `disposition`. The commit variant answers ordinary and records nothing, so `callbacks`
// tells nothing about commits.
struct RecordingClosureCallbacks final : WindowClosureFocusCallbackHandling {
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>& identity,
                                                                           const std::optional<ProcessInstanceIdentity>&, double) override {
        callbacks.push_back(*identity);
        return disposition;
    }
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(const std::optional<NativeWindowIdentity>&,
                                                                                    const std::optional<ProcessInstanceIdentity>&, double,
                                                                                    const DesktopProfile&) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
    WindowClosureFocusCallbackDisposition disposition = WindowClosureFocusCallbackDisposition::ordinary();
    std::vector<NativeWindowIdentity> callbacks;
};

struct PreflightClaimWorld : ClosureCoordinatorWorld {
    // Each operation is ended before the next begins, so the world starts with none left open for
    // the claim to run into.
    explicit PreflightClaimWorld(std::uint64_t seed = testSeed()) : ClosureCoordinatorWorld(seed) {
        // Generation 4, as the world's reservations record.
        for (int i = 0; i < 4; ++i) operations.endExplicitOperation(*operations.beginExplicitOperation());
    }

    // The claim must not outlive this world: the coordinator is passed through a shared pointer
    // that owns nothing, and the callbacks capture `this`. Because they read the fields when
    // called, a test may still change `shuttingDown`, `focusedWindow` or `restorationMessage`
    // after making the claim. Corroboration is fixed at 2 for any ID.
    std::shared_ptr<WindowClosurePreflightClaim> makeClaim() {
        return std::make_shared<WindowClosurePreflightClaim>(WindowClosurePreflightClaim::Collaborators{
            .modelQueue = modelQueue,
            .closureFocus = std::shared_ptr<Coordinator>(std::shared_ptr<void>{}, &coordinator),
            .operations = operations,
            .management = management,
            .isShuttingDown = [this] { return shuttingDown; },
            .focusedWindowIdentity = [this] { return focusedWindow; },
            .closureCallbacks = callbacks,
            .corroborationCount = [](const Uuid&) { return 2; },
            .restoreParkedSuccessor = [this](const ParkedClosureSuccessor& successor,
                                             double timeout) { parkedRestores.emplace_back(successor.successorTrackingID, timeout); },
            .beginWindowClosureRestoration =
                [this](const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation,
                       const std::optional<WindowClosurePromotedFocusState>&) -> std::optional<std::string> {
                // An absent reservation is recorded as an absent ID, which lets a test tell a
                // restoration without a reservation from one that had it.
                restorations.push_back({lease.transactionID, reservation ? std::optional(reservation->id) : std::nullopt});
                return restorationMessage;
            },
            .beginProvisionalLaunchClosureRestoration = [this](const WindowClosureProvisionalLaunchPlan&) -> std::optional<std::string> {
                ++launchRestorations;
                return restorationMessage;
            },
            .stages = stages,
            .systemUptime = [this] { return runtime.uptime(); },
            .log = log,
        });
    }

    // Runs the entry on the auto-tile queue, as the controller does, and
    // answers what it returned.
    bool enter(WindowClosurePreflightClaim& claim, const ManagedWindowEvent& event, const WindowClosurePreflightReservation& reservation,
               std::uint64_t generation = 4) {
        // The task writes into this local by reference, so the queue must be drained before
        // returning. If the task never ran, `value()` throws instead of passing off a default as
        // the answer.
        std::optional<bool> answer;
        autotileQueue->async([&] { answer = claim.restoreReservedFocusAfterWindowDestroyed(event, generation, reservation); });
        runtime.runUntilIdle(0);
        return answer.value();
    }
    ClaimResult claimOnce(WindowClosurePreflightClaim& claim, const ManagedWindowEvent& event,
                          const std::optional<WindowClosurePreflightReservation>& reservation, bool retirementOnly = false,
                          std::uint64_t generation = 4) {
        // Goes straight to the claim and keeps its full result, where `enter` sees just a yes or
        // no. It relies on the same draining, since the task refers to this frame's arguments.
        std::optional<ClaimResult> result;
        autotileQueue->async([&] { result = claim.claimWindowClosurePreflight(event, generation, reservation, retirementOnly); });
        runtime.runUntilIdle(0);
        return result.value();
    }

    WorkspaceOperationCoordinator operations;
    ManagementStateController management{nullptr, log};
    bool shuttingDown = false;
    std::optional<NativeWindowIdentity> focusedWindow;
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    std::shared_ptr<DispatchQueue> autotileQueue = runtime.makeSerialQueue("corvane.autotile");
    // Dereferences `modelQueue` while the members are initialised, so it has to stay declared
    // after it.
    std::shared_ptr<ScriptedClaimStages> stages = std::make_shared<ScriptedClaimStages>(*modelQueue);
    std::shared_ptr<RecordingClosureCallbacks> callbacks = std::make_shared<RecordingClosureCallbacks>();
    std::vector<std::pair<Uuid, double>> parkedRestores;
    struct Restoration {
        Uuid transactionID;
        std::optional<Uuid> reservationID;
    };
    std::vector<Restoration> restorations;
    int launchRestorations = 0;
    // Answered by both kinds of restoration; a test resets it to have them return no message.
    std::optional<std::string> restorationMessage = std::string("restoring");
};

}  // namespace corvane::testing
