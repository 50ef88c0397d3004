#pragma once

// The focus of an empty WorkArea, the model's side: the panel's target for
// the logical focus on an empty WorkArea, and the provisional target a
// closure's empty-focus lease makes while the model still holds the closed
// window. Each target is entered through the engine's timed model-queue
// call.

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
struct EmptyWorkAreaFocusTarget;
struct LayoutModelCollaborators;
struct ProvisionalEmptyWorkAreaFocusTarget;
struct WindowClosureEmptyFocusLease;

// The number users see on the profile's WorkArea: its place in reading
// order on the active layer, as the placeholder and the palette show it.
int emptyFocusDisplayNumber(const DesktopProfile& profile, std::int64_t workAreaID);

class LayoutManagerEmptyWorkAreaFocus {
public:
    explicit LayoutManagerEmptyWorkAreaFocus(LayoutModelAccess& model);

    // The target needs a logical focus on an empty WorkArea of a managed,
    // visible Desktop whose presentation is current.
    std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget();
    // On the model queue.
    bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) const;
    // The WorkArea a closure's empty-focus lease names, while the model
    // still holds the closed window there alone, its Desktop is shown and
    // the system's focus is on a window the lease allows. Enters the model
    // queue.
    std::optional<ProvisionalEmptyWorkAreaFocusTarget> provisionalEmptyWorkAreaFocusTarget(const WindowClosureEmptyFocusLease& lease);
    // The system's focused window is one of those and its application is
    // the frontmost; a failed read is not. Any thread but the model queue.
    bool systemFocusIsAmong(const std::unordered_set<NativeWindowIdentity>& allowed) const;
    // The workspace operation generation now; any thread.
    std::uint64_t currentOperationGeneration() const;

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
