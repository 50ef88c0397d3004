#pragma once

// The single judge of whether a tracked window is really gone. Callers show
// it every tracked window of a capture and receive a disposition per window
// (authorised, awaiting more evidence, recovered, invalidated); it removes
// nothing itself, and only an authorisation it issued, used through
// commitIfCurrent, lets a window leave the model.
//
// Evidence is graded: a destruction notice or verified removal of the
// current sleep/wake transition, then window-server captures that are stable
// and signed, at least two of them time-separated with the rows of the
// window's process unchanged (one suffices after an observer-confirmed
// removal). Around sleep and wake a quarantine keeps windows of the shown
// Desktop until the pre-sleep windows are accounted for.
//
// All state sits in one record behind the ranked lock
// "corvane.window-retirement.state", taken inside the closure coordinator's
// state lock and never the other way round. Every operation takes it once;
// traces are written after it is released. A commit's model change runs
// inside it, so it must not call back into the coordinator.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/identity/WindowRetirementObservation.hpp"
#include "CorvaneCore/identity/WindowRetirementObservationDisposition.hpp"
#include "CorvaneCore/identity/WindowRetirementObserving.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/retirement/RetiredWindowTombstone.hpp"
#include "CorvaneCore/retirement/WindowRetirementCommitValidation.hpp"
#include "CorvaneCore/retirement/WindowRetirementDiagnostics.hpp"
#include "CorvaneCore/retirement/WindowRetirementQuarantineState.hpp"
#include "CorvaneCore/shell/FocusHealthSample.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AppLog;

class WindowRetirementCoordinator : public WindowRetirementObserving {
public:
    static constexpr const char* kStateLockName = "corvane.window-retirement.state";

    struct Parameters {
        double minimumCorroborationInterval = 0.1;
        int requiredCorroborationCount = 2;
        double maximumAuthorizationAge = 0.25;
        double tombstoneLifetime = 5.0;
        double destructionEventReplayGuardLifetime = 5.0;
    };

    // When the retained element of a tracked window was first and last
    // found invalid.
    struct StaleWrapper {
        double firstObservedUptime = 0;
        double lastObservedUptime = 0;
        friend bool operator==(const StaleWrapper&, const StaleWrapper&) = default;
    };

    // A tracked window seen missing, with its corroboration progress.
    struct SuspectedMissingWindow {
        Uuid trackingID{};
        std::optional<NativeWindowIdentity> nativeIdentity{};
        std::string profileID{};
        std::optional<std::int64_t> workAreaID{};
        double firstObservedUptime = 0;
        double lastObservedUptime = 0;
        std::optional<double> lastCorroboratedUptime{};
        // Time-separated authoritative absent samples with the rows of the
        // window's process unchanged.
        int corroboratedAbsenceCount = 0;
        // The capture the count refers to, reduced to the rows of the
        // window's process.
        std::optional<WindowRetirementSnapshotSignature> lastCaptureSignature{};
        bool hasObservedAuthoritativeAbsence = false;
        friend bool operator==(const SuspectedMissingWindow&, const SuspectedMissingWindow&) = default;
    };

    struct DestructionEvidence {
        WindowDestructionEvidence source = WindowDestructionEvidence::accessibilityNotification;
        double observedAtUptime = 0;
        std::uint64_t transitionGeneration = 0;
        // Until when the window server may still list the destroyed window.
        std::optional<double> retainInitialCGPresenceUntilUptime{};
        friend bool operator==(const DestructionEvidence&, const DestructionEvidence&) = default;
    };

    // Evidence withdrawn because the window was seen alive: guards against
    // the same notification arming it again.
    struct InvalidatedDestructionEvent {
        double observedAtUptime = 0;
        std::uint64_t transitionGeneration = 0;
        double expiresAtUptime = 0;
        friend bool operator==(const InvalidatedDestructionEvent&, const InvalidatedDestructionEvent&) = default;
    };

