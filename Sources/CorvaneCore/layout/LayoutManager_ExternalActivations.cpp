// Applications activated from outside the keyboard commands. The
// activation and the Space change it may cause arrive in either order; the
// focus route handler owns the timers and calls one of these operations for
// each situation. Each works through one focus transition and traces what
// it decided.

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/FocusAdoptionLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"

namespace corvane {

namespace {

// The label and delay handed to the trace dump scheduler when an activation starts to wait for a
// possible Space change.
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
    // Reached only by a value outside the enumerators, which is then traced as a launcher.
    return "launcher";
}

std::string externalActivationPIDText(const std::optional<std::int32_t>& pid) { return pid ? std::to_string(*pid) : "unknown"; }

}  // namespace

// Sorts an activation into one of four outcomes: withheld as an echo of a window closure, refused
// while paused, handed on as a Space change, or adopted on the desktop already shown. During
// shutdown it returns without calling the callback; a withheld or refused activation calls it with
// false.
void LayoutManager::handleExternalActivationIntent(const ExternalActivationIntent& intent, SpaceChangeCallback onReconciled) {
    if (collaborators_.runtime->isShuttingDown()) return;
    const auto current = currentFocusTransition();
    // A closure that moves focus to a process makes that process activate, which would look like a
    // new request. With a closure transition aimed at pid 500, an activation of pid 500 is
    // withheld and the closure's transition stays current; pid 501, or an intent without a pid,
    // goes on.
    if (current && current->cause == FocusTransitionCause::windowClosure && intent.targetProcessIdentifier &&
        current->target.pid == intent.targetProcessIdentifier) {
        collaborators_.log.trace("external-activation.closure-owned-echo-withheld", current->id.rawValue,
                                 {{"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}}, collaborators_.log.desktop());
        if (onReconciled) onReconciled(false);
        return;
    }
    // Must follow the echo test, or the closure's own activation would invalidate the focus work
    // it came from.
    collaborators_.closureFocus->invalidateForKnownIntent(std::nullopt);
    const ManagementStateController& management = *collaborators_.managementState;
    // Either kind of pause refuses the activation. A waiting external activation transition is
    // finished here, since nothing will follow it up; transitions with other causes are left
    // alone.
    if (management.isUserPaused() || management.hasSafetyPause()) {
        if (current && current->cause == FocusTransitionCause::externalActivation) {
            collaborators_.log.trace("external-activation.cancelled-while-paused", current->id.rawValue, {}, collaborators_.log.desktop());
            finishFocusTransition(current->id);
        }
        if (onReconciled) onReconciled(false);
        return;
    }
    const auto currentKey = currentSpaceKey();
    const auto lastDescriptor = lastObservedSpaceDescriptor();
    // The Space has changed but its notification has not been handled yet, so the activation takes
    // the Space change route and carries its intent along. Two unknown descriptors compare equal
    // and stay on the same desktop; one known and one unknown count as a change.
    if (currentKey != lastDescriptor) {
        collaborators_.log.trace("external-activation.detected-native-space-change", {},
                                 {{"destinationSpace", currentKey.value_or("unknown")},
                                  {"sourceSpace", lastDescriptor.value_or("unknown")},
                                  {"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}},
                                 collaborators_.log.desktop());
        handleActiveSpaceDidChange(intent, std::move(onReconciled), nullptr);
        return;
    }
    // Source and destination are the same key, since no Space change is involved.
    const FocusTransitionID transition =
        beginFocusTransition(FocusTransitionCause::externalActivation, currentKey, currentKey, intent.targetProcessIdentifier).id;
    collaborators_.log.trace("external-activation.handoff", transition.rawValue,
                             {{"provenance", externalActivationProvenanceText(intent.provenance)},
                              {"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}},
                             collaborators_.log.desktop());
    adoptSameDesktopActivation(transition, intent, std::move(onReconciled));
}

// On the visit queue, blocking it on the model queue; back on the main
// thread only while the transition is still the current one.
void LayoutManager::adoptSameDesktopActivation(FocusTransitionID transition, const ExternalActivationIntent& intent, SpaceChangeCallback onReconciled) {
    // Held weakly, so queued work does not keep the manager alive; each step locks it again and
    // gives up when it is gone.
    std::weak_ptr<LayoutManager> weak = weak_from_this();
    const std::shared_ptr<DispatchQueue> main = collaborators_.dispatch.mainQueue();
    spaceVisitQueue_->async([weak, main, transition, intent, onReconciled = std::move(onReconciled)]() mutable {
        const auto manager = weak.lock();
        if (!manager) return;
        // Stays false when there is no selected Space, when no adoption service is installed, when
        // nothing is adopted, or when the adoption throws.
        bool adopted = false;
        try {
            adopted = manager->collaborators_.runtime->queue()->syncResult([&] {
                const auto space = manager->selectedSpace();
                const auto adoption = manager->spaceChangeServices().focusAdoption;
                if (!space || !adoption) return false;
                const auto profile = manager->collaborators_.runtime->components().profileStore->profile(*space);
                return adoption
                    ->adoptObservedFocusOnVisit(profile, intent, transition, WindowFocusRestoration::onApplicationActivation,
                                                FocusTransitionOwnerMode::ordinaryObservation())
                    .has_value();
            });
        } catch (const std::exception& error) {
            const std::string message = std::string("[focus] Same-desktop external activation was not adopted: ") + error.what();
            // Being overtaken by newer work is an expected end and logged as information; other
            // failures are logged as errors. Neither leaves this block, so the main-thread step
            // still runs.
            if (isSupersededOperation(error)) {
                manager->collaborators_.log.desktop().info(message);
            } else {
                manager->collaborators_.log.desktop().error(message);
            }
        }
        main->async([weak, transition, adopted, onReconciled = std::move(onReconciled)] {
            const auto finishing = weak.lock();
            // When a newer transition has taken over, this one is neither finished nor reported:
            // the callback is not called at all.
            if (!finishing || !finishing->isCurrentFocusTransition(transition)) return;
            finishing->finishFocusTransition(transition);
            if (onReconciled) onReconciled(adopted);
        });
    });
}

// Used when the activation comes first and a Space change may follow. The transition is left open,
// with the current Space as both source and destination, and its ID is returned so that the caller
// can later end the wait.
FocusTransitionID LayoutManager::beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent& intent) {
    const auto currentKey = currentSpaceKey();
    const FocusTransitionID transition =
        beginFocusTransition(FocusTransitionCause::externalActivation, currentKey, currentKey, intent.targetProcessIdentifier).id;
    collaborators_.log.trace("external-activation.awaiting-possible-space-change", transition.rawValue,
                             {{"sourceSpace", currentKey.value_or("unknown")}, {"targetPID", externalActivationPIDText(intent.targetProcessIdentifier)}},
                             collaborators_.log.desktop());
    if (const auto schedule = spaceChangeServices().scheduleTraceDump) schedule(kExternalActivationTraceDumpLabel, kExternalActivationTraceDumpDelay);
    return transition;
}

// An ID that is no longer current is ignored, so a late timer cannot end a newer transition.
void LayoutManager::finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID id) {
    if (!isCurrentFocusTransition(id)) return;
    collaborators_.log.trace("external-activation.possible-space-change-cancelled", id.rawValue, {}, collaborators_.log.desktop());
    finishFocusTransition(id);
}

// The opposite order: the Space has changed and the activated application is not yet known, so the
// transition starts without a target pid.
FocusTransitionID LayoutManager::beginDeferredExternalActivationSpaceChange() {
    const std::optional<NativeSpaceInfo> destination = selectedSpace();
    const std::optional<std::string> destinationDescriptor = destination ? std::optional<std::string>(destination->key()) : std::nullopt;
    const auto source = lastObservedSpaceDescriptor();
    const FocusTransitionID transition = beginFocusTransition(FocusTransitionCause::externalActivation, source, destinationDescriptor, std::nullopt).id;
    // Replaced only after the source was read for the transition. Going from Space A to B, the
    // transition records A to B; from then on B is the last observed Space, so an activation
    // arriving on B is adopted there and not taken for another Space change.
    replaceLastObservedSpace(destination);
    collaborators_.log.trace("space.did-change.awaiting-external-target", transition.rawValue,
                             {{"destinationSpace", destinationDescriptor.value_or("unknown")}, {"sourceSpace", source.value_or("unknown")}},
                             collaborators_.log.desktop());
    return transition;
}

// No target arrived in time, so the Space change is handled without an intent. Nothing happens,
// and the callback is not called, if another transition has replaced this one.
void LayoutManager::expireDeferredExternalActivationSpaceChange(FocusTransitionID id, SpaceChangeCallback onReconciled) {
    if (!isCurrentFocusTransition(id)) return;
    collaborators_.log.trace("external-activation.target-timeout", id.rawValue, {}, collaborators_.log.desktop());
    handleActiveSpaceDidChange(std::nullopt, std::move(onReconciled), nullptr);
}

}  // namespace corvane
