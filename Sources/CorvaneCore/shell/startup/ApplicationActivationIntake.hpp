#pragma once

// What an application becoming active means for the program: the intake
// the activation processor hands every activation to. It registers
// launcher processes, holds activations back while a launcher interaction
// is unproven, hands the activation to the focus executor's side of the
// Accessibility controller (which is waiting for it when it asked the
// application to activate), reconciles a verified click on one of the
// application's windows, and keeps the Desktop selection and the hot keys
// in step with the newly active application.
//
// Main thread only. The collaborators that other subsystems provide are
// optional: an absent one is a step that does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/events/CursorDisplayContext.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationPolicy.hpp"
#include "CorvaneCore/events/MouseFocusIntentEvidence.hpp"
#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

class AppLog;
class ApplicationWorkspace;
class ExternalActivationIntentTracker;
class WorkspaceFocusEventRouter;
class WorkspaceFocusRouteHandler;
struct WorkspaceFocusRoute;
class InputServices;
class LaunchArbiter;
class ProcessServices;
class RunningApplication;
class Runtime;
class SecureInputDiagnostics;
class ActivationsBeingTakenIn;
class WorkAreaApplicationActivationProcessor;
class WorkAreaLauncherProcessRegistry;

class ApplicationActivationIntake : public std::enable_shared_from_this<ApplicationActivationIntake> {
public:
    struct Collaborators {
        Runtime& runtime;
        AppLog& log;
        WorkAreaApplicationActivationProcessor& processor;
        ApplicationWorkspace& applications;
        ProcessServices& processes;
        InputServices& input;
        SecureInputDiagnostics& secureInput;
    };

    // What the launch arbiter's activation policy is asked with.
    struct PolicyRequest {
        std::string bundleIdentifier;
        ProcessID pid = 0;
        std::optional<ProcessInstanceIdentity> process;
        const WorkspaceFocusRoute* route = nullptr;
        std::optional<Uuid> internalActivationOperationToken;
        std::optional<ProcessInstanceIdentity> internalActivationProcessIdentity;
        bool isLauncher = false;
        std::unordered_set<NativeWindowIdentity> trackedNativeIdentities;
    };

    struct Routing {
        std::shared_ptr<WorkspaceFocusEventRouter> router;
        std::shared_ptr<WorkspaceFocusRouteHandler> handler;
        std::shared_ptr<ExternalActivationIntentTracker> intents;
        std::function<bool(const std::string& bundleIdentifier, const std::string& appName)> isLauncher;
        // The tracked windows' identities, captured on the model queue; the
        // completion runs on the main thread.
        std::function<void(std::function<void(std::unordered_set<NativeWindowIdentity>)> onCaptured)> captureTrackedWindows;
        // The configured Desktop shortcut that owns the activation, if any.
        std::function<bool(const std::optional<ActiveDesktopSelection>& selection)> desktopShortcutOwnsActivation;
        std::function<std::vector<ActiveDesktopSelection>()> currentSelections;
        std::function<WorkAreaLaunchActivationPolicy(const PolicyRequest& request)> activationPolicy;
        std::function<void(const DirectionalStateAction::ClearAll& action)> clearDirectionalIntent;
        // The session's authorization as launch traces name it.
        std::function<std::string()> launchAuthorizationTraceValue;
        // One attempt at handing the unique authorised launch candidate over.
        std::function<void()> attemptLaunchHandoff;
        // The pointer's display, read when Control is held.
        std::function<std::optional<CursorDisplayContext>()> cursorContext;
        // Moves the pointer to the selection's display once focus followed a
        // keyboard Desktop switch there; none when that display's geometry is unknown.
        std::function<std::function<void(bool)>(const ActiveDesktopSelection& selection, const CursorDisplayContext& from)> pointerRelocation;
        // Window closure: the system's fallback activation that a closing
        // window's transaction withholds, and the closure's own activation of
        // its successor, which keeps the launch destination.
        std::function<bool(const ProcessInstanceIdentity& process)> withholdWindowClosureFallback;
        std::function<bool(const ProcessInstanceIdentity& process, double heardAtUptime, const std::optional<NativeWindowIdentity>& clicked)>
            withholdActivationBeforeWindowClosure;
        // The window manager's pick while the empty-WorkArea panel held the
        // keyboard, which the panel takes back.
        std::function<bool(const ProcessInstanceIdentity& process)> withholdEmptyPanelFallback;
        // The window manager's pick of a window of the layer a switch is
        // hiding, which the new layer's selected WorkArea keeps its focus through.
        std::function<bool(const ProcessInstanceIdentity& process)> withholdLayerSwitchFallback;
        std::function<std::optional<FocusTransitionID>(const ProcessInstanceIdentity& process)> ownedWindowClosureFocusActivation;
    };