    struct State {
        std::uint64_t transitionGeneration = 0;
        double transitionStartedAtUptime = std::numeric_limits<double>::lowest();
        std::uint64_t observationGeneration = 0;
        WindowRetirementCaptureHealth currentCaptureHealth = WindowRetirementCaptureHealth::empty;
        SharedWindowRetirementSnapshotSignature currentCaptureSignature{};
        WindowRetirementQuarantineState quarantine = WindowRetirementQuarantineState::normal;
        // Absent: the quarantine covers every Desktop.
        std::optional<std::string> quarantineProfileID{};
        bool preSleepCohortSnapshotCompleted = true;
        std::unordered_set<Uuid> unresolvedPreSleepTrackingIDs{};
        std::unordered_map<Uuid, SuspectedMissingWindow> suspectedByTrackingID{};
        std::unordered_map<Uuid, StaleWrapper> staleWrappersByTrackingID{};
        std::unordered_map<NativeWindowIdentity, DestructionEvidence> destructionObservedAtByIdentity{};
        std::unordered_map<NativeWindowIdentity, InvalidatedDestructionEvent> invalidatedDestructionEventByIdentity{};
        std::unordered_set<ProcessInstanceIdentity> terminatedProcesses{};
        std::unordered_map<Uuid, WindowRetirementAuthorization> authorizationsByTrackingID{};
        std::unordered_map<NativeWindowIdentity, RetiredWindowTombstone> tombstonesByIdentity{};
    };

    // `uuids` gives every authorisation its id (random by default).
    WindowRetirementCoordinator(Runtime& runtime, const AppLog& log, Parameters parameters, std::function<double()> uptimeProvider,
                                std::shared_ptr<UuidGenerator> uuids = std::make_shared<RandomUuidGenerator>());
    virtual ~WindowRetirementCoordinator() = default;
    WindowRetirementCoordinator(const WindowRetirementCoordinator&) = delete;
    WindowRetirementCoordinator& operator=(const WindowRetirementCoordinator&) = delete;

    // --- Observation ---------------------------------------------------------

    // Updates the evidence from one capture and answers one disposition per
    // observation, in input order. `now` absent: the uptime provider's
    // value. Never fails.
    std::vector<WindowRetirementObservationDisposition> observe(const std::vector<WindowRetirementObservation>& observations,
                                                                WindowRetirementCaptureHealth captureHealth,
                                                                const std::optional<WindowRetirementSnapshotSignature>& captureSignature,
                                                                WorkspaceEventKind eventKind, std::optional<double> now) override;
    // The window's counted corroborations, 0 when it is not suspected.
    int corroborationCount(const Uuid& trackingID) const;
    // Outside a quarantine, whether a suspected window has current
    // destruction evidence, so one more pass may finish it.
    bool requiresRetry() const;

    // --- Destruction evidence ------------------------------------------------

    // Whether the evidence was accepted: refused for a non-finite time, a
    // time before the current transition, or a notice withdrawn earlier.
    bool recordAXDestruction(const NativeWindowIdentity& nativeIdentity, std::string_view eventKind, double observedAtUptime,
                             std::optional<double> retainInitialCGPresenceUntilUptime, WindowDestructionEvidence evidence);
    // Extends the grace period of the destruction observed at that exact time.
    bool retainInitialCGPresence(const NativeWindowIdentity& nativeIdentity, double destructionObservedAtUptime, double until);

    // --- Sleep and wake ------------------------------------------------------

    // Both return the new transition generation.
    std::uint64_t enterSleepingQuarantine();
    // The windows of the Desktop shown at sleep; written only while the
    // generation is still `generation` and the quarantine still sleeping.
    bool recordPreSleepCohort(std::uint64_t generation, std::optional<std::string> profileID, std::unordered_set<Uuid> trackingIDs);
    std::uint64_t reinforceWakeRecovery(std::optional<std::string> profileID, std::unordered_set<Uuid> trackingIDs);

    // --- Authorisations and commits ------------------------------------------

    // Records the process as terminated and authorises every given window of
    // that process instance, in order.
    std::vector<WindowRetirementAuthorization> authorizeProcessTermination(const ProcessInstanceIdentity& process,
                                                                           const std::vector<WindowRetirementObservation>& windows,
                                                                           std::optional<double> now);
    std::optional<WindowRetirementAuthorization> currentAuthorization(const Uuid& trackingID) const;
    bool isCurrent(const WindowRetirementAuthorization& authorization, const std::string& profileID,
                   const std::optional<NativeWindowIdentity>& nativeIdentity, bool freshWrapperRecovered) const;

