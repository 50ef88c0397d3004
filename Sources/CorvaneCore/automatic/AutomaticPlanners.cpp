/*
 * Turns one observed window list and the planning state into placements and frame writes.
 * Enrollment handles windows without an assigned placement, drift repair handles assigned ones,
 * and the builder runs them in that order, joins their lists and passes the result to the update
 * engine for validation. Neither planner limits its output; the write limit is only handed to the
 * engine. Keys of pid and window number link an observed window to its placement, destination and
 * suppression entries.
 */
#include "CorvaneCore/automatic/AutomaticPlanners.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

namespace corvane {
namespace {

// Returns pointers into `observation.windows`, so the observation must outlive the list. Ranks
// compare left to right: a focused window of pid 40 gives (0, 40, 7) and precedes (1, 12, 3),
// although 12 is the lower pid. Equal ranks keep their observed order.
std::vector<const WorkspaceObservation::Window*> enrollmentOrder(const WorkspaceObservation& observation, const AutomaticPlanningState& state) {
    std::vector<const WorkspaceObservation::Window*> ordered;
    for (const auto& window : observation.windows) ordered.push_back(&window);
    const auto rank = [&](const WorkspaceObservation::Window* window) {
        const bool focused = state.focusedWindow && *state.focusedWindow == automaticWindowKey(*window);
        return std::tuple(focused ? 0 : 1, window->pid, window->windowID.value_or(-1));
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto* a, const auto* b) { return rank(a) < rank(b); });
    return ordered;
}

// Position and size are checked one by one and strictly: with tolerance 2.0 a shift of 2.0 is left
// alone, one of 2.5 counts.
bool drifted(const Rect& observed, const Rect& target, double tolerance) {
    return std::abs(observed.minX() - target.minX()) > tolerance || std::abs(observed.minY() - target.minY()) > tolerance ||
           std::abs(observed.width() - target.width()) > tolerance || std::abs(observed.height() - target.height()) > tolerance;
}

}  // namespace

std::vector<AutomaticMutation> WindowEnrollmentPlanner::mutations(const WorkspaceObservation& observation,
                                                                  const AutomaticPlanningState& state) const {
    std::vector<AutomaticMutation> planned;
    for (const auto* window : enrollmentOrder(observation, state)) {
        const auto key = automaticWindowKey(*window);
        if (auto placement = state.placements.find(key); placement != state.placements.end() && placement->second.isAssigned()) continue;
        std::int64_t destination = state.activeWorkAreaID;
        // A non-empty map is exhaustive: a window it does not name is skipped, not sent to the
        // active WorkArea.
        if (!state.enrollmentDestinations.empty()) {
            auto named = state.enrollmentDestinations.find(key);
            if (named == state.enrollmentDestinations.end()) continue;
            destination = named->second;
        }
        // Checked before anything is pushed, so no placement is planned without its write.
        auto frame = state.workAreaFrames.find(destination);
        if (frame == state.workAreaFrames.end()) continue;
        planned.push_back(AutomaticMutation::place(window->pid, window->windowID, state.profileID, destination));
        planned.push_back(AutomaticMutation::writeFrame(window->pid, window->windowID, frame->second));
    }
    return planned;
}

std::vector<AutomaticMutation> LayoutDriftPlanner::mutations(const WorkspaceObservation& observation, const AutomaticPlanningState& state) const {
    std::vector<AutomaticMutation> planned;
    for (const auto& window : observation.windows) {
        const auto key = automaticWindowKey(window);
        if (state.suppressedDriftWindows && state.suppressedDriftWindows->contains(key)) continue;
        auto placement = state.placements.find(key);
        if (placement == state.placements.end()) continue;
        const auto* assigned = placement->second.asAssigned();
        if (!assigned || assigned->profileID != state.profileID) continue;
        auto frame = state.workAreaFrames.find(assigned->workAreaID);
        if (frame == state.workAreaFrames.end()) continue;
        if (drifted(window.frame, frame->second, frameTolerance)) {
            planned.push_back(AutomaticMutation::writeFrame(window.pid, window.windowID, frame->second));
        }
    }
    return planned;
}

AutomaticUpdateProposal AutomaticProposalBuilder::build(const WorkspaceObservation& observation, const AutomaticPlanningState& state) const {
    // Without a Space neither planner runs and the engine is not asked; the proposal is empty and
    // carries its reason.
    if (!observation.spaceDescriptor) return {observation.event.id, "unknown", {}, "missing native Space"};
    auto mutations = WindowEnrollmentPlanner{}.mutations(observation, state);
    std::set<AutomaticWindowKey> enrolled;
    for (const auto& mutation : mutations) {
        if (const auto* place = mutation.as<AutomaticMutation::Place>()) enrolled.insert({place->pid, place->windowID});
    }
    for (auto& repair : LayoutDriftPlanner{driftTolerance}.mutations(observation, state)) {
        // Not null, because the drift planner emits frame writes only.
        const auto* write = repair.as<AutomaticMutation::WriteFrame>();
        if (!enrolled.contains({write->pid, write->windowID})) mutations.push_back(std::move(repair));
    }
    const AutomaticUpdateProposal planned{observation.event.id, *observation.spaceDescriptor, std::move(mutations), std::nullopt};
    return AutomaticUpdateEngine{maximumWrites}.validate(planned, observation);
}

}  // namespace corvane
