/*
 * Turns the stored logical focus on a WorkArea without windows into a target the panel can
 * present, and later tests whether such a target still holds. Building runs inside one timed
 * model-queue call and stops with no target at the first condition that fails. The target carries
 * the profile revision and the authorization it was built under, and the later test holds these
 * against the present state. That test makes no queue call of its own.
 */
#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocus.hpp"

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/DesktopPresentationScope.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaFocusTarget.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The profile's WorkArea when it is on the active layer and has no window.
std::shared_ptr<WorkArea> emptyFocusActiveEmptyWorkArea(const DesktopProfile& profile, std::int64_t workAreaID) {
    const auto& workAreas = profile.workAreas();
    const auto found = workAreas.find(workAreaID);
    // Null covers both an id the profile does not list and a WorkArea that holds windows; callers
    // treat the two alike.
    if (found == workAreas.end() || !found->second->windows().empty()) return nullptr;
    return found->second;
}

}  // namespace

// An id missing from the spatial numbers stands for itself: with numbers {7: 1, 9: 2}, id 9 gives
// 2 and id 12 gives 12.
int emptyFocusDisplayNumber(const DesktopProfile& profile, std::int64_t workAreaID) {
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(profile.activeLayer()->desktopConfiguration().workAreas);
    const auto found = numbers.find(workAreaID);
    return found == numbers.end() ? static_cast<int>(workAreaID) : found->second;
}

// Both members are references, so the model and its collaborators must outlive this object.
LayoutManagerEmptyWorkAreaFocus::LayoutManagerEmptyWorkAreaFocus(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

std::optional<EmptyWorkAreaFocusTarget> LayoutManagerEmptyWorkAreaFocus::emptyWorkAreaFocusTarget() {
    return model_.timedModelSyncResult("emptyWorkAreaFocusTarget", [&]() -> std::optional<EmptyWorkAreaFocusTarget> {
        // The pause test covers shutdown too.
        if (model_.isManagementPaused()) return std::nullopt;
        // Read once into a copy, so the tests below and the finished target all speak of the same
        // focus.
        const auto focus = collaborators_.logicalWorkAreaFocus->focus();
        if (!focus) return std::nullopt;
        const auto& components = collaborators_.runtime->components();
        const auto& profiles = components.profileStore->profilesBySpaceID();
        const auto profile = profiles.find(focus->nativeSpaceID);
        if (profile == profiles.end()) return std::nullopt;
        const auto workArea = emptyFocusActiveEmptyWorkArea(*profile->second, focus->workAreaID);
        if (!workArea) return std::nullopt;
        const auto geometry = components.displayGeometryProvider->geometry(focus->displayIdentifier);
        if (!geometry) return std::nullopt;
        // The authorization below needs a managed lease on the focus's own Desktop; without one
        // there is no target.
        const auto lease = collaborators_.managementStore->acquireManagedLease(focus->nativeSpaceID);
        if (!lease) return std::nullopt;
        DesktopPresentationAuthorization authorization{
            .nativeSpaceID = focus->nativeSpaceID,
            .desktopManagementLease = *lease,
            .scope = DesktopPresentationScope::VisibleLogicalWorkArea{.focus = *focus, .displayGeometry = *geometry},
        };
        // Focus, geometry and lease were read one after another, so the assembled authorization is
        // tested as a whole before a target is made from it.
        if (!model_.isCurrent(authorization)) return std::nullopt;
        return EmptyWorkAreaFocusTarget{
            .focus = *focus,
            .profileRevision = profile->second->revision(),
            .frame = model_.layoutApplier().appKitFrameForWorkArea(*workArea, focus->displayIdentifier),
            .displayNumber = emptyFocusDisplayNumber(*profile->second, focus->workAreaID),
            .authorization = std::move(authorization),
        };
    });
}

// Frame and number are not computed again: the unchanged revision stands for them. Emptiness is
// tested besides, so a target fails when the revision has moved on, even if the WorkArea is still
// empty, and also when a window is found there under the same revision.
bool LayoutManagerEmptyWorkAreaFocus::emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) const {
    if (!model_.isCurrent(target.authorization)) return false;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto profile = profiles.find(target.focus.nativeSpaceID);
    if (profile == profiles.end() || profile->second->revision() != target.profileRevision) return false;
    return emptyFocusActiveEmptyWorkArea(*profile->second, target.focus.workAreaID) != nullptr;
}

}  // namespace corvane