    struct Services {
        std::shared_ptr<WorkAreaLauncherProcessRegistry> launcherRegistry;
        std::shared_ptr<LaunchArbiter> launchArbiter;
        // The Accessibility controller's activation notice.
        std::function<void(ProcessID pid, const std::optional<Date>& launchDate)> forwardToFocusExecutor;
        // The selected native Space now; none when no Space is selected.
        std::function<std::optional<ActiveDesktopSelection>()> currentSelection;
        std::function<void(const std::optional<ActiveDesktopSelection>& selection, bool controlHeld)> synchronizeSelection;
        // Takes the next workspace event id.
        std::function<void()> takeWorkspaceEventID;
        std::function<std::optional<MouseFocusIntentEvidence>(const ProcessInstanceIdentity& process, double now)> recentVisibleWindowClick;
        // True when the click is the model's focus afterwards.
        std::function<bool(const MouseFocusIntentEvidence& click)> reconcileClick;
        // Hot keys (and, once they exist, the overlays) follow whether
        // management may act now.
        std::function<void()> reconcileManagementAvailability;
        // Auto-tile hears of every activation before the rest of it runs;
        // it calls back on the main thread once it has noted it, with the
        // token of the fast enrollment it started for it, if any.
        using AutoTileNoted = std::function<void(const std::optional<AutomaticActivationToken>& token)>;
        std::function<void(AutoTileNoted onNoted)> noteAutoTileActivation;
        // Activation routing; without a router the activation is not routed.
        Routing routing;
        // Told of each activation from when it is seen until it is routed.
        std::shared_ptr<ActivationsBeingTakenIn> beingTakenIn;
    };

    // The longest a held-back activation waits before it is looked at again.
    static constexpr double kMaximumDeferral = 0.02;
    static constexpr double kMinimumDeferral = 0.001;

    static std::shared_ptr<ApplicationActivationIntake> make(Collaborators collaborators, Services services);

    // The processor's handler.
    void handle(const std::shared_ptr<RunningApplication>& application);

private:
    // What the first half learnt, carried to the second.
    struct Activation {
        std::shared_ptr<RunningApplication> application;
        ProcessID pid = 0;
        std::optional<ProcessInstanceIdentity> process;
        bool controlHeld = false;
        std::uint64_t generation = 0;
        std::string bundleIdentifier;
        std::string appName;
        bool isLauncher = false;
        std::optional<CursorDisplayContext> cursor;
        // When the intake heard it: it may be routed much later, behind a
        // focus change under way.
        double heardAtUptime = 0;
    };

    ApplicationActivationIntake(Collaborators collaborators, Services services);

    void registerLauncherProcess(const RunningApplication& application, ProcessID pid);
    // True when the activation is held back for an unproven launcher interaction.
    bool deferForUnprovenLauncherInteraction(const RunningApplication& application, ProcessID pid);
    void rerunDeferred(std::uint64_t deferralGeneration);
    void finishActivation(const Activation& activation, const std::optional<AutomaticActivationToken>& token);
    void takeIn(const Activation& activation, const std::optional<AutomaticActivationToken>& token,
                const std::unordered_set<NativeWindowIdentity>& trackedWindows);
    void noteTakenIn(const Activation& activation);
    // Routing: the program's own activation, launcher correlation, and the
    // route of the rest once the tracked windows are known.
    bool bypassInternalActivation(const Activation& activation);
    void correlateLauncherActivation(const Activation& activation);
    void routeActivation(const Activation& activation, const std::optional<AutomaticActivationToken>& token,
                         const std::unordered_set<NativeWindowIdentity>& trackedWindows);
    void traceWithheldActivation(const Activation& activation, const LaunchAuthorityKey& key) const;
    void attemptLaunchHandoffTwice();
    std::function<void(bool)> pointerRelocationAfterRouting(const Activation& activation, const std::optional<ActiveDesktopSelection>& selection) const;
    bool isStale(const Activation& activation) const;
    bool reconcileVerifiedClick(const Activation& activation);
    // Steps 19 and 20 of the decision: the directional action that is left
    // once closure work had its say; none when it withholds the activation.
    bool preserveDirectionalStateForOwnedClosureFocus(const Activation& activation);
    // Heard before the focused window of its process closed: see the hook.
    bool withholdActivationBeforeWindowClosure(const Activation& activation, const std::optional<MouseFocusIntentEvidence>& click) const;
    void synchronizeWithActiveApplication(bool controlHeld);
    void trace(std::string_view event, std::map<std::string, std::string> details) const;
    double uptime() const;

    Collaborators collaborators_;
    Services services_;
    bool deferralPending_ = false;
    std::uint64_t deferralGeneration_ = 0;
    std::optional<double> lastTracedProofDeadline_;
};

}  // namespace corvane
