#pragma once

// The closure entry of the layout manager: a destroyed managed window whose
// destruction reservation the caller owns is put through the claim's gate
// (a real destruction, the generation and intent it was reserved under,
// the reservation still held, management running), prepared on the model
// queue, read off it and claimed on it again (prepared once more when another
// closure moved the Desktop on in between); the outcome is traced once and
// dispatched. A claim that waits for window retirement's corroboration is
// run again every 0.11 s while its reservation holds; one that waits for
// the closing WorkArea's provisional focus is woken by the coordinator.
//
// The claim keeps no state between calls: pending contexts live in the
// results and in the callbacks it hands on. Entry points enter the model
// queue synchronously and must not be called on it. Scheduled work holds
// the claim weakly and does nothing once it is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/closure/WindowClosureLeaseClaim.hpp"
#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaimResult.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/shell/FocusHealthSample.hpp"

namespace corvane {

class AppLog;
class DispatchQueue;
class ManagementStateController;
class WindowClosureClaimStages;
class WindowClosureFocusCallbackHandling;
class WindowClosureFocusCoordinator;
class WorkspaceOperationCoordinator;
struct ParkedClosureSuccessor;

class WindowClosurePreflightClaim : public std::enable_shared_from_this<WindowClosurePreflightClaim> {
public:
    static constexpr double kCorroborationRetryInterval = 0.11;
    // How often a claim that waits for an explicit operation looks again.
    static constexpr double kExplicitOperationRetryInterval = 0.03;
    // How long a parked successor waits for the window server to confirm the close.
    static constexpr double kParkedSuccessorConfirmationTimeout = 0.5;

    // A restoration that began answers its message; none when it did not.
    using RestorationStart = std::function<std::optional<std::string>(const WindowClosureLease& lease,
                                                                      const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                      const std::optional<WindowClosurePromotedFocusState>& adopting)>;
    using ProvisionalLaunchStart = std::function<std::optional<std::string>(const WindowClosureProvisionalLaunchPlan& plan)>;

    struct Collaborators {
        // The model queue ("corvane.layout").
        std::shared_ptr<DispatchQueue> modelQueue;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        const WorkspaceOperationCoordinator& operations;
        const ManagementStateController& management;
        // The model runtime is shutting down.
        std::function<bool()> isShuttingDown;
        // The system-wide focused window's identity; none when it has none.
        // May throw: a failed read is ignored.
        std::function<std::optional<NativeWindowIdentity>()> focusedWindowIdentity;
        std::shared_ptr<WindowClosureFocusCallbackHandling> closureCallbacks;
        // Window retirement's count for a suspected window, 0 otherwise.
        std::function<int(const Uuid& trackingID)> corroborationCount;
        std::function<void(const ParkedClosureSuccessor& successor, double confirmationTimeout)> restoreParkedSuccessor;
        RestorationStart beginWindowClosureRestoration;
        ProvisionalLaunchStart beginProvisionalLaunchClosureRestoration;
        std::shared_ptr<WindowClosureClaimStages> stages;
        // The system's uptime, for the wait of the read's result on the model queue.
        std::function<double()> systemUptime;
        const AppLog& log;
    };

    explicit WindowClosurePreflightClaim(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // The entry: false when the closure is not carried on (the caller then
    // resolves the reservation as declined).
    bool restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                  const WindowClosurePreflightReservation& reservation);
    WindowClosurePreflightClaimResult claimWindowClosurePreflight(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                                  const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                  bool retirementOnly);
    // The claim's second half, from a prepared context.
    WindowClosurePreflightClaimResult claimWindowClosurePreflight(const WindowClosurePendingContext& context);

    // Traces the result and hands it back unchanged.
    WindowClosurePreflightClaimResult traceWindowClosurePreflightResult(WindowClosurePreflightClaimResult result,
                                                                        const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                                        std::uint64_t operationGeneration) const;
    // The twelve details of every trace about a waiting closure.
    TraceDetails windowClosurePendingTraceDetails(const WindowClosurePendingContext& context) const;

    void scheduleWindowClosureCorroborationRetry(const WindowClosurePendingContext& context);
    void resumeWindowClosurePreflightClaim(const WindowClosurePendingContext& context, const std::string& source);
    void handleScheduledWindowClosurePreflightResult(const WindowClosurePreflightClaimResult& result,
                                                     const WindowClosurePreflightReservation& reservation);

private:
    // An explicit operation under way as a window closes may be the focus
    // of that very window (the Desktop visit that its end of full screen
    // sets off): it fails as its target goes and leaves the model as it
    // was. The claim then looks again until the operation has ended or the
    // reservation's deadline passed, rather than leave the keyboard to the
    // window manager's fallback. A newer operation, the user's own key or
    // click, moves the operation generation on and the claim declines.
    bool waitsOutExplicitOperation(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                   const WindowClosurePreflightReservation& reservation);
    std::optional<WindowClosurePreflightDeclineReason> gateDeclineReason(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                                         const std::optional<WindowClosurePreflightReservation>& reservation) const;
    void correlateTerminationFallback(const NativeWindowIdentity& destroyedIdentity, const WindowClosurePreflightReservation& reservation);
    // The claim from its preparation on, not yet traced.
    WindowClosurePreflightClaimResult prepareAndClaim(const ManagedWindowEvent& event, const NativeWindowIdentity& identity,
                                                      std::uint64_t expectedOperationGeneration,
                                                      const std::optional<WindowClosurePreflightReservation>& reservation, bool retirementOnly);
    bool preparedDesktopMovedOn(const WindowClosurePreflightClaimResult& result,
                                const std::optional<WindowClosurePreflightReservation>& reservation) const;
    // The claim's second half, not yet traced.
    WindowClosurePreflightClaimResult claimPrepared(const WindowClosurePendingContext& context);
    void requireOffModelQueue(const char* entry) const;

    Collaborators c_;
};

}  // namespace corvane
