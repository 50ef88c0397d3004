/*
 * Builds the closure facet and wires it to the preflight claim that drives its stages. The factory
 * creates the facet first, then gives the claim callbacks that reach the manager, runtime and
 * other collaborators through weak references and answer with a neutral value once these are gone.
 * A destroyed window's event enters at the end of the file and is passed to the claim, which calls
 * back into the facet.
 */
#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"
#include "CorvaneCore/closure/WindowClosureRetirementEvidenceReader.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// The reader is built from c_, not from the parameter, which has been moved from by then. This
// relies on c_ being declared before reader_. The accessibility controller and process services
// are dereferenced here, so both must be set.
LayoutManagerWindowClosure::LayoutManagerWindowClosure(Collaborators collaborators)
    : c_(std::move(collaborators)),
      reader_(std::make_shared<WindowClosureRetirementEvidenceReader>(WindowClosureRetirementEvidenceReader::Collaborators{
          .snapshots = c_.snapshots, .accessibility = *c_.accessibility, .processes = *c_.processes, .uptime = c_.systemUptime, .log = c_.log})) {}

// Facets are to be made here, because the constructor leaves claim_ null and the weak reference
// taken below needs a facet already held by a shared pointer.
std::shared_ptr<LayoutManagerWindowClosure> LayoutManagerWindowClosure::make(Collaborators collaborators) {
    auto facet = std::make_shared<LayoutManagerWindowClosure>(std::move(collaborators));
    // The parameter was moved into the facet, so the wiring reads the facet's own copy.
    const Collaborators& c = facet->c_;
    // The facet owns its claim; the claim reaches the facet's stages
    // without owning them, so neither keeps the other alive.
    std::shared_ptr<WindowClosureClaimStages> stages(std::shared_ptr<void>{}, facet.get());
    // The callbacks below capture these weak references, so storing them in the claim does not
    // extend the life of the objects they name.
    std::weak_ptr<LayoutModelAccess> manager = c.layoutManager;
    std::weak_ptr<WindowClosureFocusCoordinator> closure = c.closureFocus;
    // Read from the runtime once, so its retirement coordinator must already be in place when the
    // facet is made.
    std::weak_ptr<WindowRetirementCoordinator> retirement = c.modelRuntime->components().windowRetirementCoordinator;
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    std::weak_ptr<WorkspaceModelRuntime> runtime = c.modelRuntime;
    facet->claim_ = std::make_shared<WindowClosurePreflightClaim>(WindowClosurePreflightClaim::Collaborators{
        .modelQueue = c.modelRuntime->queue(),
        .closureFocus = c.closureFocus,
        .operations = *c.operations,
        .management = *c.management,
        .isShuttingDown = [runtime] {
            const auto live = runtime.lock();
            // A runtime that is gone counts as shutting down.
            return !live || live->isShuttingDown();
        },
        .focusedWindowIdentity = [accessibility]() -> std::optional<NativeWindowIdentity> {
            const auto live = accessibility.lock();
            // A lost controller and the absence of a focused window both end as no identity.
            const auto focused = live ? live->focusedWindow() : nullptr;
            return focused ? focused->nativeWindowIdentity() : std::nullopt;
        },
        .closureCallbacks = c.closureCallbacks,
        .corroborationCount = [retirement](const Uuid& trackingID) {
            const auto live = retirement.lock();
            // Zero stands for no corroboration when the coordinator is gone.
            return live ? live->corroborationCount(trackingID) : 0;
        },
        .restoreParkedSuccessor = [manager](const ParkedClosureSuccessor& successor, double confirmationTimeout) {
            if (const auto live = manager.lock()) live->layers().restoreParkedSuccessorOnceCloseIsConfirmed(successor, confirmationTimeout);
        },
        // Without a transaction to run, a claimed lease is given back at
        // once and the reservation declined, so the window's ordinary work
        // goes ahead; with nobody to move focus, the model follows the window
        // the system focused meanwhile, whose own report the live
        // reservation may have kept from being committed.
        .beginWindowClosureRestoration = c.beginWindowClosureRestoration
                                             ? c.beginWindowClosureRestoration
                                             : [closure, manager](const WindowClosureLease& lease,
                                                                  const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                  const std::optional<WindowClosurePromotedFocusState>&) -> std::optional<std::string> {
            // If the coordinator is gone there is no lease to give back, and the focus follow-up
            // is skipped as well.
            const auto coordinator = closure.lock();
            if (!coordinator) return std::nullopt;
            coordinator->releaseLease(lease);
            if (reservation) coordinator->resolveReservation(*reservation, WindowClosureReservationResolution::declined);
            // Runs last, after the reservation is resolved, so that the reservation no longer
            // holds back the commit. The empty return means there is no message to report.
            if (const auto live = manager.lock()) live->observedFocus().reconcileCurrentFocusedWindow({});
            return std::nullopt;
        },
        .beginProvisionalLaunchClosureRestoration = [weak = std::weak_ptr<LayoutManagerWindowClosure>(facet)](
                                                        const WindowClosureProvisionalLaunchPlan& plan) -> std::optional<std::string> {
            // The facet owns the claim and the claim owns this callback, so a strong reference
            // here would form a cycle and neither would be freed.
            const auto live = weak.lock();
            return live ? live->beginProvisionalLaunchClosureRestoration(plan) : std::nullopt;
        },
        .stages = std::move(stages),
        .systemUptime = c.systemUptime,
        .log = c.log,
    });
    return facet;
}

bool LayoutManagerWindowClosure::restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                                          const WindowClosurePreflightReservation& reservation) {
    // Needs the claim set by make. The claim's work enters the model queue synchronously, so
    // calling this on that queue would block it on itself.
    return claim_->restoreReservedFocusAfterWindowDestroyed(event, expectedOperationGeneration, reservation);
}

}  // namespace corvane
