#pragma once

// The two questions the application-activation intake asks about closure
// work, so that activations a closing window caused are not read as the
// user's choice of a new working place:
// - is this activation the system's fallback, withheld by a running
//   closure transaction, or made by the window manager on its own while a
//   closure is in flight and the user has pressed nothing since the close
//   (then it takes no directional action and begins no focus change)?
// - did the closure's own focus work activate this process (then the
//   logical WorkArea focus goes, the launch destination stays)?
// - was this activation heard before the focused window of its process
//   closed, and taken in only after (then it named the closed window, and
//   the close is the later action: it is withheld as a fallback is)?
//
// Main thread. No state; locks are taken one at a time. The focus
// transition is read again after the coordinator answered: an answer about
// a transition that ended meanwhile is not used.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AppLog;
class LogicalWorkAreaFocusClearing;
class WindowClosureFocusCoordinator;
class WorkspaceOperationCoordinator;

class WindowClosureFallbackActivationHooks {
public:
    struct Collaborators {
        std::function<std::optional<FocusTransitionSnapshot>()> currentTransition;
        // The system-wide focused window; may throw when it cannot be read.
        std::function<std::optional<NativeWindowIdentity>()> focusedWindowIdentity;
        const WorkspaceOperationCoordinator& operations;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        std::shared_ptr<LogicalWorkAreaFocusClearing> logicalFocus;
        const AppLog& log;
    };

    explicit WindowClosureFallbackActivationHooks(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // True: the activation is a closure transaction's withheld fallback.
    bool shouldWithholdWindowClosureFallbackActivation(const ProcessInstanceIdentity& processIdentity) const;
    // The closure focus transition that owns this activation, or none. The
    // logical WorkArea focus may be cleared even when none comes back.
    std::optional<FocusTransitionID> preserveLaunchDestinationForOwnedWindowClosureFocusActivation(const ProcessInstanceIdentity& processIdentity);
    // True: the activation, heard at `heardAtUptime`, came before the close
    // of its process's focused window; a click on another window of the
    // process is the user's choice all the same.
    bool shouldWithholdActivationHeardBeforeWindowClosure(const ProcessInstanceIdentity& processIdentity, double heardAtUptime,
                                                          const std::optional<NativeWindowIdentity>& clicked) const;

private:
    std::optional<FocusTransitionSnapshot> closureTransition() const;
    bool withholdsDisplacedFallback(const NativeWindowIdentity& focused, const FocusTransitionSnapshot& transition) const;
    bool withholdsWindowManagersFallback(const NativeWindowIdentity& focused) const;

    Collaborators c_;
};

}  // namespace corvane
