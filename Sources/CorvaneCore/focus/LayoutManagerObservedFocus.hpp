#pragma once

// Observed focus changes: a focus change the system made is handed to the
// paths that own it, else committed to the model in an automatic transition
// of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/autotile/ObservedFocusReconciliation.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
class WindowClosureFocusCallbackHandling;
enum class FocusPresentationOutcome;
struct CrossLayerActivationRequest;
struct FocusedWindowLocation;
struct LayoutModelCollaborators;
struct WindowCandidateRoutingHint;

class LayoutManagerObservedFocus : public ObservedFocusReconciliation {
public:
    explicit LayoutManagerObservedFocus(LayoutModelAccess& model);

    // Services of subsystems built elsewhere; an absent one never claims a
    // report (the launch target test then answers false).
    struct ObservedFocusServices {
        std::shared_ptr<WindowClosureFocusCallbackHandling> closureCallbacks;
        // True when the report is the window manager's pick while the
        // empty-WorkArea panel held the keyboard, which it takes back.
        std::function<bool(std::int32_t pid)> emptyPanelKeepsKeyboard;
        // True when a pending full-screen return owns the report.
        std::function<bool(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid)> fullScreenReturnFocusedWindowEvent;
        // A pending logical launch presentation hears that its window has focus.
        std::function<void(const NativeWindowIdentity& nativeIdentity)> logicalLaunchPresentationFocusEvent;
        // On the model queue: a launch cannot target this tracked window.
        std::function<bool(const NativeWindowIdentity& nativeIdentity)> launchCannotTargetTrackedWindow;
        // Desktop layers: on the model queue, the switch focus on this window
        // asks for; from any thread, the switch queued.
        std::function<std::optional<CrossLayerActivationRequest>(const ManagedWindow& focused, const DesktopProfile& profile)>
            crossLayerActivationRequest;
        std::function<void(const CrossLayerActivationRequest& request)> scheduleCrossLayerActivation;
        // Calls its argument once every input made so far has been seen by
        // the input taps; absent: an activation right after a Desktop switch
        // looks for the user's click there once.
        std::function<void(std::function<void()>)> afterInputSeen;
    };
    void setObservedFocusServices(ObservedFocusServices services);
    using ObservedFocusPresentationCompletion = std::function<void(const FocusPresentationOutcome&, bool)>;
    // Off the model queue, never throwing: true only when the model now
    // records the reported window as focused. `onBusy` is called, outside
    // every lock, when focus work already runs and the report must wait.
    bool reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& routingHint,
                                              std::optional<double> observedAtUptime, const std::function<void()>& onBusy,
                                              ObservedFocusPresentationCompletion onPresentationCompletion) override;
    // The same for whatever window has focus now; false when none is readable.
    bool reconcileCurrentFocusedWindow(ObservedFocusPresentationCompletion onPresentationCompletion) override;
    // Off the model queue: the switch to the hidden layer holding the
    // frontmost application's focused window, if any.
    std::optional<CrossLayerActivationRequest> backLayerWindowFocusActivationRequest(const ManagedWindow& window);
    // The commit step of one report, on the model queue inside the report's
    // automatic transition.
    struct ObservedFocusCommitRequest {
        FocusTransitionSnapshot transition;
        std::int32_t pid = 0;
        std::optional<NativeWindowIdentity> closureEventIdentity{};
        std::optional<ProcessInstanceIdentity> eventProcessIdentity{};
        double observedAtUptime = 0;
        std::optional<NativeWindowIdentity> observedNativeIdentity{};
        double now = 0;
        ObservedFocusPresentationCompletion onPresentationCompletion{};
        bool launchCorrelated = false;
    };
    struct ObservedFocusCommitResult {
        bool reconciled = false;
        // The previously focused window whose closure preflight is re-armed
        // once the transition has ended.
        std::optional<Uuid> armTrackingID{};
    };
    // Throws only what the active profile and the Space lease throw; a
    // hidden-layer window leaves its switch in `pendingCrossLayerRequest`.
    ObservedFocusCommitResult commitObservedFocusChange(const ObservedFocusCommitRequest& request,
                                                        std::optional<CrossLayerActivationRequest>& pendingCrossLayerRequest);

private:
    struct ObservedFocusLaunchCorrelation {
        bool expected = false;
        bool correlated = false;
        bool suppressed = false;
    };
    ObservedFocusLaunchCorrelation correlateObservedFocusWithLaunch(std::int32_t pid, const std::optional<NativeWindowIdentity>& observedNative,
                                                                    const std::optional<NativeWindowIdentity>& hintNative,
                                                                    const std::optional<ProcessInstanceIdentity>& effectiveProcess, bool processConflict,
                                                                    double now);
    void endObservedFocusTransition(FocusTransitionID id, const std::optional<CrossLayerActivationRequest>& pendingCrossLayerRequest,
                                    const std::optional<Uuid>& armTrackingID);
    // The same window by the configuration's identity rule, the reported
    // wrapper first.
    bool isSameObservedWindow(const ManagedWindow& reported, const ManagedWindow& other) const;
    // The window manager's activation right after a Desktop switch went over
    // the user's click on another window there: that window gets the
    // activation back, now or once the input taps have seen every input
    // made so far; true when it went back now. Off the model queue.
    bool activationYieldsToClickAfterDesktopSwitch(const std::shared_ptr<ManagedWindow>& activated, double activatedAt);
    bool launchKeepsDestinationElsewhere(const DesktopProfile& profile, const std::optional<NativeWindowIdentity>& fallbackIdentity,
                                         double observedAtUptime, double later);
    void settleLaunchAfterObservedFocus(const DesktopProfile& profile, const FocusedWindowLocation& location, const std::shared_ptr<ManagedWindow>& tracked,
                                        bool preserveRecency, bool pendingLaunchFallback, FocusTransitionID transition);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    StateLocked<ObservedFocusServices> observedFocusServices_{ObservedFocusServices{}, "layout-manager.observed-focus-services"};
};

}  // namespace corvane
