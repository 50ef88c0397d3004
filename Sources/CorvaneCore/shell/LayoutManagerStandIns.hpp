#pragma once

// What the start-up hands the layout manager in place of the components of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work to do: no overlays, no launches, no Desktop shortcuts and no focus
// model. The explicit-operation gate does the
// gate's own bookkeeping; the commands it would run are not built yet and
// say so. Each subsystem replaces its own stand-in when it is built.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/desktops/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/enrollment/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/focus/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane {

class WorkspaceFocusController;
class NativeSpaceProviding;
class WorkspaceOperationCoordinator;

// No overlay shows, so nothing provisional is ever revoked.
class OverlayFreePresentationController final : public WorkspacePresentationController {
public:
    void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationAuthorization&) override {}
};

// Nothing is shown on a visible target, so no such presentation is current.
class NoVisibleTargetPresentations final : public VisibleTargetPresentationChecks {
public:
    bool visibleDesktopTargetIsCurrent(const VisibleDesktopTargetEvidence&) const override { return false; }
    bool visibleTargetPresentationOwnerIsCurrent(const VisibleTargetPresentationAuthority&) const override { return false; }
    bool physicalVisibleAcceptedFocusIsCurrent(const NativeWindowIdentity&, const VisibleDesktopTargetEvidence&) const override { return false; }
};

class IdleFocusPresentationArbiter final : public FocusPresentationArbiter {
public:
    void abandonDuringShutdown() override {}
};

// No launch has a destination or waits for a presentation path.
class IdleLaunchArbiter final : public LaunchArbiter, public LaunchPresentationContinuations {
public:
    void clearDestination() override {}
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext&, const std::optional<ProcessInstanceIdentity>&, double,
                                                               double) override {
        return std::nullopt;
    }
    std::optional<WorkAreaLaunchDestination> currentDestination() const override { return std::nullopt; }
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination&, const DesktopProfile&, const NativeSpaceInfo&) const override {
        return false;
    }
    void wakeLogicalLaunchPresentationContinuations() override {}
};

class UnconfiguredDesktopShortcuts final : public ConfiguredDesktopShortcutAuthority {
public:
    std::uint64_t generation() const override { return 0; }
};

// The active Space from the probe; a transaction holds no lease of its own.
class ProbedDesktopTracking final : public DesktopTrackingLayoutOperations {
public:
    ProbedDesktopTracking(std::shared_ptr<NativeSpaceProviding> spaces, WorkspaceFocusController& focusTransitions);
    void validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) override;
    bool activeSpaceMatches(const DesktopProfile& profile) override;
    void noteAutomaticSystemDidWake() override {}

private:
    std::shared_ptr<NativeSpaceProviding> spaces_;
    WorkspaceFocusController& focusTransitions_;
};

// The gate's bookkeeping around a body: an explicit operation begun (none
// while shutting down), bound to the closure focus arbiter through the two
// hooks, and always ended. No undo step is ever stored.
class BookkeepingExplicitGate final : public ExplicitLayoutController {
public:
    explicit BookkeepingExplicitGate(std::shared_ptr<WorkspaceOperationCoordinator> operations) : operations_(std::move(operations)) {}

    void perform(const Body& body) override;
    std::string focusActive(std::int64_t workAreaID, LayoutManager& model) override;
    VisitResult visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                          LayoutManager& model) override;
    std::string undo(LayoutManager& model) override;
    void replaceUndoOperation(std::optional<ExplicitUndoOperation>) override {}

private:
    std::shared_ptr<WorkspaceOperationCoordinator> operations_;
};

}  // namespace corvane
