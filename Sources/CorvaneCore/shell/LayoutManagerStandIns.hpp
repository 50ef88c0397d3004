#pragma once

// What the start-up hands the layout manager in place of the components of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work to do: no overlays, no launches, no Desktop shortcuts and no focus
// model. The model operations of user commands are not built yet and say
// so. Each subsystem replaces its own stand-in when it is built.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/desktops/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/enrollment/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/focus/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/presentation/FocusPresentationPublisher.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane {

class WorkspaceFocusController;
class NativeSpaceProviding;
class WorkspaceOperationCoordinator;
class VisibleWorkAreaMoveLeaseCurrency;

// No launch has a destination or waits for a presentation path.
class IdleLaunchArbiter final : public LaunchArbiter, public LaunchPresentationContinuations {
public:
    void clearDestination() override {}
    bool clearDestinationIfRevision(const Uuid&) override { return false; }
    WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const override { return {}; }
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext&, const std::optional<ProcessInstanceIdentity>&, double,
                                                               double) override {
        return std::nullopt;
    }
    std::optional<WorkAreaLaunchDestination> currentDestination() const override { return std::nullopt; }
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination&, const DesktopProfile&, const NativeSpaceInfo&) const override {
        return false;
    }
    void wakeLogicalLaunchPresentationContinuations() override {}
    void beginUserAuthoredFocus() override {}
};

class UnconfiguredDesktopShortcuts final : public ConfiguredDesktopShortcutAuthority {
public:
    std::uint64_t generation() const override { return 0; }
};

// The active Space from the probe; a transaction's only lease of its own is
// a route onto another display's Desktop, held while that Desktop is shown.
class ProbedDesktopTracking final : public DesktopTrackingLayoutOperations {
public:
    ProbedDesktopTracking(std::shared_ptr<NativeSpaceProviding> spaces, WorkspaceFocusController& focusTransitions,
                          std::shared_ptr<const ConfiguredDesktopShortcutTransactionStore> routes = nullptr,
                          std::shared_ptr<const VisibleWorkAreaMoveLeaseCurrency> moveLeases = nullptr);
    void validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) override;
    bool activeSpaceMatches(const DesktopProfile& profile) override;
    void noteAutomaticSystemDidWake() override {}
    bool focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) override;

private:
    // The transaction's route targets the Desktop, and it is still shown on its display.
    bool routedDesktopIsShown(const DesktopProfile& profile, FocusTransitionID transactionID) const;

    std::shared_ptr<NativeSpaceProviding> spaces_;
    WorkspaceFocusController& focusTransitions_;
    std::shared_ptr<const ConfiguredDesktopShortcutTransactionStore> routes_;
    // A window move across visible WorkAreas holds both its Desktops while
    // its lease describes the screen.
    std::shared_ptr<const VisibleWorkAreaMoveLeaseCurrency> moveLeases_;
};

}  // namespace corvane