    // Tests every validation again under the lock and, only when all are
    // current, runs `commit` inside it and records the retirements. Returns
    // the closure's result (true for a closure without one), or absent (false)
    // when nothing was committed; the closure's error propagates and nothing
    // is recorded.
    template <class Commit>
    auto commitIfCurrent(const std::vector<WindowRetirementCommitValidation>& validations, std::optional<double> now, Commit&& commit) {
        using Result = std::invoke_result_t<Commit&>;
        if constexpr (std::is_void_v<Result>) {
            return commitValidated(validations, now, WindowRetirementCommitOperation{[&] { commit(); }});
        } else {
            std::optional<Result> result;
            if (!commitValidated(validations, now, WindowRetirementCommitOperation{[&] { result.emplace(commit()); }})) return std::optional<Result>{};
            return result;
        }
    }

    // --- Tombstones and diagnostics ------------------------------------------

    std::optional<RetiredWindowTombstone> tombstone(const NativeWindowIdentity& nativeIdentity, const std::string& profileID, double now);
    void tombstoneRestored(const RetiredWindowTombstone& tombstone);
    WindowRetirementDiagnostics diagnostics();

    // The coordinator's clock: seconds of system uptime. Callers pass its
    // value as "now", so no other clock makes an authorisation look younger.
    const std::function<double()>& uptimeProvider() const override { return uptimeProvider_; }

    const Parameters& parameters() const { return parameters_; }

protected:
    // For stand-ins that answer observe themselves: production values, a
    // state lock of its own and no traces.
    explicit WindowRetirementCoordinator(std::function<double()> uptimeProvider);

private:
    struct PendingTrace {
        std::string event;
        TraceDetails details;
    };
    struct ObservationPass;

    // Observation engine.
    void decideObservation(ObservationPass& pass, const WindowRetirementObservation& observation, State& state) const;
    void decideDestroyedAndAbsent(ObservationPass& pass, const WindowRetirementObservation& observation, State& state) const;
    WindowRetirementAuthorization issueAuthorization(const WindowRetirementObservation& observation, const State& state, WindowRetirementReason reason,
                                                     SharedWindowRetirementSnapshotSignature captureSignature, double now) const;

    // Evidence.
    bool hasCurrentDestructionEvidence(const NativeWindowIdentity& nativeIdentity, const State& state) const;
    bool retainsInitialCGPresence(const NativeWindowIdentity& nativeIdentity, double through, const State& state) const;
    bool hasInitialCGPresenceDeadline(const NativeWindowIdentity& nativeIdentity, const State& state) const;
    void invalidateDestructionEvidence(const NativeWindowIdentity& nativeIdentity, State& state, double now) const;
    void expireTombstones(State& state, double now) const;
    bool observerConfirmationCompletesProof(const NativeWindowIdentity& nativeIdentity, const SuspectedMissingWindow& suspected,
                                            const State& state) const;

    // Quarantine.
    void resetCaptureProofForTransition(State& state) const;
    bool quarantineBlocksRetirement(const Uuid& trackingID, const std::optional<NativeWindowIdentity>& nativeIdentity, const std::string& profileID,
                                    const State& state) const;
    // Ends a recovering quarantine whose cohort is accounted for; true when it did.
    bool endRecoveredQuarantine(State& state) const;

    // Authorisations and commits.
    bool authorizationIsCurrent(const WindowRetirementAuthorization& authorization, const std::string& profileID,
                                const std::optional<NativeWindowIdentity>& nativeIdentity, bool freshWrapperRecovered, double now,
                                const State& state) const;
    bool validationHolds(const WindowRetirementCommitValidation& validation, double now, const State& state) const;
    void recordCommitted(const WindowRetirementAuthorization& authorization, State& state, double now) const;
    bool commitValidated(const std::vector<WindowRetirementCommitValidation>& validations, std::optional<double> now,
                         WindowRetirementCommitOperation operation);

    void writeTraces(const std::vector<PendingTrace>& traces) const;
    void traceQuarantineCleared(std::uint64_t transitionGeneration) const;

    Parameters parameters_;
    std::function<double()> uptimeProvider_;
    std::shared_ptr<UuidGenerator> uuids_;
    const AppLog* log_;
    Locked<State> state_;
};

}  // namespace corvane
