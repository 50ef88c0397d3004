/*
 * Finds the empty WorkArea that holds logical focus and packs it into a target that can be checked
 * again later. The target carries the focus, the profile's revision, a frame and an authorization
 * built on a management lease. It is built in one timed hop to the model queue; the later check
 * compares the authorization and the revision with the live model and looks again for windows.
 */
#include "CorvaneCore/focus/EmptyWorkAreaFocusTarget.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/navigation/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/presentation/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/DesktopPresentationScope.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The profile's WorkArea when it is on the active layer and has no window.
std::shared_ptr<WorkArea> emptyFocusActiveEmptyWorkArea(const DesktopProfile& profile, std::int64_t workAreaID) {
    const auto& workAreas = profile.workAreas();
    const auto found = workAreas.find(workAreaID);
    // A WorkArea missing from the profile and one with windows give the same null, so callers need
    // a single test.
    if (found == workAreas.end() || !found->second->windows().empty()) return nullptr;
    return found->second;
}

}  // namespace

// Runs the body on the model queue and separates the time spent waiting for the queue from the
// time spent in the body.
void LayoutManager::timedModelSync(std::string_view label, const std::function<void()>& body) {
    Runtime& runtime = collaborators_.dispatch;
    const double start = runtime.uptime();
    const bool mainThread = runtime.isMainThread();
    double entered = start;
    double end = start;
    collaborators_.runtime->queue()->sync([&] {
        entered = runtime.uptime();
        try {
            body();
        } catch (...) {
            end = runtime.uptime();
            throw;
        }
        end = runtime.uptime();
    });
    // Only slow hops are traced: a wait of 2 ms or more, or a body of 4 ms or more. A wait of 1 ms
    // with a body of 3 ms leaves no trace, while a wait of 2.5 ms does, however short the body
    // was.
    if (entered - start >= 0.002 || end - entered >= 0.004) {
        collaborators_.log.trace("model.queue.sync", {},
                                 {{"label", std::string(label)},
                                  {"mainThread", mainThread ? "true" : "false"},
                                  {"waitMs", AppLog::millisecondsText(entered - start)},
                                  {"bodyMs", AppLog::millisecondsText(end - entered)}},
                                 collaborators_.log.desktop());
    }
}

std::optional<EmptyWorkAreaFocusTarget> LayoutManager::emptyWorkAreaFocusTarget() {
    return timedModelSyncResult("emptyWorkAreaFocusTarget", [&]() -> std::optional<EmptyWorkAreaFocusTarget> {
        // The pause test covers shutdown too.
        if (isManagementPaused()) return std::nullopt;
        // From here each missing piece ends the search with no target: logical focus, a profile
        // for its Space, an empty WorkArea, display geometry, then a lease.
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
        const auto lease = collaborators_.managementStore->acquireManagedLease(focus->nativeSpaceID);
        if (!lease) return std::nullopt;
        DesktopPresentationAuthorization authorization{
            .nativeSpaceID = focus->nativeSpaceID,
            .desktopManagementLease = *lease,
            .scope = DesktopPresentationScope::VisibleLogicalWorkArea{.focus = *focus, .displayGeometry = *geometry},
        };
        // The finished authorization is tested by the same check that later callers use, so a
        // target that is already out of date is not handed out.
        if (!isCurrent(authorization)) return std::nullopt;
        return EmptyWorkAreaFocusTarget{
            .focus = *focus,
            .profileRevision = profile->second->revision(),
            .frame = layoutApplier().appKitFrameForWorkArea(*workArea, focus->displayIdentifier),
            .authorization = std::move(authorization),
        };
    });
}

// Makes no hop to the model queue itself, unlike the building of the target.
bool LayoutManager::emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) const {
    if (!isCurrent(target.authorization)) return false;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto profile = profiles.find(target.focus.nativeSpaceID);
    // Any change of revision voids the target, even one that left this WorkArea empty, because the
    // stored frame was computed from the earlier profile.
    if (profile == profiles.end() || profile->second->revision() != target.profileRevision) return false;
    return emptyFocusActiveEmptyWorkArea(*profile->second, target.focus.workAreaID) != nullptr;
}

}  // namespace corvane
