// The user's focus commands: cycling a WorkArea's stack, focusing a
// WorkArea, and focusing or moving to the neighbouring WorkArea. Each wraps
// its work in one focus transition of its own, so its focus effects belong
// to this command and are superseded by the next one. The focus executor and
// WorkArea navigation do the focusing and moving.

#include "CorvaneCore/commands/ActiveWorkAreaLaunchDestinationPublishing.hpp"
#include "CorvaneCore/commands/DirectionalWorkAreaCommands.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/PendingFocusedEnrollmentAdoption.hpp"
#include "CorvaneCore/commands/WorkAreaFocusExecuting.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/layout/ActiveLayerFocusLocation.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// The caller's phrase opens the error text, for example "focusing a WorkArea is not available in
// this build." Commands call this before resetting the launch state or beginning a transition, so
// a missing service leaves both untouched.
WorkAreaFocusExecuting& LayoutManagerExplicitModel::focusExecutor(const std::string& command) const {
    if (!services_.focusExecutor) throw std::runtime_error(command + " is not available in this build.");
    return *services_.focusExecutor;
}

// Same contract as the focus executor's accessor. The reference stays valid because the shared
// pointer in the services keeps its object alive as long as this model holds it.
DirectionalWorkAreaCommands& LayoutManagerExplicitModel::navigation(const std::string& command) const {
    if (!services_.navigation) throw std::runtime_error(command + " is not available in this build.");
    return *services_.navigation;
}

// Does nothing without the service. The commands call it before they choose or focus a window, so
// that a window still waiting to be enrolled can take part in the choice.
void LayoutManagerExplicitModel::adoptPendingFocusedEnrollment(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transition,
                                                               const Capability& capability) const {
    if (services_.pendingEnrollment) services_.pendingEnrollment->adoptPendingFocusedEnrollmentBeforeExplicitFocus(profile, transition, capability);
}

// Optional in the same way. It runs after the focusing, since it needs the window whose focus was
// verified; either window may be null.
void LayoutManagerExplicitModel::publishLaunchDestination(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                          const std::shared_ptr<ManagedWindow>& preFocusWindow,
                                                          const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) const {
    if (services_.launchDestinations) services_.launchDestinations->publishActiveWorkAreaLaunchDestination(profile, workAreaID, preFocusWindow, verifiedFocusedWindow);
}

// Begins the transition on the calling thread, then runs the work synchronously on the model
// queue. The work receives the transition's ID and passes it on to every focus effect, which ties
// those effects to this command.
std::string LayoutManagerExplicitModel::inFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& destinationDescriptor,
                                                          const std::function<std::string(FocusTransitionID)>& work) {
    LayoutModelAccess& layout = model();
    const FocusTransitionID transition = layout.modelFocusTransitions().beginFocusTransition(cause, std::nullopt, destinationDescriptor, std::nullopt).id;
    // The destructor ends the transition on a normal return and when the work throws. As the queue
    // call is synchronous, this cannot happen while the work is still running.
    struct FinishingTransition {
        LayoutModelAccess& layout;
        FocusTransitionID id;
        ~FinishingTransition() { layout.modelFocusTransitions().finishFocusTransition(id); }
    } finishing{layout, transition};
    return layout.collaborators().runtime->queue()->syncResult([&] {
        // Lives until the work returns, so one manageability reading spans the whole command.
        const AccessibilityWindowController::ManageabilityReading reading;
        return work(transition);
    });
}

