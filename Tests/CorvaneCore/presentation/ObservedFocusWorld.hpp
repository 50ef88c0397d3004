#pragma once

// The observed-focus publisher over the layout tests' world, with a real
// closure coordinator issuing receipts and a presentation controller whose
// focus and clear handlers record what reaches the overlay.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/ObservedFocusPresentationPublisher.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {

// "Draft", the accepted focus of WorkArea 1 (system, model and closure
// baseline), "Notes" behind it in the same stack; the active Desktop's
// authorization and its currency are the test's to set.
struct ObservedFocusWorld {
    ObservedFocusWorld() {
        world.layout(halves());
        draft = world.open("Editor", "Draft");
        notes = world.open("Editor", "Notes");
        world.stack(1, {draft, notes});
        world.profile->setFocusedWindowTrackingID(draft->trackingID());
        world.profile->setFocusedWorkAreaID(1);
        world.profile->setRestorationState(WorkAreaRestorationState::verifiedFocused, 1);
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        acceptFocus(*draft);
        active = DesktopPresentationAuthorization{world.profile->nativeSpaceID(), {}, DesktopPresentationScope::ActiveDesktop{}, nullptr}
                     .bindingSupersessionValidation([](const DesktopPresentationAuthorization&) { return true; },
                                                    *Uuid::fromString("44444444-4444-4444-8444-444444444444"));
    }
    void acceptFocus(const ManagedWindow& window) {
        closure->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.focusBaseline = WindowClosureFocusBaselineSnapshot{world.profile->nativeSpaceID(), world.profile->revision(), window.trackingID(),
                                                                     window.nativeWindowIdentity(), 1};
        });
    }
    void installFocusHandler() {
        controller->setFocusHandler([this](const FocusOverlayContent& content, std::uint64_t, const DesktopPresentationAuthorization&,
                                           const FocusPresentationApplication& application, WorkspacePresentationController::PresentationReply reply) {
            handled.push_back(content);
            applications.push_back(application);
            replies.push_back(std::move(reply));
        });
    }
    bool publish(FocusPresentationKind kind = FocusPresentationKind::workAreaFocus, int index = 0, std::shared_ptr<ManagedWindow> window = nullptr) {
        const FocusedWindowLocation location{1, world.workArea(1), index};
        return publisher.publishObservedFocusPresentation(window ? window : draft, location, std::nullopt, *world.profile, FocusTransitionID{7}, kind,
                                                          [this](const FocusPresentationOutcome& outcome, bool acknowledged) {
                                                              completions.emplace_back(outcome, acknowledged);
                                                          });
    }
    std::size_t pendingReceipts() {
        return closure->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.pendingPresentationReceiptsByID.size(); });
    }

    LayoutWorld world;
    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> notes;
    // Issues receipts: it has the presentation application gate.
    std::shared_ptr<FakeWindowClosureFocusCoordinator> closure = std::make_shared<FakeWindowClosureFocusCoordinator>(
        world.runtime, world.gate, std::make_shared<FocusPresentationApplicationGate>(world.runtime, world.log), std::make_shared<SeededUuidGenerator>(3));
    RecordingParkedFrontRestoration parked;
    WorkspacePresentationSnapshots snapshots{{world.applier(), *closure, parked, [](const Uuid&) { return false; }}};
    std::shared_ptr<WorkspacePresentationController> controller = std::make_shared<WorkspacePresentationController>();
    std::shared_ptr<VisibleDesktopTargetCurrency> targetCurrency = visibleTargetCurrency(world);
    std::optional<DesktopPresentationAuthorization> active;
    bool authorizationsAreCurrent = true;
    // No Space membership: the accepted baseline is never proven on screen here.
    std::shared_ptr<VisibleAcceptedFocusAuthorizations> acceptedFocus =
        std::make_shared<VisibleAcceptedFocusAuthorizations>(VisibleAcceptedFocusAuthorizations::Collaborators{
            .targets = targetCurrency,
            .checks = std::make_shared<FakeVisibleTargetPresentationChecks>(),
            .closureFocus = closure,
            .logicalWorkAreaFocus = world.logicalFocus,
            .windowSpaceMembership = nullptr,
            .accessibility = world.windows,
            .authorityIDs = std::make_shared<SeededUuidGenerator>(9),
            .isCurrent = [](const DesktopPresentationAuthorization&) { return true; }});
    ObservedFocusPresentationPublisher publisher{{
        .closureFocus = closure,
        .operations = world.operations,
        .transitions = world.focusTransitions.coordinator(),
        .snapshots = snapshots,
        .controller = controller,
        .targets = std::make_shared<VisiblePresentationTargets>(VisiblePresentationTargets::Collaborators{
            .targets = targetCurrency,
            .explicitVisibleProfileFocusTransactions = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>(),
            .explicitUndoCaptureLeaseIsCurrent = [](const ExplicitUndoTransactionLease&) { return true; }}),
        .acceptedFocus = acceptedFocus,
        .activeDesktopPresentationAuthorization = [this] { return active; },
        .isCurrent = [this](const DesktopPresentationAuthorization&) { return authorizationsAreCurrent; },
        .rows = [this] { return world.applier().snapshots(); },
        .accessibility = world.windows,
        .isObservedFocusedWindow =
            [this](const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile& profile,
                   const WorkspacePresentationSnapshots::Snapshots& rows) { return world.manager->exactFocusProof().isObservedFocusedWindow(observed, tracked, profile, rows); },
        .workAreaLocation = [this](const ManagedWindow& window, const DesktopProfile& profile,
                                   const WorkspacePresentationSnapshots::Snapshots& rows) { return world.manager->focusLocation().workAreaLocation(window, profile, rows); },
        .log = world.log,
    }};
    std::vector<FocusOverlayContent> handled;
    std::vector<FocusPresentationApplication> applications;
    std::vector<WorkspacePresentationController::PresentationReply> replies;
    std::vector<std::pair<FocusPresentationOutcome, bool>> completions;
};

}  // namespace corvane::testing
