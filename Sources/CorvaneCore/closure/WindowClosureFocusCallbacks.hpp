#pragma once

// The window-closure focus's answer to every focused-window callback while a
// managed window closes. The system activates a fallback window of its own
// choice and echoes earlier focus changes late; while the closure
// coordinator holds a reservation, a preflight plan, a transaction, a
// callback hand-off or a terminal reconciliation, such a report must not
// simply become the model's focus. This gathers fresh evidence (the
// system's focused window, the frontmost process, the operation generation,
// the active plan and the reservation the callback may belong to, whether
// the window may be the closure's fallback), asks the coordinator about
// preflight work and then about transactions, traces what it decided and
// schedules the follow-up work (the plan's provisional focus, the
// transaction's correction, the reservation's collateral repair) on the
// coordinator's queue.
//
// No state of its own. The coordinator is asked one short question at a
// time; nothing here runs under its lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/autotile/WindowClosureReservationClaim.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightCallbackDisposition.hpp"
#include "CorvaneCore/focus/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"

namespace corvane {

class AppLog;
class DispatchQueue;
class WindowClosureFocusCoordinator;
class WorkspaceOperationCoordinator;

class WindowClosureFocusCallbacks final : public WindowClosureFocusCallbackHandling {
public:
    using Plan = std::optional<WindowClosurePreflightFocusPlanToken>;
    using Candidate = std::optional<WindowClosureReservationCallbackCandidate>;

    struct Collaborators {
        std::shared_ptr<DispatchQueue> modelQueue;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        const WorkspaceOperationCoordinator& operations;
        // The system-wide focused window; none when it cannot be read.
        std::function<std::optional<NativeWindowIdentity>()> focusedWindowIdentity;
        std::function<std::optional<std::int32_t>()> frontmostPID;
        // Whether the window may be the closure's fallback; run on the model
        // queue (the second with the Desktop about to be committed into).
        std::function<bool(const std::optional<NativeWindowIdentity>&, const Plan&, const Candidate&)> fallbackIsEligible;
        std::function<bool(const std::optional<NativeWindowIdentity>&, const Plan&, const Candidate&, const DesktopProfile&)> fallbackIsEligibleForCommit;
        // The focus executor's verification deadlines.
        std::vector<double> focusVerificationDeadlines;
        // Follow-up work, run on the coordinator's queue.
        std::function<void(const Uuid& planID)> attemptProvisionalFocus;
        std::function<void(const Uuid& transactionID)> attemptCorrection;
        // Runs on the model queue, before the reservation's empty focus is asked for.
        std::function<void(const Uuid& reservationID, const Uuid& displacementID)> repairReservationCollateralFront;
        const AppLog& log;
    };

    explicit WindowClosureFocusCallbacks(Collaborators collaborators);

    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                           const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
                                                                           double observedAtUptime) override;
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                                   const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
                                                                                   double observedAtUptime, const DesktopProfile& profile) override;

    // The evidence one callback is classified on.
    struct Evidence {
        std::optional<NativeWindowIdentity> eventNativeIdentity;
        std::optional<ProcessInstanceIdentity> eventProcessIdentity;
        double observedAtUptime = 0;
        double now = 0;
        std::optional<NativeWindowIdentity> freshGlobal;
        std::optional<std::int32_t> freshFrontmostPID;
        Plan activePlan;
        bool fallbackIsEligible = false;
        Candidate reservationCandidate;
    };
    WindowClosureFocusCallbackDisposition resolveWindowClosureFocusCallback(const Evidence& evidence);

    double minimumCorrectionBudget() const;

private:
    struct Gathered {
        double now = 0;
        std::optional<NativeWindowIdentity> freshGlobal;
        Plan activePlan;
        Candidate candidate;
    };
    // Steps shared by both entries, up to the reservation candidate.
    Gathered gather(const std::optional<NativeWindowIdentity>& eventNativeIdentity, double observedAtUptime);
    // The evidence of one callback, from what was gathered for it.
    WindowClosureFocusCallbackDisposition resolveGathered(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                          const std::optional<ProcessInstanceIdentity>& eventProcessIdentity, double observedAtUptime,
                                                          Gathered gathered, bool fallbackIsEligible);
    std::optional<NativeWindowIdentity> readFocusedWindowIdentity() const;
    std::optional<std::int32_t> readFrontmostPID() const;
    // Acts on the preflight answer; the disposition when it ends the
    // classification, none when the transaction is asked next.
    std::optional<WindowClosureFocusCallbackDisposition> actOnPreflightAnswer(const WindowClosurePreflightCallbackDisposition& answer,
                                                                            const Evidence& evidence);
    void actOnTransactionAnswer(const WindowClosureFocusCallbackDisposition& answer);
    void traceFallbackAccounted(const WindowClosurePreflightCallbackDisposition& answer, const Evidence& evidence) const;
    // Runs the work on the coordinator's queue unless it is shutting down.
    void scheduleUnlessShuttingDown(std::function<void()> work);

    Collaborators c_;
};

}  // namespace corvane
