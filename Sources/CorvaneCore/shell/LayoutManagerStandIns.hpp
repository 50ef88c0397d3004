#pragma once

// What the start-up hands the layout manager in place of the components of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work to do: no overlays, no launch handoff and no focus model. The model
// operations of user commands are not built yet and say so. Each subsystem
// replaces its own stand-in when it is built.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/enrollment/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/focus/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/launch/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/presentation/FocusPresentationPublisher.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane {

// No launch handoff waits for a presentation path.
class IdleLaunchPresentationContinuations final : public LaunchPresentationContinuations {
public:
    void wakeLogicalLaunchPresentationContinuations() override {}
};

}  // namespace corvane