// Shared by next and previous. Without a key it acts on the active Desktop; with one, the target
// lookup on the model queue must first accept the named Desktop.
std::string LayoutManagerExplicitModel::cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<std::string>& nativeSpaceID,
                                                   const Capability& capability) {
    LayoutModelAccess& layout = model();
    WorkAreaFocusExecuting& executor = focusExecutor("focusing the next window");
    // With a key, the named Desktop's availability is checked instead.
    if (!nativeSpaceID) layout.ensureManagementActive();
    // Comes after the checks that can be made up front, so a command refused by them leaves the
    // launch state as it was.
    layout.collaborators().launchArbiter->beginUserAuthoredFocus();
    // The Desktop key doubles as the destination descriptor of the transition, and is empty when
    // the active Desktop is meant.
    return inFocusTransition(FocusTransitionCause::workAreaSelection, nativeSpaceID, [&](FocusTransitionID transition) {
        const CommandTarget target = explicitCommandTargetProfile(nativeSpaceID, capability);
        // A lease exists only for a Desktop named by key. It is filed under the transition ID
        // before any focusing starts, so that it can be found by that ID while the focus effects
        // run.
        if (target.lease && services_.visibleProfileFocusTransactions) services_.visibleProfileFocusTransactions->set(transition, *target.lease);
        adoptPendingFocusedEnrollment(target.profile, transition, capability);
        // The owner mode carries the capability along, so the executor acts as this explicit
        // operation and not on behalf of an automatic update.
        const WorkspaceFocusExecutionResult result =
            executor.cycleFocus(workAreaID, direction, std::nullopt, target.profile, transition, FocusTransitionOwnerMode::explicitOperation(capability), model());
        // A cycle that ends without a verified window publishes nothing, and the earlier launch
        // destination stands. No window focused beforehand is passed on, as this command does not
        // read one.
        if (result.verifiedFocusedWindow) publishLaunchDestination(target.profile, workAreaID, nullptr, result.verifiedFocusedWindow);
        return result.message;
    });
}

std::string LayoutManagerExplicitModel::explicitFocusNext(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID,
                                                          const Capability& capability) {
    return cycleFocus(workAreaID, StackCycleDirection::next, nativeSpaceID, capability);
}

std::string LayoutManagerExplicitModel::explicitFocusPrevious(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID,
                                                              const Capability& capability) {
    return cycleFocus(workAreaID, StackCycleDirection::previous, nativeSpaceID, capability);
}

// Differs from the cycle by ID in that the WorkArea is worked out on the model queue, from the
// live focus, after any pending enrollment has been taken in.
std::string LayoutManagerExplicitModel::explicitCycleFocusInActiveWorkArea(StackCycleDirection direction, const Capability& capability) {
    LayoutModelAccess& layout = model();
    WorkAreaFocusExecuting& executor = focusExecutor("cycling focus in the active WorkArea");
    layout.ensureManagementActive();
    layout.collaborators().launchArbiter->beginUserAuthoredFocus();
    return inFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, [&](FocusTransitionID transition) {
        const auto profile = layout.initializedActiveProfile(capability, std::nullopt);
        adoptPendingFocusedEnrollment(profile, transition, capability);
        // One set of snapshots serves both questions below, so the test for emptiness and the
        // search for the focused window judge the same moment.
        const std::vector<DebugWindowSnapshot> snapshots = layout.currentSnapshots();
        // The starting value and the fallback: it stands when the selected WorkArea is empty and
        // also when the focused window is not found in the active layer.
        std::int64_t workAreaID = profile->activeLayer()->selectedWorkAreaID();
        // An empty selected WorkArea is cycled itself (the executor says it
        // has nothing to show); otherwise the one holding the focused window.
        if (!layout.selectedWorkAreaIsEmpty(*profile, snapshots)) {
            // The observed focus wins over the recorded selection. If WorkArea 1 is selected and
            // holds windows but the focused window sits in WorkArea 3, the stack of 3 is cycled.
            if (const auto location = layout.activeLayerFocusLocation().observedFocusedWindowLocation(*profile, snapshots)) workAreaID = location->workAreaID;
        }
        const WorkspaceFocusExecutionResult result =
            executor.cycleFocus(workAreaID, direction, std::nullopt, profile, transition, FocusTransitionOwnerMode::explicitOperation(capability), model());
        if (result.verifiedFocusedWindow) publishLaunchDestination(profile, workAreaID, nullptr, result.verifiedFocusedWindow);
        return result.message;
    });
}

// Acts on the active Desktop only. Unlike the cycling commands, it notes which window had the
// focus beforehand and hands it on with the launch destination.
std::string LayoutManagerExplicitModel::explicitFocusActive(std::int64_t workAreaID, const Capability& capability) {
    LayoutModelAccess& layout = model();
    WorkAreaFocusExecuting& executor = focusExecutor("focusing a WorkArea");
    layout.ensureManagementActive();
    layout.collaborators().launchArbiter->beginUserAuthoredFocus();
    return inFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, [&](FocusTransitionID transition) {
        const auto profile = layout.initializedActiveProfile(capability, std::nullopt);
        adoptPendingFocusedEnrollment(profile, transition, capability);
        // Has to be read before the executor runs, because afterwards the focus is already the new
        // one. It stays null if the reading throws, and the command carries on.
        std::shared_ptr<ManagedWindow> preFocusWindow;
        try {
            preFocusWindow = layout.collaborators().accessibility.focusedWindow();
        } catch (const std::exception&) {
            // An unreadable focus counts as none.
        }
        const WorkspaceFocusExecutionResult result = executor.focusActive(workAreaID, profile, transition, WindowFocusRestoration::onApplicationActivation,
                                                                          FocusTransitionOwnerMode::explicitOperation(capability), model());
        // Published without testing for a verified window, unlike after a cycle. Choosing a
        // WorkArea that ends up with no focused window still names it as the launch destination.
        publishLaunchDestination(profile, workAreaID, preFocusWindow, result.verifiedFocusedWindow);
        return result.message;
    });
}

