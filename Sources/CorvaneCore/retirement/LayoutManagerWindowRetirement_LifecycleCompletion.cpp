// After a committed retirement: what other components still remember of
// the window goes, and the presentation refreshes.

#include <algorithm>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// Settles what is left of a window once its retirement has been committed, in two phases: a
// read-only scan of the considered Desktops, then the clean-up and refresh. The scan ends before
// the first removal, so a false return leaves no half-cleaned state. It must run on the model
// queue.
bool LayoutManagerWindowRetirement::completeWindowRetirement(const ManagedWindow& window, const std::optional<std::string>& profileID) {
    collaborators_.runtime->queue()->assertCurrent("completeWindowRetirement");
    std::vector<std::shared_ptr<DesktopProfile>> considered;
    for (const auto& [key, profile] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        if (!profileID || profile->nativeSpaceID() == *profileID) considered.push_back(profile);
    }
    for (const auto& profile : considered) {
        const auto windows = profile->allWindows();
        // Windows are matched by tracking ID, not by pointer. With Desktop A named, a window still
        // listed on B does not block completion; with none named, it does.
        if (std::ranges::any_of(windows, [&](const auto& held) { return held->trackingID() == window.trackingID(); })) return false;
    }

    // The named ID is used directly, so its records go even when no profile matched and the scan
    // had nothing to check.
    if (profileID) {
        model_.enrollment().removeAutomaticPlacementRecords(window, profileID);
    } else {
        for (const auto& profile : considered) model_.enrollment().removeAutomaticPlacementRecords(window, profile->nativeSpaceID());
    }
    model_.clearAutomaticFrameRejection(window, std::nullopt);
    // The focus store is optional; without it the refresh below still runs.
    if (collaborators_.logicalWorkAreaFocus) collaborators_.logicalWorkAreaFocus->notifyChanged();
    model_.requestLifecycleRefresh();
    collaborators_.log.trace("workspace.window-lifecycle.completed", {}, {{"reason", "retirement"}}, collaborators_.log.desktop());
    return true;
}

}  // namespace corvane
