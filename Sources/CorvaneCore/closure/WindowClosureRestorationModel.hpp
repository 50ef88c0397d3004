#pragma once

// The Desktop model's side of a closure transaction: every step that reads
// or changes the model, the system's focus or the presentation, run by the
// transaction on the model queue unless a step says otherwise. The
// transaction keeps the order, the coordinator's records and the schedule;
// the layout manager answers these in production, tests script them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorResolver.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"

namespace corvane {

class ManagedWindow;
struct FocusPresentationApplicationAuthorization;

// The Desktop a closure works on, as a sample or the settle step finds it.
struct WindowClosureDesktop {
    // The Desktop's number, shown in messages.
    std::int64_t number = 0;
};

class WindowClosureRestorationModel {
public:
    using SuccessorResolution = std::variant<WindowClosureSuccessorResolution, WindowClosureFailureCode>;
    using Readiness = std::variant<ClosureSuccessorReadinessProof, WindowClosureFailureCode>;
    using PresentationAcknowledged = std::function<void()>;
    using PresentationCompletion = std::function<void(FocusPresentationOutcome outcome, bool acknowledged)>;

    virtual ~WindowClosureRestorationModel() = default;

    // The closed window's removal, after the transaction's own gate: the
    // profile and target, the closing window, fresh retirement evidence and
    // the coordinator's locked commit. None when it was removed; a code when
    // it was refused. An error of the state store propagates.
    virtual std::optional<WindowClosureFailureCode> commitClosedWindowRemoval(const WindowClosureLease& lease,
                                                                              const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                              FocusTransitionID transitionID) = 0;

    // A sample's gate: the lease's Desktop is loaded and still the one the
    // closure targets; none otherwise.
    virtual std::optional<WindowClosureDesktop> closureDesktop(const WindowClosureLease& lease) = 0;
    // Management is neither paused nor stopped by a safety pause, and the
    // model runtime is not shutting down.
    virtual bool managementIsAvailable() = 0;
    // An error that is not a failure code propagates.
    virtual SuccessorResolution resolveSuccessor(const WindowClosureLease& lease, bool allowingVerifiedLocalFallback) = 0;
    virtual Readiness successorReadiness(ManagedWindow& successor, const WindowClosureLease& lease) = 0;
    virtual WindowLiveness liveness(ManagedWindow& window) = 0;

    // The system's focus. The focused window read may fail: none.
    virtual std::shared_ptr<ManagedWindow> focusedWindow() = 0;
    virtual std::optional<std::int32_t> frontmostPID() = 0;

    // Collateral front windows of the fallback window, and the right to put
    // them back under the transaction.
    virtual std::vector<std::shared_ptr<ManagedWindow>> collateralFrontWindows(const std::optional<NativeWindowIdentity>& fallbackNativeIdentity,
                                                                               const WindowClosureLease& lease) = 0;
    virtual bool authorizeCollateralFrontEffect(const std::optional<NativeWindowIdentity>& fallbackNativeIdentity, const WindowClosureLease& lease,
                                                const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) = 0;
    // The successor is in front where it belongs and so is every collateral
    // window: no focus effect is needed.
    virtual bool successorAndCollateralAreInPlace(ManagedWindow& successor, const WindowClosureLease& lease,
                                                  const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) = 0;
    // Focuses the successor with the collateral windows put back. A
    // failure code when it failed; any other error propagates.
    virtual std::optional<WindowClosureFailureCode> focusSuccessor(const std::shared_ptr<ManagedWindow>& successor, const WindowClosureLease& lease,
                                                                   const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows,
                                                                   FocusTransitionID transitionID) = 0;
    // The verified commit of the successor; none when committed.
    virtual std::optional<WindowClosureFailureCode> commitVerifiedSuccessor(const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                            const std::shared_ptr<ManagedWindow>& successor,
                                                                            const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows,
                                                                            ClosureSuccessorReadinessProof readiness) = 0;

    // The emptied WorkArea. A collateral front the fallback pushed aside is
    // put back first (a code when that failed).
    // The window with that tracking id in the lease's Desktop's active
    // layer; none when it is gone.
    virtual std::shared_ptr<ManagedWindow> trackedWindow(const WindowClosureLease& lease, const Uuid& trackingID) = 0;
    virtual std::optional<WindowClosureFailureCode> restoreSelectedEmptyCollateralFront(const WindowClosureLease& lease, FocusTransitionID transitionID) = 0;
    virtual bool recordSelectedEmptyState(const WindowClosureLease& lease) = 0;
    // Reads what the logical focus of the emptied WorkArea needs, publishes
    // its clear presentation and answers whether it was published. The
    // callbacks come from the presentation side, on its thread.
    virtual bool publishEmptyWorkAreaClear(const WindowClosureLease& lease, PresentationAcknowledged onAcknowledged,
                                           PresentationCompletion onCompletion) = 0;
    // After the clear was acknowledged (any thread): stores the WorkArea's
    // navigation anchor and logical focus, then, on the model queue,
    // publishes the launch destination of the emptied WorkArea.
    virtual void settleEmptyWorkAreaFocus(const WindowClosureLease& lease) = 0;
    virtual void requestLogicalWorkAreaStructuralPresentation(FocusTransitionID transitionID) = 0;

    // The settle step of a failed closure, on the model queue.
    //
    // The model's focus state put back into an observed one: none when the
    // lease's Desktop is gone or was made anew since the closure began;
    // else whether the coordinator committed it.
    virtual std::optional<bool> commitFailedClosureFocusState(const WindowClosureLease& lease, const std::optional<Uuid>& successorTrackingID) = 0;
    // The Desktop's current revision; none when it is not loaded.
    virtual std::optional<WorkspaceProfileRevision> desktopRevision(const std::string& profileID) = 0;
    virtual std::optional<DesktopPresentationAuthorization> activeDesktopPresentationAuthorization() = 0;
    virtual void publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                              const DesktopPresentationAuthorization& authorization, std::function<void(FocusPresentationOutcome)> completion) = 0;
    // Asks the model runtime for an automatic update; nothing without a
    // request handler. Any thread.
    virtual void requestAutomaticUpdate(WorkspaceEventKind kind) = 0;
};

}  // namespace corvane
