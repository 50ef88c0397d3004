// Applications activated from outside the keyboard commands. The
// activation and the Space change it may cause arrive in either order; the
// focus route handler owns the timers and calls one of these operations for
// each situation. Each works through one focus transition and traces what
// it decided.

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"

#include <cstdint>

#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/layout/FocusAdoptionLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/KnownIntentBinding.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/StaleDesktopObservation.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

constexpr std::string_view kExternalActivationTraceDumpLabel = "external-activation";
constexpr double kExternalActivationTraceDumpDelay = 8.0;

std::string externalActivationProvenanceText(ExternalActivationIntent::Provenance provenance) {
    switch (provenance) {
        case ExternalActivationIntent::Provenance::launcher:
            return "launcher";
        case ExternalActivationIntent::Provenance::applicationActivationBeforeSpace:
            return "application-activation-before-space";
        case ExternalActivationIntent::Provenance::applicationActivationOnVisibleDesktop:
            return "application-activation-on-visible-desktop";
    }
    return "launcher";
}

std::string externalActivationPIDText(const std::optional<std::int32_t>& pid) { return pid ? std::to_string(*pid) : "unknown"; }

}  // namespace

// The window manager's activation of the process a closure is focusing or
// is about to focus (its fallback pick, or the echo of the closure's own
// request) is the closure's focus change: a transition of its own would
// replace the closure's, or its known intent would cancel the closure's
// plan, and the model would stay on the closed window.
bool LayoutManagerSpaceChanges::withholdClosureOwnedEcho(const ExternalActivationIntent& intent) const {
    if (!intent.targetProcessIdentifier) return false;
    const std::int32_t pid = *intent.targetProcessIdentifier;
    const auto current = model_.modelFocusTransitions().currentFocusTransition();
    const bool closureTransitionFocuses = current && current->cause == FocusTransitionCause::windowClosure && current->target.pid == pid;
    if (!closureTransitionFocuses && !collaborators_.closureFocus->preflightPlanFocusesProcess(pid)) return false;
    const TraceTransactionID transaction = closureTransitionFocuses ? TraceTransactionID(current->id.rawValue) : TraceTransactionID{};
    collaborators_.log.trace("external-activation.closure-owned-echo-withheld", transaction, {{"targetPID", std::to_string(pid)}},
                             collaborators_.log.desktop());
    return true;
}

// An activation routed before the focused window of its process closed,
// and handled only after the close, named the window that is gone: the close
// came later, and the closure's successor is what the user expects.
bool LayoutManagerSpaceChanges::withholdActivationOlderThanClosure(const ExternalActivationIntent& intent) const {
    if (!intent.targetProcessIdentifier) return false;
    const std::int32_t pid = *intent.targetProcessIdentifier;
    const auto closed = collaborators_.closureFocus->focusedWindowClosedAfter(pid, intent.createdAtUptime);
    if (!closed) return false;
    collaborators_.log.trace("external-activation.older-than-closure-withheld", {},
                             {{"destroyedWindowID", std::to_string(closed->windowID)}, {"targetPID", std::to_string(pid)}}, collaborators_.log.desktop());
    return true;
}

bool LayoutManagerSpaceChanges::withholdForClosure(const ExternalActivationIntent& intent) const {
    return withholdClosureOwnedEcho(intent) || withholdActivationOlderThanClosure(intent);
}

