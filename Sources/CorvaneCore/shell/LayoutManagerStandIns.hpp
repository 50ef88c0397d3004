#pragma once

// What the start-up hands the layout manager in place of the components of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work to do: no overlays, no launches and no focus model. The model
// operations of user commands are not built yet and say so. Each subsystem
// replaces its own stand-in when it is built.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/enrollment/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/focus/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/presentation/FocusPresentationPublisher.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane {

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
    // Observed focus changes: no launch expects, owns or created a focus.
    bool consumeExpectedFocus(const NativeWindowIdentity&, double, double) override { return false; }
    bool shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity&, const std::optional<NativeWindowIdentity>&, double, double,
                                                   double) override {
        return false;
    }
    std::optional<LaunchAuthorityKey> endSessionForTrackedWindow(const ProcessInstanceIdentity&, double, double) override { return std::nullopt; }
    void publishTerminalResolution(const LaunchTerminalResolution&) override {}
    bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity&, const NativeWindowIdentity&, double, double, double,
                                                                      double) override {
        return false;
    }
    std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double) override { return std::nullopt; }
};

}  // namespace corvane
