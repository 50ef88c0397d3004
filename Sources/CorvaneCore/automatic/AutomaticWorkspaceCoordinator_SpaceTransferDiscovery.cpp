// The coordinator's side of one Space-transfer discovery attempt: under the
// transaction lock, the attempt's generations must still be current and
// management free to act; one broad capture of the windows the shown
// Desktops' models hold, checked again afterwards, and the model's
// comparison of it. No decision is recorded: nothing is changed here.

#include <mutex>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"

namespace corvane {

namespace {

constexpr const char* kDiscoveryManagementPaused = "managementPaused";
constexpr const char* kDiscoveryExplicitOperation = "explicitOperation";

// Shutdown counts as a pause here: the attempt is retried, not failed.
bool discoveryManagementIsPaused(AutomaticWorkspaceModelAdapter& model) {
    using A = EffectiveManagementAvailability;
    const auto availability = model.effectiveManagementAvailability(std::nullopt, std::nullopt);
    return availability.as<A::ShuttingDown>() || availability.as<A::SafetyPaused>() || availability.as<A::GloballyPaused>();
}

SpaceTransferDiscoveryCaptureResult discoveryResult(auto value) { return {std::move(value)}; }

}  // namespace

SpaceTransferDiscoveryCaptureResult AutomaticWorkspaceCoordinator::performSpaceTransferDiscovery(const WorkspaceEvent& event,
                                                                                                 std::uint64_t expectedSpaceGeneration,
                                                                                                 std::uint64_t expectedOperationGeneration,
                                                                                                 AutomaticWorkspaceModelAdapter& model) {
    using Result = SpaceTransferDiscoveryCaptureResult;
    std::lock_guard<Mutex> transaction(*transactionLock_);

    if (model.automaticSpaceOwnershipGeneration() != expectedSpaceGeneration ||
        operations_->stateSnapshot().generation != expectedOperationGeneration) {
        return discoveryResult(Result::Superseded{});
    }
    if (discoveryManagementIsPaused(model)) return discoveryResult(Result::Unavailable{kDiscoveryManagementPaused});
    if (model.isFocusTransitionCurrent()) return discoveryResult(Result::FocusTransition{});
    const auto state = operations_->stateSnapshot();
    if (state.isShuttingDown || !state.activeExplicitOperations.empty()) {
        return discoveryResult(Result::Unavailable{kDiscoveryExplicitOperation});
    }
    const AutomaticWorkspaceOperationLease lease{expectedOperationGeneration};
    if (!operations_->isCurrent(lease)) return discoveryResult(Result::Superseded{});

    const auto trackedWindows = model.automaticTrackedWindowsForSpaceTransferDiscovery();
    const AutomaticWorkspaceCapture capture = observationFactory_->captureBroad(event, trackedWindows);
    recordCaptureDiagnostics(capture.diagnostics);

    if (!operations_->isCurrent(lease) || model.automaticSpaceOwnershipGeneration() != expectedSpaceGeneration) {
        return discoveryResult(Result::Superseded{});
    }
    if (model.isFocusTransitionCurrent()) return discoveryResult(Result::FocusTransition{});
    return discoveryResult(
        Result::Candidates{model.automaticSpaceTransferDiscoveryCandidates(capture, expectedSpaceGeneration, expectedOperationGeneration)});
}

}  // namespace corvane
