#pragma once

// The enrollments and removals one automatic planning pass has already
// decided, so that a process never ends up with more tracked windows than
// the window server shows for it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// Planned enrollments and removals that share a candidate's cohort.
struct WindowCohortProjection {
    std::int64_t plannedEnrollmentCount = 0;
    std::int64_t plannedRemovalCount = 0;

    friend bool operator==(const WindowCohortProjection&, const WindowCohortProjection&) = default;
};

// The counts of a candidate's cohort and what they leave room for.
struct WindowCohortCapacity {
    std::int64_t trackedCount = 0;
    std::int64_t visibleCount = 0;
    std::int64_t plannedEnrollmentCount = 0;
    std::int64_t plannedRemovalCount = 0;

    // Tracked windows after the planned changes; removals of windows the
    // count never held cannot make it negative.
    std::int64_t projectedTrackedCount() const {
        return std::max<std::int64_t>(0, trackedCount + plannedEnrollmentCount - plannedRemovalCount);
    }
    std::int64_t availableSlots() const { return std::max<std::int64_t>(0, visibleCount - projectedTrackedCount()); }
    // Nothing tracked is never saturated, even with nothing visible.
    bool isSaturated() const { return projectedTrackedCount() > 0 && projectedTrackedCount() >= visibleCount; }

    friend bool operator==(const WindowCohortCapacity&, const WindowCohortCapacity&) = default;
};

struct PlannedWindowCohortLedger {
    using CohortPredicate = std::function<bool(const ManagedWindow& planned, const ManagedWindow& candidate)>;

    std::map<Uuid, std::shared_ptr<ManagedWindow>> enrollmentsByTrackingID{};
    // The planner enters planned removals here directly.
    std::map<Uuid, std::shared_ptr<ManagedWindow>> removalsByTrackingID{};

    // A window recorded again replaces its earlier entry.
    void recordEnrollment(const std::shared_ptr<ManagedWindow>& window) { enrollmentsByTrackingID.insert_or_assign(window->trackingID(), window); }

    std::vector<std::shared_ptr<ManagedWindow>> plannedEnrollments() const {
        std::vector<std::shared_ptr<ManagedWindow>> windows{};
        windows.reserve(enrollmentsByTrackingID.size());
        for (const auto& [trackingID, window] : enrollmentsByTrackingID) windows.push_back(window);
        return windows;
    }

    WindowCohortProjection projection(const ManagedWindow& candidate, const CohortPredicate& canShareCohort) const {
        const auto count = [&](const auto& windows) {
            return static_cast<std::int64_t>(
                std::count_if(windows.begin(), windows.end(), [&](const auto& entry) { return canShareCohort(*entry.second, candidate); }));
        };
        return {count(enrollmentsByTrackingID), count(removalsByTrackingID)};
    }
};

}  // namespace corvane
