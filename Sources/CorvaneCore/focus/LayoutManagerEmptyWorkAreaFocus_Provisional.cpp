// The provisional empty-WorkArea focus: a closure's empty-focus lease made
// into a panel target while the model still holds the closed window.

#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocus.hpp"
#include "CorvaneCore/focus/ProvisionalEmptyWorkAreaFocusTarget.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowClosureEmptyFocusLease.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusedWindowRead.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

// Compares native identities only, so a window that has none never matches.
bool provisionalProfileTracksWindow(const DesktopProfile& profile, const NativeWindowIdentity& identity) {
    for (const auto& [id, workArea] : profile.workAreas()) {
        for (const auto& window : workArea->windows()) {
            if (window->nativeWindowIdentity() == identity) return true;
        }
    }
    return false;
}

}  // namespace

// Read straight from the operation coordinator, without entering the model queue; the provisional
// target compares its lease with this same counter.
std::uint64_t LayoutManagerEmptyWorkAreaFocus::currentOperationGeneration() const { return collaborators_.operations.currentGeneration(); }

bool LayoutManagerEmptyWorkAreaFocus::systemFocusIsAmong(const std::unordered_set<NativeWindowIdentity>& allowed) const {
    AccessibilityWindowController& accessibility = collaborators_.accessibility;
    std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(accessibility);
    if (!focused) return false;
    const auto identity = focused->nativeWindowIdentity();
    // A focused window without a native identity cannot be matched with the set, so it counts as
    // not allowed.
    if (!identity || !allowed.contains(*identity)) return false;
    const auto& frontmost = accessibility.frontmostApplicationProvider();
    const auto pid = frontmost ? frontmost() : std::nullopt;
    // The focused window and the frontmost application are read separately and must agree: an
    // allowed window of process 410 does not count while process 522 is frontmost. A missing
    // provider or pid fails the test too.
    return pid && *pid == focused->pid();
}