void LayoutManagerSpaceChanges::handleExternalActivationIntent(const ExternalActivationIntent& intent, SpaceChangeCallback onReconciled) {
    if (collaborators_.runtime->isShuttingDown()) return;
    if (withholdForClosure(intent)) {
        if (onReconciled) onReconciled(false);
        return;
    }
    const auto current = model_.modelFocusTransitions().currentFocusTransition();
    collaborators_.closureFocus->invalidateForKnownIntent(std::nullopt);
    const ManagementStateController& management = *collaborators_.managementState;
    if (management.isUserPaused() || management.hasSafetyPause()) {
        if (current && current->cause == FocusTransitionCause::externalActivation) {
            collaborators_.log.trace("external-activation.cancelled-while-paused", current->id.rawValue, {}, collaborators_.log.desktop());
            model_.modelFocusTransitions().finishFocusTransition(current->id);
        }
        if (onReconciled) onReconciled(false);
        return;
    }
    const auto currentKey = model_.currentSpaceKey();
    const auto lastDescriptor = lastObservedSpaceDescriptor();
    if (currentKey != lastDescriptor) {
        collaborators_.log.trace("external-activation.detected-native-space-change", {},
                                 {{"destinationSpace", currentKey.value_or("unknown")},
                                  {"sourceSpace", lastDescriptor.value_or("unknown")},
                                  {"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}},
                                 collaborators_.log.desktop());
        handleActiveSpaceDidChange(intent, std::move(onReconciled), nullptr);
        return;
    }
    const FocusTransitionID transition =
        model_.modelFocusTransitions().beginFocusTransition(FocusTransitionCause::externalActivation, currentKey, currentKey, intent.targetProcessIdentifier).id;
    collaborators_.log.trace("external-activation.handoff", transition.rawValue,
                             {{"provenance", externalActivationProvenanceText(intent.provenance)},
                              {"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}},
                             collaborators_.log.desktop());
    adoptSameDesktopActivation(transition, intent, std::move(onReconciled));
}

// On the visit queue, blocking it on the model queue; back on the main
// thread only while the transition is still the current one.
void LayoutManagerSpaceChanges::adoptSameDesktopActivation(FocusTransitionID transition, const ExternalActivationIntent& intent, SpaceChangeCallback onReconciled) {
    const std::weak_ptr<LayoutModelAccess> weakModel = model_.weakModelAccess();
    const std::shared_ptr<DispatchQueue> main = collaborators_.dispatch.mainQueue();
    spaceVisitQueue_->async([this, weakModel, main, transition, intent, onReconciled = std::move(onReconciled)]() mutable {
        const auto model = weakModel.lock();
        if (!model) return;
        bool adopted = false;
        try {
            adopted = collaborators_.runtime->queue()->syncResult([&] {
                const auto space = model->selectedSpace();
                const auto adoption = model->spaceChangeServices().focusAdoption;
                if (!space || !adoption) return false;
                const auto profile = collaborators_.runtime->components().profileStore->profile(*space);
                return adoption
                    ->adoptObservedFocusOnVisit(profile, intent, transition, WindowFocusRestoration::onApplicationActivation,
                                                FocusTransitionOwnerMode::ordinaryObservation())
                    .has_value();
            });
        } catch (const std::exception& error) {
            const std::string message = std::string("[focus] Same-desktop external activation was not adopted: ") + error.what();
            // Overtaken by newer focus, or ended by the quit or by the
            // display going (whose own line is the one the user acts on):
            // nothing to act on here.
            if (isSupersededOperation(error) || isStaleDesktopObservation(error) || quitHasBegun()) {
                collaborators_.log.desktop().info(message);
            } else {
                collaborators_.log.desktop().error(message);
            }
        }
        main->async([weakModel, transition, adopted, onReconciled = std::move(onReconciled)] {
            const auto finishing = weakModel.lock();
            if (!finishing || !finishing->modelFocusTransitions().isCurrentFocusTransition(transition)) return;
            finishing->modelFocusTransitions().finishFocusTransition(transition);
            if (onReconciled) onReconciled(adopted);
        });
    });
}

FocusTransitionID LayoutManagerSpaceChanges::beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent& intent) {
    // No wait of its own: the route handler finds the returned id never
    // current and drops the wait when its grace ends.
    if (withholdForClosure(intent)) return FocusTransitionID{};
    const auto currentKey = model_.currentSpaceKey();
    const FocusTransitionID transition =
        model_.modelFocusTransitions().beginFocusTransition(FocusTransitionCause::externalActivation, currentKey, currentKey, intent.targetProcessIdentifier).id;
    collaborators_.log.trace("external-activation.awaiting-possible-space-change", transition.rawValue,
                             {{"sourceSpace", currentKey.value_or("unknown")}, {"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}},
                             collaborators_.log.desktop());
    if (const auto schedule = model_.spaceChangeServices().scheduleTraceDump) schedule(kExternalActivationTraceDumpLabel, kExternalActivationTraceDumpDelay);
    return transition;
}

void LayoutManagerSpaceChanges::finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID id) {
    if (!model_.modelFocusTransitions().isCurrentFocusTransition(id)) return;
    collaborators_.log.trace("external-activation.possible-space-change-cancelled", id.rawValue, {}, collaborators_.log.desktop());
    model_.modelFocusTransitions().finishFocusTransition(id);
}

FocusTransitionID LayoutManagerSpaceChanges::beginDeferredExternalActivationSpaceChange() {
    const std::optional<NativeSpaceInfo> destination = model_.selectedSpace();
    const std::optional<std::string> destinationDescriptor = destination ? std::optional<std::string>(destination->key()) : std::nullopt;
    const auto source = lastObservedSpaceDescriptor();
    const FocusTransitionID transition = model_.modelFocusTransitions().beginFocusTransition(FocusTransitionCause::externalActivation, source, destinationDescriptor, std::nullopt).id;
    replaceLastObservedSpace(destination);
    collaborators_.log.trace("space.did-change.awaiting-external-target", transition.rawValue,
                             {{"destinationSpace", destinationDescriptor.value_or("unknown")}, {"sourceSpace", source.value_or("unknown")}},
                             collaborators_.log.desktop());
    return transition;
}

void LayoutManagerSpaceChanges::expireDeferredExternalActivationSpaceChange(FocusTransitionID id, SpaceChangeCallback onReconciled) {
    if (!model_.modelFocusTransitions().isCurrentFocusTransition(id)) return;
    collaborators_.log.trace("external-activation.target-timeout", id.rawValue, {}, collaborators_.log.desktop());
    handleActiveSpaceDidChange(std::nullopt, std::move(onReconciled), nullptr);
}

}  // namespace corvane
