#pragma once

// The pure planners of an automatic update: enrollment of windows that no
// WorkArea holds yet, drift repair of windows that left their WorkArea's
// frame, and the builder that joins both into one validated proposal. They
// read nothing but their arguments, so a recorded transaction plans the same
// again.

#include <cstdint>
#include <vector>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticPlanningState.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

inline AutomaticWindowKey automaticWindowKey(const WorkspaceObservation::Window& window) { return {window.pid, window.windowID}; }

struct WindowEnrollmentPlanner {
    // `place` then `writeFrame` per enrolled window: the focused window
    // first, then by process id and window number (absent before 0).
    std::vector<AutomaticMutation> mutations(const WorkspaceObservation& observation, const AutomaticPlanningState& state) const;
};

struct LayoutDriftPlanner {
    double frameTolerance = 2.0;

    // `writeFrame` back to the WorkArea's frame for every assigned window of
    // the state's profile that drifted more than the tolerance.
    std::vector<AutomaticMutation> mutations(const WorkspaceObservation& observation, const AutomaticPlanningState& state) const;
};

struct AutomaticProposalBuilder {
    std::int64_t maximumWrites = 8;
    double driftTolerance = 2.0;

    AutomaticUpdateProposal build(const WorkspaceObservation& observation, const AutomaticPlanningState& state) const;
};

}  // namespace corvane