// Tests the lease against the model first, then against the system's focus, then against the
// fallback's Desktop, and leaves at the first failure. The target it makes carries two tests of
// its own, because what is checked here may change once the queue call has returned.
std::optional<ProvisionalEmptyWorkAreaFocusTarget> LayoutManagerEmptyWorkAreaFocus::provisionalEmptyWorkAreaFocusTarget(const WindowClosureEmptyFocusLease& lease) {
    return model_.timedModelSyncResult("provisionalEmptyWorkAreaFocusTarget", [&]() -> std::optional<ProvisionalEmptyWorkAreaFocusTarget> {
        // The pause test covers shutdown too.
        if (model_.isManagementPaused()) return std::nullopt;
        const auto generation = lease.reservation.operationGeneration;
        // A lease serves only the operation it was reserved under: generation 12 in the lease and
        // 13 now gives no target, and so does a reservation without a generation.
        if (!generation || *generation != collaborators_.operations.currentGeneration()) return std::nullopt;
        const WindowClosureFocusBaselineSnapshot& baseline = lease.baseline;
        const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
        const auto found = profiles.find(baseline.profileID);
        // The baseline describes the profile at one revision; at another its WorkArea and window
        // identities can no longer be relied on.
        if (found == profiles.end() || found->second->revision() != baseline.profileRevision) return std::nullopt;
        const std::shared_ptr<DesktopProfile> profile = found->second;
        // The closed window is still the WorkArea's only window.
        const auto workArea = profile->workAreas().find(baseline.workAreaID);
        if (workArea == profile->workAreas().end()) return std::nullopt;
        const auto windows = workArea->second->windows();
        // A second window, or a different one, means the WorkArea would not become empty by this
        // closure. The size is tested first, so front() is never called on an empty list.
        if (windows.size() != 1 || windows.front()->trackingID() != baseline.focusedTrackingID ||
            windows.front()->nativeWindowIdentity() != baseline.focusedNativeIdentity) {
            return std::nullopt;
        }
        const auto& checks = collaborators_.visibleTargetPresentationChecks;
        // The later tests rely on this line: the fallback branch uses the checks, and isVisible
        // reads the baseline's visible target, without testing for null again.
        if (!baseline.visibleTarget || !checks || !checks->visibleDesktopTargetIsCurrent(*baseline.visibleTarget)) return std::nullopt;

        AccessibilityWindowController& accessibility = collaborators_.accessibility;
        // The same tests as systemFocusIsAmong, made here because the window itself is needed
        // afterwards: its identity, pid and bundle go into the target. An identity implies a
        // window, so the pid can be read below without another null test.
        std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(accessibility);
        const auto focusedIdentity = focused ? focused->nativeWindowIdentity() : std::nullopt;
        if (!focusedIdentity || !lease.allowedCurrentFocus.contains(*focusedIdentity)) return std::nullopt;
        const auto& frontmost = accessibility.frontmostApplicationProvider();
        const auto frontmostPID = frontmost ? frontmost() : std::nullopt;
        if (!frontmostPID || *frontmostPID != focused->pid()) return std::nullopt;

        // A fallback outside the Desktop must belong to a WorkArea that can
        // be put back, and stays right only while that Desktop holds still.
        std::function<bool()> collateralHolds = [] { return true; };
        // A fallback among the baseline's own identities needs nothing more, and collateralHolds
        // stays true. Any other must be found in the profile that the restoration names, at the
        // recorded revision and with its Desktop target current.
        if (!baseline.canonicalNativeIdentities.contains(lease.fallbackNativeIdentity)) {
            const auto& restoration = lease.collateralRestoration;
            if (!restoration || !restoration->profileID || !restoration->visibleTarget) return std::nullopt;
            const auto other = profiles.find(*restoration->profileID);
            if (other == profiles.end() || other->second->revision() != restoration->profileRevision) return std::nullopt;
            if (!checks->visibleDesktopTargetIsCurrent(*restoration->visibleTarget)) return std::nullopt;
            if (!provisionalProfileTracksWindow(*other->second, lease.fallbackNativeIdentity)) return std::nullopt;
            // The captures are copies, since this test runs after the local references are gone.
            // It repeats the revision and visibility tests but not the search for the fallback
            // window, which was made at that same revision.
            collateralHolds = [revisionHolds = other->second->currentRevisionValidator(), checks, target = *restoration->visibleTarget] {
                return revisionHolds() && checks->visibleDesktopTargetIsCurrent(target);
            };
        }

        // The model is locked before anything is read through this, and stays locked to the end of
        // the test, so the collaborators are used only while the model lives. The baseline is
        // copied whole, so the test does not depend on the caller's lease.
        std::function<bool()> isVisible = [this, weakModel = model_.weakModelAccess(), baseline, generation] {
            const auto model = weakModel.lock();
            if (!model || model->isManagementPaused()) return false;
            const auto& visibleChecks = collaborators_.visibleTargetPresentationChecks;
            return visibleChecks && visibleChecks->visibleDesktopTargetIsCurrent(*baseline.visibleTarget) &&
                   *generation == collaborators_.operations.currentGeneration();
        };
        // Stricter than isVisible: a new revision of the profile ends isCurrent while isVisible
        // may still hold. It keeps its own copy of isVisible, which is why the original can be
        // moved into the target below.
        std::function<bool()> isCurrent = [revisionHolds = profile->currentRevisionValidator(), collateralHolds, isVisible] {
            return revisionHolds() && collateralHolds() && isVisible();
        };
        const std::string bundle = focused->bundleIdentifier();
        // The logical focus is composed here from the present generations, not read from the
        // store. Its source is the application focused now, and the launch evidence names the same
        // window and bundle, stamped with the current uptime. Frame and number come from the
        // profile whose revision isCurrent watches.
        return ProvisionalEmptyWorkAreaFocusTarget{
            .lease = lease,
            .focus = LogicalWorkAreaFocus{.nativeSpaceID = profile->nativeSpaceID(),
                                          .displayIdentifier = profile->displayIdentifier(),
                                          .workAreaID = baseline.workAreaID,
                                          .spaceGeneration = collaborators_.desktopShortcutAuthority->generation(),
                                          .geometryGeneration = collaborators_.geometryGate.systemLayoutGeneration(),
                                          .sourceProcessIdentifier = focused->pid(),
                                          .sourceBundleIdentifier = bundle},
            .frame = model_.layoutApplier().appKitFrameForWorkArea(*workArea->second, profile->displayIdentifier()),
            .displayNumber = emptyFocusDisplayNumber(*profile, baseline.workAreaID),
            .sourceEvidence = WorkAreaLaunchSourceEvidence{*focusedIdentity, bundle, collaborators_.dispatch.uptime()},
            .isCurrent = std::move(isCurrent),
            .isVisible = std::move(isVisible),
        };
    });
}

}  // namespace corvane
