// The windows already in the active layer's WorkAreas: where each belongs,
// whether its frame may be repaired, the one-time window-rule moves, and
// which of them holds the focus. Runs before any candidate is planned, so a
// window claimed here is never planned again as a candidate.

#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

// The same object, or the same element of the same process instance.
bool PlannedAutomaticUpdate::isCapturedVisible(const ManagedWindow& window) const { return capturedVisible_.contains(window); }

void PlannedAutomaticUpdate::planTrackedWindows(const std::set<Uuid>& detached, const std::map<Uuid, std::shared_ptr<WorkArea>>& ruleMoves) {
    const auto& profileID = profile_->nativeSpaceID();
    for (const auto& [workAreaID, workArea] : profile_->workAreas()) {
        // The same for every window of the stack, and read from the display.
        const Rect ownTarget = workAreaTarget(*workArea);
        for (const auto& window : workArea->windows()) {
            const auto& id = window->trackingID();
            if (detached.contains(id) || conflictTrackingIDs_.contains(id) || isInvalidInCapture(*window)) continue;
            const auto binding = window->cgBinding();
            if (!binding) continue;
            if (binding->evidence == CGWindowBindingEvidence::axPrivateDirect &&
                visibleRows_.visibleRow(*binding, window->pid()) == nullptr) {
                continue;
            }
            const auto frame = capture_.frame(*window);
            if (!frame || !isCapturedVisible(*window)) continue;
            const AutomaticWindowKey key{window->pid(), binding->windowID};
            if (!plannedWindowsByKey_.emplace(key, window).second) continue;

            std::shared_ptr<WorkArea> target = workArea;
            Rect targetFrame = ownTarget;
            if (const auto move = ruleMoves.find(id); move != ruleMoves.end() && move->second && move->second->id() != workAreaID) {
                target = move->second;
                targetFrame = workAreaTarget(*target);
                touchedWindowsByTrackingID_[id] = window;
                lifecycleMutations_.push_back(AutomaticMutation::placeTracked(id, profileID, target->id()));
                lifecycleMutations_.push_back(AutomaticMutation::writeTrackedFrame(id, targetFrame));
                suppressedDriftWindows_.insert(key);
            }
            placements_.insert_or_assign(key, WindowPlacement::assigned(profileID, target->id()));
            if (model_.isAutomaticFrameRejected(*window, targetFrame) || model_.frameSatisfies(*frame, targetFrame, *window, kFrameTolerance)) {
                suppressedDriftWindows_.insert(key);
            }
            observationWindows_.push_back({window->pid(), binding->windowID, *frame, capturedNativeIdentity(*window, binding->windowID)});
            if (!focusIsSuppressed_ && isCapturedFocus(*window)) focusedAssignment_ = {id, target->id()};
        }
    }
}

}  // namespace corvane