// The navigation decides which neighbour is meant and does the focusing; this method supplies the
// transition and the launch destination that was current before the command.
std::string LayoutManagerExplicitModel::explicitFocusWorkArea(WorkAreaFocusDirection direction, const Capability& capability) {
    LayoutModelAccess& layout = model();
    DirectionalWorkAreaCommands& commands = navigation("focusing a neighbouring WorkArea");
    layout.ensureManagementActive();
    // Read before the reset: the navigation still honours a launch that was pending.
    const auto previousLaunchDestination = layout.collaborators().launchArbiter->currentDestination();
    layout.collaborators().launchArbiter->beginUserAuthoredFocus();
    // The earlier destination is captured by reference, which is sound because the work has
    // finished before this method returns.
    return inFocusTransition(FocusTransitionCause::directionalWorkAreaNavigation, std::nullopt, [&](FocusTransitionID transition) {
        return commands.directionalFocusWorkArea(direction, transition, capability, previousLaunchDestination);
    });
}

// Answers in advance whether the step has anywhere to go. A text is the complete reply to the
// user; an empty optional means that the command has to run.
std::optional<std::string> LayoutManagerExplicitModel::focusWorkAreaTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) {
    return answerWithoutActing("focusing a neighbouring WorkArea",
                               [direction](const DirectionalWorkAreaCommands& commands) { return commands.stepTowardNoWorkAreaAnswer(direction); });
}

// Moves the focused window through the navigation inside a transition of its own. The navigation
// builds the undo record, and this method files it in the slot.
std::string LayoutManagerExplicitModel::explicitAssignFocusedWindow(WorkAreaFocusDirection direction, const Capability& capability) {
    LayoutModelAccess& layout = model();
    DirectionalWorkAreaCommands& commands = navigation("moving the focused window");
    layout.ensureManagementActive();
    // Moving a window leaves the launch state alone.
    return inFocusTransition(FocusTransitionCause::directionalWindowMove, std::nullopt, [&](FocusTransitionID transition) {
        // Kept mutable because the undo record is moved out of it below. The message is a separate
        // member and is still intact when it is returned.
        DirectionalWindowAssignmentResult result = commands.directionalAssignFocusedWindow(direction, transition, capability);
        // Without a record the slot keeps the earlier step.
        if (result.undo) storeUndo(std::move(result.undo));
        return result.message;
    });
}

// The counterpart for moving a window. It has its own question because the answer for a move can
// differ from that for a focus step in the same direction.
std::optional<std::string> LayoutManagerExplicitModel::assignFocusedWindowTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) {
    return answerWithoutActing("moving the focused window",
                               [direction](const DirectionalWorkAreaCommands& commands) { return commands.moveTowardNoWorkAreaAnswer(direction); });
}

// Begins no focus transition and takes no capability, as it only asks. The navigation is handed
// over as const, so the callback can use nothing but its const queries.
std::optional<std::string> LayoutManagerExplicitModel::answerWithoutActing(
    const std::string& command, const std::function<std::optional<std::string>(const DirectionalWorkAreaCommands&)>& answer) {
    LayoutModelAccess& layout = model();
    const DirectionalWorkAreaCommands& commands = navigation(command);
    layout.ensureManagementActive();
    // The question is put on the model queue, where the commands do their work too, so the answer
    // comes from a settled model. It can be outdated by the time the command runs, which therefore
    // decides for itself again.
    return layout.collaborators().runtime->queue()->syncResult([&] {
        const AccessibilityWindowController::ManageabilityReading reading;
        return answer(commands);
    });
}

}  // namespace corvane
